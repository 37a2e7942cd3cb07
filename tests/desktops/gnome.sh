#!/usr/bin/env bash
# The saver under a headless GNOME Shell with two virtual monitors, 1920x1080 and 1280x720 beside
# it: each monitor shows its own picture, pixel for pixel the renderer's at the monitor's size,
# above the top bar; once the pointer has moved a pixel (mutter tells a surface of the pointer only
# then) the cursor is hidden, a small move does not end the saver and a jump from there does, as
# does a flick from rest (a run of moves); a key ends it with status 0. A 3840x2160 monitor at scale 2 shows crisp 2x2
# blocks, the renderer's 1920x1080 picture scaled by two. Keys, motion, the scale and screenshots
# go through the shell's own D-Bus interfaces (desktop_bus.py).
#   gnome.sh BINDIR
source "$(dirname "$0")/lib.sh" "$1" gnome-shell

# start_gnome MONITOR...: GNOME Shell with those virtual monitors, the overview closed, and
# desktop_bus.py on its bus.
start_gnome() {
  local monitors=() m
  for m in "$@"; do monitors+=(--virtual-monitor "$m"); done
  rm -f "$tmp/run/"wayland-gnome*
  start_bus "$tmp/session.bus"
  session_bus=$bus_address
  # gnome-shell ends at once in its login manager code without a system bus: a second session
  # bus stands in for it.
  start_bus "$tmp/system.bus"
  spawn env DBUS_SESSION_BUS_ADDRESS="$session_bus" DBUS_SYSTEM_BUS_ADDRESS="$bus_address" \
    gnome-shell --wayland --headless --no-x11 --wayland-display=wayland-gnome "${monitors[@]}" \
    >"$tmp/gnome.log" 2>&1
  servers+=($!)
  shell_started() { grep -q 'GNOME Shell started' "$tmp/gnome.log"; }
  wait_for 30 "GNOME Shell starting" shell_started
  WAYLAND_DISPLAY=wayland-gnome DBUS_SESSION_BUS_ADDRESS=$session_bus
  export WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  start_desktop_bus gnome
  # The Activities overview is open at start and takes the keys.
  desk key 1 || fail "Escape: $desk_said"
  sleep 0.5
}
start_gnome 1920x1080 1280x720

shot_gnome() {  # shot_gnome NAME [cursor]: the whole stage, both monitors, into $tmp/shots/NAME.png
  desk shot "$tmp/shots/$1.png" ${2:+"$2"} || fail "a screenshot: $desk_said"
}
# both_pictures NAME [cursor]: a screenshot shows the renderer's picture on each monitor.
both_pictures() {
  shot_gnome "$@" && same_at "$tmp/shots/$1.png" 0 0 1920 1080 7 &&
    same_at "$tmp/shots/$1.png" 1920 0 1280 720 1007
}

start_desktop_saver --scene 3
wait_for 5 "each monitor showing the renderer's picture" both_pictures pictures
echo "each monitor has the renderer's picture at its size, over the top bar"
# mutter tells a surface that appeared under a resting pointer nothing until the pointer moves,
# and then only where it ended up: a move of one pixel shows the saver where the pointer is, and
# from there a jump ends it. (A single jump from rest, the first thing the pointer does, comes
# as that first position alone and cannot be told from a small move.)
desk move 1 0 || fail "a small move: $desk_said"
sleep 0.3
ended "$saver_pid" && fail "a move of one pixel ended the saver"
wait_for 3 "no cursor over the pictures" both_pictures cursor cursor
echo "after a move of one pixel the cursor is hidden and the saver runs on"
desk move 400 300 || fail "a jump: $desk_said"
expect_exit "$saver_pid" 3 "a jump of 400x300 pixels"
echo "a jump of the pointer then ended it with status 0"

# A flick of the mouse from rest is a run of moves: the first shows where the pointer is, the
# next ends the saver.
start_desktop_saver --scene 3
wait_for 5 "the renderer's pictures again" both_pictures flick
for _ in 1 2 3 4 5; do
  ended "$saver_pid" && break
  desk move 40 30 || fail "a flick: $desk_said"
done
expect_exit "$saver_pid" 3 "a flick of five moves of 40x30 pixels"
echo "a flick of five moves of 40x30 pixels from rest ended it with status 0"

start_desktop_saver --scene 3
wait_for 5 "the renderer's pictures again" both_pictures again
start=$(now_ms)
desk key 30 || fail "a key: $desk_said"
expect_exit "$saver_pid" 3 "a key"
echo "a key ended it with status 0 within $(($(now_ms) - start)) ms"
stop_servers

# A monitor of 3840x2160 pixels at scale 2.
start_gnome 3840x2160
desk scale 2 && [ "$desk_said" = "ok 2.0" ] || fail "scale 2: $desk_said"
scaled() {
  shot_gnome scaled && same_at "$tmp/shots/scaled.png" 0 0 3840 2160 7 --pixel-scale 2
}
start_desktop_saver --scene 3
wait_for 10 "the renderer's picture at scale 2" scaled
scaled_twice "$tmp/shots/scaled.png" "scale 2"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "desktop_gnome: ok"
