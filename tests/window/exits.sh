#!/usr/bin/env bash
# Each exit rule ends the saver at once with status 0 and the cursor shown again: a key, a click,
# a close request, and SIGTERM, SIGINT and SIGHUP.
source "$(dirname "$0")/lib.sh"
start_xvfb 640x480
for how in key click close TERM INT HUP; do
  start_saver
  saver_ready
  case $how in
    key) xdotool key a ;;
    click) xdotool click 1 ;;
    close) "$xprobe" close ;;
    *) kill "-$how" "$saver_pid" ;;
  esac
  expect_exit "$saver_pid" 3 "$how"
  "$xprobe" cursor visible 3 || fail "$how: cursor not shown after exit"
  echo "$how: ended with status 0, cursor shown"
done
[ ! -s "$tmp/saver.err" ] || fail "saver wrote: $(cat "$tmp/saver.err")"
echo "window_exits: ok"
