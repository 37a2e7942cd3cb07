# Shared by the Wayland tests: a headless sway (or a weston on an Xvfb) of the test's own, run as
# an unprivileged user because sway refuses root, and the tools that drive it and look at it.
# Usage from a test: source lib.sh BINDIR, where BINDIR holds wlprobe, wlpointer and wlpixels.
set -u
bindir=$1
command -v sway >/dev/null || { echo "SKIP: sway is not installed"; exit 77; }
for tool in swaymsg swaybg grim wtype setpriv; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: the Wayland tests need $tool (tools/install-deps.sh test)"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/wayland-test.XXXXXX")
background=()
servers=()

# proc_stat PID: the fields of /proc/PID/stat after the command's name (state, parent, ...) in
# the array stat_fields; status 1 when there is no such process. Read by the shell itself: the
# checks that use it run every 20 ms.
proc_stat() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -ra stat_fields <<<"${line##*) }"
}

ours() {  # ours PID: still a child of this test, not a pid since given to another test
  proc_stat "$1" && [ "${stat_fields[1]}" = "$$" ]
}

cleanup() {
  local p running
  exec 2>/dev/null  # no word from the shell about the jobs killed
  running=" $(jobs -rp | tr '\n' ' ') "
  for p in "${background[@]}"; do
    [[ $running == *" $p "* ]] && ours "$p" && kill -KILL "$p" 2>/dev/null
  done
  # The compositors and Xvfb tidy their sockets and locks when terminated.
  for p in "${servers[@]}"; do
    [[ $running == *" $p "* ]] && ours "$p" && kill -TERM "$p" 2>/dev/null
  done
  wait 2>/dev/null
  [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT

# stop_servers: ends the compositors and X servers started so far, for a test that starts others.
stop_servers() {
  local i p
  # The last started first: weston's GL renderer, its X server gone first, spun for some 15 s
  # before it ended.
  for ((i = ${#servers[@]} - 1; i >= 0; i--)); do
    p=${servers[i]}
    ours "$p" && kill -TERM "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  servers=()
}

fail() {
  echo "FAIL: $*"
  [ -s "$tmp/last-pixels" ] && echo "last screenshot: $(cat "$tmp/last-pixels")"
  [ -n "${SWAYSOCK:-}" ] && as_user swaymsg -t get_tree 2>/dev/null >"$tmp/tree.json"
  [ -s "$tmp/probe.err" ] && echo "wlprobe said: $(head -c 2000 "$tmp/probe.err")"
  exit 1
}

# now_us, nap, wait_every and wait_for (every 20 ms).
source "$(dirname "${BASH_SOURCE[0]}")/../polling.sh"

# clock_ms VAR: the wall clock in milliseconds into VAR (the polling loops look at the clock every
# 20 ms: no date to start). now_ms prints it.
clock_ms() {
  local clock_us
  now_us clock_us
  printf -v "$1" %d $((clock_us / 1000))
}
now_ms() {
  local now
  clock_ms now
  echo "$now"
}

# wait_shots SECONDS WHAT COMMAND...: wait_for every 100 ms, for a COMMAND that takes and reads a
# screenshot (some 10 ms of CPU at 1280x720, far more at 4K and 8K).
wait_shots() { wait_every 0.1 "$@"; }

# The programs under test run as nobody when the test runs as root; everything they need is
# copied into the test's directory, which nobody can reach (the build tree may not be).
mkdir -p "$tmp/bin" "$tmp/run" "$tmp/home" "$tmp/shots" "$tmp/want"
chmod 755 "$tmp"
cp "$bindir/wlprobe" "$bindir/wlpointer" "$bindir/wlpixels" "$tmp/bin/"
[ -x "$bindir/wlfaulty" ] && cp "$bindir/wlfaulty" "$tmp/bin/"
# The saver itself, for the tests of it.
for program in stereosaver stereosaver-render; do
  [ -x "$bindir/$program" ] && cp "$bindir/$program" "$tmp/bin/"
done
chmod 755 "$tmp/bin" "$tmp/bin/"*
chmod 700 "$tmp/run"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$tmp/run" "$tmp/home" "$tmp/shots"
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  user=()
fi
"${user[@]}" test -x "$tmp/bin/wlprobe" ||
  { echo "FAIL: nobody cannot reach $tmp (set TMPDIR to a directory others can enter)"; exit 1; }

# as_user COMMAND...: runs COMMAND as the compositor's user, in its session.
as_user() {
  "${user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR="$tmp/run" \
    HOME="$tmp/home" ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$WAYLAND_DISPLAY"} \
    ${SWAYSOCK:+SWAYSOCK="$SWAYSOCK"} ${DISPLAY:+DISPLAY="$DISPLAY"} "$@"
}

# spawn COMMAND... (with redirections after the call): as_user in the background, the shell
# replaced by COMMAND so that $! is COMMAND's own pid, a child of this test that cleanup can end.
spawn() {
  (
    # shellcheck disable=SC2093
    exec "${user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR="$tmp/run" \
      HOME="$tmp/home" ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$WAYLAND_DISPLAY"} \
      ${SWAYSOCK:+SWAYSOCK="$SWAYSOCK"} ${DISPLAY:+DISPLAY="$DISPLAY"} "$@"
  ) &
}

# The colour behind every window: any pixel of it in a screenshot is an output we failed to
# cover. None of wlprobe's dot colours.
bg=804020

socket_up() {  # socket_up GLOB: a socket by that name exists in the session's runtime dir
  compgen -G "$tmp/run/$1" >/dev/null
}

# start_sway [xwayland]: a headless sway with one 1280x720 output (SWAY_MODE overrides) and a
# plain background (none with SWAY_BACKGROUND=none: swaybg's surface would cover a wallpaper's);
# exports WAYLAND_DISPLAY and SWAYSOCK. Xwayland only when asked for, started
# at once, its display exported as DISPLAY; lines in SWAY_EXTRA are added to the configuration.
start_sway() {
  local xwayland=disable
  [ "${1:-}" = xwayland ] && xwayland=force
  # What a sway killed earlier in the test left behind.
  rm -f "$tmp/run/"wayland-* "$tmp/run/"sway-ipc.*
  local background="output * bg #$bg solid_color"
  [ "${SWAY_BACKGROUND:-}" = none ] && background=""
  cat >"$tmp/sway.cfg" <<CFG
xwayland $xwayland
$background
output * resolution ${SWAY_MODE:-1280x720}
${SWAY_EXTRA:-}
CFG
  chmod 644 "$tmp/sway.cfg"
  spawn env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$tmp/sway.cfg" >"$tmp/sway.log" 2>&1
  servers+=($!)
  sway_pid=$!
  wait_for 10 "sway's sockets" socket_up 'wayland-*[0-9]'
  wait_for 10 "sway's IPC socket" socket_up 'sway-ipc.*'
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$tmp/run/wayland-*[0-9]" | head -n1)")
  SWAYSOCK=$(compgen -G "$tmp/run/sway-ipc.*" | head -n1)
  export WAYLAND_DISPLAY SWAYSOCK
  wait_for 10 "sway answering" sway_cmd -t get_outputs
  # The background is up before anything is measured against it.
  [ -n "$background" ] && wait_shots 10 "sway's background" shows_background
  if [ "$xwayland" = force ]; then
    # Xwayland's display is whichever number was free: what sway gives the programs it starts.
    # It lets in only its own user: X clients of the test run with as_user.
    sway_cmd exec "sh -c 'echo \$DISPLAY >$tmp/home/display.tmp && mv $tmp/home/display.tmp $tmp/home/display'"
    xwayland_up() { as_user xdpyinfo >/dev/null 2>&1; }
    wait_for 10 "Xwayland's display" sh -c "grep -q '^:[0-9]' '$tmp/home/display' 2>/dev/null"
    DISPLAY=$(cat "$tmp/home/display")
    export DISPLAY
    wait_for 10 "Xwayland answering on $DISPLAY" xwayland_up
  fi
}

sway_cmd() { as_user swaymsg "$@" >/dev/null 2>&1; }

# start_saver ARGS...: the saver in the session, each tick of picture p seeded with
# 7 + 1000 p + k - 1 as the renderer seeds from --seed; its pid in $saver_pid.
start_saver() {
  spawn "$tmp/bin/stereosaver" --seed 7 "$@" >>"$tmp/saver.out" 2>>"$tmp/saver.err"
  saver_pid=$!
  background+=("$saver_pid")
  wait_shots 5 "the saver over the whole screen" saver_up
}
# saver_up: no background shows anywhere (the saver's surfaces are layers, which sway's tree does
# not list: what is on screen says they are up).
saver_up() {
  shot "$tmp/shots/up.ppm" && pixels_said "$tmp/shots/up.ppm" 1 && [[ $said == *' background 0 '* ]]
}
has_toplevel() { as_user swaymsg -t get_tree | grep -q '"name": "Form1"'; }
# want_picture RENDERER OPTIONS...: the renderer's picture with those options, its file in $want.
# Drawn once for each set of options and kept: the tests compare screenshots with it until they
# match, and the picture is the same every time.
want_picture() {
  local key="$*"
  key=${key// /_}
  want="$tmp/want/${key//\//%}.png"
  [ -s "$want" ] && return 0
  "$tmp/bin/stereosaver-render" "$@" --out "$tmp/want/drawing.png" &&
    mv "$tmp/want/drawing.png" "$want"
}
# same_as OUTPUT W H SEED [RENDERER OPTIONS...]: a screenshot of the output (the cursor drawn in
# where there is one) is the renderer's scene 3 at WxH from SEED, with those options.
same_as() {
  local output=$1 w=$2 h=$3 seed=$4
  shift 4
  want_picture --scene 3 --seed "$seed" --size "${w}x$h" "$@" &&
    shot "$tmp/shots/same.ppm" "$output" -c &&
    "$tmp/bin/wlpixels" --same "$tmp/shots/same.ppm" 0 0 "$want" >"$tmp/same"
}
# expect_same OUTPUT W H SEED [RENDERER OPTIONS...]: same_as within 5 s (EXPECT_SECONDS).
expect_same() {
  local deadline now
  clock_ms deadline
  deadline=$((deadline + ${EXPECT_SECONDS:-5} * 1000))
  until same_as "$@"; do
    clock_ms now
    [ "$now" -lt "$deadline" ] ||
      fail "$1 not showing the renderer's ${2}x$3 from seed $4 ${*:5} within ${EXPECT_SECONDS:-5} s: $(cat "$tmp/same")"
    nap 0.1
  done
}

# start_nested_sway N: a second sway inside the first, whose N outputs (WL-1 ...) are windows of
# the first: closing one of those windows takes that output away, as unplugging a monitor does.
# WAYLAND_DISPLAY and SWAYSOCK then name the inner sway; the outer one's are in outer_display
# and outer_sock.
start_nested_sway() {
  outer_display=$WAYLAND_DISPLAY
  outer_sock=$SWAYSOCK
  if [ "${SWAY_BACKGROUND:-}" = none ]; then
    printf 'xwayland disable\n' >"$tmp/inner.cfg"
  else
    printf 'xwayland disable\noutput * bg #%s solid_color\n' "$bg" >"$tmp/inner.cfg"
  fi
  chmod 644 "$tmp/inner.cfg"
  spawn env WLR_BACKENDS=wayland WLR_WL_OUTPUTS="$1" WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$tmp/inner.cfg" >"$tmp/inner.log" 2>&1
  servers+=($!)
  local others
  others=$(compgen -G "$tmp/run/sway-ipc.*" | tr '\n' ' ')
  inner_up() {  # two of each: the second of a glob's matches is there only when it matched twice
    local socks=("$tmp/run/"sway-ipc.*) displays=("$tmp/run/"wayland-*[0-9])
    [ -n "${socks[1]:-}" ] && [ -n "${displays[1]:-}" ]
  }
  wait_for 10 "the inner sway's sockets" inner_up
  for s in $(compgen -G "$tmp/run/sway-ipc.*"); do
    [[ " $others " == *" $s "* ]] || SWAYSOCK=$s
  done
  for d in $(compgen -G "$tmp/run/wayland-*[0-9]"); do
    [ "$(basename "$d")" = "$outer_display" ] || WAYLAND_DISPLAY=$(basename "$d")
  done
  export WAYLAND_DISPLAY SWAYSOCK
  wait_for 10 "the inner sway answering" sway_cmd -t get_outputs
  [ "${SWAY_BACKGROUND:-}" = none ] || wait_shots 10 "the inner sway's background" shows_background
}

# unplug_nested NAME: the outer sway closes the window that is the inner sway's output NAME.
unplug_nested() {
  WAYLAND_DISPLAY=$outer_display SWAYSOCK=$outer_sock sway_cmd "[title=\"- $1\$\"]" kill
}

shows_background() {
  shot "$tmp/shots/bg.ppm" && pixels_said "$tmp/shots/bg.ppm" 1 && [[ $said != *' background 0 '* ]]
}

# start_weston [pixman]: weston 10 on an Xvfb of the test's own (x11 backend, an 800x600
# output or WESTON_SIZE; GL through Mesa's software renderer, or pixman when asked); exports
# WAYLAND_DISPLAY.
# Screenshots with weston_shot, keys with xdotool into weston's window.
start_weston() {
  command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
  local file renderer=()
  [ "${1:-}" = pixman ] && renderer=(--use-pixman)
  local size=${WESTON_SIZE:-800x600}
  file=$(mktemp "$tmp/display.XXXX")
  Xvfb -displayfd 3 -screen 0 "$((${size%x*} + 224))x$((${size#*x} + 168))x24" -nolisten tcp \
    -noreset 3>"$file" 2>>"$tmp/xvfb.log" &
  servers+=($!)
  wait_for 10 "Xvfb on a free display" grep -q '^[0-9]' "$file"
  DISPLAY=:$(head -n1 "$file")
  export DISPLAY
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff%s\npanel-position=none\n' "$bg" \
    >"$tmp/weston.ini"
  chmod 644 "$tmp/weston.ini"
  spawn weston --backend=x11-backend.so "${renderer[@]}" --width="${size%x*}" --height="${size#*x}" \
    --socket=wayland-weston --config="$tmp/weston.ini" >"$tmp/weston.log" 2>&1
  servers+=($!)
  WAYLAND_DISPLAY=wayland-weston
  export WAYLAND_DISPLAY
  wait_for 10 "weston's socket" socket_up wayland-weston
  weston_window=""
  find_weston() {
    weston_window=$(xwininfo -root -tree 2>/dev/null | awk '/"Weston Compositor/ { print $1; exit }')
    [ -n "$weston_window" ]
  }
  wait_for 10 "weston's window" find_weston
  wait_shots 10 "weston's background" weston_background
}

weston_shot() { xwd -silent -id "$weston_window" >"$1" 2>>"$tmp/xwd.log"; }
weston_background() {
  weston_shot "$tmp/shots/bg.xwd" && pixels_said "$tmp/shots/bg.xwd" 1 && [[ $said != *' background 0 '* ]]
}
weston_shot_covered() { weston_shot "$1" && covered "$1"; }

# weston_key PID: keys into weston's window until PID has ended; prints the milliseconds.
weston_key() {
  local pid=$1 start now
  clock_ms start
  xdotool mousemove --window "$weston_window" 400 300 2>>"$tmp/xdotool.log"
  until ended "$pid"; do
    clock_ms now
    [ $((now - start)) -lt 5000 ] || fail "a key: wlprobe still running after 5 s of keys"
    xdotool key --window "$weston_window" a 2>>"$tmp/xdotool.log" || xdotool key a
    for _ in 1 2 3 4 5; do
      ended "$pid" && break
      nap 0.02
    done
  done
  clock_ms now
  echo $((now - start))
}

# start_pointer: the seat gets a (virtual) pointer, so that sway's cursor commands reach clients
# and a cursor is drawn. It lives until the test ends.
start_pointer() {
  spawn "$tmp/bin/wlpointer" >"$tmp/pointer.out" 2>&1
  background+=($!)
  wait_for 5 "a virtual pointer" grep -q '^pointer' "$tmp/pointer.out"
}

# start_probe [ARGS]: wlprobe in the background; its pid in $probe_pid, its output in
# $tmp/probe.out.
start_probe() {
  : >"$tmp/probe.out"
  spawn "$tmp/bin/wlprobe" "$@" >"$tmp/probe.out" 2>"$tmp/probe.err"
  probe_pid=$!
  background+=("$probe_pid")
}

# last_line PATTERN FILE: the last line of FILE that the glob PATTERN matches, in $line (empty when
# none does). Read by the shell itself: the checks that use it run every 20 ms.
last_line() {
  local l
  line=""
  while IFS= read -r l; do
    # shellcheck disable=SC2053
    [[ $l == $1 ]] && line=$l
  done <"$2"
  return 0
}

covers() {  # covers N: the probe's last report lists N outputs
  last_line 'outputs *' "$tmp/probe.out" && [ "$line" = "outputs $1" ]
}

# wait_outputs N: the probe covers N outputs.
wait_outputs() { wait_for 5 "wlprobe covering $1 output(s)" covers "$1"; }

# probe_size NAME: the buffer size the probe last reported for that output.
probe_size() {
  local words
  last_line "output +([0-9]) $1 *" "$tmp/probe.out"
  read -ra words <<<"$line"
  echo "${words[3]:-}"
}

# shot FILE [OUTPUT] [-c]: grim's screenshot of everything (or of one output), with the cursor
# drawn in when -c; at SHOT_SCALE buffer pixels per logical pixel when set (grim takes the
# largest whole output scale otherwise, which resamples an output at 1.5).
shot() {
  local file=$1 out=() cursor=() scale=()
  shift
  for a in "$@"; do
    case $a in
      -c) cursor=(-c) ;;
      *) out=(-o "$a") ;;
    esac
  done
  [ -n "${SHOT_SCALE:-}" ] && scale=(-s "$SHOT_SCALE")
  # A binary PPM: a PNG's compression took grim some 35 % of a test's CPU at 7680x4320, and
  # wlpixels as much again to undo.
  as_user grim -t ppm "${cursor[@]}" "${scale[@]}" "${out[@]}" "$tmp/shots/grim.ppm" \
    2>>"$tmp/grim.log" && mv "$tmp/shots/grim.ppm" "$file"
}

# pixels FILE GRID [X Y W H]: wlpixels' report on a screenshot, against the background colour.
pixels() {
  local file=$1
  shift
  "$tmp/bin/wlpixels" "$file" "$bg" "$@"
}

# pixels_said FILE GRID [X Y W H]: pixels' report in $said (status 1 when it has none).
pixels_said() {
  said=""
  pixels "$@" >"$tmp/pixels.out"
  read -r said <"$tmp/pixels.out"
}

# stat NAME: the number after NAME in wlpixels' report on standard input.
stat() {
  local words i
  while read -ra words; do
    for ((i = 0; i < ${#words[@]} - 1; ++i)); do
      [ "${words[i]}" = "$1" ] && echo "${words[i + 1]}"
    done
  done
  return 0
}

# covered FILE [X Y W H]: no background shows, and every cell of an 8x8 grid holds dots.
covered() {
  local file=$1 report covering=' background 0 lit [1-9][0-9]* empty-cells 0 '
  shift
  pixels "$file" 8 "$@" >"$tmp/last-pixels"
  read -r report <"$tmp/last-pixels"
  [[ $report =~ $covering ]]
}

# shot_covered FILE [OUTPUT]: a screenshot taken now is covered.
shot_covered() {
  shot "$1" ${2:+"$2"} && covered "$1"
}

ended() {  # ended PID: the process has exited (a zombie not yet waited for counts)
  ! proc_stat "$1" || [ "${stat_fields[0]}" = Z ]
}

# expect_exit PID SECONDS WHAT: the process ends within the time with status 0.
expect_exit() {
  local pid=$1 seconds=$2 what=$3 status
  wait_for "$seconds" "$what ends wlprobe" ended "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$what: exit status $status"
}

# still_running PID WHAT: the process has not ended.
still_running() {
  ended "$1" && fail "$2 ended wlprobe: $(tail -n1 "$tmp/probe.out")"
  return 0
}

# key PID: strikes a key with wtype until PID has ended (a new virtual keyboard can miss its
# first key: the client may not have it yet); prints the milliseconds from the first stroke to
# the end.
key() {
  local pid=$1 start deadline now
  clock_ms start
  deadline=$((start + 5000))
  until ended "$pid"; do
    clock_ms now
    [ "$now" -lt "$deadline" ] || fail "a key: wlprobe still running after 5 s of keys"
    as_user wtype a 2>>"$tmp/wtype.log"
    for _ in 1 2 3 4 5; do
      ended "$pid" && break
      nap 0.02
    done
  done
  clock_ms now
  echo $((now - start))
}

# keyboard_blink: a keyboard appears on the seat and goes again, without a key.
keyboard_blink() { as_user wtype -s "${1:-20}" 2>>"$tmp/wtype.log"; }

cursor_set() { sway_cmd seat - cursor set "$1" "$2"; }
click() { sway_cmd seat - cursor press button1 && sway_cmd seat - cursor release button1; }
# close_probe: what a user's close binding does to each of wlprobe's toplevels.
close_probe() { sway_cmd '[app_id="stereosaver"]' kill; }
add_output() { sway_cmd create_output; }
resize_output() { sway_cmd output "$1" resolution "$2"; }
