# Shared by the window tests: a private Xvfb with no window manager, the saver under it, and
# polling with deadlines. Usage from a test: source lib.sh SAVER XPROBE.
set -u
saver=$1
xprobe=$2
tmp=$(mktemp -d)
background=()
servers=()

# A recorded process that is still a child of this test. A pid recorded long ago may have ended
# and been given to another test's process since (the stress tests start thousands), and that one
# must not be killed.
ours() {
  [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$$" ]
}

# Only the shell's jobs still running are asked about: the stress tests record thousands of pids
# that were long since waited for, and one ps per pid made the cleanup last half a minute.
cleanup() {
  local p running
  exec 2>/dev/null  # no word from the shell about the jobs killed here
  running=" $(jobs -rp | tr '\n' ' ') "
  for p in "${background[@]}"; do
    [[ $running == *" $p "* ]] && ours "$p" && kill -KILL "$p" 2>/dev/null
  done
  # Xvfb removes its lock file and socket when terminated, not when killed.
  for p in "${servers[@]}"; do
    [[ $running == *" $p "* ]] && ours "$p" && kill -TERM "$p" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# now_us, nap, wait_every and wait_for (every 20 ms); for checks that take a screenshot,
# wait_every with a longer interval.
source "$(dirname "${BASH_SOURCE[0]}")/../polling.sh"

# has_line FILE REGEX: a line of FILE matches the extended REGEX (grep -q without a fork); false
# while the file is missing.
has_line() {
  local line
  { while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ $2 ]] && return 0
  done; } 2>/dev/null <"$1"
  return 1
}

# start_xvfb WxH [VAR]: a server of its own (with the arguments in XVFB_ARGS too, after -nolisten
# tcp so that -listen tcp there wins); exports DISPLAY (or sets VAR) to it.
start_xvfb() {
  local size=$1 var=${2:-DISPLAY} file
  file=$(mktemp "$tmp/display.XXXX")
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp ${XVFB_ARGS:-} -noreset 3>"$file" \
    2>>"$tmp/xvfb.log" &
  servers+=($!)
  wait_for 10 "Xvfb on a free display" has_line "$file" '^[0-9]'
  local number
  read -r number <"$file"
  printf -v "$var" ':%s' "$number"
  export "${var?}"
}

# start_saver: runs the saver in the background; its pid in $saver_pid.
start_saver() {
  "$saver" "$@" 2>>"$tmp/saver.err" &
  saver_pid=$!
  background+=("$saver_pid")
}

# The saver's window is up, covers the screen and the cursor is hidden.
saver_ready() {
  "$xprobe" window 10 >"$tmp/window" || fail "no saver window"
  "$xprobe" cursor hidden 5 || fail "cursor not hidden while the saver runs"
}

