#!/usr/bin/env bash
# Keys held down since before the saver started, as when it is started from a keyboard shortcut,
# are no key press: the saver keeps running while they are held and after they are let go. The
# next press of one of them ends it.
source "$(dirname "$0")/lib.sh"
start_xvfb 640x480
xdotool keydown Control_L keydown Alt_L
start_saver
saver_ready
"$xprobe" ping 5 || fail "saver does not answer with the keys held"
ended "$saver_pid" && fail "keys held from before the start ended the saver"
xdotool keyup Alt_L keyup Control_L
"$xprobe" ping 5 || fail "saver does not answer after the keys were let go"
ended "$saver_pid" && fail "letting go of keys held from before the start ended the saver"
echo "keys held from before the start: still running"
xdotool key Control_L
expect_exit "$saver_pid" 3 "a press of the Control key"
"$xprobe" cursor visible 3 || fail "cursor not shown after exit"
echo "window_held_keys: ok"
