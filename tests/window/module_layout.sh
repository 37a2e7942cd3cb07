#!/usr/bin/env bash
# The module's layout and window options on a real server: --period-mm cuts the root window into
# the fewest pictures whose period is within it, at the --dpi given (each picture's three guide
# dots where its own sixths fall, none where one whole-screen picture would put them); the same
# in a window of its own, whose --geometry (size, and a place measured from the right and bottom)
# it takes; the options hosts pass by convention (-delay, -install, -visual) change nothing.
#   module_layout.sh MODULE XPROBE XSTRESS
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/module_lib.sh"
xstress=$3
start_xvfb 1200x300

# guide_dots WHAT X... : a white pen-5 dot a hundredth of 300 down at each x (a pixel either way),
# as large as the pixels of the pictures ($scale).
guide_dots() {
  local what=$1 x
  shift
  for x in "$@"; do
    "$xstress" white "$tmp/shot.xwd" "$((x - 1))" "$((x + 1))" 3 "$scale" || return 1
  done
}
# no_guide_dot X: none there.
no_guide_dot() {
  ! "$xstress" white "$tmp/shot.xwd" "$(($1 - 1))" "$(($1 + 1))" 3 "$scale"
}
shot_has() {
  xwd -root -silent >"$tmp/shot.xwd" && guide_dots "$@"
}

# layout WHAT PIXEL-SCALE EXPECTED-GUIDE-XS -- ABSENT-XS -- MODULE-ARGS...
layout() {
  local what=$1 want=() absent=() x
  scale=$2
  shift 2
  while [ "$1" != -- ]; do want+=("$1"); shift; done
  shift
  while [ "$1" != -- ]; do absent+=("$1"); shift; done
  shift
  start_module --scene 1 "$@"
  # Scene 1 ends with the guide dots: the first tick's picture is complete.
  wait_for 10 "$what: guide dots at ${want[*]}" shot_has "$what" "${want[@]}"
  for x in "${absent[@]}"; do
    no_guide_dot "$x" || fail "$what: a guide dot at $x"
  done
  kill -TERM "$module_pid"
  expect_exit "$module_pid" 1 "$what: SIGTERM"
  echo "$what: guide dots at ${want[*]}"
}

# 1200 pixels at 96 dpi are 317.5 mm: a 20 mm period needs three pictures of 400 (period 66 px).
layout "root, 20 mm at 96 dpi" 1 133 200 267 533 600 667 933 1000 1067 -- 400 800 -- \
  --root --period-mm 20 --dpi 96 -delay 20000 -install -visual default
# At 192 dpi they are 158.75 mm: two pictures of 600, each pixel drawn 2 x 2.
layout "root, 20 mm at 192 dpi" 2 200 300 400 800 900 1000 -- 133 600 -- \
  -root -period-mm=20 -dpi=192
# Off: one picture of the whole screen.
layout "root, period off" 2 400 600 800 -- 133 300 -- --root --period-mm 0 --dpi 192
# A window of its own, 600 x 300 in the top-right corner, at 96 dpi two pictures of 300.
layout "own window, 20 mm at 96 dpi" 1 700 750 800 1000 1050 1100 -- 900 -- \
  --window -geometry 600x300-0+0 --period-mm 20 --dpi 96
"$saver" --window --geometry 320x200-30-40 2>>"$tmp/module.err" &
module_pid=$!
background+=("$module_pid")
"$xprobe" window 10 stereosaver >"$tmp/window" || fail "no trial window"
read -r x y w h _ <"$tmp/window"
[ "$x $y $w $h" = "850 60 320 200" ] || fail "-geometry 320x200-30-40 gave ${w}x$h+$x+$y"
echo "own window, -geometry 320x200-30-40: ${w}x$h+$x+$y"
kill -TERM "$module_pid"
expect_exit "$module_pid" 1 "SIGTERM"
no_module_errors
echo "module_layout: ok"
