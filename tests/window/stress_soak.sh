#!/usr/bin/env bash
# Minutes of stress (STRESS_SECONDS, 200 by default; make test runs 20 of them). The saver runs on one display under a flood of small pointer
# moves in the screen's corner (each far below the jump that ends it, also across a change of
# unit); meanwhile a second copy on another display is started again and again and each time sent
# a burst of key repeats. Every second copy ends within 100 ms of its first key; the first copy
# keeps running, its resident memory does not grow after the first minute (in a run of more than
# a minute and a half), and at the end it still ends within 100 ms of a key pressed while it
# draws. A line of progress every 15 seconds.
source "$(dirname "$0")/lib.sh"
xstress=$3
run_for=${STRESS_SECONDS:-200}
start_xvfb 1024x768
xdotool mousemove 5 5
start_saver
first=$saver_pid
saver_ready
start_xvfb 640x480 OTHER

# Resident memory in KiB: all of it, and the anonymous part (heap and stacks) in which a leak
# would show; file pages grow by themselves as code that had not run yet (a rarer scene) is
# first paged in.
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
anon() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }
# What the anonymous part may still grow by after the first minute: the high-water marks of the
# X library's event queue, which rise when the saver falls behind the flood on a
# loaded machine; one run here grew by 940 KiB that way, others not at all. A leak of a surface or
# screen copy per tick, or of 30 bytes per pointer move, goes past it within the run.
slack=2048

"$xstress" wiggle $((run_for + 20)) >"$tmp/wiggle.out" &
background+=($!)
start=$(date +%s)
rss_start=$(rss "$first")
rss_minute=
rss_max=0
anon_minute=
anon_max=0
copies=0
worst=0
report=$((start + 15))
while [ $(($(date +%s) - start)) -lt "$run_for" ]; do
  DISPLAY=$OTHER start_saver
  ms=$(DISPLAY=$OTHER "$xstress" keyburst "$saver_pid" 30) ||
    fail "copy $copies on the other display did not end on its keys ($(ended "$saver_pid" && echo ended || echo running)): $(tail -n 8 "$tmp/saver.err")"
  wait "$saver_pid" || fail "copy $copies on the other display: exit status $?: $(tail -n 8 "$tmp/saver.err")"
  copies=$((copies + 1))
  ms=${ms%.*}
  [ "$ms" -le 100 ] || fail "copy $copies on the other display ended $ms ms after its first key"
  [ "$ms" -gt "$worst" ] && worst=$ms
  ended "$first" && fail "the first copy ended after $(($(date +%s) - start)) s"
  if [ $(($(date +%s) - start)) -ge 60 ]; then
    now=$(rss "$first")
    [ -n "$rss_minute" ] || rss_minute=$now
    [ "$now" -gt "$rss_max" ] && rss_max=$now
    now=$(anon "$first")
    [ -n "$anon_minute" ] || anon_minute=$now
    [ "$now" -gt "$anon_max" ] && anon_max=$now
  fi
  if [ "$(date +%s)" -ge "$report" ]; then
    echo "soak: $(($(date +%s) - start)) s of $run_for, $copies copies ended on their keys (slowest $worst ms), first copy $(anon "$first") KiB anonymous"
    report=$((report + 15))
  fi
done
rss_end=$(rss "$first")
echo "soak of $run_for s: $copies copies on the other display, each ended on its keys (slowest $worst ms)"
anon_end=$(anon "$first")
if [ "$run_for" -ge 90 ]; then
  echo "resident memory of the first copy: $rss_start KiB at the start, $rss_minute KiB after a minute, at most $rss_max KiB after that, $rss_end KiB at the end"
  echo "of it anonymous (heap, stacks): $anon_minute KiB after a minute, at most $anon_max KiB after that, $anon_end KiB at the end"
  [ "$anon_max" -le $((anon_minute + slack)) ] ||
    fail "anonymous memory grew after the first minute, from $anon_minute to $anon_max KiB"
else
  echo "resident memory of the first copy: $rss_start KiB at the start, $rss_end KiB at the end (growth is checked by the long run)"
fi
"$xprobe" keyexit "$first" drawing >"$tmp/keyexit" || fail "the first copy did not end on a key"
cat "$tmp/keyexit"
ms=$(awk '{print int($NF == "ms" ? $(NF-1) : $NF)}' "$tmp/keyexit")
[ "$ms" -le 100 ] || fail "the first copy ended $ms ms after the key"
wait "$first"
[ $? -eq 0 ] || fail "the first copy: exit status not 0"
cat "$tmp/wiggle.out"
echo "window_stress_soak: ok"
