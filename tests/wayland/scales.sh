#!/usr/bin/env bash
# HiDPI outputs of a headless sway, at scale 2 and at the fractional 1.5, both on a 3840x2160
# mode: the saver's buffer has the output's own pixels (nothing resamples it), its pictures are
# drawn at half size by default and shown as exact 2x2 blocks of the palette's colours, the
# renderer's 1920x1080 picture scaled by two; with --pixel-scale 1 they are the renderer's at
# 3840x2160, pixel for pixel.
source "$(dirname "$0")/lib.sh"

for scale in 2 1.5; do
  SWAY_MODE=3840x2160 SWAY_EXTRA="output * scale $scale" start_sway
  start_pointer
  cursor_set 100 100
  export SHOT_SCALE=$scale
  start_saver --scene 3
  expect_same HEADLESS-1 3840 2160 7 --pixel-scale 2
  "$tmp/bin/wlpixels" --blocks "$tmp/shots/same.ppm" 2 >"$tmp/blocks" ||
    fail "scale $scale: not whole 2x2 blocks: $(cat "$tmp/blocks")"
  want_picture --scene 3 --seed 7 --size 1920x1080 &&
    "$tmp/bin/wlpixels" --same "$tmp/shots/same.ppm" 0 0 "$want" 2 >"$tmp/half" ||
    fail "scale $scale: not the renderer's 1920x1080 scaled by two: $(cat "$tmp/half")"
  colours=$(stat colours <"$tmp/blocks")
  [ "$colours" -le 8 ] || fail "scale $scale: $colours colours, more than black and the seven dots'"
  echo "scale $scale, auto: the renderer's 1920x1080 scaled by two: $(cat "$tmp/half"); $(cat "$tmp/blocks")"
  echo "key to exit $(key "$saver_pid") ms"
  expect_exit "$saver_pid" 3 "a key at scale $scale"

  start_saver --scene 3 --pixel-scale 1
  expect_same HEADLESS-1 3840 2160 7
  echo "scale $scale, --pixel-scale 1: the renderer's 3840x2160: $(cat "$tmp/same")"
  echo "key to exit $(key "$saver_pid") ms"
  expect_exit "$saver_pid" 3 "a key at scale $scale with --pixel-scale 1"
  [ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
  unset SHOT_SCALE
  stop_servers
done
echo "wayland_scales: ok"
