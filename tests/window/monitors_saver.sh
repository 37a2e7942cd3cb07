#!/usr/bin/env bash
# One picture per monitor, on two monitors of different sizes side by side (Xorg's dummy driver,
# 1920x1080 and 1280x1024): each is covered by a stereogram of its own, exactly what the renderer
# draws at its size from its seed (so its own period, a sixth of its width, and its own three guide
# dots near its top centre), and nothing is drawn below the shorter one. A key and a pointer jump
# on the second monitor end the saver, small steps there do not. A monitor switched off and on
# again while the saver runs has a picture of its own within a second, while the other goes on.
source "$(dirname "$0")/lib.sh"
xstress=$3
render=$4
start_dummy_pair
# Tick k of picture p is seeded with 7 + 1000 p + k - 1, as the renderer seeds from --seed.
export STEREOSAVER_TEST_SEED=7

# lit X Y W H: some pixel of the rectangle is not black now.
lit() {
  shoot
  read -r inside _ < <("$xprobe" count "$tmp/shot.xwd" "$@")
  [ "${inside:-0}" -gt 0 ]
}
start() {
  "$saver" --scene 3 2>>"$tmp/saver.err" &
  saver_pid=$!
  background+=("$saver_pid")
  saver_ready
}

xdotool mousemove 100 100
start
read -r x y w h _ sw sh <"$tmp/window"
[ "$x $y $w $h" = "0 0 3200 1080" ] || fail "the window lies at $x,$y, ${w}x$h"
"$xstress" phase standing 20 || fail "the pictures never stood"
shoot
expect_holds 0 0 1920 1080 7
expect_holds 1920 0 1280 1024 1007
read -r below _ < <("$xprobe" count "$tmp/shot.xwd" 1920 1024 1280 56)
[ "$below" -eq 0 ] || fail "$below pixels drawn below the shorter monitor"
echo "two monitors: each its own picture, the renderer's for its size and seed"

xrandr --output DUMMY1 --off || fail "xrandr --off"
"$xprobe" window 5 >"$tmp/window"
xrandr --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 || fail "xrandr --mode"
t0=$(date +%s%N)
wait_for 1 "a picture on the monitor switched on again within a second" lit 1920 0 1280 1024
echo "a monitor switched off and on: dots on it after $((($(date +%s%N) - t0) / 1000000)) ms"
"$xstress" phase standing 20 || fail "the new picture never stood"
shoot
# The third picture made; the first went on untouched.
expect_holds 1920 0 1280 1024 2007
expect_holds 0 0 1920 1080 7
ended "$saver_pid" && fail "the saver ended"
kill -TERM "$saver_pid"
expect_exit "$saver_pid" 3 SIGTERM

# Input on the second monitor: small steps leave it running, a jump or a key ends it.
xdotool mousemove 2500 500
start
for k in $(seq 20); do xdotool mousemove_relative -- 8 0; done
"$xprobe" ping 5 || fail "no answer after small steps on the second monitor"
ended "$saver_pid" && fail "small steps on the second monitor ended the saver"
xdotool mousemove_relative -- 400 0
expect_exit "$saver_pid" 3 "a pointer jump on the second monitor"
xdotool mousemove 2500 500
start
xdotool key a
expect_exit "$saver_pid" 3 "a key with the pointer on the second monitor"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "monitors_saver: ok"
