#!/usr/bin/env bash
# A first copy stopped with SIGSTOP still counts as running, also once thousands of checkers
# have filled the queue of every socket it may listen on: a second copy exits at once with
# status 0, and after SIGCONT the first goes on drawing. With lock files and with the fallback.
source "$(dirname "$0")/one_copy_lib.sh"
xstress=$3
sockets=$4
start_xvfb 640x480
socket_names
for c in "lock files" sockets; do
  use_claim "$c"
  # A scene that stands soon, so that the next tick comes within a few seconds.
  start_saver --scene 1
  first=$saver_pid
  saver_ready
  check_claim
  kill -STOP "$first"
  filled=0
  for name in "${names[@]}"; do
    queued=$("$sockets" flood "$name") || fail "flooding $name"
    [ "$queued" = none ] || filled=$((filled + 1))
  done
  [ "$claim" = sockets ] && [ "$filled" -eq 0 ] && fail "the fallback listens on none of its names"
  start_saver
  expect_exit "$saver_pid" 2 "$claim: a second copy while the first is stopped"
  kill -CONT "$first"
  first_runs_alone
  "$xstress" nexttick 40 || fail "$claim: the first copy no longer draws its ticks"
  end_first
  echo "$claim: a second copy beside the stopped first ($filled full queues) exited at once"
done
echo "window_one_copy_stopped: ok"
