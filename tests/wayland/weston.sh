#!/usr/bin/env bash
# Under weston 10 (its GL renderer and its pixman renderer): wlprobe starts, covers the output
# with its dots, and a key ends it.
source "$(dirname "$0")/lib.sh"
for renderer in gl pixman; do
  start_weston "$renderer"
  start_probe
  wait_outputs 1
  wait_shots 3 "dots over all of weston's output ($renderer)" weston_shot_covered "$tmp/shots/weston.xwd"
  echo "$renderer: $(head -n2 "$tmp/probe.out" | tail -n1): $(pixels "$tmp/shots/weston.xwd" 8)"
  echo "$renderer: key to exit $(weston_key "$probe_pid") ms"
  expect_exit "$probe_pid" 3 "a key under weston ($renderer)"
  [ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
  stop_servers
done
echo "wayland_weston: ok"
