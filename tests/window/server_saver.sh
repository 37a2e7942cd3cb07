#!/usr/bin/env bash
# The X server's own screen saver (xset s 2, its pattern over an orange root) never comes on while
# the saver shows, and the server's idle count goes on growing meanwhile: the saver holds the
# server's saver off without looking like input to idle detectors. Once the saver has ended (by a
# key, or killed with SIGKILL), the server's saver comes on again at its timeout, with every
# setting of `xset q` as before. Started while the server's saver is on (as a launcher that runs on
# it starts it), the saver takes the screen back at once.
# Usage: server_saver.sh SAVER XPROBE key|kill|started_on
source "$(dirname "$0")/lib.sh"
how=$3
start_xvfb 640x480
# The pattern saver covers every window with the root's background: orange, a colour no scene
# draws, so that a screenshot shows whether it is on screen.
xsetroot -solid '#ff8000'
xset s 2 2
xset s noblank
xset q >"$tmp/before"

saver_is() {  # saver_is on|off: the server's saver state
  [ "$("$xprobe" saver | cut -d' ' -f1)" = "$1" ]
}
orange() {  # the number of orange pixels on screen
  xwd -root -silent >"$tmp/shot.xwd" && "$xprobe" colour "$tmp/shot.xwd" 255 128 0
}

if [ "$how" = started_on ]; then
  wait_for 5 "the server's saver on before the start" saver_is on
else
  xset s reset
fi
start_saver
# First the server's saver goes (the window search would trip over its window vanishing).
wait_for 5 "the server's saver off with the saver started" saver_is off
saver_ready
# Over two timeouts: never on, the idle count never set back.
idle=$("$xprobe" saverheld 4.5) || fail "the server's saver was not held off"
echo "server's saver held off for 4.5 s; its idle count reached $idle ms"
[ "$idle" -ge 4000 ] || fail "idle count only $idle ms after 4.5 s without input"
n=$(orange) || fail "screenshot"
[ "$n" -eq 0 ] || fail "$n pixels of the server's saver on screen"

case $how in
  key | started_on)
    xdotool key Control_L
    expect_exit "$saver_pid" 3 "the Control key"
    ;;
  kill)
    kill -KILL "$saver_pid"
    wait_for 3 "SIGKILL ending the saver" ended "$saver_pid"
    ;;
esac
# The server's saver is the user's again: on within its two seconds, its pattern on screen.
wait_for 4 "the server's saver on after the saver ended" saver_is on
n=$(orange) || fail "screenshot"
[ "$n" -eq $((640 * 480)) ] || fail "the server's saver is on but covers only $n pixels"
xset q >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "xset q changed"
[ ! -s "$tmp/saver.err" ] || fail "saver wrote: $(cat "$tmp/saver.err")"
echo "window_server_saver_$how: ok"
