#!/usr/bin/env bash
# The saver at 1920x1080, 3840x2160 and 7680x4320 on an Xvfb of that size (not a test): the time
# from its start to the first lit pixel on the screen (in the field's top-left tile), and its peak resident memory after SECONDS
# of drawing, with the bytes per screen pixel. Each build directory given is measured in turn, size
# by size, so that two builds are compared in one run.
# Usage: bench/startup_figures.sh [SECONDS] [BUILD...] (default 6 and build; xwatch comes from the
# first build).
set -u
cd "$(dirname "$0")/.." || exit 2
seconds=${1:-6}
shift
builds=("${@:-build}")
xwatch=${builds[0]}/xwatch
[ -x "$xwatch" ] || { echo "build first (make build): no $xwatch"; exit 2; }
command -v Xvfb >/dev/null || { echo "needs Xvfb"; exit 2; }
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

printf '%-24s %-10s %12s %16s %10s\n' build screen "peak RSS" "bytes/pixel" "first dot"
for size in 1920x1080 3840x2160 7680x4320; do
  for build in "${builds[@]}"; do
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 200); do grep -q '^[0-9]' "$tmp/display" && break; sleep 0.05; done
    export DISPLAY=:$(head -n1 "$tmp/display")
    w=${size%x*} h=${size#*x}
    # The top-left tile of the dot field: its first dots come with the field's first; a smaller
    # rectangle keeps the watching's own reads of the screen from slowing the server down.
    "$xwatch" first 20 0 0 $((w / 6)) $((h / 6)) >"$tmp/watch" 2>/dev/null &
    watch=$!
    for _ in $(seq 200); do grep -q '^ready' "$tmp/watch" && break; sleep 0.01; done
    t0=$(date +%s%N)
    "$build/stereosaver" 2>/dev/null &
    saver=$!
    wait "$watch"
    first=$(sed -n 2p "$tmp/watch")
    sleep "$seconds"
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$saver/status")
    kill -TERM "$saver" 2>/dev/null
    wait "$saver" 2>/dev/null
    kill -TERM "$xvfb"
    wait "$xvfb" 2>/dev/null
    awk -v b="$build" -v s="$size" -v kb="$peak" -v px=$((w * h)) -v t0="$t0" -v t1="${first:-0}" \
      'BEGIN { printf "%-24s %-10s %9.1f MB %16.1f %7.2f s\n", b, s, kb / 1024, kb * 1024 / px,
               (t1 > 0 ? (t1 - t0) / 1e9 : -1) }'
  done
done
