#!/usr/bin/env bash
# The saver as xss-lock's locker: `loginctl lock-session` and the X server's own screen saver
# (`xset s activate`) each start it, a whole picture within 2 s, and a key ends it within 1 s.
# xss-lock takes its session from systemd-logind (and aborts on locking without one), so the test
# runs only where logind answers for the session it runs in; elsewhere it skips with one line.
#   xss_lock.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
skip_unless xss-lock loginctl xset xdotool
if ! loginctl show-session "${XDG_SESSION_ID:-self}" -p Id >/dev/null 2>&1; then
  echo "SKIP: systemd-logind does not answer for this session (xss-lock needs it)"
  exit 77
fi
start_xvfb 800x600

saver_count() {
  pgrep -c -f "^$saver( |$)"
}
xss-lock -- "$saver" --scene 1 >>"$tmp/xss-lock.log" 2>>"$tmp/saver.err" &
background+=($!)
sleep 0.5
for how in "loginctl lock-session" "xset s activate"; do
  # shellcheck disable=SC2086
  first_field "$how" 0 0 800 600 -- $how
  [ "$(saver_count)" -eq 1 ] || fail "$how: $(saver_count) savers running"
  pids=$(pgrep -d ' ' -f "^$saver( |$)")
  # shellcheck disable=SC2086
  ends_within "$how: a key under xss-lock" 1000 $pids -- xdotool key space
  xset s reset
done
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "host_xss_lock: ok"
