#!/usr/bin/env bash
# However DISPLAY names the display, a second copy on it exits at once with status 0 and leaves
# the first alone: unix:N, :0N, unix:N.0 and ": N" beside :N, and over TCP (the server listens
# there) by this machine's name, by 127.0.0.2 and by its own address; with lock files in a
# runtime directory of the user's own and with the sockets when there is none. A second copy
# started without the first one's runtime directory, or with another private one, exits too.
source "$(dirname "$0")/one_copy_lib.sh"
XVFB_ARGS="-listen tcp" start_xvfb 640x480
n=${DISPLAY#:}
forms=("unix:$n" ":0$n" "unix:$n.0" ": $n" "unix/:$n" "$(hostname):$n" "127.0.0.2:$n")
address=$(hostname -I 2>/dev/null | awk '{print $1}')
[ -n "$address" ] && forms+=("$address:$n")
mkdir -m 700 "$tmp/run2"
for c in "lock files" sockets; do
  use_claim "$c"
  start_saver
  first=$saver_pid
  saver_ready
  check_claim
  for form in "${forms[@]}"; do
    DISPLAY=$form start_saver
    expect_exit "$saver_pid" 2 "$claim: a second copy on DISPLAY=$form"
  done
  for other in none "$tmp/run" "$tmp/run2"; do
    [ "$other" = "${XDG_RUNTIME_DIR:-none}" ] && continue
    if [ "$other" = none ]; then
      env -u XDG_RUNTIME_DIR "$saver" 2>>"$tmp/saver.err" &
    else
      XDG_RUNTIME_DIR=$other "$saver" 2>>"$tmp/saver.err" &
    fi
    saver_pid=$!
    background+=("$saver_pid")
    expect_exit "$saver_pid" 2 "$claim: a second copy with XDG_RUNTIME_DIR=$other"
  done
  first_runs_alone
  end_first
  echo "$claim: second copies on ${forms[*]} exited at once, and with other runtime directories"
done
echo "window_one_copy_names: ok"
