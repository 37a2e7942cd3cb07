#!/usr/bin/env bash
# The output is covered: black from the first frame with no cursor on it, then wlprobe's dots
# over all of it, and never sway's background.
source "$(dirname "$0")/lib.sh"
start_sway
start_pointer
cursor_set 640 360
# The cursor shows where nothing hides it: grim -c draws it over the background.
cursor_drawn() {
  local report
  shot "$tmp/shots/cursor.ppm" -c || return 1
  report=$(pixels "$tmp/shots/cursor.ppm" 1 620 340 60 60)
  [ "$(stat background <<<"$report")" -lt "$(stat pixels <<<"$report")" ]
}
wait_shots 3 "a cursor in grim -c's picture of the background" cursor_drawn

# Standing: all black, the cursor hidden over it once the pointer is on the surface.
start_probe --stand
wait_outputs 1
grep -q '^output [0-9]* HEADLESS-1 1280x720 ' "$tmp/probe.out" || fail "outputs: $(cat "$tmp/probe.out")"
# A layer surface where sway offers them: no toplevel in sway's tree.
has_toplevel && fail "a toplevel, not a layer surface: $(as_user swaymsg -t get_tree | grep -c Form1)"
cursor_set 650 370
black_no_cursor() {
  shot "$tmp/shots/stand.ppm" -c && pixels_said "$tmp/shots/stand.ppm" 1 &&
    [[ $said == *' background 0 lit 0 '* ]]
}
wait_shots 3 "a black output with no cursor" black_no_cursor
kill "$probe_pid"
wait "$probe_pid" 2>/dev/null

# Drawing: dots over the whole output within a second.
start_probe
wait_outputs 1
wait_shots 2 "dots over the whole output" shot_covered "$tmp/shots/dots.ppm"
echo "covers: $(pixels "$tmp/shots/dots.ppm" 8)"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
kill "$probe_pid"
wait "$probe_pid" 2>/dev/null

# As compositors without layers have it: a fullscreen toplevel titled Form1, covered as well.
start_probe --toplevel
wait_outputs 1
has_toplevel || fail "no toplevel titled Form1"
wait_shots 2 "dots over the whole output from a toplevel" shot_covered "$tmp/shots/top.ppm"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_covers: ok"
