#!/usr/bin/env bash
# The module on the root window of two monitors of different sizes (Xorg's dummy driver): one
# picture per monitor, each pixel for pixel the renderer's at its size from its seed, as the saver
# draws them; and in a host's window that spans the two, one picture for each part.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
xstress=$3
render=$4
start_dummy_pair
export STEREOSAVER_TEST_SEED=7
xdotool mousemove 100 100

start_module --root --scene 3
wait_every 0.1 10 "the renderer's pictures on both monitors" shows 0 0 1920 1080 7 1920 0 1280 1024 1007
kill -TERM "$module_pid"
expect_exit "$module_pid" 2 SIGTERM
echo "--root: a picture on each monitor, the renderer's for its size and seed"

id=$("$xprobe" create 1720 100 400 300) || fail "no host window"
XSCREENSAVER_WINDOW=$id start_module --scene 3
wait_every 0.1 10 "the renderer's pictures on both sides of the bezel" \
  shows 1720 100 200 300 7 1920 100 200 300 1007
kill -TERM "$module_pid"
expect_exit "$module_pid" 2 SIGTERM
no_module_errors
echo "a host window across the bezel: a picture on each side of it"
echo "monitors_module: ok"
