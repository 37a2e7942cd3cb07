#!/usr/bin/env bash
# The saver on the screens people buy now, natively on Wayland: on large outputs of a headless sway
# (LARGE_SWAY, by default 2560x1440 and 7680x4320) and of a weston (LARGE_WESTON, by default
# 3840x2160) it runs LARGE_SECONDS (8 by default: past the start of the second picture, where too
# many requests once filled the socket) without ending, and then shows the renderer's picture at
# the output's size, pixel for pixel. make soak runs a minute at each of 2560x1440, 3840x2160 and
# 7680x4320 on both. A compositor stopped for 3 s while a picture draws
# (it reads nothing; the saver's requests pile up) holds the saver up without ending it, and the
# picture it shows afterwards is still the renderer's. LARGE_PARTS picks among sway, stop and
# weston (all three by default), so that ctest can run them side by side.
source "$(dirname "$0")/lib.sh"
seconds=${LARGE_SECONDS:-8}
parts=" ${LARGE_PARTS:-sway stop weston} "

# runs_for SECONDS WHAT: the saver has not ended after that long.
runs_for() {
  local end=$((EPOCHSECONDS + $1))
  while [ "$EPOCHSECONDS" -lt "$end" ]; do
    ended "$saver_pid" && fail "$2: the saver ended after $(($1 - end + EPOCHSECONDS)) s: $(cat "$tmp/saver.err")"
    nap 0.5
  done
}

# shows_tick OUTPUT W H: a screenshot of the output, taken two seconds into the tick now under way
# (a tick every 5 s from 10 ms after the start; scene 3 draws in about half a second), is the
# renderer's picture of that tick, or of the one before where the ticks have fallen behind the
# wall clock (each starts a little after its 5 s, more so on a loaded machine): $tick.
shows_tick() {
  local now ready k
  clock_ms now
  tick=$(((now - saver_start - 10) / 5000 + 1))
  ready=$((saver_start + 10 + (tick - 1) * 5000 + 2000))
  if [ "$now" -gt $((ready + 2000)) ]; then
    tick=$((tick + 1))
    ready=$((ready + 5000))
  fi
  [ "$now" -ge "$ready" ] || sleep "$(((ready - now) / 1000)).$(printf '%03d' $(((ready - now) % 1000)))"
  shot "$tmp/shots/same.ppm" "$1" -c || return 1
  for k in "$tick" $((tick - 1)); do
    [ "$k" -ge 1 ] || continue
    want_picture --scene 3 --seed 7 --size "$2x$3" --ticks "$k" &&
      "$tmp/bin/wlpixels" --same "$tmp/shots/same.ppm" 0 0 "$want" >"$tmp/same" &&
      tick=$k && return 0
  done
  return 1
}

[[ $parts == *" sway "* ]] && for mode in ${LARGE_SWAY:-2560x1440 7680x4320}; do
  w=${mode%x*} h=${mode#*x}
  SWAY_MODE=$mode start_sway
  start_pointer
  cursor_set 100 100
  saver_start=$(now_ms)
  start_saver --scene 3
  runs_for "$seconds" "sway at $mode"
  shows_tick HEADLESS-1 "$w" "$h" || fail "sway at $mode: tick $tick is not the renderer's: $(cat "$tmp/same")"
  echo "sway $mode: ran $seconds s; tick $tick is the renderer's: $(cat "$tmp/same")"
  echo "sway $mode: key to exit $(key "$saver_pid") ms"
  expect_exit "$saver_pid" 3 "a key at $mode"
  [ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
  stop_servers
done

# sway stopped for 3 s in the middle of a picture's drawing.
if [[ $parts == *" stop "* ]]; then
  SWAY_MODE=3840x2160 start_sway
  start_pointer
  cursor_set 100 100
  saver_start=$(now_ms)
  start_saver --scene 3
  sleep 0.2
  kill -STOP "$sway_pid"
  sleep 3
  kill -CONT "$sway_pid"
  runs_for 2 "sway stopped for 3 s"
  shows_tick HEADLESS-1 3840 2160 || fail "after the stop: tick $tick is not the renderer's: $(cat "$tmp/same")"
  echo "sway stopped for 3 s while a picture drew: the saver went on; tick $tick is the renderer's: $(cat "$tmp/same")"
  echo "key to exit $(key "$saver_pid") ms"
  expect_exit "$saver_pid" 3 "a key after the stop"
  [ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
  stop_servers
fi

# weston, its pixman renderer, at each size: it runs and covers the output.
[[ $parts == *" weston "* ]] && for mode in ${LARGE_WESTON:-3840x2160}; do
  WESTON_SIZE=$mode start_weston pixman
  spawn "$tmp/bin/stereosaver" --seed 7 --scene 3 >>"$tmp/saver.out" 2>>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  runs_for "$seconds" "weston at $mode"
  wait_shots 10 "dots over all of weston's $mode output" weston_shot_covered "$tmp/shots/weston.xwd"
  echo "weston $mode: ran $seconds s, covered: $(cat "$tmp/last-pixels")"
  echo "weston $mode: key to exit $(weston_key "$saver_pid") ms"
  expect_exit "$saver_pid" 3 "a key under weston at $mode"
  [ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
  stop_servers
done
echo "wayland_large: ok"
