#!/usr/bin/env bash
# What ends the module: its window destroyed; q, Escape or a close in its trial window (another key
# does not); a window id that names no window is refused with one line; in XScreenSaver's window,
# the daemon's word that the screen is no longer blanked (not in a preview that began unblanked, nor
# in anyone else's window).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
start_xvfb 640x480

id=$("$xprobe" create 0 0 200 150) || fail "no host window"
start_module --window-id "$id"
wait_for 15 "dots in the window" dots_in 0 0 200 150
"$xprobe" destroy "$id"
expect_exit "$module_pid" 2 "destroying the window"
no_module_errors
echo "destroyed window: ended with status 0"

"$saver" --window-id 0x7ffff0 2>"$tmp/gone.err" && fail "a window id that names no window was taken"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$tmp/gone.err")" -eq 1 ] ||
  fail "no such window: status $status, said: $(cat "$tmp/gone.err")"
echo "no such window: $(cat "$tmp/gone.err")"

# XScreenSaver's daemon says on the first screen's root whether the screen is blanked: a first
# item of 0 when not, else its atom BLANK or LOCK. Its windows are of class XScreenSaver.
saver_status() {
  xprop -root -f _SCREENSAVER_STATUS 32i -set _SCREENSAVER_STATUS "$1,0,1" ||
    fail "xprop: cannot set the status"
}
while read -r class start ends; do
  what="a module in a window of class $class, started with the status at $start"
  saver_status "$start"
  id=$("$xprobe" create 0 0 200 150) || fail "no host window"
  xdotool set_window --classname xscreensaver --class "$class" "$id"
  XSCREENSAVER_WINDOW=$id start_module
  wait_for 15 "$what: dots in the window" dots_in 0 0 200 150
  # A blanking after the start is not the one the module was started for.
  [ "$start" = 0 ] && saver_status 254
  saver_status 0
  if [ "$ends" = ends ]; then
    expect_exit "$module_pid" 1 "$what: the screen unblanked"
  else
    sleep 1
    ended "$module_pid" && fail "$what: ended when the screen unblanked"
    "$xprobe" destroy "$id"
    expect_exit "$module_pid" 2 "$what: destroying the window"
  fi
  echo "$what: unblanking $ends it"
done <<EOF
XScreenSaver 254 ends
XScreenSaver 0 leaves
Stereosaver 254 leaves
EOF
no_module_errors

for how in q Escape close; do
  start_module
  "$xprobe" window 10 stereosaver >"$tmp/window" || fail "no trial window"
  read -r _ _ w h override _ <"$tmp/window"
  [ "$override" = 0 ] || fail "the trial window is override-redirect"
  if [ "$how" = q ]; then
    # Any other key leaves it running.
    xdotool search --name '^stereosaver$' windowfocus
    xdotool key a
    "$xprobe" ping 5 stereosaver || fail "no answer from the trial window"
    ended "$module_pid" && fail "the a key ended the module"
  fi
  case $how in
    close) "$xprobe" close stereosaver ;;
    *)
      xdotool search --name '^stereosaver$' windowfocus
      xdotool key "$how"
      ;;
  esac
  expect_exit "$module_pid" 3 "$how"
  echo "trial window ${w}x$h: $how ended it with status 0"
done
no_module_errors

# A key that comes while the module looks for word of a refresh is handled once the look ends, not
# at the next timer or tick: a look reads the connection when no such word is queued, so the key
# is read by it. Each look is held up for 300 ms here, from the a that wakes the standing picture.
LD_PRELOAD=$(dirname "$xprobe")/slow_refresh_look.so SLOW_LOOK_FILE=$tmp/slow \
  SLOW_LOOK_LOG=$tmp/looks start_module
"$xprobe" window 10 stereosaver >"$tmp/window" || fail "no trial window"
xdotool search --name '^stereosaver$' windowfocus
nap 2  # the first picture stands
: >"$tmp/slow"
xdotool key a
nap 0.1
now_us sent
xdotool keydown q
wait_for 5 "q while the module looks for a refresh" ended "$module_pid"
now_us gone
xdotool keyup q
wait "$module_pid" || fail "q while the module looks for a refresh: exit status $?"
# The time from the end of the first look after q to the end, less the looks held up since.
look= later=0
while read -r t; do
  if [ -z "$look" ]; then
    [ "$t" -gt "$sent" ] && look=$t
  elif [ "$t" -lt "$gone" ]; then
    later=$((later + 1))
  fi
done <"$tmp/looks"
[ -n "$look" ] || fail "no look for a refresh after q"
ms=$(((gone - look) / 1000 - 300 * later))
[ "$ms" -le 250 ] ||
  fail "q during a look for a refresh: ended $ms ms after the look, besides $later held looks"
echo "q during a look for a refresh: ended $ms ms after the look, besides $later held looks"
no_module_errors
echo "module_ends: ok"
