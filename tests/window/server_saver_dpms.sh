#!/usr/bin/env bash
# The monitor's power saving while the saver shows, on Xorg with a display driver that records its
# DPMS level (dpmsdummy) and a pointer whose moves the server takes as real input (inputtest).
# With xset s 1 and xset dpms 2 0 3, counted from the last input: the server's own saver does not
# come on at 1 s, the monitor goes to standby at 2 s and off at 3 s (suspend skipped, as set). A
# small pointer move wakes the monitor (the server does that) without ending the saver, and the
# levels come again counted from that move. Once a key has ended the saver the server's own timers
# run again, and the settings in `xset q` are as they were.
# Usage: server_saver_dpms.sh SAVER XPROBE XPOWER MODULEDIR (MODULEDIR/drivers: dpmsdummy)
source "$(dirname "$0")/lib.sh"
xpower=$3
modules=$(realpath "$4")  # Xorg takes no relative module path
inputtest=/usr/lib/xorg/modules/input/inputtest_drv.so
if ! command -v Xorg >/dev/null || [ ! -e "$inputtest" ] ||
  [ ! -e "$modules/drivers/dpmsdummy_drv.so" ]; then
  echo "needs Xorg with its inputtest driver and the dpmsdummy driver (xserver-xorg-dev)"
  exit 77
fi
[ "$(id -u)" -eq 0 ] || { echo "needs root to start Xorg"; exit 77; }

cat >"$tmp/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
  InputDevice "pointer" "CorePointer"
EndSection
Section "InputDevice"
  Identifier "pointer"
  Driver "inputtest"
  Option "SocketPath" "$tmp/pointer.sock"
  Option "DeviceType" "Pointer"
EndSection
Section "Device"
  Identifier "card"
  Driver "dpmsdummy"
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "800x600"
  EndSubSection
EndSection
CONF
mkdir "$tmp/xorg.d"
Xorg -displayfd 3 -config "$tmp/xorg.conf" -configdir "$tmp/xorg.d" \
  -modulepath "$modules,/usr/lib/xorg/modules" -logfile "$tmp/xorg.log" \
  -nolisten tcp -noreset -novtswitch -sharevts 3>"$tmp/xorg.display" 2>>"$tmp/xorg.err" &
servers+=($!)
wait_for 20 "Xorg on a free display" grep -q '^[0-9]' "$tmp/xorg.display"
export DISPLAY=":$(head -n1 "$tmp/xorg.display")"
wait_for 5 "the inputtest pointer" test -S "$tmp/pointer.sock"

xset s 1 1
xset dpms 2 0 3
# The settings, not the monitor's state of the moment.
settings() { xset q | grep -v 'Monitor is'; }
settings >"$tmp/before"

mkfifo "$tmp/steps"
"$xpower" "$tmp/pointer.sock" <"$tmp/steps" >"$tmp/power" 2>"$tmp/xpower.err" &
background+=($!)
exec 5>"$tmp/steps"
steps() { printf '%s\n' "$@" >&5; }

start_saver
saver_ready
steps "mark showing" move "wait 3.5" "mark woken" move "wait 2.5" move "mark ending"
wait_for 10 "the steps while the saver shows" grep -q 'mark ending' "$tmp/power"
ended "$saver_pid" && fail "the saver ended before the key"
xdotool key Control_L
expect_exit "$saver_pid" 3 "the Control key"
steps "mark ended" move "wait 2.4" "mark done"
exec 5>&-
wait_for 5 "the steps after the saver ended" grep -q 'mark done' "$tmp/power"
cat "$tmp/power"

# phase NAME: the lines between the mark NAME and the next mark, without the mark and the move.
phase() {
  awk -v name="$1" '$2 == "mark" { on = ($3 == name); next } on && $2 != "move"' "$tmp/power"
}
# at NAME WHAT FROM TO: WHAT ("level 1", "saver on") happens in the phase between FROM and TO s.
at() {
  local t
  t=$(phase "$1" | awk -v what="$2" '$2 " " $3 == what { print $1; exit }')
  [ -n "$t" ] || fail "$1: no $2"
  awk -v t="$t" -v a="$3" -v b="$4" 'BEGIN { exit !(t >= a && t <= b) }' ||
    fail "$1: $2 after $t s, not between $3 and $4 s"
}
# first NAME WHAT: the time of the first WHAT in the phase, or 99.
first() {
  phase "$1" | awk -v what="$2" '$2 " " $3 == what { print $1; found = 1; exit }
    END { if (!found) print 99 }'
}

# Never early; a little late at most (a frame's time, or a loaded machine).
at showing "level 1" 1.9 2.4
at showing "level 3" 2.9 3.4
[ "$(first showing "level 2")" = 99 ] || fail "showing: suspend came, though its time is 0"
# The server's saver comes on only with standby (forcing a level does that): never at its 1 s.
awk -v s="$(first showing "saver on")" -v l="$(first showing "level 1")" \
  'BEGIN { exit !(s >= l - 0.05) }' || fail "showing: the server's saver came on before standby"
at woken "level 0" 0 0.2
at woken "level 1" 1.9 2.4
# The server's own timers, from the move after the end: its saver at 1 s, standby at 2 s.
at ended "saver on" 0.9 1.4
at ended "level 1" 1.9 2.4

settings >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "xset q changed"
[ ! -s "$tmp/saver.err" ] || fail "saver wrote: $(cat "$tmp/saver.err")"
echo "window_server_saver_dpms: ok"
