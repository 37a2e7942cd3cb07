#!/usr/bin/env bash
# Runs the saver under its own Xvfb at 1920x1080 (no window manager) and prints: frames shown per
# second while drawing, CPU (of every thread) while drawing and while a picture stands, wake-ups
# while it stands, key-to-exit latency and peak resident memory.
# Usage: bench/window_figures.sh [SECONDS] (default 20), after a build.
# SIZE=WxH takes another screen size; MONITORS=N cuts the screen into N monitors side by side
# (xrandr --setmonitor), each with a picture of its own; SAVER_ARGS are passed to the saver.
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

size=${SIZE:-1920x1080}
monitors=${MONITORS:-1}
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xvfb=$!
deadline=$(($(date +%s) + 10))
until grep -q '^[0-9]' "$tmp/display"; do
  [ "$(date +%s)" -lt "$deadline" ] || { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(head -n1 "$tmp/display")
if [ "$monitors" -gt 1 ]; then
  w=${size%x*}
  h=${size#*x}
  for ((k = 0; k < monitors; k++)); do
    # Each at 96 dots per inch.
    mw=$((w / monitors))
    xrandr --setmonitor "M$k" "$mw/$((mw * 254 / 960))x$h/$((h * 254 / 960))+$((k * mw))+0" \
      "$([ "$k" -eq 0 ] && echo screen || echo none)" >/dev/null
  done
fi

start() {
  # shellcheck disable=SC2086
  "$saver" ${SAVER_ARGS:-} &
  saver_pid=$!
  "$xprobe" window 10 >/dev/null
}
start
echo "stereosaver at $size on Xvfb ($monitors monitor$([ "$monitors" -gt 1 ] && echo s)), $(nproc) CPUs, observed for $seconds s"
# Every thread of Xvfb (it may read input on one of its own).
cpu_ns() { cat "/proc/$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }
xvfb_cpu0=$(cpu_ns "$xvfb")
"$xprobe" figures "$saver_pid" "$seconds"
xvfb_cpu1=$(cpu_ns "$xvfb")
awk -v a="$xvfb_cpu0" -v b="$xvfb_cpu1" -v s="$seconds" \
  'BEGIN { printf "Xvfb CPU over the whole run    %.1f %% of one core\n", (b - a) / s / 1e7 }'
for when in standing drawing; do
  [ -n "$saver_pid" ] || start
  "$xprobe" keyexit "$saver_pid" "$when"
  wait "$saver_pid" || echo "exit status $?"
  saver_pid=
done
