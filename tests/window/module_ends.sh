#!/usr/bin/env bash
# What ends the module: its window destroyed; q, Escape or a close in its trial window (another key
# does not); a window id that names no window is refused with one line.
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
echo "module_ends: ok"
