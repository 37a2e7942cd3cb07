#!/usr/bin/env bash
# The screen changes size while the saver runs (an X server with the dummy video driver, switched
# between modes with xrandr -s): the window keeps covering the whole screen, and the picture starts
# afresh at the new size at once, pixel for pixel the renderer's at that size from its seed (so its
# period and its guide dots are where that size puts them); no crash.
source "$(dirname "$0")/lib.sh"
xstress=$3
# Modes it starts in, grows to, shrinks to and comes back to; the virtual screen holds the largest.
start_dummy 1280x1024 1024x768 1280x1024 640x480

# A pointer far from the corner would be moved by a smaller screen: a jump that ends the saver.
xdotool mousemove 0 0
render=$4
# Tick k of picture p is seeded with 7 + 1000 p + k - 1, as the renderer seeds from --seed.
export STEREOSAVER_TEST_SEED=7
start_saver --scene 3
saver_ready
read -r x y w h override sw sh <"$tmp/window"
[ "$x $y $w $h" = "0 0 $sw $sh" ] || fail "window at $x,$y size ${w}x$h on a ${sw}x$sh screen"

# covered WxH: the window covers the screen of this size.
covered() {
  "$xprobe" window 2 >"$tmp/window" || return 1
  read -r x y w h override sw sh <"$tmp/window"
  [ "$sw x $sh" = "$1 x $2" ] && [ "$x $y $w $h" = "0 0 $sw $sh" ]
}

picture=0
for mode in 1280x1024 640x480 1024x768; do
  width=${mode%x*}
  height=${mode#*x}
  picture=$((picture + 1))
  xrandr -s "$mode" || fail "xrandr -s $mode"
  t0=$(date +%s%N)
  wait_for 5 "the window covering the ${mode} screen" covered "$width" "$height"
  wait_every 0.1 10 "$mode: the picture drawn afresh at the new size" \
    shows 0 0 "$width" "$height" $((7 + 1000 * picture))
  echo "$mode: the window covers the screen, its picture the renderer's at the new size after $((($(date +%s%N) - t0) / 1000000)) ms"
  ended "$saver_pid" && fail "$mode: the saver ended"
done
kill -TERM "$saver_pid"
expect_exit "$saver_pid" 3 "SIGTERM"
[ ! -s "$tmp/saver.err" ] || fail "saver wrote: $(cat "$tmp/saver.err")"
echo "window_stress_resize: ok"
