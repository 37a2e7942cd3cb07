#!/usr/bin/env bash
# Panels on the overlay layer (waybar with "layer": "overlay", at the top and the bottom, as
# notification daemons use that layer too) that come while the saver runs stay under it: the
# saver's picture is the renderer's pixel for pixel, no bar showing through, a key still ends it,
# and the bars are there once it has gone. A fullscreen toplevel (what compositors without layers
# get) leaves them on top. (sway 1.7 draws the overlay surfaces of an output in the reverse order
# of their coming: one that came before the saver stays over it there.)
source "$(dirname "$0")/lib.sh"
command -v waybar >/dev/null || { echo "SKIP: waybar is not installed"; exit 77; }
start_sway
start_pointer
cursor_set 640 360

# Two bars in a colour of their own, no module that needs a service.
cat >"$tmp/home/waybar.json" <<'CFG'
[
  {"layer": "overlay", "position": "top", "height": 40, "modules-left": ["clock"]},
  {"layer": "overlay", "position": "bottom", "height": 40, "modules-left": ["clock"]}
]
CFG
printf 'window#waybar { background: #20c040; }\n' >"$tmp/home/waybar.css"
chmod 644 "$tmp/home/waybar.json" "$tmp/home/waybar.css"
# bar_shows Y: the bar's colour fills most of the band of rows at Y (its clock's text the rest).
bar_shows() {
  local report
  shot "$tmp/shots/bar.ppm" || return 1
  report=$("$tmp/bin/wlpixels" "$tmp/shots/bar.ppm" 20c040 1 0 "$1" 1280 20)
  [ "$(stat background <<<"$report")" -gt "$(($(stat pixels <<<"$report") / 2))" ]
}

# The bars over a fullscreen toplevel: waybar runs headless, and a toplevel is not enough.
start_probe --toplevel --stand
wait_outputs 1
spawn waybar -c "$tmp/home/waybar.json" -s "$tmp/home/waybar.css" >"$tmp/waybar.log" 2>&1
waybar_pid=$!
background+=("$waybar_pid")
wait_shots 10 "waybar's top bar over a fullscreen toplevel" bar_shows 10
wait_shots 10 "waybar's bottom bar over a fullscreen toplevel" bar_shows 690
kill "$probe_pid" "$waybar_pid"
wait "$probe_pid" "$waybar_pid" 2>/dev/null

start_saver --scene 3
expect_same HEADLESS-1 1280 720 7
spawn waybar -c "$tmp/home/waybar.json" -s "$tmp/home/waybar.css" >>"$tmp/waybar.log" 2>&1
background+=($!)
# The bars were up within a second over the toplevel; twice that here, and the picture stays.
sleep 2
EXPECT_SECONDS=1 expect_same HEADLESS-1 1280 720 7
echo "overlay bars came, the renderer's picture stays: $(cat "$tmp/same")"
echo "key to exit: $(key "$saver_pid") ms"
expect_exit "$saver_pid" 3 "a key over the bars"
wait_for 1 "the top bar, under the saver until it went" bar_shows 10
wait_for 1 "the bottom bar, under the saver until it went" bar_shows 690
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "wayland_panels: ok"
