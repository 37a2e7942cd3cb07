#!/usr/bin/env bash
# The Wayland session's figures under a headless sway at 1920x1080 (not a test): wlprobe's frames
# per second, CPU and peak memory while it draws a few small dots per frame, and while it stands
# with nothing to draw; and the time from a key to its end.
# Usage: tests/wayland/figures.sh BUILD_DIR [SECONDS]
source "$(dirname "$0")/lib.sh"
seconds=${2:-10}
SWAY_MODE=1920x1080 start_sway
for args in "--dots 4" "--dots 32" "--stand"; do
  # shellcheck disable=SC2086
  as_user "$tmp/bin/wlprobe" $args --measure "$seconds" >"$tmp/figures.out" 2>&1
  echo "wlprobe $args, ${seconds} s at 1920x1080 (4x4-pixel dots, one damage rectangle each):"
  grep -v '^output' "$tmp/figures.out" | sed 's/^/  /'
done
for i in 1 2 3 4 5; do
  start_probe
  wait_outputs 1
  sleep 0.5
  echo "key to exit, run $i: $(key "$probe_pid") ms"
  wait "$probe_pid"
done
