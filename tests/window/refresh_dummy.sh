#!/usr/bin/env bash
# Pictures are shown at each monitor's own refresh: Xorg's dummy driver with a 1080p monitor at
# 144 Hz and one at 60 Hz side by side. The server's Present counts a stand-in 60 Hz for both, so
# the 144 Hz one goes by its mode's rate. The intervals between the pictures shown on each (XDamage
# reports, while drawing) have their median at its refresh period: 6.94 and 16.67 ms, not the
# 16.0 of a fixed frame time.
source "$(dirname "$0")/lib.sh" "$1" "$2"
start_dummy 3840x1080 1920x1080@144 1920x1080
xrandr --addmode DUMMY1 1920x1080 && xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0 ||
  fail "xrandr could not switch DUMMY1 on"
rates=$(xrandr | grep -c '\*')
[ "$rates" -eq 2 ] || fail "two monitors in their modes: $(xrandr | grep '\*')"

# Scene 46 draws for several seconds at a time.
start_saver --scene 46
saver_ready
"$xprobe" intervals 5 1920 6.944 16.667 >"$tmp/intervals" || fail "xprobe intervals"
cat "$tmp/intervals"
check() {  # check SIDE PERIOD_MS: enough intervals, the median within 0.35 ms of the period
  awk -v side="$1" -v period="$2" '
    $1 == "side" && $2 == side ":" {
      n = $3; median = $6
      ok = n >= 100 && median >= period - 0.35 && median <= period + 0.35
    }
    END { exit ok ? 0 : 1 }' "$tmp/intervals"
}
check 0 6.944 || fail "the 144 Hz monitor's pictures are not shown every 6.94 ms"
check 1 16.667 || fail "the 60 Hz monitor's pictures are not shown every 16.67 ms"
kill "$saver_pid"
echo "PASS"
