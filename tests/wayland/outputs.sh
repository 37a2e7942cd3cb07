#!/usr/bin/env bash
# Every output is covered and followed: a second output gets its own toplevel, both are covered,
# a key with the pointer on either ends wlprobe, and an output that goes is let go.
source "$(dirname "$0")/lib.sh"
start_sway
start_pointer

# An output that comes while wlprobe runs.
start_probe --repaint 1
wait_outputs 1
add_output
wait_outputs 2
grep -q '^output [0-9]* HEADLESS-2 1280x720 ' "$tmp/probe.out" ||
  fail "the new output: $(tail -n3 "$tmp/probe.out")"
# Under a heavy load sway 1.7 can leave strips of the background on an output it has just made,
# where it never repaints after making our surface fullscreen there (its tree is right: our
# surface fullscreen over all of it); only damage over them clears them. The saver damages all of
# its picture at every tick; wlprobe does so every second here, as --repaint 1.
for out in HEADLESS-1 HEADLESS-2; do
  wait_shots 5 "dots over all of $out" shot_covered "$tmp/shots/$out.ppm" "$out"
done
wait_shots 2 "dots over both outputs at once" shot_covered "$tmp/shots/both.ppm"
echo "both: $(pixels "$tmp/shots/both.ppm" 8)"
echo "keys with the pointer on either output:"
for at in "300 300" "1500 300"; do
  if ended "$probe_pid"; then
    start_probe
    wait_outputs 2
  fi
  # shellcheck disable=SC2086
  cursor_set $at
  echo "pointer at $at: key to exit $(key "$probe_pid") ms"
  expect_exit "$probe_pid" 3 "a key with the pointer at $at"
done
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"

# Headless sway 1.7 cannot take an output away (disabling one fails there): a nested sway can.
start_nested_sway 2
start_probe
wait_outputs 2
wait_shots 2 "dots over both of the inner sway's outputs" shot_covered "$tmp/shots/inner2.ppm"
unplug_nested WL-2
wait_outputs 1
grep -q '^output [0-9]* WL-1 ' "$tmp/probe.out" || fail "after WL-2 went: $(tail -n2 "$tmp/probe.out")"
still_running "$probe_pid" "an output going"
wait_shots 2 "dots over the output left" shot_covered "$tmp/shots/inner1.ppm"
echo "an output went: $(tail -n2 "$tmp/probe.out" | tr '\n' ' ')"
[ ! -s "$tmp/probe.err" ] || fail "wlprobe wrote: $(cat "$tmp/probe.err")"
echo "wayland_outputs: ok"
