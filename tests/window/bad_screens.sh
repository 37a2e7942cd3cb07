#!/usr/bin/env bash
# A DISPLAY whose screen number the server does not have: past its last screen, negative, past
# 2^31 (which the X library wraps to a negative one) or past 2^32 (wrapped to a screen it has).
# The saver and the module each say so in one line and exit with status 1, also the saver built
# with the sanitizers (where a negative screen read freed memory).
#   bad_screens.sh SAVER XPROBE MODULE [SANITIZED-SAVER]
source "$(dirname "$0")/lib.sh"
module=$3
sanitized=${4:-}
XVFB_ARGS="-screen 1 640x480x24" start_xvfb 640x480
display=$DISPLAY
failures=0

# refused SCREEN WANT PROGRAM ARGS...: DISPLAY=$display.SCREEN makes the program say WANT in one
# line and exit with status 1.
refused() {
  local screen=$1 want=$2 out status
  shift 2
  out=$(DISPLAY="$display.$screen" timeout 10 "$@" 2>&1 </dev/null)
  status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL: $(basename "$1") on screen $screen -> status $status, output: $out"
    failures=$((failures + 1))
  fi
}
for screen in 2 2147483648 3000000000 4294967295 4294967296 -1 99999999999; do
  want="the X display $display has no screen $screen, only screens 0 to 1"
  refused "$screen" "$want" "$saver"
  refused "$screen" "$want" "$module" --root
  [ -z "$sanitized" ] || refused "$screen" "$want" "$sanitized"
done
echo "screens 2, 2^31, 3e9, 2^32 - 1, 2^32, -1 and 99999999999 refused"

# The screens it has are taken.
DISPLAY=$display.1 start_saver
DISPLAY=$display.1 wait_for 10 "the saver's window on screen 1" "$xprobe" ping 1
ended "$saver_pid" && fail "the saver on screen 1 ended: $(cat "$tmp/saver.err")"
echo "screen 1 taken"
echo "window_bad_screens: $failures failed"
[ "$failures" -eq 0 ]
