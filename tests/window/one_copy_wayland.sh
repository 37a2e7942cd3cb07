#!/usr/bin/env bash
# Under Wayland (headless sway with Xwayland, run as nobody since sway refuses root): the same
# compositor named by name and by absolute path is one scope; a session with both WAYLAND_DISPLAY
# and DISPLAY keeps out a copy with either alone; the same socket name under another runtime
# directory is another compositor, where a copy runs. A refused copy exits at once with status 0.
source "$(dirname "$0")/one_copy_lib.sh"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v sway >/dev/null; then
  echo "window_one_copy_wayland: needs root, setpriv and sway"
  exit 77
fi
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 711 "$tmp"
mkdir -m 755 "$tmp/pub"
cp "$saver" "$tmp/pub/stereosaver"
saver=$tmp/pub/stereosaver
printf 'xwayland enable\nexec sh -c %s\n' "'echo \$DISPLAY >\$XDG_RUNTIME_DIR/display'" \
  >"$tmp/pub/sway.conf"

# start_sway DIR: a headless sway of nobody's whose runtime directory is DIR; its socket's name
# in $name, the display of its Xwayland in $xdisplay.
start_sway() {
  local dir=$1
  mkdir -m 700 "$dir"
  chown 65534:65534 "$dir"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir" XDG_RUNTIME_DIR="$dir" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_nobody[@]}" sway -c "$tmp/pub/sway.conf" \
    >>"$tmp/sway.log" 2>&1 &
  servers+=($!)
  wait_for 10 "sway in $dir" eval "ls '$dir' | grep -q '^wayland-[0-9]*$'"
  wait_for 10 "Xwayland's display in $dir" grep -qs : "$dir/display"
  name=$(ls "$dir" | grep '^wayland-[0-9]*$' | head -n1)
  xdisplay=$(cat "$dir/display")
}

# run_copy DIR WAYLAND_DISPLAY DISPLAY: a copy of nobody's under runtime directory DIR, with the
# variables given (empty: unset); its pid in $saver_pid.
run_copy() {
  local vars=(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$1")
  [ -n "$2" ] && vars+=(WAYLAND_DISPLAY="$2")
  [ -n "$3" ] && vars+=(DISPLAY="$3")
  "${vars[@]}" "${as_nobody[@]}" "$saver" 2>>"$tmp/saver.err" &
  saver_pid=$!
  background+=("$saver_pid")
}

# runs WHAT: the copy just started is still running a second later, holding its claim.
runs() {
  sleep 1
  ended "$saver_pid" && fail "$1: did not run ($(tail -n1 "$tmp/saver.err"))"
  return 0
}

refused() {  # refused WHAT: the copy just started exits at once with status 0
  expect_exit "$saver_pid" 2 "$1"
}

one=$tmp/run1
start_sway "$one"
run_copy "$one" "$name" ""
first=$saver_pid
runs "a copy on $name"
ls "$one" | grep -q '^stereosaver-w.*\.lock$' || fail "no Wayland lock file in the runtime directory"
run_copy "$one" "$one/$name" ""
refused "a copy on $one/$name beside one on $name"
run_copy "$one" "$one/../run1/$name" ""
refused "a copy on $one/../run1/$name"
ended "$first" && fail "the first copy ended"
kill -TERM "$first"
expect_exit "$first" 3 "SIGTERM"
echo "$name by name and by path: one compositor, a second copy exited at once"

# A session with both: a copy with either alone is kept out, and so is a copy with both.
run_copy "$one" "$name" "$xdisplay"
first=$saver_pid
runs "a copy with WAYLAND_DISPLAY=$name and DISPLAY=$xdisplay"
run_copy "$one" "" "$xdisplay"
refused "a copy with DISPLAY=$xdisplay alone"
run_copy "$one" "$name" ""
refused "a copy with WAYLAND_DISPLAY=$name alone"
run_copy "$one" "$name" "$xdisplay"
refused "a second copy with both"
echo "WAYLAND_DISPLAY and DISPLAY=$xdisplay: copies with either or both exited at once"

# Another compositor under another runtime directory, with the same socket name.
first_name=$name
two=$tmp/run2
start_sway "$two"
[ "$name" = "$first_name" ] || echo "(the second sway took $name, not $first_name)"
run_copy "$two" "$name" ""
runs "a copy on $name of the sway in $two, beside one on $first_name in $one"
kill -TERM "$saver_pid" "$first"
expect_exit "$saver_pid" 3 "SIGTERM"
expect_exit "$first" 3 "SIGTERM"
echo "the same name under two runtime directories: two compositors, a copy ran on each"
echo "window_one_copy_wayland: ok"
