#!/usr/bin/env bash
# With --root the module draws on the root window itself, mapping no window; SIGTERM ends it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
start_xvfb 480x360
start_module --root
wait_for 15 "dots on the root window" dots_in 0 0 480 360
echo "dots on the root window: $inside pixels"
[ "$("$xprobe" toplevels)" = 0 ] || fail "the module mapped a window"
kill -TERM "$module_pid"
expect_exit "$module_pid" 1 "SIGTERM"
no_module_errors
echo "module_root: ok"
