#!/usr/bin/env bash
# cage with two outputs: it sizes every toplevel to the whole desktop and stacks them, so the saver
# shows both outputs on one surface, each output's part its own picture, pixel for pixel the
# renderer's at the output's size; the other surface goes. SIGTERM ends it with status 0.
source "$(dirname "$0")/lib.sh"
command -v cage >/dev/null || { echo "SKIP: cage is not installed"; exit 77; }
rm -f "$tmp/run/"wayland-*
spawn env WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 STEREOSAVER_SEED=7 cage -- "$tmp/bin/stereosaver" --scene 3 \
  >"$tmp/cage.log" 2>&1
cage_pid=$!
servers+=("$cage_pid")
wait_for 10 "cage's socket" socket_up 'wayland-*[0-9]'
WAYLAND_DISPLAY=$(basename "$(compgen -G "$tmp/run/wayland-*[0-9]" | head -n1)")
export WAYLAND_DISPLAY
saver_pid=$(pgrep -P "$cage_pid" -f stereosaver || pgrep -f "^$tmp/bin/stereosaver" | head -n1)

# own_picture OUTPUT: the output shows the renderer's 1280x720 picture of one of the first
# pictures' seeds (each new layout of the outputs starts new pictures); which one in $seed.
own_picture() {
  shot "$tmp/shots/$1.ppm" "$1" || return 1
  for seed in 7 1007 2007 3007 4007; do
    want_picture --scene 3 --seed "$seed" --size 1280x720
    "$tmp/bin/wlpixels" --same "$tmp/shots/$1.ppm" 0 0 "$want" >"$tmp/same" && return 0
  done
  return 1
}
wait_shots 5 "HEADLESS-1 showing a picture of its own" own_picture HEADLESS-1
first=$seed
wait_shots 5 "HEADLESS-2 showing a picture of its own" own_picture HEADLESS-2
[ "$seed" != "$first" ] || fail "both outputs show the picture of seed $seed"
echo "cage, two outputs: HEADLESS-1 the renderer's picture of seed $first, HEADLESS-2 of seed $seed"
kill -TERM "$saver_pid"
wait_for 3 "the saver ending on SIGTERM" ended "$saver_pid"
grep -q 'stereosaver:' "$tmp/cage.log" && fail "the saver wrote: $(grep 'stereosaver:' "$tmp/cage.log")"
echo "wayland_cage: ok"
