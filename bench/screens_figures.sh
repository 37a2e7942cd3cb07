#!/usr/bin/env bash
# The saver on large and HiDPI outputs of a headless sway (not a test): for each output mode and
# scale, scenes 3 and 46 in turn (a picture that draws in half a second and stands, then at 5 s a
# new picture over the whole output, then falling discs): the frames shown per second while the
# discs fall (surface commits from 5.5 to 9.5 s), the CPU of the saver (all its threads) and of
# the compositor from 1.5 s to 1.5 s + SECONDS, and the saver's peak resident memory; or how the
# saver ended.
# Usage: bench/screens_figures.sh [SECONDS] [MODE@SCALE ...] (default 12 s; 1920x1080@1,
# 2560x1440@1, 3840x2160@1, 3840x2160@2, 3840x2160@1.5, 7680x4320@1), after a build; BUILD names
# another build to measure, SAVER_ARGS adds options (--pixel-scale 1, say). COMPOSITOR=kwin runs
# KWin's virtual backend instead (a copy of kwin_wayland without its file capability, which fails
# under an unprivileged user), in a D-Bus session of its own; MODE there is the output's pixels. The seed goes by its
# older variable, which builds before --seed read too.
cd "$(dirname "$0")/.." || exit 2
build=${BUILD:-build}
seconds=${1:-12}
shift
configs=("$@")
[ ${#configs[@]} -gt 0 ] ||
  configs=(1920x1080@1 2560x1440@1 3840x2160@1 3840x2160@2 3840x2160@1.5 7680x4320@1)
[ -x "$build/stereosaver" ] || { echo "build first (make build)"; exit 2; }
source tests/wayland/lib.sh "$build"
hz=$(getconf CLK_TCK)
# start_kwin PIXELS SCALE: KWin with one virtual output of PIXELS (WxH) at SCALE; its pid in
# $sway_pid, for the CPU figures.
start_kwin() {
  local w=${1%x*} h=${1#*x}
  if [ ! -x "$tmp/bin/kwin_wayland" ]; then
    cp "$(command -v kwin_wayland)" "$tmp/bin/kwin_wayland"
    chmod 755 "$tmp/bin/kwin_wayland"
  fi
  rm -f "$tmp/run/"kwin-*
  spawn dbus-run-session -- "$tmp/bin/kwin_wayland" --socket kwin-figures --no-lockscreen \
    --no-global-shortcuts --no-kactivities --virtual \
    --width "$(awk -v p="$w" -v s="$2" 'BEGIN { printf "%d", p / s }')" \
    --height "$(awk -v p="$h" -v s="$2" 'BEGIN { printf "%d", p / s }')" --scale "$2" \
    >"$tmp/kwin.log" 2>&1
  servers+=($!)
  WAYLAND_DISPLAY=kwin-figures
  export WAYLAND_DISPLAY
  wait_for 10 "KWin's socket" socket_up kwin-figures
  sleep 1
  sway_pid=$(pgrep -f "^$tmp/bin/kwin_wayland" | head -n1)
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }  # all threads
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'; }
echo "stereosaver ${SAVER_ARGS:-} under ${COMPOSITOR:-headless sway (pixman)}, $(nproc) CPUs, scenes 3 and 46, ${seconds} s from 1.5 s in"
printf '%-10s %-6s %-8s %-9s %-12s %-11s %s\n' output scale frames/s "saver %" "${COMPOSITOR:-sway} %" \
  "peak MiB" ended
for config in "${configs[@]}"; do
  mode=${config%@*} scale=${config#*@}
  if [ "${COMPOSITOR:-sway}" = kwin ]; then
    start_kwin "$mode" "$scale"
  else
    SWAY_MODE=$mode SWAY_EXTRA="output * scale $scale" start_sway
    start_pointer
    cursor_set 10 10
  fi
  # One run for the CPU and memory, one for the frames (whose request log costs time of its own).
  # shellcheck disable=SC2086
  spawn env STEREOSAVER_TEST_SEED=7 "$tmp/bin/stereosaver" --scene 3,46 ${SAVER_ARGS:-} >"$tmp/saver.out" \
    2>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  sleep 1.5
  s0=$(ticks "$saver_pid") w0=$(ticks "$sway_pid")
  sleep "$seconds"
  s1=$(ticks "$saver_pid") w1=$(ticks "$sway_pid")
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$saver_pid/status" 2>/dev/null)
  how=running
  if ended "$saver_pid"; then
    wait "$saver_pid"
    how="status $?: $(grep '^stereosaver:' "$tmp/saver.err" | tail -n1)"
    s1=$s0
  fi
  kill "$saver_pid" 2>/dev/null
  wait "$saver_pid" 2>/dev/null
  # shellcheck disable=SC2086
  spawn env WAYLAND_DEBUG=1 STEREOSAVER_TEST_SEED=7 "$tmp/bin/stereosaver" --scene 3,46 ${SAVER_ARGS:-} \
    >"$tmp/saver.out" 2>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  sleep 5.5
  c0=$(grep -c 'wl_surface@[0-9]*\.commit()' "$tmp/saver.err")
  sleep 4
  c1=$(grep -c 'wl_surface@[0-9]*\.commit()' "$tmp/saver.err")
  printf '%-10s %-6s %-8s %-9s %-12s %-11s %s\n' "$mode" "$scale" \
    "$(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.1f", (b - a) / 4 }')" \
    "$(percent $((s1 - s0)) "$seconds")" "$(percent $((w1 - w0)) "$seconds")" \
    "$((${peak:-0} / 1024))" "$how"
  kill "$saver_pid" 2>/dev/null
  wait "$saver_pid" 2>/dev/null
  stop_servers
  # dbus-run-session goes with the servers; the KWin it started may outlive it for a moment.
  if [ "${COMPOSITOR:-sway}" = kwin ]; then
    pkill -f "^$tmp/bin/kwin_wayland"
    while pgrep -f "^$tmp/bin/kwin_wayland" >/dev/null; do sleep 0.1; done
  fi
done
