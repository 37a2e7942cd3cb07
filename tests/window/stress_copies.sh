#!/usr/bin/env bash
# A second copy started a hundred times in a row while one runs: each exits at once with status 0,
# and the first never notices (still drawing, its window the only one, the cursor still hidden).
# Then another user (nobody) holds the names this user's check would take: the saver still starts,
# and a second copy of this user still finds the first.
source "$(dirname "$0")/lib.sh"
xstress=$3
start_xvfb 800x600
start_saver
first=$saver_pid
saver_ready

slowest=0
total=0
for ((k = 1; k <= 100; k++)); do
  t0=$(date +%s%N)
  timeout 5 "$saver" 2>>"$tmp/saver.err"
  status=$?
  ms=$((($(date +%s%N) - t0) / 1000000))
  [ "$status" -eq 0 ] || fail "copy $k: exit status $status"
  [ "$ms" -le 500 ] || fail "copy $k: took $ms ms to exit"
  [ "$ms" -gt "$slowest" ] && slowest=$ms
  total=$((total + ms))
done
ended "$first" && fail "the first copy ended"
"$xprobe" ping 5 || fail "the first copy stopped answering"
"$xprobe" cursor hidden 1 || fail "a later copy showed the cursor"
windows=$(xwininfo -root -children 2>/dev/null | grep -c '"Form1"')
[ "$windows" -eq 1 ] || fail "$windows windows named Form1"
"$xstress" nexttick 40 || fail "the first copy no longer draws its ticks"
echo "100 second copies: each exited with status 0, slowest $slowest ms, mean $((total / 100)) ms; the first still draws"

xdotool key a
expect_exit "$first" 3 "a key"
# The keyboard goes back to the window under the pointer, as before the saver: not to no one.
[ "$("$xstress" focus)" = pointer-root ] || fail "keyboard focus after the saver: $("$xstress" focus)"

# Another user squats on the names: the first three this user's check tries.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "window_stress_copies: ok (no second user here: the squatting case is left to single_instance_tests)"
  exit 0
fi
scope=x${DISPLAY%%.*}
names=("stereosaver.0.$scope" "stereosaver.0.$scope.1" "stereosaver.0.$scope.2")
chmod 711 "$tmp"
mkdir -m 755 "$tmp/pub"
cp "$xstress" "$tmp/pub/xstress"
setpriv --reuid=65534 --regid=65534 --clear-groups "$tmp/pub/xstress" squat "${names[@]}" \
  >"$tmp/squat.out" 2>&1 &
background+=($!)
wait_for 5 "the other user listening" grep -q ready "$tmp/squat.out"
start_saver
first=$saver_pid
saver_ready
ended "$first" && fail "the saver did not run with another user on its names"
start_saver
expect_exit "$saver_pid" 2 "a second copy beside the other user's names"
"$xprobe" ping 5 || fail "the first copy stopped answering"
xdotool key a
expect_exit "$first" 3 "a key"
echo "another user on the first three names: the saver ran, a second copy still exited at once"
echo "window_stress_copies: ok"
