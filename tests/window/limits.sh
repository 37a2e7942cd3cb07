#!/usr/bin/env bash
# The saver and the module under the limits a user sets with ulimit: too little address space
# for the pictures of a 3840x2160 screen (-v), too few descriptors (-n), too few threads for
# another user (-u). Each ends with one line that names the limit, and status 1 (where they
# aborted, or blamed the display); with threads for one picture thread the saver draws with it.
#   limits.sh SAVER XPROBE MODULE
source "$(dirname "$0")/lib.sh"
module=$3
start_xvfb 3840x2160
failures=0

# ends_naming LIMIT COMMAND...: COMMAND, run with only the standard streams open and no runtime
# directory (so the one-copy rule takes one descriptor), says one line naming LIMIT and exits
# with status 1.
ends_naming() {
  local limit=$1 out status
  shift
  out=$(env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY timeout 20 "$@" 2>&1 </dev/null \
    3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-)
  status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -qF -- "$limit" <<<"$out"; then
    echo "FAIL: $* -> status $status, said: $out"
    failures=$((failures + 1))
  else
    echo "$limit: $out"
  fi
}

# 100 MiB: not enough for 84 pictures of 320 x 308 and the screen's image.
for program in "$saver" "$module --root"; do
  # shellcheck disable=SC2086
  ends_naming "ulimit -v 102400" bash -c 'ulimit -v 102400 && exec "$@"' - $program --period-mm 10
done
# Four descriptors: the one-copy rule's and the X connection's leave none for the clock; with four
# the X connection has none.
ends_naming "ulimit -n 5" bash -c 'ulimit -n 5 && exec "$@"' - "$saver"
ends_naming "ulimit -n 4" bash -c 'ulimit -n 4 && exec "$@"' - "$saver"
ends_naming "ulimit -n 4" bash -c 'ulimit -n 4 && exec "$@"' - "$module" --root

# Threads count against a user's processes; root has no such limit, so another user (a number
# no one else runs as) is limited: one process, or one thread beside the one-copy rule's.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_other=(setpriv --reuid=61234 --regid=61234 --clear-groups)
  ends_naming "ulimit -u 1" "${as_other[@]}" bash -c 'ulimit -u 1 && exec "$@"' - "$saver"
  ends_naming "ulimit -u 2" "${as_other[@]}" bash -c 'ulimit -u 2 && exec "$@"' - "$saver"
  # Three: one to draw with.
  "${as_other[@]}" env -u XDG_RUNTIME_DIR bash -c 'ulimit -u 3 && exec "$@"' - "$saver" \
    2>>"$tmp/saver.err" &
  saver_pid=$!
  background+=("$saver_pid")
  saver_ready
  lit() {
    shoot
    read -r inside _ < <("$xprobe" count "$tmp/shot.xwd" 0 0 3840 2160)
    [ "${inside:-0}" -gt 0 ]
  }
  wait_for 10 "dots from the one thread that could be had" lit
  ended "$saver_pid" && fail "the saver with three threads ended: $(cat "$tmp/saver.err")"
  kill -TERM "$saver_pid"
  [ ! -s "$tmp/saver.err" ] || fail "the saver with three threads wrote: $(cat "$tmp/saver.err")"
  echo "ulimit -u 3: drawing with one thread"
fi
echo "window_limits: $failures failed"
[ "$failures" -eq 0 ]
