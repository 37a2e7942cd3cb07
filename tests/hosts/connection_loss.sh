#!/usr/bin/env bash
# The X connection lost, whichever way: the saver and the module killed as clients with `xkill -id`
# on their window (XKillClient), and the module's server shut down (SIGTERM) or killed outright
# (SIGKILL) while a picture draws and while it stands. Each time the program ends with status 1
# within half a second, after one line saying so and nothing else. (The saver's server going
# away is stress_server_loss.sh's.)
#   connection_loss.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
skip_unless xkill xdotool

# lost WHAT PID PROGRAM ERRFILE -- COMMAND...: the command loses PID its connection.
lost() {
  local what=$1 pid=$2 program=$3 err=$4 status
  shift 5
  ends_within "$what" 500 "$pid" -- "$@"
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "$what: exit status $status"
  [ "$(cat "$err")" = "$program: lost the connection to the X server" ] ||
    fail "$what: said '$(cat "$err")'"
  : >"$err"
}

start_xvfb 800x600
"$saver" --scene 1 2>"$tmp/saver.err" &
saver_pid=$!
background+=("$saver_pid")
wait_for 10 "the saver's dots" dots_in 0 0 800 600
lost "the saver, xkill -id" "$saver_pid" stereosaver "$tmp/saver.err" -- \
  xkill -id "$(xdotool search --name '^Form1$')"

"$module" --window --scene 1 2>"$tmp/module.err" &
module_pid=$!
background+=("$module_pid")
wait_for 10 "the module's dots" dots_in 0 0 960 540
lost "the module in its own window, xkill -id" "$module_pid" stereosaver-module \
  "$tmp/module.err" -- xkill -id "$(xdotool search --name '^stereosaver$')"

# A server killed outright leaves its socket and lock behind; they name a display no one serves.
forget_display() {
  local n=${1#:}
  rm -f "/tmp/.X11-unix/X$n" "/tmp/.X$n-lock"
}
guide_dots() {
  xwd -root -silent >"$tmp/shot.xwd" || return 1
  local k
  for k in 2 3 4; do
    "$xstress" white "$tmp/shot.xwd" "$((800 * k / 6 - 1))" "$((800 * k / 6 + 1))" 6 || return 1
  done
}
for how in TERM KILL; do
  for when in drawing standing; do
    start_xvfb 800x600
    server=${servers[-1]}
    "$module" --root --scene 1 2>"$tmp/module.err" &
    module_pid=$!
    background+=("$module_pid")
    if [ "$when" = drawing ]; then
      # Scene 1 takes about 300 ms to draw here, its guide dots last.
      wait_for 10 "the module's dots" dots_in 0 0 800 600
      guide_dots && fail "$how/$when: the picture was already complete"
    else
      wait_for 10 "the module's picture complete" guide_dots
    fi
    lost "the module's server, SIG$how while $when" "$module_pid" stereosaver-module \
      "$tmp/module.err" -- kill "-$how" "$server"
    wait "$server" 2>/dev/null
    [ "$how" = KILL ] && forget_display "$DISPLAY"
  done
done
echo "host_connection_loss: ok"
