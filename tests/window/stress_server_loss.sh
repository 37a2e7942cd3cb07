#!/usr/bin/env bash
# The X server goes away while the saver runs, shut down (SIGTERM) or killed outright (SIGKILL),
# while a scene draws and while a finished picture stands: the saver ends at once with status 1
# and one line saying so, never by a signal or a core dump.
source "$(dirname "$0")/lib.sh"
xstress=$3

# A server killed outright leaves its socket and lock behind; they name a display no one serves.
forget_display() {
  local n=${1#:}
  rm -f "/tmp/.X11-unix/X$n" "/tmp/.X$n-lock"
}

worst=0
for how in TERM KILL; do
  for when in drawing standing; do
    start_xvfb 800x600
    server=${servers[-1]}
    start_saver
    saver_ready
    "$xstress" phase "$when" 30 || fail "$how/$when: the saver never got $when"
    t0=$(date +%s%N)
    kill "-$how" "$server"
    wait "$server" 2>/dev/null
    deadline=$((t0 + 2000000000))
    until ended "$saver_pid"; do
      [ "$(date +%s%N)" -lt "$deadline" ] || fail "$how/$when: still running 2 s after the server went"
      sleep 0.005
    done
    ms=$((($(date +%s%N) - t0) / 1000000))
    wait "$saver_pid"
    status=$?
    [ "$how" = KILL ] && forget_display "$DISPLAY"
    [ "$status" -eq 1 ] || fail "$how/$when: exit status $status (a signal or core dump above 128)"
    [ "$ms" -le 500 ] || fail "$how/$when: ended only after $ms ms"
    [ "$ms" -gt "$worst" ] && worst=$ms
    echo "server $how while $when: ended after $ms ms, status $status"
  done
done
# One line each time, and nothing else.
[ "$(grep -c '^stereosaver: lost the connection to the X server$' "$tmp/saver.err")" -eq 4 ] &&
  [ "$(wc -l <"$tmp/saver.err")" -eq 4 ] || fail "the saver said: $(cat "$tmp/saver.err")"
echo "window_stress_server_loss: ok (slowest end $worst ms)"
