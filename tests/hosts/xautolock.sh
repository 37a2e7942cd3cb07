#!/usr/bin/env bash
# The saver as xautolock's locker: `xautolock -locknow` starts it full screen, the cursor hidden,
# a whole picture within 2 s; a second -locknow while it runs leaves one saver running (its
# one-copy rule, whatever the launcher does); a key ends it within 1 s, and a -locknow after that
# starts it again.
#   xautolock.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
skip_unless xautolock xdotool
start_xvfb 800x600

savers() {
  running "$saver"
  echo "$running"
}
saver_count() {
  local found
  running "$saver"
  read -r -a found <<<"$running"
  echo "${#found[@]}"
}
no_saver() { [ "$(saver_count)" -eq 0 ]; }
xautolock -time 1 -locker "$saver --scene 1" -nocloseout -nocloseerr \
  >>"$tmp/xautolock.log" 2>>"$tmp/saver.err" &
background+=($!)
# xautolock answers -locknow once it has put its mark on the root window.
wait_for 5 "xautolock running" xautolock -enable 2>/dev/null

# -locknow until a saver runs: on a loaded machine xautolock can let the first -locknow after its
# locker has ended go by (seen once in a few runs on two cores, cause not found).
locknow_until_running() {
  local k
  for k in 1 2 3 4 5; do
    xautolock -locknow || return 1
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do
      [ "$(saver_count)" -ge 1 ] && return 0
      sleep 0.1
    done
  done
  return 1
}
for round in 1 2; do
  first_field "round $round: xautolock -locknow" 0 0 800 600 -- locknow_until_running
  "$xprobe" window 2 >"$tmp/window" || fail "no saver window"
  read -r x y w h _ <"$tmp/window"
  [ "$x $y $w $h" = "0 0 800 600" ] || fail "the saver's window is ${w}x$h+$x+$y"
  "$xprobe" cursor hidden 2 || fail "the cursor is shown while the saver runs"
  [ "$(saver_count)" -eq 1 ] || fail "$(saver_count) savers running"
  xautolock -locknow || fail "a second -locknow"
  sleep 1
  [ "$(saver_count)" -eq 1 ] || fail "after a second -locknow: $(saver_count) savers running"
  pids=$(savers)
  # shellcheck disable=SC2086
  ends_within "round $round: a key under xautolock" 1000 $pids -- xdotool key space
  wait_for 2 "no saver left" no_saver
  # xautolock looks for its locker's end once a second, and takes no -locknow until it has seen it.
  sleep 1.5
done
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "host_xautolock: ok"
