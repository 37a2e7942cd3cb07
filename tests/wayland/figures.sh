#!/usr/bin/env bash
# The Wayland session's figures under a headless sway at 1920x1080 (not a test): wlprobe's frames
# per second, CPU and peak memory while it draws a few small dots per frame, and while it stands
# with nothing to draw; and the time from a key to its end. Then what weston 10 does with the
# same buffers, with its GL and its pixman renderer (an 800x600 output on an Xvfb).
# Usage: tests/wayland/figures.sh BUILD_DIR [SECONDS]
source "$(dirname "$0")/lib.sh"
seconds=${2:-10}
SWAY_MODE=1920x1080 start_sway
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # CPU time in clock ticks
hz=$(getconf CLK_TCK)
for args in "--dots 4" "--dots 32" "--stand"; do
  before=$(ticks "$sway_pid")
  # shellcheck disable=SC2086
  as_user "$tmp/bin/wlprobe" $args --measure "$seconds" >"$tmp/figures.out" 2>&1
  after=$(ticks "$sway_pid")
  echo "wlprobe $args, ${seconds} s at 1920x1080 (4x4-pixel dots, one damage rectangle each):"
  grep -v '^output' "$tmp/figures.out" | sed 's/^/  /'
  echo "  sway (pixman) meanwhile: $(awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')% of a core"
done
for i in 1 2 3 4 5; do
  start_probe
  wait_outputs 1
  sleep 0.5
  echo "key to exit, run $i: $(key "$probe_pid") ms"
  wait "$probe_pid"
done
stop_servers
for renderer in gl pixman; do
  start_weston "$renderer"
  as_user "$tmp/bin/wlprobe" --dots 4 --measure "$seconds" >"$tmp/figures.out" 2>&1
  echo "weston, $renderer renderer: wlprobe --dots 4, ${seconds} s at 800x600:"
  grep -v '^output' "$tmp/figures.out" | sed 's/^/  /'
  stop_servers
done
