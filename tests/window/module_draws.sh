#!/usr/bin/env bash
# The module draws into the window named by XSCREENSAVER_WINDOW and nowhere else, opens no window
# of its own, shows its frame rate with --fps, follows the window to a new size, and SIGTERM ends
# it at once.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
start_xvfb 640x480
id=$("$xprobe" create 120 90 320 240) || fail "no host window"
windows=$("$xprobe" toplevels)

# The decimal form of the id, as xsecurelock writes it (XScreenSaver writes 0x-hexadecimal).
XSCREENSAVER_WINDOW=$((id)) start_module --fps
wait_for 15 "dots in the host's window" dots_in 120 90 320 240
[ "$outside" -eq 0 ] || fail "$outside pixels drawn outside the host's window"
echo "dots in the host's window: $inside pixels, none outside"
[ "$("$xprobe" toplevels)" = "$windows" ] || fail "the module mapped a window of its own"
box=$("$xprobe" colour "$tmp/shot.xwd" 40 40 40)
[ "$box" -gt 500 ] || fail "no frame rate box ($box pixels of its grey)"

# Grown to the right and down: the next picture fills the new size.
xdotool windowsize "$id" 480 360
wait_for 15 "dots in the window's new part" dots_in 440 90 160 360
echo "dots in the grown part: $inside pixels"

kill -TERM "$module_pid"
expect_exit "$module_pid" 1 "SIGTERM"
no_module_errors
echo "module_draws: ok"
