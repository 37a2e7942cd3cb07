#!/usr/bin/env bash
# A key, a click, a pointer jump and a close (of the toplevels that compositors without layers
# get) each end wlprobe with status 0; pointer moves in steps under the limit do not, however far
# they go in all.
source "$(dirname "$0")/lib.sh"
start_sway
start_pointer
for how in key click jump close; do
  cursor_set 100 100
  if [ "$how" = close ]; then start_probe --toplevel; else start_probe; fi
  wait_outputs 1
  case $how in
    key) echo "key to exit: $(key "$probe_pid") ms" ;;
    click)
      cursor_set 110 110
      click
      ;;
    jump)
      # 300 pixels at a time (under the square root of 100000, 316.2) across the output and
      # back: no end. Then 320 in one report.
      for x in 110 410 710 1010 710 410 110; do
        cursor_set "$x" 200
        sleep 0.05
      done
      cursor_set 110 500
      sleep 0.3
      still_running "$probe_pid" "moves of 300 pixels"
      cursor_set 430 500
      ;;
    close) close_probe ;;
  esac
  expect_exit "$probe_pid" 3 "$how"
  said=$how
  [ "$how" = click ] && said=button
  grep -q "^end $said" "$tmp/probe.out" || fail "$how: wlprobe says $(tail -n1 "$tmp/probe.out")"
  echo "$how: ended with status 0 ($(tail -n1 "$tmp/probe.out"))"
done
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_ends: ok"
