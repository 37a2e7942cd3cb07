#!/usr/bin/env bash
# Another user (nobody) listens under all sixteen abstract names the fallback would try for this
# user and display. With a runtime directory of the user's own the saver takes no notice: the
# first copy runs and a second still exits at once with status 0.
source "$(dirname "$0")/one_copy_lib.sh"
sockets=$4
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "window_one_copy_squat: needs root and setpriv to act as another user"
  exit 77
fi
start_xvfb 640x480
use_claim "lock files"
socket_names
chmod 711 "$tmp"
mkdir -m 755 "$tmp/pub"
cp "$sockets" "$tmp/pub/abstract_sockets"
setpriv --reuid=65534 --regid=65534 --clear-groups "$tmp/pub/abstract_sockets" squat "${names[@]}" \
  >"$tmp/squat.out" 2>&1 &
background+=($!)
wait_for 5 "the other user listening" grep -q ready "$tmp/squat.out"

start_saver
first=$saver_pid
saver_ready
check_claim
start_saver
expect_exit "$saver_pid" 2 "a second copy beside the other user's sixteen names"
first_runs_alone
end_first
echo "window_one_copy_squat: ok (the first copy ran, the second exited at once)"
