#!/usr/bin/env bash
# A new size is followed: the output's new mode covered within a second; and an output of scale 2
# gets a buffer of its real pixels.
source "$(dirname "$0")/lib.sh"
start_sway
start_probe
wait_outputs 1
for mode in 1024x768 1600x900 800x600; do
  resize_output HEADLESS-1 "$mode"
  reports() { [ "$(probe_size HEADLESS-1)" = "$mode" ]; }
  wait_for 1 "wlprobe reporting $mode" reports
  sized() { shot "$tmp/shots/$mode.ppm" && pixels_said "$tmp/shots/$mode.ppm" 1 && [[ $said == "size $mode "* ]]; }
  wait_for 1 "sway at $mode" sized
  wait_for 1 "dots over all of $mode" shot_covered "$tmp/shots/$mode.ppm"
  # The buffer of the old size is gone once sway has let it go.
  one_buffer() { last_line 'buffers *' "$tmp/probe.out" && [ "$line" = "buffers 1" ]; }
  wait_for 1 "the old buffer freed" one_buffer
  echo "$mode: $(pixels "$tmp/shots/$mode.ppm" 8), $(grep -c '^buffers 2' "$tmp/probe.out") times 2 buffers so far"
done
# HiDPI: 1600x900 at scale 2 is 800x450 logical pixels, and 1600x900 of buffer.
resize_output HEADLESS-1 1600x900
sway_cmd output HEADLESS-1 scale 2
scaled() { grep -q '^output [0-9]* HEADLESS-1 1600x900 [0-9x]*mm scale 2$' "$tmp/probe.out"; }
wait_for 1 "a 1600x900 buffer at scale 2" scaled
wait_for 1 "dots over all of the scaled output" shot_covered "$tmp/shots/scale2.ppm"
pixels "$tmp/shots/scale2.ppm" 1 | grep -q '^size 1600x900 ' ||
  fail "grim's picture at scale 2: $(pixels "$tmp/shots/scale2.ppm" 1)"
echo "scale 2: $(pixels "$tmp/shots/scale2.ppm" 8)"
still_running "$probe_pid" "resizing"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_resize: ok"
