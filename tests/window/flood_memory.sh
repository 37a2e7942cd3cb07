#!/usr/bin/env bash
# A flood of small pointer moves during scene 36, which draws for about a second without a single
# yield: the saver's memory stays as it was (the flood waits in the queues, nothing is copied for
# every queued event at every frame), and a key struck in the middle of that stretch still ends
# it at once. The ticks draw scene 1, then scene 36 twice, and so on.
source "$(dirname "$0")/lib.sh"
xstress=$3
start_xvfb 1024x768
xdotool mousemove 5 5
"$saver" --scene 1,36,36 2>>"$tmp/saver.err" &
saver_pid=$!
background+=("$saver_pid")
saver_ready
anon() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }

# Scene 1 drawn and standing: the memory before the flood meets scene 36.
"$xstress" phase standing 20 || fail "the first tick never stood"
before=$(anon "$saver_pid")
"$xstress" wiggle 30 >"$tmp/wiggle.out" &
background+=($!)
# The next tick is scene 36 under the flood; measured once it stands.
"$xstress" nexttick 30 || fail "no tick of scene 36 ended under the flood"
after=$(anon "$saver_pid")
echo "anonymous memory: $before KiB before the flood, $after KiB after a tick of scene 36 under it"
# A copy of every queued event at every frame grew it by 3 MB here; the queues' own high-water
# marks for a second of 500 moves stay far below the bound.
[ "$after" -le $((before + 1024)) ] || fail "memory grew from $before to $after KiB under the flood"

# The third tick is scene 36 again: a key in the middle of its stretch without yields.
"$xprobe" keyexit "$saver_pid" drawing >"$tmp/keyexit" || fail "the saver did not end on a key"
ms=$(awk '{print int($NF == "ms" ? $(NF-1) : $NF)}' "$tmp/keyexit")
echo "during scene 36: $(cat "$tmp/keyexit")"
[ "$ms" -le 100 ] || fail "a key in scene 36 ended the saver only after $ms ms"
wait "$saver_pid" || fail "exit status $?"
echo "window_flood_memory: ok"
