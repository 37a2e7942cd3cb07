#!/usr/bin/env bash
# No compositor: wlprobe ends at once with status 1 and one line. A compositor that goes away
# while it draws, or reports a protocol error: the same.
source "$(dirname "$0")/lib.sh"
one_line() {  # one_line WHAT PATTERN: status 1 and exactly one line on stderr, matching PATTERN
  [ "$status" -eq 1 ] || fail "$1: exit status $status"
  [ "$(wc -l <"$tmp/probe.err")" -eq 1 ] || fail "$1: stderr was: $(cat "$tmp/probe.err")"
  grep -q "$2" "$tmp/probe.err" || fail "$1: stderr was: $(cat "$tmp/probe.err")"
  echo "$1: status 1, $(cat "$tmp/probe.err")"
}

as_user "$tmp/bin/wlprobe" >"$tmp/probe.out" 2>"$tmp/probe.err"
status=$?
one_line "no WAYLAND_DISPLAY" '^wlprobe: WAYLAND_DISPLAY is not set$'
WAYLAND_DISPLAY=wayland-none as_user "$tmp/bin/wlprobe" >"$tmp/probe.out" 2>"$tmp/probe.err"
status=$?
one_line "nothing at WAYLAND_DISPLAY" "^wlprobe: no Wayland compositor at $tmp/run/wayland-none"

for signal in TERM KILL; do
  start_sway
  start_probe
  wait_outputs 1
  kill "-$signal" "$sway_pid"
  wait "$sway_pid" 2>/dev/null
  wait_for 3 "sway ending by SIG$signal" ended "$probe_pid"
  wait "$probe_pid"
  status=$?
  one_line "sway ended by SIG$signal" '^wlprobe: lost the connection to the Wayland compositor'
  stop_servers
done
spawn "$tmp/bin/wlfaulty" wayland-faulty 500 >"$tmp/faulty.out" 2>&1
servers+=($!)
wait_for 5 "the faulty compositor" grep -q '^listening' "$tmp/faulty.out"
WAYLAND_DISPLAY=wayland-faulty as_user "$tmp/bin/wlprobe" >"$tmp/probe.out" 2>"$tmp/probe.err"
status=$?
grep -q '^outputs 0$' "$tmp/probe.out" || fail "before the protocol error: $(cat "$tmp/probe.out")"
one_line "a protocol error" \
  '^wlprobe: Wayland protocol error: xdg_wm_base@[0-9]*: error 0: the test.s protocol error$'
echo "wayland_errors: ok"
