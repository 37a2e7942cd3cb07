#!/usr/bin/env bash
# Nothing of wlprobe's keeps the session from going idle: swayidle's timeout fires while it draws.
source "$(dirname "$0")/lib.sh"
start_sway
start_probe
wait_outputs 1
wait_shots 2 "dots over the output" shot_covered "$tmp/shots/before.ppm"
spawn swayidle -w timeout 1 "touch $tmp/home/idle" >"$tmp/swayidle.log" 2>&1
background+=($!)
idle_fired() { [ -e "$tmp/home/idle" ]; }
wait_for 4 "swayidle's 1 s timeout" idle_fired
still_running "$probe_pid" "going idle"
echo "idle after 1 s while wlprobe draws"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_idle: ok"
