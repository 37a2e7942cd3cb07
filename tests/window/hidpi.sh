#!/usr/bin/env bash
# Dense screens on X11: a 3840x2160 Xvfb at 163 dots per inch (a 27-inch 4K monitor) gets
# pictures drawn at half size, each pixel shown as a 2x2 block, the renderer's 1920x1080 scaled by
# two, from the saver and from the module on the root window; --pixel-scale 1 gives the screen's
# own pixels. On a screen of 96 dots per inch Xft.dpi: 192 (what a HiDPI desktop sets) asks for
# the same 2x2 blocks, and nothing is scaled without it.
source "$(dirname "$0")/lib.sh"
render=$3
module=$4
xpixels=$5

# blocks N: the last screenshot is made of whole NxN blocks of at most black and the seven dots'
# colours.
blocks() {
  "$xpixels" --blocks "$tmp/shot.xwd" "$1" >"$tmp/blocks" ||
    fail "not whole $1x$1 blocks: $(cat "$tmp/blocks")"
  local colours
  colours=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "colours") print $(i + 1) }' "$tmp/blocks")
  [ "$colours" -le 8 ] || fail "$colours colours, more than black and the seven dots'"
}

XVFB_ARGS="-dpi 163" start_xvfb 3840x2160
render_options="--pixel-scale 2"
start_saver --seed 7 --scene 3
saver_ready
wait_every 0.1 5 "the renderer's 1920x1080 scaled by two" shows 0 0 3840 2160 7
blocks 2
echo "saver at 163 dpi: $(cat "$tmp/same"); $(cat "$tmp/blocks")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"

render_options=""
start_saver --seed 7 --scene 3 --pixel-scale 1
saver_ready
wait_every 0.1 5 "the renderer's 3840x2160 with --pixel-scale 1" shows 0 0 3840 2160 7
echo "saver at 163 dpi, --pixel-scale 1: $(cat "$tmp/same")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"

render_options="--pixel-scale 2"
"$module" --root --seed 7 --scene 3 2>>"$tmp/module.err" &
module_pid=$!
background+=("$module_pid")
wait_every 0.1 5 "the module's root picture: the renderer's 1920x1080 scaled by two" shows 0 0 3840 2160 7
blocks 2
echo "module --root at 163 dpi: $(cat "$tmp/same")"
kill -TERM "$module_pid"
wait_for 3 "the module ending on SIGTERM" ended "$module_pid"

start_xvfb 1920x1080
render_options=""
start_saver --seed 7 --scene 3
saver_ready
wait_every 0.1 5 "the renderer's 1920x1080 at 96 dpi" shows 0 0 1920 1080 7
xdotool key a
expect_exit "$saver_pid" 3 "a key"
echo 'Xft.dpi: 192' | xrdb -merge
render_options="--pixel-scale 2"
start_saver --seed 7 --scene 3
saver_ready
wait_every 0.1 5 "Xft.dpi 192: the renderer's 960x540 scaled by two" shows 0 0 1920 1080 7
blocks 2
echo "Xft.dpi 192: $(cat "$tmp/same")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "window_hidpi: ok"
