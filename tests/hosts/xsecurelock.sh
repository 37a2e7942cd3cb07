#!/usr/bin/env bash
# The module as xsecurelock's screen saver (XSECURELOCK_SAVER, run by its saver_multiplex once
# per monitor with XSCREENSAVER_WINDOW set): locked, it draws a whole picture within 2 s; the
# password prompt opened by a key and closed again resets the saver (SIGUSR1), which begins fresh
# pictures in the same module; SIGTERM to xsecurelock ends the module within 1 s. Nothing is ever
# typed for the password: the prompt's PAM service is never asked.
#   xsecurelock.sh SAVER MODULE XPROBE XSTRESS XWATCH RENDER
source "$(dirname "$0")/host_lib.sh"
render=$6
skip_unless xsecurelock xdotool
start_xvfb 800x600

# XSECURELOCK_SAVER names a program without arguments: the options go into a script that execs
# the module with them (so the module keeps the script's pid).
printf '#!/bin/sh\nexec %s --scene 1 --seed 7 "$@"\n' "$module" >"$tmp/bin/saver_stereo"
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

# The prompt, then Escape: xsecurelock closes it and resets its saver. The module's first picture
# is the renderer's from seed 7, the one begun on the reset from seed 1007.
"$render" --scene 1 --seed 1007 --size 800x600 --out "$tmp/fresh.png" || fail "the renderer"
xdotool key space
sleep 0.5
xdotool key Escape
fresh() {
  xwd -root -silent >"$tmp/now.xwd" || return 1
  "$xprobe" same "$tmp/now.xwd" 0 0 "$tmp/fresh.png" >"$tmp/same"
}
wait_every 0.1 5 "fresh pictures after the prompt closed" fresh
[ "$(modules)" = "$pid" ] || fail "the reset left modules $(modules), where $pid ran"
if grep -q 'killed by signal' "$tmp/xsecurelock.log"; then
  fail "the reset killed the module: $(grep 'killed by signal' "$tmp/xsecurelock.log")"
fi
echo "reset: the same module begins fresh pictures"

ends_within "SIGTERM to xsecurelock" 1000 "$pid" -- kill -TERM "$xsl_pid"
wait "$xsl_pid"
[ "$(module_count)" -eq 0 ] || fail "left over: $(modules)"
[ -z "$(module_said)" ] || fail "the module wrote: $(module_said)"
echo "host_xsecurelock: ok"
