#!/usr/bin/env bash
# A keyboard that appears on a seat without one and goes again, 50 times while wlprobe draws,
# neither crashes it nor ends it; a key then still does.
source "$(dirname "$0")/lib.sh"
start_sway
start_probe
wait_outputs 1
for i in $(seq 50); do
  keyboard_blink 20
  still_running "$probe_pid" "keyboard $i coming and going"
done
echo "50 keyboards came and went"
echo "key to exit: $(key "$probe_pid") ms"
expect_exit "$probe_pid" 3 "a key after 50 keyboards"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_keyboards: ok"
