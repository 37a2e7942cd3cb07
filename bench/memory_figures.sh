#!/usr/bin/env bash
# Peak resident memory at 1920x1080, 3840x2160 and 7680x4320: of the renderer drawing scene 46
# (whose overlay keeps a copy of the whole screen), and of the saver on an Xvfb of that size when
# Xvfb is installed. Bytes per pixel are given of the whole peak and of what it exceeds a 16x16
# run by (the libraries and the program itself). Usage: bench/memory_figures.sh [SECONDS] after a
# build; the saver draws for SECONDS (default 5) before its peak is read.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build}
seconds=${1:-5}
render=$build/stereosaver-render
saver=$build/stereosaver
sizes="1920x1080 3840x2160 7680x4320"
[ -x "$render" ] || { echo "build first (make build)"; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)"; exit 2; }

tmp=$(mktemp -d)
xvfb=
saver_pid=
cleanup() {
  [ -n "$saver_pid" ] && kill -KILL "$saver_pid" 2>/dev/null
  # Xvfb removes its lock file and socket when terminated, not when killed.
  [ -n "$xvfb" ] && kill -TERM "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# line WHAT SIZE KB BASE_KB
line() {
  local w=${2%x*} h=${2#*x}
  awk -v what="$1" -v size="$2" -v kb="$3" -v base="$4" -v px="$((w * h))" 'BEGIN {
    printf "%-8s %-10s peak %7.1f MB  %5.2f bytes/pixel  %5.2f above 16x16\n",
      what, size, kb / 1024, kb * 1024 / px, (kb - base) * 1024 / px }'
}

render_peak() {  # render_peak WxH: the renderer's peak in kB
  /usr/bin/time -f %M -o "$tmp/time" "$render" --scene 46 --size "$1" --out "$tmp/out.png"
  cat "$tmp/time"
}

base=$(render_peak 16x16)
for size in $sizes; do
  line renderer "$size" "$(render_peak "$size")" "$base"
done

if ! command -v Xvfb >/dev/null || [ ! -x "$saver" ]; then
  echo "saver: not measured (needs Xvfb and $saver)"
  exit 0
fi

start_xvfb() {  # start_xvfb WxH: a server of its own, DISPLAY set to it
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  local deadline=$(($(date +%s) + 10))
  until grep -q '^[0-9]' "$tmp/display"; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "Xvfb did not start"; exit 1; }
    sleep 0.05
  done
  export DISPLAY=:$(head -n1 "$tmp/display")
}

stop_xvfb() {
  kill -TERM "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}

saver_peak() {  # saver_peak WxH: the saver's peak in kB after drawing for $seconds
  start_xvfb "$1"
  "$saver" 2>"$tmp/saver.err" &
  saver_pid=$!
  sleep "$seconds"
  local kb
  kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$saver_pid/status" 2>/dev/null || true)
  kill -TERM "$saver_pid" 2>/dev/null || true
  wait "$saver_pid" 2>/dev/null || true
  saver_pid=
  stop_xvfb
  [ -n "$kb" ] || { echo "the saver did not run at $1: $(head -c 300 "$tmp/saver.err")" >&2; exit 1; }
  echo "$kb"
}

base=$(saver_peak 16x16)
for size in $sizes; do
  line saver "$size" "$(saver_peak "$size")" "$base"
done
