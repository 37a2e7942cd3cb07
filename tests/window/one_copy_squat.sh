#!/usr/bin/env bash
# Another user (nobody) listens under all sixteen abstract names the sockets would take for this
# user and display. With a runtime directory of the user's own the saver takes no notice: the
# first copy runs and a second still exits at once with status 0. Once the first name's queue is
# full as well (what our own stopped copy looks like), that still holds; without a runtime
# directory the saver cannot tell it from its own stopped copy and does not start, but says so in
# one line naming the socket.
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

queued=$("$sockets" flood "${names[0]}") || fail "flooding ${names[0]}"
[ "$queued" != none ] || fail "nobody's listener is not there"
start_saver
first=$saver_pid
saver_ready
end_first
use_claim sockets
: >"$tmp/saver.err"
start_saver
expect_exit "$saver_pid" 2 "without a runtime directory, beside the other user's full queue"
said=$(cat "$tmp/saver.err")
want="stereosaver: not starting: the one-copy socket @${names[0]} takes no connection (a stopped \
copy, or another user holding the name)"
[ "$said" = "$want" ] || fail "beside the other user's full queue the saver said: $said"
echo "window_one_copy_squat: ok (the first copy ran, the second exited at once; beside a full"
echo "queue of the other user's, one with lock files ran, one without said why it did not)"
