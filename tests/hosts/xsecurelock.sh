#!/usr/bin/env bash
# The module as xsecurelock's screen saver (XSECURELOCK_SAVER, run by its saver_multiplex once
# per monitor with XSCREENSAVER_WINDOW set): locked, it draws a whole picture within 2 s; the
# password prompt opened by a key and closed again resets the saver (SIGUSR1), which ends the
# module quietly and xsecurelock starts a fresh one that draws; SIGTERM to xsecurelock ends the
# module within 1 s. Nothing is ever typed for the password: the prompt's PAM service is never
# asked.
#   xsecurelock.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
skip_unless xsecurelock xdotool
start_xvfb 800x600

# XSECURELOCK_SAVER names a program without arguments: the options go into a script that execs
# the module with them (so the module keeps the script's pid).
printf '#!/bin/sh\nexec %s --scene 1 "$@"\n' "$module" >"$tmp/bin/saver_stereo"
chmod 755 "$tmp/bin/saver_stereo"
# Xvfb's composite overlay window shows nothing: xsecurelock then covers the screen the
# traditional way.
lock() {
  env XSECURELOCK_SAVER="$tmp/bin/saver_stereo" XSECURELOCK_NO_COMPOSITE=1 \
    XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE=1 XSECURELOCK_AUTH_TIMEOUT=1 \
    XSECURELOCK_BLANK_TIMEOUT=-1 xsecurelock 2>>"$tmp/xsecurelock.log" &
  xsl_pid=$!
  background+=("$xsl_pid")
}
# The module's stderr is xsecurelock's: the module's own lines are those that name it.
module_said() {
  grep 'stereosaver-module' "$tmp/xsecurelock.log"
}

# xsecurelock's saver_multiplex leads a session of its own, and its placeholder process (there to
# keep the session's process group alive) outlives a SIGTERM to xsecurelock: ended here.
multiplex_sid=
leftovers() {
  [ -n "$multiplex_sid" ] && ps -o pid= -s "$multiplex_sid" | tr -d ' '
}
trap 'for p in $(leftovers); do kill "$p" 2>/dev/null; done; cleanup' EXIT

first_field "xsecurelock locking" 0 0 800 600 -- lock
one_module() { [ "$(module_count)" -eq 1 ]; }
wait_for 2 "one module" one_module
pid=$(modules)
multiplex_sid=$(ps -o sid= -p "$(ps -o ppid= -p "$pid" | tr -d ' ')" | tr -d ' ')

# The prompt, then Escape: xsecurelock closes it and resets its saver.
xdotool key space
sleep 0.5
xdotool key Escape
another() {
  running "$module"
  [ -n "$running" ] && [ "$running" != "$pid" ] && [[ $running != *" "* ]]
}
wait_for 5 "the module reset after the prompt closed" ended "$pid"
xwd -root -silent >"$tmp/old.xwd"
wait_for 5 "a fresh module" another
if grep -q 'killed by signal' "$tmp/xsecurelock.log"; then
  fail "the reset ended the module by its signal: $(grep 'killed by signal' "$tmp/xsecurelock.log")"
fi
pid=$(modules)
# It draws: the screen changes from what it showed when the old one had ended, and has dots.
new_dots() {
  xwd -root -silent >"$tmp/now.xwd" || return 1
  ! cmp -s "$tmp/old.xwd" "$tmp/now.xwd" && [ "$("$xprobe" count "$tmp/now.xwd")" -gt 0 ]
}
wait_every 0.1 5 "the fresh module's dots" new_dots
echo "reset: the module ended quietly and a fresh one draws"

ends_within "SIGTERM to xsecurelock" 1000 "$pid" -- kill -TERM "$xsl_pid"
wait "$xsl_pid"
[ "$(module_count)" -eq 0 ] || fail "left over: $(modules)"
[ -z "$(module_said)" ] || fail "the module wrote: $(module_said)"
echo "host_xsecurelock: ok"
