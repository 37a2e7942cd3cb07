#!/usr/bin/env bash
# The saver itself under headless sway, natively on Wayland: its picture appears and grows, covers
# the output with no cursor on it, and is pixel for pixel what the renderer draws at the output's
# size from its seed. A key, a click, a pointer jump (also the first move from rest) each end it
# with status 0; small moves do not (a close of a toplevel is wlprobe's, in ends.sh: here the
# saver is a layer surface, which has none). A keyboard appearing and going fifty times does not hurt it. A second output gets a
# picture of its own, a key with the pointer on either ends the saver, and a resized output is
# followed at its new size within a second.
source "$(dirname "$0")/lib.sh"
start_sway
start_pointer

lit() { pixels "$1" 1 | stat lit; }

cursor_set 640 360
start_saver --scene 3
# Dots on screen, more of them a moment later.
grew() {
  shot "$tmp/shots/grow.ppm" || return 1
  local n
  n=$(lit "$tmp/shots/grow.ppm")
  if [ "${last:-0}" -gt 0 ] && [ "$n" -gt "$last" ]; then return 0; fi
  last=$n
  return 1
}
wait_for 5 "dots growing over successive screenshots" grew
expect_same HEADLESS-1 1280 720 7
echo "the picture grew to the renderer's, no cursor over it: $(cat "$tmp/same")"
echo "key to exit: $(key "$saver_pid") ms"
expect_exit "$saver_pid" 3 "a key"

for how in click jump rest; do
  cursor_set 100 100
  start_saver --scene 1
  case $how in
    click) click ;;
    jump)
      for x in 110 130 150 170; do
        cursor_set "$x" 100
        sleep 0.05
      done
      sleep 0.3
      ended "$saver_pid" && fail "small moves ended the saver"
      cursor_set 600 100
      ;;
    rest) cursor_set 600 100 ;;
  esac
  expect_exit "$saver_pid" 3 "$how"
  echo "$how: ended with status 0"
done

start_saver --scene 1
for k in $(seq 50); do keyboard_blink 5; done
ended "$saver_pid" && fail "a keyboard appearing and going ended the saver"
echo "50 keyboards came and went; key to exit: $(key "$saver_pid") ms"
expect_exit "$saver_pid" 3 "a key after the keyboards"

cursor_set 640 360
start_saver --scene 3
expect_same HEADLESS-1 1280 720 7
add_output
expect_same HEADLESS-2 1280 720 1007
resize_output HEADLESS-1 800x600
clock_ms t0
expect_same HEADLESS-1 800 600 2007
echo "a second output has its own picture; HEADLESS-1 at 800x600 drawn anew within $(($(now_ms) - t0)) ms"
expect_same HEADLESS-2 1280 720 1007
cursor_set 1500 300
echo "key with the pointer on the second output: $(key "$saver_pid") ms"
expect_exit "$saver_pid" 3 "a key with the pointer on the second output"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "wayland_saver: ok"
