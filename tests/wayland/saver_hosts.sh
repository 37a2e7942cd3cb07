#!/usr/bin/env bash
# The saver where Wayland sessions start it and run it:
# - swayidle starts it after a second idle, and its later timeout (where a session powers the
#   outputs off) still fires while the saver draws: the saver does not keep the session awake;
# - under Xwayland (SDL_VIDEODRIVER=x11 in a sway session) it is a fullscreen window that sway
#   manages: covered, no cursor and its picture the renderer's from the first moment, and a key or
#   a click ends it without the pointer having moved first;
# - under weston 10 it covers the output and a key ends it.
source "$(dirname "$0")/lib.sh"

# find_saver: the saver swayidle started (it starts commands in a process of their own, not a child
# of its), the one in this test's directory, not another test's; its pid in $saver_pid, once it
# covers the output.
find_saver() {
  saver_pid=$(pgrep -f "^$tmp/bin/stereosaver " | head -n1)
  [ -n "$saver_pid" ] && saver_up
}
same_as() {
  want_picture --scene 3 --seed 7 --size "$1" &&
    shot "$tmp/shots/same.ppm" -c &&
    "$tmp/bin/wlpixels" --same "$tmp/shots/same.ppm" 0 0 "$want" >"$tmp/same"
}

start_sway
start_pointer
cursor_set 640 360
spawn swayidle timeout 1 "$tmp/bin/stereosaver --scene 1" timeout 3 "touch $tmp/home/off" \
  >"$tmp/swayidle.log" 2>&1
background+=($!)
wait_shots 5 "swayidle starting the saver after a second idle" find_saver
idle_fired() { [ -e "$tmp/home/off" ]; }
wait_for 5 "swayidle's later timeout while the saver runs" idle_fired
ended "$saver_pid" && fail "the saver ended by itself"
echo "swayidle: the saver started after 1 s idle, and the 3 s timeout fired while it ran"
echo "key to exit: $(key "$saver_pid") ms"
wait_for 3 "the saver ending on a key" ended "$saver_pid"
stop_servers

# Our window in sway's tree, full screen and managed as an X11 window.
managed_fullscreen() {
  as_user swaymsg -t get_tree | tr -d ' \n' |
    grep -q '"name":"Form1".*"fullscreen_mode":1.*"shell":"xwayland"'
}
start_sway xwayland
start_pointer
for how in key click; do
  cursor_set 640 360
  spawn env SDL_VIDEODRIVER=x11 STEREOSAVER_TEST_SEED=7 "$tmp/bin/stereosaver" --scene 3 \
    2>>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  wait_for 5 "a fullscreen Xwayland window" managed_fullscreen
  wait_shots 5 "the renderer's picture with no cursor over it" same_as 1280x720
  case $how in
    key) echo "Xwayland: key to exit $(key "$saver_pid") ms" ;;
    click) click ;;
  esac
  wait_for 3 "the saver under Xwayland ending on a $how" ended "$saver_pid"
  wait "$saver_pid" || fail "under Xwayland, a $how: exit status $?"
  echo "Xwayland: a $how ended it with status 0"
  gone() { ! as_user swaymsg -t get_tree | grep -q '"name": "Form1"'; }
  wait_for 3 "its window gone from sway's tree" gone
done
stop_servers

start_weston pixman
spawn "$tmp/bin/stereosaver" --scene 1 2>>"$tmp/saver.err"
saver_pid=$!
background+=("$saver_pid")
wait_shots 5 "the saver over all of weston's output" weston_shot_covered "$tmp/shots/weston.xwd"
echo "weston: key to exit $(weston_key "$saver_pid") ms"
wait "$saver_pid" || fail "under weston, a key: exit status $?"
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "wayland_saver_hosts: ok"
