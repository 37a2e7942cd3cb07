#!/usr/bin/env bash
# Many small pointer steps, however far they travel, leave the saver running; one large jump
# between two reports ends it.
source "$(dirname "$0")/lib.sh"
start_xvfb 1024x768
start_saver
saver_ready
steps() {  # steps N DX DY: N moves of (DX, DY) pixels in one xdotool run
  local args=() k
  for ((k = 0; k < $1; k++)); do args+=(mousemove_relative -- "$2" "$3"); done
  xdotool "${args[@]}"
}
# 10 pixels is 150 twips, well inside the limit of about 316 twips; 1200 pixels in all.
steps 30 10 0
steps 30 0 10
steps 30 -10 0
steps 30 0 -10
"$xprobe" ping 5 || fail "saver does not answer after the small steps"
ended "$saver_pid" && fail "small pointer steps ended the saver"
echo "120 small steps: still running"
# The limit is in the surface's current unit: about 21 pixels while it is in twips, about 316
# after a scene has switched it to pixels. 400 pixels is beyond both.
xdotool mousemove_relative -- 400 0
expect_exit "$saver_pid" 3 "a jump of 400 pixels"
"$xprobe" cursor visible 3 || fail "cursor not shown after exit"
echo "window_pointer: ok"
