#!/usr/bin/env bash
# The module under the real XScreenSaver daemon: activated, its dots and then its first picture's
# three guide dots appear in XScreenSaver's window within 2 s; deactivated, and separately ended by
# a real key, the module is gone within 1 s, one module each time and nothing on its stderr; also
# when the daemon's process that owns the windows and kills the modules does not act.
#   xscreensaver.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
source "$(dirname "$0")/xscreensaver_lib.sh"
skip_unless xscreensaver xdotool
start_xvfb 800x600
# The scene list as the settings dialog writes what a user typed.
start_xscreensaver --root --scene '"1, 1"'

first_field "XScreenSaver -activate" 0 0 800 600 -- xss -activate
[ "$(module_count)" -eq 1 ] || fail "$(module_count) modules running"
pid=$(modules)
xss_log | grep -q "forked \"$module --root" || fail "XScreenSaver did not say it ran the module"
ends_within "XScreenSaver -deactivate" 1000 "$pid" -- xss -deactivate
module_errors_none

first_field "XScreenSaver -activate again" 0 0 800 600 -- xss -activate
pid=$(modules)
# XScreenSaver takes no notice of input in the first two seconds after it blanks the screen.
sleep $((2500 - full_ms))e-3
ends_within "a key under XScreenSaver" 1000 "$pid" -- xdotool key space
[ "$(module_count)" -eq 0 ] || fail "a module still runs"
module_errors_none

# That process (xscreensaver-gfx, the module's parent) may take the daemon's SIGTERM while it is
# busy and then sleep on until its next timer, seconds later; held here so that it surely does not
# act, the module ends on the daemon's word that the screen is no longer blanked.
first_field "XScreenSaver -activate a third time" 0 0 800 600 -- xss -activate
pid=$(modules)
gfx=$(ps -o ppid= -p "$pid" | tr -d ' ')
# Let go however the test ends.
trap 'kill -CONT "$gfx" 2>/dev/null; cleanup' EXIT
kill -STOP "$gfx"
ends_within "-deactivate, the module's parent held" 1000 "$pid" -- xss -deactivate
kill -CONT "$gfx"
trap cleanup EXIT
wait_for 5 "the module's parent ending" ended "$gfx"
module_errors_none
stop_xscreensaver
echo "host_xscreensaver: ok"
