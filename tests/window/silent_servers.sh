#!/usr/bin/env bash
# Display servers that take the connection and then never answer, answer half, or answer
# garbage. On such an X display the saver and the module give up within a few seconds, each with
# one line and status 1 (where they waited for ever, holding the one-copy lock); a Wayland
# compositor that does the same is given up for the X display beside it, or with one line and
# status 1 where there is none.
#   silent_servers.sh SAVER XPROBE MODULE MUTE-SERVER
source "$(dirname "$0")/lib.sh"
module=$3
mute=$4
failures=0
modes=(silent partial garbage)

# mute KIND MODE [PATH]: a server of that kind; the X display's number in $mute_display. The last
# server's output goes first: a background job opens the file only once it runs, and until then
# the last number would pass for this one's (two savers on one display, the second leaving quietly
# by the one-copy rule), or the file be read just as it is emptied (":").
start_mute() {
  : >"$tmp/mute.out"
  "$mute" "$@" >"$tmp/mute.out" 2>>"$tmp/mute.err" &
  servers+=($!)
  wait_for 5 "mute_server $*" has_line "$tmp/mute.out" .
  mute_display=:$(head -n1 "$tmp/mute.out")
}

# gives_up NAME SECONDS WANT PID...: each process ends within SECONDS with status 1 and the one
# line WANT (in $tmp/NAME.K.err).
gives_up() {
  local name=$1 seconds=$2 want=$3 k=0 pid status
  shift 3
  for pid in "$@"; do
    wait_for "$seconds" "$name ($k) giving up" ended "$pid"
    wait "$pid"
    status=$?
    if [ "$status" -ne 1 ] || [ "$(cat "$tmp/$name.$k.err")" != "$want" ]; then
      echo "FAIL: $name ($k): status $status, said: $(cat "$tmp/$name.$k.err")"
      failures=$((failures + 1))
    fi
    k=$((k + 1))
  done
}

# All at once, each program waiting out its deadline. The X displays:
xpids=()
declare -A displays
for mode in "${modes[@]}"; do
  start_mute x "$mode"
  displays[$mode]=$mute_display
  env -u WAYLAND_DISPLAY DISPLAY="$mute_display" "$saver" 2>"$tmp/saver-$mode.0.err" &
  xpids+=($!)
  env -u WAYLAND_DISPLAY DISPLAY="$mute_display" "$module" --root 2>"$tmp/module-$mode.0.err" &
  xpids+=($!)
  background+=("${xpids[@]: -2}")
done
# The Wayland compositors: the saver takes the X display beside each, or gives up where there is
# none (servers of their own for each copy, as two copies on one display keep each other out).
wpids=()
for mode in "${modes[@]}"; do
  start_mute wayland "$mode" "$tmp/wayland-$mode"
  start_mute wayland "$mode" "$tmp/alone-$mode"
  start_xvfb 640x480 "x_$mode"
  var=x_$mode
  WAYLAND_DISPLAY=$tmp/wayland-$mode DISPLAY=${!var} start_saver
  wpids+=("$saver_pid")
  env -u DISPLAY WAYLAND_DISPLAY="$tmp/alone-$mode" "$saver" 2>"$tmp/alone-$mode.0.err" &
  background+=($!)
  wpids+=($!)
done

for mode in "${modes[@]}"; do
  reason="the X server of DISPLAY ${displays[$mode]} did not answer within 5 s"
  gives_up "saver-$mode" 10 "stereosaver: no display to run on ($reason)" "${xpids[0]}"
  gives_up "module-$mode" 10 \
    "stereosaver-module: no X display to draw on ($reason; the module runs on X11 only)" \
    "${xpids[1]}"
  xpids=("${xpids[@]:2}")
done
echo "X servers silent, partial and garbage: the saver and the module gave up with one line"
for mode in "${modes[@]}"; do
  var=x_$mode
  DISPLAY=${!var} "$xprobe" window 10 >/dev/null ||
    fail "a silent Wayland compositor ($mode): the saver did not take the X display beside it"
  ended "${wpids[0]}" && fail "$mode: the saver on X11 ended: $(cat "$tmp/saver.err")"
  gives_up "alone-$mode" 10 "stereosaver: no display to run on (the Wayland compositor at \
$tmp/alone-$mode did not answer within 5 s)" "${wpids[1]}"
  kill -TERM "${wpids[0]}"
  wpids=("${wpids[@]:2}")
done
[ ! -s "$tmp/saver.err" ] || fail "the savers on X11 wrote: $(cat "$tmp/saver.err")"
echo "Wayland compositors silent, partial and garbage: X11 taken, or one line where there is none"
echo "window_silent_servers: $failures failed"
[ "$failures" -eq 0 ]