ended() {  # ended PID: the process has exited (a zombie not yet waited for counts)
  local stat
  [ -e "/proc/$1" ] || return 0
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  # The state follows the command's name in parentheses, which may itself hold blanks.
  stat=${stat##*) }
  [ "${stat:0:1}" = Z ]
}

# expect_exit PID SECONDS WHAT: the process ends within the time with status 0.
expect_exit() {
  local pid=$1 seconds=$2 what=$3 status
  wait_for "$seconds" "$what ends the saver" ended "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$what: exit status $status"
}

# Comparing what the screen shows with the renderer's pictures (tests that set $render and run the
# saver or module with --seed or STEREOSAVER_TEST_SEED, scene 3; the renderer also takes the
# options in $render_options):
# shoot [XWD-ARGS]: a screenshot of the screen in $tmp/shot.xwd.
shoot() { xwd -root -silent "$@" >"$tmp/shot.xwd" || fail "xwd"; }
# holds X Y W H SEED...: the last screenshot holds at (X, Y) the renderer's scene 3 at WxH from
# SEED, and so for every five arguments; what differs in $tmp/same.
holds() {
  local want
  while [ $# -ge 5 ]; do
    want_picture want "$3x$4" "$5"
    "$xprobe" same "$tmp/shot.xwd" "$1" "$2" "$want" >"$tmp/same" || return 1
    shift 5
  done
}
# want_picture VAR WxH SEED: the renderer's scene 3 at WxH from SEED with $render_options, its
# file in VAR; rendered once for those arguments, since the tests poll with the same ones.
want_picture() {
  local file=$tmp/want-$2-$3-${render_options:-}
  file=${file//[^A-Za-z0-9_.\/-]/_}.png
  if [ ! -s "$file" ]; then
    # shellcheck disable=SC2086
    "$render" --scene 3 --seed "$3" --size "$2" ${render_options:-} --out "$file" ||
      fail "the renderer"
  fi
  printf -v "$1" '%s' "$file"
}
# expect_holds X Y W H SEED...: the same, or the test fails saying where.
expect_holds() {
  holds "$@" || fail "a picture at or after $1,$2 is not the renderer's: $(cat "$tmp/same")"
}
# shows X Y W H SEED...: a screenshot taken now holds them (for wait_every).
shows() {
  shoot
  holds "$@"
}

# Modelines for the dummy servers' monitors.
declare -A dummy_modelines=(
  [1920x1080]="148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"
  [1920x1080@144]="356.40 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"
  [1280x1024]="108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync"
  [1024x768]="65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync"
  [800x600]="40.00 800 840 968 1056 600 601 605 628 +hsync +vsync"
  [640x480]="25.18 640 656 752 800 480 490 492 525 -hsync -vsync")

# dummy_usable: an Xorg with the dummy video driver can be started here (it needs root).
dummy_usable() {
  command -v Xorg >/dev/null && command -v xrandr >/dev/null &&
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] && [ "$(id -u)" -eq 0 ]
}

# start_dummy VIRTUAL MODE...: an Xorg of the test's own with the dummy video driver, a screen of
# up to VIRTUAL (WxH) pixels, its first output (DUMMY0) in the first MODE and able to take the
# others; exports DISPLAY. Exits with 77 where that cannot be had. The driver makes sixteen
# outputs, each with a CRTC of its own; only DUMMY0 takes these modes, the others are given one
# with xrandr --addmode.
start_dummy() {
  if ! dummy_usable; then
    echo "needs Xorg with the dummy driver, xrandr and root to start it (tools/install-deps.sh test)"
    exit 77
  fi
  local virtual=$1 mode lines="" names=""
  shift
  for mode in "$@"; do
    lines+="  Modeline \"$mode\" ${dummy_modelines[$mode]}"$'\n'
    names+=" \"$mode\""
  done
  cat >"$tmp/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
  # Dot clocks up to 400 MHz (the driver's own limit is 300), for 1080p at 144 Hz.
  DacSpeed 400
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
$lines
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes$names
    Virtual ${virtual%x*} ${virtual#*x}
  EndSubSection
EndSection
CONF
  mkdir -p "$tmp/xorg.d"
  Xorg -displayfd 3 -config "$tmp/xorg.conf" -configdir "$tmp/xorg.d" -logfile "$tmp/xorg.log" \
    -nolisten tcp -noreset -novtswitch -sharevts 3>"$tmp/xorg.display" 2>>"$tmp/xorg.err" &
  servers+=($!)
  wait_for 20 "Xorg on a free display" has_line "$tmp/xorg.display" '^[0-9]'
  local number
  read -r number <"$tmp/xorg.display"
  export DISPLAY=":$number"
}

# start_dummy_pair: two monitors side by side, DUMMY0 at 1920x1080 and DUMMY1 at 1280x1024 (a
# screen of 3200x1080).
start_dummy_pair() {
  start_dummy 3200x1080 1920x1080 1280x1024
  xrandr --addmode DUMMY1 1280x1024 && xrandr --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 ||
    fail "xrandr could not switch DUMMY1 on"
}
