#!/usr/bin/env bash
# The server moves the pointer itself when the screen changes under it: a mode that shrinks the
# screen past the pointer, or the monitor under the pointer unplugged. That move is no flick: the
# saver goes on (Xorg's dummy driver, DUMMY0 and DUMMY1), and a real flick afterwards still ends
# it.
source "$(dirname "$0")/lib.sh"
start_dummy 3200x1080 1920x1080 1280x1024 1024x768
xrandr --addmode DUMMY1 1280x1024 || fail "xrandr --addmode"

# pointer_at X Y: the server has the pointer there now.
pointer_at() {
  [ "$(xdotool getmouselocation --shell | grep -E '^[XY]=' | tr '\n' ' ')" = "X=$1 Y=$2 " ]
}
# running_after WHAT X Y COMMAND...: with the pointer at (X, Y) and one small step of it seen by
# the saver, COMMAND changes the screen; the server moves the pointer, and the saver runs on.
running_after() {
  local what=$1 x=$2 y=$3
  shift 3
  xdotool mousemove "$x" "$y"
  start_saver --scene 3
  saver_ready
  xdotool mousemove_relative -- 2 0
  "$xprobe" ping 5 || fail "$what: no answer after a small step"
  "$@" || fail "$what: $*"
  wait_for 5 "$what: the server moving the pointer" eval '! pointer_at $((x + 2)) $y'
  "$xprobe" window 5 >/dev/null || fail "$what: no saver window after the change"
  "$xprobe" ping 5 || fail "$what: no answer after the change"
  ended "$saver_pid" && fail "$what: the pointer the server moved ended the saver"
  echo "$what: the pointer moved to $(xdotool getmouselocation | cut -d' ' -f1-2); still running"
  # A flick of the user's own still ends it: its first report only records, as the first one
  # after the start does; the second is the jump (leftwards: the pointer may be at the right edge).
  xdotool mousemove_relative -- -300 0 mousemove_relative -- -300 0
  expect_exit "$saver_pid" 3 "$what: a flick after it"
}

xrandr --output DUMMY0 --mode 1920x1080 --output DUMMY1 --off
running_after "a mode that shrinks the screen" 1800 1000 xrandr --output DUMMY0 --mode 1024x768

xrandr --output DUMMY0 --mode 1920x1080 --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 ||
  fail "xrandr: two monitors"
running_after "the monitor under the pointer unplugged" 2600 500 xrandr --output DUMMY1 --off

[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "window_screen_change_pointer: ok"
