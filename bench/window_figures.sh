#!/usr/bin/env bash
# Runs the saver under its own Xvfb at 1920x1080 (no window manager) and prints: frames shown per
# second while drawing, CPU while drawing and while a picture stands, key-to-exit latency and peak
# resident memory. Usage: bench/window_figures.sh [SECONDS] (default 20), after a build.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build}
seconds=${1:-20}
saver=$build/stereosaver
xprobe=$build/xprobe
[ -x "$saver" ] && [ -x "$xprobe" ] || { echo "build first (make build)"; exit 2; }

tmp=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "${saver_pid:-}" ] && kill -KILL "$saver_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xvfb=$!
deadline=$(($(date +%s) + 10))
until grep -q '^[0-9]' "$tmp/display"; do
  [ "$(date +%s)" -lt "$deadline" ] || { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(head -n1 "$tmp/display")

start() {
  "$saver" &
  saver_pid=$!
  "$xprobe" window 10 >/dev/null
}
start
echo "stereosaver at 1920x1080 on Xvfb, $(nproc) CPUs, observed for $seconds s"
xvfb_cpu0=$(cut -d' ' -f1 "/proc/$xvfb/schedstat")
"$xprobe" figures "$saver_pid" "$seconds"
xvfb_cpu1=$(cut -d' ' -f1 "/proc/$xvfb/schedstat")
awk -v a="$xvfb_cpu0" -v b="$xvfb_cpu1" -v s="$seconds" \
  'BEGIN { printf "Xvfb CPU over the whole run    %.1f %% of one core\n", (b - a) / s / 1e7 }'
for when in standing drawing; do
  [ -n "$saver_pid" ] || start
  "$xprobe" keyexit "$saver_pid" "$when"
  wait "$saver_pid" || echo "exit status $?"
  saver_pid=
done
