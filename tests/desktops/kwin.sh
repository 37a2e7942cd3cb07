#!/usr/bin/env bash
# The saver under KWin, headless, in two runs:
# - nested on an Xvfb (its windowed backend, drawing with QPainter: Mesa cannot bind Xvfb's
#   pixmaps for OpenGL there) with two 1920x1080 outputs, each a window of the Xvfb: each shows
#   its own picture, pixel for pixel the renderer's; the cursor is hidden; a jump of the pointer
#   from rest and a key (xdotool, through the Xvfb) each end the saver with status 0;
# - on its virtual backend (OpenGL through Mesa's software renderer) with one output at scale 2,
#   3840x2160 pixels: the picture is crisp 2x2 blocks of at most 8 colours, the renderer's
#   1920x1080 picture scaled by two (a screenshot through KWin's ScreenShot2 interface).
# /usr/bin/kwin_wayland carries the file capability cap_sys_resource, which fails under an
# unprivileged user: a copy without it runs.
#   kwin.sh BINDIR
source "$(dirname "$0")/lib.sh" "$1" kwin-wayland
xprobe=$1/xprobe
cp /usr/bin/kwin_wayland "$tmp/bin/kwin_wayland"
chmod 755 "$tmp/bin/kwin_wayland"

# start_kwin ARGS...: KWin on a bus of its own, its Wayland socket wayland-kwin.
start_kwin() {
  rm -f "$tmp/run/"wayland-kwin*
  start_bus "$tmp/session.bus"
  DBUS_SESSION_BUS_ADDRESS=$bus_address
  export DBUS_SESSION_BUS_ADDRESS
  spawn env DBUS_SESSION_BUS_ADDRESS="$bus_address" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$tmp/bin/kwin_wayland" --socket wayland-kwin --no-lockscreen --no-global-shortcuts \
    --no-kactivities "$@" >"$tmp/kwin.log" 2>&1
  servers+=($!)
  WAYLAND_DISPLAY=wayland-kwin
  export WAYLAND_DISPLAY
  wait_for 20 "KWin's socket" socket_up wayland-kwin
}

file=$(mktemp "$tmp/display.XXXX")
Xvfb -displayfd 3 -screen 0 3840x1200x24 -nolisten tcp -noreset 3>"$file" 2>>"$tmp/xvfb.log" &
servers+=($!)
wait_for 10 "Xvfb on a free display" grep -q '^[0-9]' "$file"
DISPLAY=:$(head -n1 "$file")
export DISPLAY
KWIN_COMPOSE=Q start_kwin --x11-display "$DISPLAY" --width 1920 --height 1080 --output-count 2
outputs=()
two_windows() {
  mapfile -t outputs < <(xwininfo -root -tree | awk '/"KDE Wayland Compositor/ { print $1 }')
  [ ${#outputs[@]} -eq 2 ]
}
wait_for 10 "KWin's two output windows" two_windows
# Side by side, so that neither hides the other from xwd. The pointer then comes to rest on the
# first: KWin learns where it is from the Xvfb's motion events in its windows.
xdotool windowmove "${outputs[0]}" 0 0 windowmove "${outputs[1]}" 1920 0
xdotool mousemove 590 390 sleep 0.1 mousemove 600 400
kwin_shot() { xwd -silent -id "$1" >"$2" 2>>"$tmp/xwd.log"; }
# own_pictures: each output's window shows the renderer's picture, the first output's or the
# second's, and not the same one.
own_pictures() {
  local seeds=() w seed
  for w in "${outputs[@]}"; do
    kwin_shot "$w" "$tmp/shots/$w.xwd" || return 1
    for seed in 7 1007; do
      same_at "$tmp/shots/$w.xwd" 0 0 1920 1080 "$seed" && seeds+=("$seed")
    done
  done
  [ "${seeds[*]}" = "7 1007" ] || [ "${seeds[*]}" = "1007 7" ]
}
start_desktop_saver --scene 3
wait_for 5 "each output showing a picture of its own, the renderer's" own_pictures
echo "each output has a picture of its own, the renderer's at 1920x1080"
"$xprobe" cursor hidden 3 || fail "the cursor is not hidden over the saver"
echo "the cursor is hidden"
sleep 0.3
ended "$saver_pid" && fail "the saver ended by itself"
xdotool mousemove 1000 700
expect_exit "$saver_pid" 3 "a jump of the pointer from rest"
echo "a jump of the pointer from rest ended it with status 0"

start_desktop_saver --scene 3
wait_for 5 "the renderer's pictures again" own_pictures
start=$(now_ms)
until ended "$saver_pid"; do
  # KWin may take a moment to give the new surface the keyboard.
  [ $(($(now_ms) - start)) -lt 3000 ] || fail "a key: the saver still runs after 3 s of keys"
  xdotool key a
  sleep 0.1
done
expect_exit "$saver_pid" 1 "a key"
echo "a key ended it with status 0 within $(($(now_ms) - start)) ms"
stop_servers

start_kwin --virtual --width 1920 --height 1080 --scale 2
start_desktop_bus kwin
scaled() {
  desk shot "$tmp/shots/scaled.png" || { echo "$desk_said" >"$tmp/last-pixels"; return 1; }
  same_at "$tmp/shots/scaled.png" 0 0 3840 2160 7 --pixel-scale 2
}
start_desktop_saver --scene 3
wait_for 10 "the renderer's picture at scale 2" scaled
scaled_twice "$tmp/shots/scaled.png" "scale 2"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "desktop_kwin: ok"
