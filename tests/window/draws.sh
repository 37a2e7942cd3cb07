#!/usr/bin/env bash
# The saver covers the screen, hides the cursor, and dots appear and grow on screen while a scene
# builds; a modifier key alone ends it with status 0 and the cursor back.
source "$(dirname "$0")/lib.sh"
start_xvfb 800x600
start_saver
saver_ready
read -r x y w h override sw sh <"$tmp/window"
[ "$x $y $w $h" = "0 0 $sw $sh" ] || fail "window at $x,$y size ${w}x$h on a ${sw}x$sh screen"
[ "$override" = 1 ] || fail "window is not override-redirect"

# Successive screenshots until one shows more dots than the one before, both with some.
grew() {
  xwd -root -silent >"$tmp/shot.xwd" || return 1
  local n
  n=$("$xprobe" count "$tmp/shot.xwd") || return 1
  if [ "${last:-0}" -gt 0 ] && [ "$n" -gt "$last" ]; then
    echo "dots on screen grew from $last to $n"
    return 0
  fi
  last=$n
  return 1
}
wait_for 20 "dots growing over successive screenshots" grew

xdotool key Control_L
expect_exit "$saver_pid" 3 "the Control key"
"$xprobe" cursor visible 3 || fail "cursor not shown after exit"
echo "window_draws: ok"
