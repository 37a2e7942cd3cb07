#!/usr/bin/env bash
# However DISPLAY names the display, a second copy on it exits at once with status 0 and leaves
# the first alone: unix:N, :0N, unix:N.0 and ": N" beside :N, with lock files in a runtime
# directory of the user's own and with the socket fallback when there is none.
source "$(dirname "$0")/one_copy_lib.sh"
start_xvfb 640x480
n=${DISPLAY#:}
for c in "lock files" sockets; do
  use_claim "$c"
  start_saver
  first=$saver_pid
  saver_ready
  check_claim
  for form in "unix:$n" ":0$n" "unix:$n.0" ": $n" "unix/:$n"; do
    DISPLAY=$form start_saver
    expect_exit "$saver_pid" 2 "$claim: a second copy on DISPLAY=$form"
  done
  first_runs_alone
  end_first
  echo "$claim: second copies on unix:$n, :0$n, unix:$n.0, \": $n\" and unix/:$n exited at once"
done
echo "window_one_copy_names: ok"
