# shellcheck shell=bash
# Shared by the desktop tests (GNOME Shell and KWin, headless): the Wayland tests' helpers
# (tests/wayland/lib.sh: a test directory nobody can use, spawn, wait_for, cleanup, wlpixels),
# a D-Bus session bus of the test's own, and desktop_bus.py, which takes the screenshots and, on
# GNOME, gives the keys and the pointer.
#   source lib.sh BINDIR PACKAGE... : skips (77, one line) when a package is missing.
desktop_bindir=$1
shift
missing=()
for p in "$@" python3-dbus dbus xvfb xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] ||
  { echo "SKIP: not installed: ${missing[*]} (tools/install-deps.sh desktops)"; exit 77; }
[ "$(id -u)" -eq 0 ] ||
  { echo "SKIP: the desktops run as nobody, which needs root to become"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/../wayland/lib.sh" "$desktop_bindir"
cp "$(dirname "${BASH_SOURCE[0]}")/desktop_bus.py" "$tmp/bin/"
chmod 755 "$tmp/bin/desktop_bus.py"

# start_bus FILE: a session bus as nobody (dbus-daemon prints its address on fd 3, into FILE);
# its address in $bus_address.
start_bus() {
  # What it starts for the desktop (the accessibility registry) writes to its stdout.
  spawn dbus-daemon --session --nofork --print-address=3 3>"$1" >>"$tmp/dbus.log" 2>&1
  servers+=($!)
  wait_for 5 "a D-Bus session bus" grep -q '^unix:' "$1"
  bus_address=$(head -n1 "$1")
}

# start_desktop_bus gnome|kwin: desktop_bus.py on the session bus, as the compositor's user; the
# commands go to it with desk.
desk_said=""
start_desktop_bus() {
  coproc DESK {
    exec "${user[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$tmp/run" HOME="$tmp/home" \
      DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" /usr/bin/python3 \
      "$tmp/bin/desktop_bus.py" "$1" 2>>"$tmp/desktop_bus.err"
  }
  background+=("$DESK_PID")
  local line
  read -r -t 10 line <&"${DESK[0]}"
  [ "$line" = ready ] || fail "desktop_bus.py: $line $(cat "$tmp/desktop_bus.err")"
}

# desk COMMAND...: one command to desktop_bus.py; its answer in $desk_said, status 0 on "ok".
desk() {
  echo "$*" >&"${DESK[1]}"
  read -r -t 10 desk_said <&"${DESK[0]}" || fail "desktop_bus.py gave no answer to '$*'"
  [[ $desk_said == ok* ]]
}

# same_at FILE X Y W H SEED [RENDERER OPTIONS...]: the screenshot holds the renderer's scene 3 at
# WxH from SEED, its corner at (X, Y); wlpixels' word in $tmp/same, and in what fail shows.
same_at() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 seed=$6
  shift 6
  "$tmp/bin/stereosaver-render" --scene 3 --seed "$seed" --size "${w}x$h" "$@" --out "$tmp/want.png" &&
    "$tmp/bin/wlpixels" --same "$file" "$x" "$y" "$tmp/want.png" >"$tmp/same"
  local status=$?
  cp "$tmp/same" "$tmp/last-pixels"
  return $status
}

# start_desktop_saver ARGS...: the saver on $WAYLAND_DISPLAY; its pid in $saver_pid.
start_desktop_saver() {
  spawn "$tmp/bin/stereosaver" --seed 7 "$@" >>"$tmp/saver.out" 2>>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
}

# scaled_twice FILE WHAT: the screenshot is whole 2x2 blocks of at most 8 colours (black and the
# seven dots'), the renderer's 1920x1080 picture from seed 7 scaled by two.
scaled_twice() {
  local file=$1 what=$2 colours
  "$tmp/bin/wlpixels" --blocks "$file" 2 >"$tmp/blocks" ||
    fail "$what: not whole 2x2 blocks: $(cat "$tmp/blocks")"
  colours=$(stat colours <"$tmp/blocks")
  [ "$colours" -le 8 ] || fail "$what: $colours colours, more than black and the seven dots'"
  "$tmp/bin/stereosaver-render" --scene 3 --seed 7 --size 1920x1080 --out "$tmp/half.png" &&
    "$tmp/bin/wlpixels" --same "$file" 0 0 "$tmp/half.png" 2 >"$tmp/half" ||
    fail "$what: not the renderer's 1920x1080 scaled by two: $(cat "$tmp/half")"
  echo "$what: $(cat "$tmp/blocks"); the renderer's 1920x1080 picture scaled by two: $(cat "$tmp/half")"
}
