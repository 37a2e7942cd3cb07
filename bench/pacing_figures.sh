#!/usr/bin/env bash
# Frames at the display's refresh and the end at once, for two builds side by side, their runs
# interleaved: frame intervals on Xorg's dummy driver with a 144 Hz and a 60 Hz 1080p monitor
# side by side (median, 99th percentile, share within 1 ms of the period) and on Xvfb, wake-ups
# per second while a picture stands, key to exit while drawing on Xvfb at 1920x1080, 3840x2160
# and 7680x4320, and the contact sheet's time. Needs root (Xorg) and a build with xprobe.
# Usage: bench/pacing_figures.sh BEFORE_BUILD AFTER_BUILD [RUNS] (default 3)
set -u
cd "$(dirname "$0")/.."
before=$1
after=$2
runs=${3:-3}
xprobe=$after/xprobe  # the intervals probe is newer than some builds measured
source tests/window/lib.sh "" "$xprobe"

intervals() {  # intervals BUILD PERIOD_MS...: one 5 s run, left and right of x = 1920
  "$1/stereosaver" --scene 46 2>/dev/null &
  local pid=$!
  shift
  "$xprobe" window 10 >/dev/null
  sleep 0.5
  "$xprobe" intervals 5 1920 "$@"
  kill "$pid"
  wait "$pid" 2>/dev/null
}
standing() {  # standing BUILD: wake-ups per second while scene 3 stands
  "$1/stereosaver" --scene 3 2>/dev/null &
  local pid=$!
  "$xprobe" window 10 >/dev/null
  "$xprobe" figures "$pid" 8 | sed -n 's/wake-ups while standing *//p'
  kill "$pid"
  wait "$pid" 2>/dev/null
}
keyexit() {  # keyexit BUILD
  "$1/stereosaver" --scene 46 2>/dev/null &
  local pid=$!
  "$xprobe" keyexit "$pid" drawing | sed -n 's/.*drawing: *//p'
  wait "$pid" 2>/dev/null
}

echo "== frame intervals, Xorg dummy: DUMMY0 1920x1080 at 144 Hz (side 0), DUMMY1 at 60 Hz (side 1)"
start_dummy 3840x1080 1920x1080@144 1920x1080
xrandr --addmode DUMMY1 1920x1080 && xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0
for ((r = 1; r <= runs; r++)); do
  for b in before after; do
    echo "-- $b, run $r"
    intervals "${!b}" 6.944 16.667
  done
done
echo "== frame intervals, Xvfb 1920x1080 (its Present's stand-in 60 Hz)"
start_xvfb 1920x1080
for ((r = 1; r <= runs; r++)); do
  for b in before after; do
    echo "-- $b, run $r"
    intervals "${!b}" 16.667 | sed -n 's/^side 0: //p'
  done
done
echo "== wake-ups per second while a picture stands (Xvfb)"
for ((r = 1; r <= runs; r++)); do
  for b in before after; do
    echo "$b: $(standing "${!b}")"
  done
done
for size in 1920x1080 3840x2160 7680x4320; do
  echo "== key to exit while drawing, Xvfb $size"
  start_xvfb "$size"
  for ((r = 1; r <= runs; r++)); do
    for b in before after; do
      echo "$b: $(keyexit "${!b}")"
    done
  done
done
echo "== contact sheet (all 54 scenes at 1920x1080), wall seconds"
for ((r = 1; r <= runs; r++)); do
  for b in before after; do
    /usr/bin/time -f "$b: %e s" "${!b}/stereosaver-render" --contact-sheet "$tmp/sheet.png" \
      --seed 7 --size 1920x1080 2>&1 | tail -1
  done
done
