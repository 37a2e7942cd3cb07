#!/usr/bin/env bash
# The compositor moves the pointer itself when an output's new mode shrinks it past the pointer
# (sway has it enter the surface anew): that move is no flick, the saver goes on under headless
# sway; a jump of the pointer afterwards still ends it.
source "$(dirname "$0")/lib.sh"
start_sway
start_pointer
cursor_set 1200 700
start_saver --scene 3
cursor_set 1202 700
sleep 0.3
still_running "$saver_pid" "a small step"
resize_output HEADLESS-1 800x600
sleep 1
still_running "$saver_pid" "the output's mode shrunk past the pointer"
echo "the output shrunk to 800x600 under the pointer at 1202,700: still running"
cursor_set 100 100
expect_exit "$saver_pid" 3 "a jump after the change"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "wayland_screen_change_pointer: ok"
