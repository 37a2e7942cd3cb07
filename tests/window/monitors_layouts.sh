#!/usr/bin/env bash
# Pictures laid out by monitors the user defines and by a period a viewer can fuse, and every X
# screen covered; each picture exactly the renderer's at its size from its seed:
# - `xrandr --setmonitor` cutting the first of two outputs in halves: three pictures, also when
#   it comes while the saver runs (from the next tick on);
# - --period-mm 50 on a 531 mm 1920x1080 and a 376 mm 1280x1024: two and four pictures, each with
#   a period within 50 mm (their guide dots come with the renderer's picture);
# - an Xvfb with two screens and no Xinerama: a picture on each screen.
source "$(dirname "$0")/lib.sh"
xstress=$3
render=$4
export STEREOSAVER_TEST_SEED=7

# run_standing ARGS...: the saver with these options, until its pictures stand.
run_standing() {
  "$saver" --scene 3 "$@" 2>>"$tmp/saver.err" &
  saver_pid=$!
  background+=("$saver_pid")
  saver_ready
  "$xstress" phase standing 20 || fail "the pictures never stood"
}
stop() {
  kill -TERM "$saver_pid"
  expect_exit "$saver_pid" 3 SIGTERM
}

start_dummy_pair
xdotool mousemove 100 100
xrandr --setmonitor LEFT 960/266x1080/299+0+0 DUMMY0 >/dev/null &&
  xrandr --setmonitor RIGHT 960/265x1080/299+960+0 none >/dev/null || fail "xrandr --setmonitor"
run_standing
shoot
expect_holds 0 0 960 1080 7
expect_holds 960 0 960 1080 1007
expect_holds 1920 0 1280 1024 2007
stop
echo "--setmonitor halves: a picture each"
xrandr --delmonitor LEFT && xrandr --delmonitor RIGHT || fail "xrandr --delmonitor"

# The same halves made while the saver runs: the server tells no one of --setmonitor, and the
# layout follows as the next tick begins (the third and fourth pictures made).
run_standing
xrandr --setmonitor LEFT 960/266x1080/299+0+0 DUMMY0 >/dev/null &&
  xrandr --setmonitor RIGHT 960/265x1080/299+960+0 none >/dev/null || fail "xrandr --setmonitor"
# The wait spans the rest of the standing picture (about 5 s): a screenshot every half second.
wait_every 0.5 30 "a picture on each half after the next tick" shows 0 0 960 1080 2007 960 0 960 1080 3007
stop
echo "--setmonitor halves while running: a picture each from the next tick"
xrandr --delmonitor LEFT && xrandr --delmonitor RIGHT || fail "xrandr --delmonitor"

xrandr --output DUMMY0 --set WIDTH_MM 531 --set HEIGHT_MM 299 &&
  xrandr --output DUMMY1 --set WIDTH_MM 376 --set HEIGHT_MM 301 || fail "xrandr --set"
xrandr >/dev/null
run_standing --period-mm 50
shoot
seed=7
for rect in "0 0 960 1080" "960 0 960 1080" "1920 0 640 512" "2560 0 640 512" "1920 512 640 512" \
  "2560 512 640 512"; do
  # shellcheck disable=SC2086
  expect_holds $rect "$seed"
  seed=$((seed + 1000))
done
stop
echo "--period-mm 50: two pictures of 960x1080 (44.25 mm) and four of 640x512 (31.33 mm)"

start_xvfb_screens() {
  local file
  file=$(mktemp "$tmp/display.XXXX")
  Xvfb -displayfd 3 -screen 0 800x600x24 -screen 1 640x480x24 -nolisten tcp -noreset \
    3>"$file" 2>>"$tmp/xvfb.log" &
  servers+=($!)
  wait_for 10 "Xvfb with two screens" grep -q '^[0-9]' "$file"
  DISPLAY=":$(head -n1 "$file")"
}
start_xvfb_screens
run_standing
shoot -screen
expect_holds 0 0 800 600 7
DISPLAY=$DISPLAY.1 shoot
expect_holds 0 0 640 480 1007
stop
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "two X screens: a picture on each"
echo "monitors_layouts: ok"
