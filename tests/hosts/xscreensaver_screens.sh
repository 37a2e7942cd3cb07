#!/usr/bin/env bash
# XScreenSaver runs one module per X screen and one per monitor: on Xvfb with two screens, and on
# Xorg's dummy driver with two outputs side by side (where Xorg and root are there to start it),
# activation starts two modules, each drawing a whole picture (its three guide dots) on its own
# screen or monitor; both end on -deactivate.
#   xscreensaver_screens.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
source "$(dirname "$0")/xscreensaver_lib.sh"
skip_unless xscreensaver

# start_server ARGS...: an Xvfb of its own with these arguments; exports DISPLAY to it.
start_server() {
  local file
  file=$(mktemp "$tmp/display.XXXX")
  Xvfb -displayfd 3 "$@" -nolisten tcp -noreset 3>"$file" 2>>"$tmp/xvfb.log" &
  servers+=($!)
  wait_for 10 "Xvfb on a free display" grep -q '^[0-9]' "$file"
  DISPLAY=":$(head -n1 "$file")"
  export DISPLAY
}

# both WHAT DISPLAY-X-Y-W-H...: activated, a whole picture at each place within 2 s.
both() {
  local what=$1 place d x y w h watches=() p first full worst_first=0 worst_full=0 t0
  shift
  for place in "$@"; do
    read -r d x y w h <<<"$place"
    DISPLAY=$d "$xwatch" field 10 "$x" "$y" "$w" "$h" >"$tmp/watch.$d.$x" 2>&1 &
    watches+=($!)
    background+=($!)
  done
  for place in "$@"; do
    read -r d x _ <<<"$place"
    wait_for 5 "xwatch ready" grep -q '^ready$' "$tmp/watch.$d.$x"
  done
  t0=$(date +%s%N)
  xss -activate || fail "$what: -activate"
  for p in "${watches[@]}"; do
    wait "$p" || fail "$what: no whole picture everywhere: $(cat "$tmp"/watch.*)"
  done
  for place in "$@"; do
    read -r d x _ <<<"$place"
    read -r first full < <(sed -n 2p "$tmp/watch.$d.$x")
    first=$(ms_since "$t0" "$first")
    full=$(ms_since "$t0" "$full")
    [ "$first" -gt "$worst_first" ] && worst_first=$first
    [ "$full" -gt "$worst_full" ] && worst_full=$full
  done
  [ "$worst_full" -le 2000 ] || fail "$what: a picture complete only after $worst_full ms"
  [ "$(module_count)" -eq 2 ] || fail "$what: $(module_count) modules, not 2"
  echo "figure: $what: the last first dots after $worst_first ms, the last picture complete after $worst_full ms"
  pids=$(modules)
  # shellcheck disable=SC2086
  ends_within "$what: -deactivate" 1000 $pids -- xss -deactivate
  module_errors_none
  stop_xscreensaver
}

start_server -screen 0 640x480x24 -screen 1 480x360x24
start_xscreensaver --root --scene 1
both "two X screens" "$DISPLAY.0 0 0 640 480" "$DISPLAY.1 0 0 480 360"

if ! dummy_usable; then
  echo "two monitors: not tried (needs Xorg with the dummy driver, xrandr and root to start it)"
  echo "host_xscreensaver_screens: ok"
  exit 0
fi
start_dummy 1440x600 800x600 640x480
# The dummy's second output has no modes until given one.
xrandr --addmode DUMMY1 640x480 && xrandr --output DUMMY1 --mode 640x480 --right-of DUMMY0 ||
  fail "xrandr: no second monitor"
start_xscreensaver --root --scene 1
both "two monitors of one screen" "$DISPLAY 0 0 800 600" "$DISPLAY 800 0 640 480"
echo "host_xscreensaver_screens: ok"
