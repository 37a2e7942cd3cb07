#!/usr/bin/env bash
# The module on the root window of two monitors of different sizes (Xorg's dummy driver): one
# picture per monitor, each pixel for pixel the renderer's at its size from its seed, as the saver
# draws them; and in a host's window that spans the two, one picture for each part, begun afresh
# on SIGUSR1 (xsecurelock's reset).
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
echo "a host window across the bezel: a picture on each side of it"

# xsecurelock's reset (SIGUSR1): the same module, with pictures begun afresh (the next seeds).
kill -USR1 "$module_pid"
wait_every 0.1 10 "fresh pictures after SIGUSR1" shows 1720 100 200 300 2007 1920 100 200 300 3007
ended "$module_pid" && fail "SIGUSR1 ended the module"
# Two more at once: taken as one reset or as two.
kill -USR1 "$module_pid"
kill -USR1 "$module_pid"
once_or_twice() {
  shows 1720 100 200 300 4007 1920 100 200 300 5007 || holds 1720 100 200 300 6007 1920 100 200 300 7007
}
wait_every 0.1 10 "fresh pictures after two more" once_or_twice
echo "SIGUSR1: fresh pictures in the same window"
kill -TERM "$module_pid"
expect_exit "$module_pid" 2 SIGTERM
no_module_errors
echo "monitors_module: ok"
