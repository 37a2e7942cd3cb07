#!/usr/bin/env bash
# A second copy on the same display exits at once with status 0 and leaves the first running with
# its cursor hidden; a copy on another display runs; once the first has ended, a new one starts.
source "$(dirname "$0")/lib.sh"
start_xvfb 640x480
start_saver
first=$saver_pid
saver_ready
start_saver
expect_exit "$saver_pid" 2 "a second copy"
"$xprobe" ping 5 || fail "the first copy stopped answering"
ended "$first" && fail "the first copy ended"
"$xprobe" cursor hidden 1 || fail "the second copy showed the cursor"
echo "second copy: exited at once, first still running"

start_xvfb 320x240 OTHER
DISPLAY=$OTHER start_saver
other=$saver_pid
DISPLAY=$OTHER saver_ready
ended "$other" && fail "a copy on another display did not run"
kill -TERM "$other"
expect_exit "$other" 3 "SIGTERM on the other display"
echo "copy on another display: ran"

xdotool key a
expect_exit "$first" 3 "a key"
start_saver
saver_ready
kill -TERM "$saver_pid"
expect_exit "$saver_pid" 3 "SIGTERM"
echo "window_one_copy: ok"
