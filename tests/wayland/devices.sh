#!/usr/bin/env bash
# A keyboard that appears on a seat without one and goes again, 50 times while wlprobe draws,
# neither crashes it nor ends it; a key then still does. The same for a pointer, 10 times, and a
# click.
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

start_probe
wait_outputs 1
for i in $(seq 10); do
  start_pointer
  cursor_set $((100 + i * 10)) 100
  kill "${background[-1]}"
  wait "${background[-1]}" 2>/dev/null
  unset 'background[-1]'
  rm -f "$tmp/pointer.out"
  still_running "$probe_pid" "pointer $i coming and going"
done
echo "10 pointers came and went"
start_pointer
cursor_set 300 300
click
expect_exit "$probe_pid" 3 "a click after 10 pointers"
grep -q '^end button' "$tmp/probe.out" || fail "the click: wlprobe says $(tail -n1 "$tmp/probe.out")"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_devices: ok"
