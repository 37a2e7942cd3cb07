#!/usr/bin/env bash
# Depth maps of one's own on a real X server: the saver given a folder whose first file is
# truncated says so in one line, goes on with the next, and shows exactly the renderer's picture
# of it for the same size and seed, also on a monitor cut into several pictures; with no usable
# map left it draws the scenes; the module on the root window draws a map as the saver does.
#   depth_maps.sh SAVER XPROBE RENDERER MODULE
source "$(dirname "$0")/lib.sh"
render=$3
module=$4

mkdir "$tmp/maps"
# A map to bring: the depth the reveal reads in scene 15; and a copy of it cut short, first in
# name order.
"$render" --scene 15 --seed 7 --size 320x180 --out "$tmp/s15.png" --reveal "$tmp/maps/b.png" ||
  fail "the renderer"
head -c 300 "$tmp/maps/b.png" >"$tmp/maps/a.png"
"$render" --depth "$tmp/maps/b.png" --seed 7 --size 1280x720 --out "$tmp/map-picture.png" ||
  fail "the renderer's depth picture"

# shows_map: a screenshot taken now is the renderer's depth picture (not in want.png, which
# shows uses).
shows_map() {
  shoot
  "$xprobe" same "$tmp/shot.xwd" 0 0 "$tmp/map-picture.png" >"$tmp/same"
}

start_xvfb 1280x720
start_saver --depth "$tmp/maps" --seed 7
saver_ready
wait_every 0.1 5 "b.png's picture, the renderer's" shows_map
echo "saver: $(cat "$tmp/same")"
want="stereosaver: depth map $tmp/maps/a.png: truncated or damaged PNG file (Read Error)"
[ "$(cat "$tmp/saver.err")" = "$want" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"

# A monitor cut into 4 x 2 pictures of 320x360: each draws the map at its own size from its
# own seed (picture p from 7 + 1000 p, row by row), the renderer's.
for seed in 7 5007; do
  "$render" --depth "$tmp/maps/b.png" --seed "$seed" --size 320x360 --out "$tmp/part-$seed.png" ||
    fail "the renderer"
done
start_saver --depth "$tmp/maps/b.png" --seed 7 --period-mm 10 --dpi 20
saver_ready
cut_pictures() {
  shoot
  for place in "0 0 7" "320 360 5007"; do
    read -r x y seed <<<"$place"
    "$xprobe" same "$tmp/shot.xwd" "$x" "$y" "$tmp/part-$seed.png" >"$tmp/same" || return 1
  done
}
wait_every 0.1 5 "pictures 0 and 5 of 4 x 2, the renderer's" cut_pictures
echo "4 x 2 pictures, picture 5: $(cat "$tmp/same")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"

# Nothing usable: one line for the map, then the scenes as asked.
: >"$tmp/saver.err"
start_saver --depth "$tmp/maps/a.png" --seed 7 --scene 3
saver_ready
wait_every 0.1 5 "scene 3, the renderer's" shows 0 0 1280 720 7
[ "$(cat "$tmp/saver.err")" = "$want" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
xdotool key a
expect_exit "$saver_pid" 3 "a key"

"$module" --root --depth "$tmp/maps/b.png" --seed 7 2>>"$tmp/module.err" &
module_pid=$!
background+=("$module_pid")
wait_every 0.1 5 "the module's root picture, the renderer's" shows_map
echo "module --root: $(cat "$tmp/same")"
kill -TERM "$module_pid"
wait_for 3 "the module ending on SIGTERM" ended "$module_pid"
[ ! -s "$tmp/module.err" ] || fail "the module wrote: $(cat "$tmp/module.err")"
echo "window_depth_maps: ok"
