#!/usr/bin/env bash
# An X server that refuses the connection, with a reason of line breaks and escape codes: the
# saver and the module say so in one line of their own with status 1, quoting the reason once,
# made printable; nothing of the X library's comes before it, raw or otherwise.
#   refused.sh SAVER MODULE XREFUSE
source "$(dirname "$0")/lib.sh" "$1" ""
module=$2
xrefuse=$3

esc=$'\e'
"$xrefuse" "${esc}[31mgo away${esc}[0m"$'\r\n'"second line"$'\n' >"$tmp/display" &
background+=($!)
wait_for 5 "the refusing server" grep -q '^[0-9]' "$tmp/display"
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY
quoted='\x1b[31mgo away\x1b[0m\x0d\nsecond line'
for program in "$saver" "$module --root"; do
  read -r path option <<<"$program"
  # shellcheck disable=SC2086
  "$path" $option >"$tmp/out" 2>"$tmp/err"
  status=$?
  want="stereosaver-module: no X display to draw on (cannot open X display $DISPLAY: the server \
refused: $quoted; the module runs on X11 only)"
  [ "$path" = "$saver" ] && want="stereosaver: no display to run on (cannot open X display \
$DISPLAY: the server refused: $quoted)"
  [ "$status" -eq 1 ] && [ "$(cat "$tmp/err")" = "$want" ] && [ ! -s "$tmp/out" ] ||
    fail "$(basename "$path") refused: status $status, said: $(od -c "$tmp/err" | head -n 20)"
done
echo "refused: the saver and the module quoted the server's reason once, in one printable line"
