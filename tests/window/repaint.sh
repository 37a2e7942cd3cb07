#!/usr/bin/env bash
# A part of the saver's window uncovered while a finished picture stands (another window over it
# went away) is painted again at once, not at the next tick seconds later.
source "$(dirname "$0")/lib.sh"
xstress=$3
start_xvfb 640x480
# Scene 1's last step is its guide dots, a hundredth of the height down at a third, a half and
# two thirds of the width.
guide_dots() {
  xwd -root -silent >"$tmp/shot.xwd" || return 1
  local x
  for x in 213 320 426; do
    "$xstress" white "$tmp/shot.xwd" "$((x - 1))" "$((x + 1))" 4 || return 1
  done
}
start_saver --scene 1
saver_ready
wait_for 10 "the first picture's guide dots" guide_dots
for round in 1 2 3; do
  cover=$("$xprobe" create 0 0 640 200) || fail "no covering window"
  xwd -root -silent >"$tmp/shot.xwd"
  read -r inside _ < <("$xprobe" count "$tmp/shot.xwd" 0 0 640 200)
  [ "$inside" -eq 0 ] || fail "the cover shows $inside lit pixels"
  t0=$(date +%s%N)
  "$xprobe" destroy "$cover"
  wait_for 1 "round $round: the uncovered part painted again" guide_dots
  echo "round $round: painted again within $((($(date +%s%N) - t0) / 1000000)) ms of the cover going"
done
kill -TERM "$saver_pid"
expect_exit "$saver_pid" 3 "SIGTERM"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "window_repaint: ok"
