#!/usr/bin/env bash
# The saver's figures natively on Wayland, under a headless sway at 1920x1080 (not a test): frames
# shown per second while it draws (surface commits), its CPU while it draws and while a picture
# stands, sway's meanwhile, the time from a key to its end, and its peak resident memory.
# Usage: bench/wayland_figures.sh [SECONDS] (default 8), after a build.
cd "$(dirname "$0")/.." || exit 2
build=${BUILD:-build}
seconds=${1:-8}
[ -x "$build/stereosaver" ] || { echo "build first (make build)"; exit 2; }
source tests/wayland/lib.sh "$build"
SWAY_MODE=1920x1080 start_sway
start_pointer
cursor_set 960 540
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # CPU time in clock ticks
hz=$(getconf CLK_TCK)
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
saver() {
  spawn env "$@" >"$tmp/saver.out" 2>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  sleep 1.5
}
echo "stereosaver at 1920x1080 under headless sway (pixman), $(nproc) CPUs, ${seconds} s each"
# Drawing: the falling discs of scene 46 take about 18 s; counted from 1.5 s in.
saver WAYLAND_DEBUG=1 "$tmp/bin/stereosaver" --scene 46
c0=$(grep -c 'wl_surface@[0-9]*\.commit()' "$tmp/saver.err")
sleep "$seconds"
c1=$(grep -c 'wl_surface@[0-9]*\.commit()' "$tmp/saver.err")
kill "$saver_pid"
wait "$saver_pid" 2>/dev/null
echo "frames shown while drawing    $(awk -v a="$c0" -v b="$c1" -v s="$seconds" 'BEGIN { printf "%.1f", (b - a) / s }') per second"
saver "$tmp/bin/stereosaver" --scene 46
s0=$(ticks "$saver_pid") w0=$(ticks "$sway_pid")
sleep "$seconds"
s1=$(ticks "$saver_pid") w1=$(ticks "$sway_pid")
echo "CPU while drawing             $(percent $((s1 - s0)) "$seconds") % of one core (sway $(percent $((w1 - w0)) "$seconds") %)"
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$saver_pid/status" 2>/dev/null)
echo "key to exit, drawing:         $(key "$saver_pid") ms (from the first wtype)"
wait "$saver_pid" 2>/dev/null
# Standing: a ray fan is drawn in a quarter of a second, then stands for ten (counted from 4 s
# in, once a new output's first seconds of whole frames are over).
saver "$tmp/bin/stereosaver" --scene 41
sleep 2.5
s0=$(ticks "$saver_pid") w0=$(ticks "$sway_pid")
sleep 5
s1=$(ticks "$saver_pid") w1=$(ticks "$sway_pid")
echo "CPU while a picture stands    $(percent $((s1 - s0)) 5) % of one core (sway $(percent $((w1 - w0)) 5) %)"
echo "key to exit, standing:        $(key "$saver_pid") ms (from the first wtype)"
wait "$saver_pid" 2>/dev/null
echo "peak resident memory          $((peak / 1024)) MiB (drawing scene 46)"
