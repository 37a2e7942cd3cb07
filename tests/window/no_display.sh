#!/usr/bin/env bash
# Without a usable display the saver says so in one line and exits with status 1.
set -u
saver=$1
failures=0
check() {  # check WHAT ENV...: run the saver with this environment
  local what=$1 out status
  shift
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$saver" 2>&1)
  status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -q 'no display' <<<"$out"; then
    echo "FAIL: $what -> status $status, output: $out"
    failures=$((failures + 1))
  fi
}
check "no DISPLAY"
check "a display nobody serves" DISPLAY=:4095
check "the offscreen driver" SDL_VIDEODRIVER=offscreen
echo "window_no_display: $failures failed"
[ "$failures" -eq 0 ]
