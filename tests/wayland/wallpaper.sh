#!/usr/bin/env bash
# stereosaver --wallpaper under headless sway: the renderer's pictures on every output's
# background, the cursor left on screen, keys and clicks ignored, windows over it, a saver over it
# too; it follows an output that comes and one that goes, and ends with status 0 on SIGTERM,
# SIGINT or its compositor quitting. Where there are no layers (weston) it says so and fails.
# Without swaybg: sway 1.7 puts the first background surface of an output over those that come
# later. The pointer comes last: sway draws its cursor into every screenshot.
source "$(dirname "$0")/lib.sh"
export SWAY_BACKGROUND=none

# wall_same OUTPUT W H SEED: a screenshot of the output without the cursor is the renderer's
# scene 3 at WxH from SEED.
wall_same() {
  want_picture --scene 3 --seed "$4" --size "${2}x$3" &&
    shot "$tmp/shots/wall.ppm" "$1" &&
    "$tmp/bin/wlpixels" --same "$tmp/shots/wall.ppm" 0 0 "$want" >"$tmp/same"
}
expect_wall() { wait_shots 5 "$1 showing the wallpaper from seed $4" wall_same "$@"; }
start_wallpaper() {
  spawn "$tmp/bin/stereosaver" --wallpaper --seed 7 --scene 3 >>"$tmp/wall.out" 2>>"$tmp/wall.err"
  wall_pid=$!
  background+=("$wall_pid")
}
# wall_ends SIGNAL|quit: the wallpaper ends with status 0 on the signal, or when sway quits.
wall_ends() {
  if [ "$1" = quit ]; then stop_servers; else kill -"$1" "$wall_pid"; fi
  wait_for 3 "the wallpaper ending on $1" ended "$wall_pid"
  wait "$wall_pid" || fail "the wallpaper, on $1: exit status $?"
}

start_sway
start_wallpaper
expect_wall HEADLESS-1 1280 720 7
for _ in 1 2 3; do as_user wtype a 2>>"$tmp/wtype.log"; done
sleep 0.3
ended "$wall_pid" && fail "keys ended the wallpaper: $(cat "$tmp/wall.err")"
echo "the renderer's picture; keys ignored"

# A window over it: the picture gone while it is there, back once it has gone.
start_probe --toplevel
wait_outputs 1
wait_shots 3 "a window's dots over the wallpaper" shot_covered "$tmp/shots/window.ppm"
wall_same HEADLESS-1 1280 720 7 && fail "the wallpaper over a window"
kill "$probe_pid"
wait "$probe_pid" 2>/dev/null
expect_wall HEADLESS-1 1280 720 7
# The saver over it, and the wallpaper still there after the saver.
spawn "$tmp/bin/stereosaver" --seed 9 --scene 3 >>"$tmp/saver.out" 2>>"$tmp/saver.err"
saver_pid=$!
background+=("$saver_pid")
expect_same HEADLESS-1 1280 720 9
echo "the saver over the wallpaper: key to exit $(key "$saver_pid") ms"
expect_exit "$saver_pid" 3 "a key to the saver over the wallpaper"
expect_wall HEADLESS-1 1280 720 7
still_running "$wall_pid" "the saver"

# An output that comes gets its picture, the second picture's seed.
add_output
expect_wall HEADLESS-2 1280 720 1007
expect_wall HEADLESS-1 1280 720 7
echo "a second output has its own picture"

# The cursor stays on it, and a click or a jump of the pointer ends nothing.
start_pointer
cursor_set 640 360
cursor_shows() {
  local report
  shot "$tmp/shots/cursor.ppm" HEADLESS-1 || return 1
  report=$("$tmp/bin/wlpixels" --same "$tmp/shots/cursor.ppm" 0 0 "$want")
  [ "${report%% *}" -gt 0 ]
}
want_picture --scene 3 --seed 7 --size 1280x720
wait_shots 3 "the cursor over the wallpaper" cursor_shows
click
cursor_set 100 100
cursor_set 1200 700
sleep 0.3
ended "$wall_pid" && fail "the pointer ended the wallpaper: $(cat "$tmp/wall.err")"
echo "the cursor shows over it; a click and a jump ignored"
wall_ends TERM

# An output that goes (a nested sway's window closed) is let go; the other keeps its picture.
start_nested_sway 2
start_wallpaper
wait_shots 5 "dots over both of the inner sway's outputs" shot_covered "$tmp/shots/inner2.ppm"
unplug_nested WL-2
wait_shots 5 "dots over the output left" shot_covered "$tmp/shots/inner1.ppm" WL-1
sleep 0.3
ended "$wall_pid" && fail "an output going ended the wallpaper: $(cat "$tmp/wall.err")"
echo "an output went; the other keeps its dots"
wall_ends INT
start_wallpaper
wait_shots 5 "dots over the inner sway's output" shot_covered "$tmp/shots/inner.ppm"
wall_ends quit
echo "SIGTERM, SIGINT and the compositor quitting: status 0"
[ ! -s "$tmp/wall.err" ] || fail "the wallpaper wrote: $(cat "$tmp/wall.err")"

# No layers, no wallpaper: one line and status 1.
start_weston pixman
as_user "$tmp/bin/stereosaver" --wallpaper >"$tmp/weston.out" 2>"$tmp/weston.err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$tmp/weston.err")" -eq 1 ] &&
  grep -q 'layer shell' "$tmp/weston.err" ||
  fail "under weston: status $status, said: $(cat "$tmp/weston.err")"
echo "under weston: $(cat "$tmp/weston.err")"
echo "wayland_wallpaper: ok"
