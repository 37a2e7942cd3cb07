#!/usr/bin/env bash
# A host's window uncovered while a finished picture stands (as when a dialog over it closes) is
# painted again at once, not at the next tick seconds later.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
xstress=$3
start_xvfb 640x480
id=$("$xprobe" create 0 0 600 300) || fail "no host window"

# Scene 1's last step is its guide dots, a hundredth of the height down at 200, 300 and 400.
guide_dots() {
  xwd -root -silent >"$tmp/shot.xwd" || return 1
  local x
  for x in 200 300 400; do
    "$xstress" white "$tmp/shot.xwd" "$((x - 1))" "$((x + 1))" 3 || return 1
  done
}
XSCREENSAVER_WINDOW=$id start_module --scene 1
wait_for 10 "the first picture's guide dots" guide_dots
for round in 1 2 3; do
  cover=$("$xprobe" create 0 0 640 200) || fail "no covering window"
  xwd -root -silent >"$tmp/shot.xwd"
  read -r inside _ < <("$xprobe" count "$tmp/shot.xwd" 0 0 600 200)
  [ "$inside" -eq 0 ] || fail "the cover shows $inside lit pixels"
  t0=$(date +%s%N)
  "$xprobe" destroy "$cover"
  wait_for 1 "round $round: the uncovered part painted again" guide_dots
  echo "round $round: painted again within $((($(date +%s%N) - t0) / 1000000)) ms of the cover going"
done
kill -TERM "$module_pid"
expect_exit "$module_pid" 1 "SIGTERM"
no_module_errors
echo "module_repaint: ok"
