#!/usr/bin/env bash
# Started with standard input, output and error closed, as idle launchers start programs, each
# program runs on /dev/null in their place: the renderer writes its picture and refuses a bad line
# with status 2, the saver and the module draw, hold /dev/null on descriptors 0 to 2 (not their
# sockets) and end normally, and a lost X server ends the saver with the X library's status 1
# instead of SIGPIPE from writing its message into the lost connection; into a pipe that nobody
# reads, the same status and no SIGPIPE.
#   closed_streams.sh SAVER MODULE RENDERER XPROBE
source "$(dirname "$0")/lib.sh" "$1" "$4"
source "$(dirname "$0")/module_lib.sh"
module=$2
render=$3

closed() { "$@" <&- >&- 2>&-; }
streams() { # streams PID: what descriptors 0, 1 and 2 of the process are
  local fd
  for fd in 0 1 2; do readlink "/proc/$1/fd/$fd"; done | tr '\n' ' '
}
on_null() { # on_null PID WHAT
  local now
  now=$(streams "$1")
  [ "$now" = "/dev/null /dev/null /dev/null " ] || fail "$2: descriptors 0 to 2 are $now"
}

closed "$render" --scene 3 --size 64x48 --out "$tmp/a.png" || fail "renderer: status $?"
head -c 8 "$tmp/a.png" | od -An -c | grep -q 'P   N   G' || fail "renderer: no PNG written"
closed "$render" --bogus
status=$?
[ "$status" -eq 2 ] || fail "renderer refusing a bad line: status $status"
closed "$render" --help || fail "renderer --help: status $?"
echo "renderer: wrote its PNG, refused --bogus with status 2"

start_xvfb 640x480
"$saver" --scene 1 <&- >&- 2>&- &
saver_pid=$!
background+=("$saver_pid")
saver_ready
on_null "$saver_pid" saver
wait_for 15 "the saver's dots" dots_in 0 0 640 480
xdotool key a
expect_exit "$saver_pid" 3 "a key"
echo "saver: on /dev/null, drew $inside pixels, a key ended it with status 0"

"$module" --root --scene 1 <&- >&- 2>&- &
module_pid=$!
background+=("$module_pid")
wait_for 15 "the module's dots on the root window" dots_in 0 0 640 480
on_null "$module_pid" module
kill -TERM "$module_pid"
expect_exit "$module_pid" 2 "SIGTERM"
echo "module: on /dev/null, drew $inside pixels, SIGTERM ended it with status 0"

# lose_server: the saver started last ($saver_pid) loses its server once its window is up; its
# exit status in $status.
lose_server() {
  background+=("$saver_pid")
  saver_ready
  kill -TERM "${servers[-1]}"
  wait_for 5 "the saver's end with its server" ended "$saver_pid"
  wait "$saver_pid"
  status=$?
}

# Output and error closed, input open: unfilled, the one-copy socket would become standard output
# and the X connection standard error.
start_xvfb 320x240
"$saver" >&- 2>&- &
saver_pid=$!
lose_server
[ "$status" -eq 1 ] || fail "server gone: the saver ended with status $status, not 1"
echo "saver: its X server gone, ended with status 1"

# A pipe that nobody reads, on descriptor 5 (its reading end closed before any program starts):
# each program's output to it fails at once with EPIPE. --help says it cannot write, with status
# 1, instead of dying of SIGPIPE; the saver whose standard error it is still ends with status 1
# when its X server goes away.
mkfifo "$tmp/fifo"
exec 4<>"$tmp/fifo" 5>"$tmp/fifo"
exec 4<&-
for program in "$saver --help" "$module --help" "$render --help" "$render --list"; do
  read -r path option <<<"$program"
  out=$("$path" "$option" 2>&1 >&5)
  status=$?
  want="$(basename "$path"): cannot write to standard output: Broken pipe"
  [ "$status" -eq 1 ] && [ "$out" = "$want" ] ||
    fail "$(basename "$path") $option into a closed pipe: status $status, said: $out"
done
start_xvfb 320x240
"$saver" 2>&5 &
saver_pid=$!
lose_server
exec 5>&-
[ "$status" -eq 1 ] || fail "server gone, stderr a closed pipe: the saver ended with status $status"
echo "into a closed pipe: --help and --list said they cannot write (status 1); the saver whose"
echo "stderr it was ended with status 1 when its X server went away"
echo "closed_streams: ok"
