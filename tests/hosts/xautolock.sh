#!/usr/bin/env bash
# The saver as xautolock's locker: `xautolock -locknow` starts it full screen, the cursor hidden,
# a whole picture within 2 s of its start; a second -locknow while it runs leaves one saver running (its
# one-copy rule, whatever the launcher does); a key ends it within 1 s, and a -locknow after that
# starts it again.
#   xautolock.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
skip_unless xautolock xdotool
start_xvfb 800x600

savers() {
  running "$saver"
  echo "$running"
}
saver_count() {
  local found
  running "$saver"
  read -r -a found <<<"$running"
  echo "${#found[@]}"
}
no_saver() { [ "$(saver_count)" -eq 0 ]; }
# The locker notes when xautolock starts it, then becomes the saver: how long xautolock takes to
# act on -locknow is its own (it looks once a second, and under load has let a -locknow go by),
# the saver's time runs from its start.
cat >"$tmp/locker" <<EOF
#!/usr/bin/env bash
echo "\${EPOCHREALTIME/[.,]/}000" >"$tmp/locker.start"
exec "$saver" --scene 1
EOF
chmod 755 "$tmp/locker"
xautolock -time 1 -locker "$tmp/locker" -nocloseout -nocloseerr \
  >>"$tmp/xautolock.log" 2>>"$tmp/saver.err" &
background+=($!)
# xautolock answers -locknow once it has put its mark on the root window.
wait_for 5 "xautolock running" xautolock -enable 2>/dev/null

# -locknow until a saver runs, every 0.3 s for up to 8 s. xautolock's client sets a property on
# the root window and exits without waiting for the server's answer; on a loaded machine that
# message is sometimes lost (xev on the root window saw no change of it for three -locknows in a
# row), and xautolock itself reads it only once a second.
locknow_until_running() {
  local now deadline
  now_us now
  deadline=$((now + 8000000))
  while :; do
    xautolock -locknow || return 1
    nap 0.3
    [ "$(saver_count)" -ge 1 ] && return 0
    now_us now
    [ "$now" -lt "$deadline" ] || return 1
  done
}
for round in 1 2; do
  rm -f "$tmp/locker.start"
  field_times "round $round: xautolock -locknow" 0 0 800 600 -- locknow_until_running
  read -r started <"$tmp/locker.start" || fail "round $round: the locker noted no start"
  first_ms=$(ms_since "$started" "$field_first")
  full_ms=$(ms_since "$started" "$field_full")
  [ "$first_ms" -le 2000 ] || fail "round $round: the first dots only $first_ms ms after the saver's start"
  [ "$full_ms" -le 2000 ] ||
    fail "round $round: the first picture complete only $full_ms ms after the saver's start"
  echo "figure: round $round: -locknow to the saver's start $(ms_since "$field_t0" "$started") ms," \
    "then the first dots after $first_ms ms, the first picture complete after $full_ms ms"
  "$xprobe" window 2 >"$tmp/window" || fail "no saver window"
  read -r x y w h _ <"$tmp/window"
  [ "$x $y $w $h" = "0 0 800 600" ] || fail "the saver's window is ${w}x$h+$x+$y"
  "$xprobe" cursor hidden 2 || fail "the cursor is shown while the saver runs"
  [ "$(saver_count)" -eq 1 ] || fail "$(saver_count) savers running"
  xautolock -locknow || fail "a second -locknow"
  sleep 1
  [ "$(saver_count)" -eq 1 ] || fail "after a second -locknow: $(saver_count) savers running"
  pids=$(savers)
  # shellcheck disable=SC2086
  ends_within "round $round: a key under xautolock" 1000 $pids -- xdotool key space
  wait_for 2 "no saver left" no_saver
  # xautolock takes no -locknow until it has seen its locker end (it looks once a second): the
  # next round's -locknow is sent again until it does.
done
[ ! -s "$tmp/saver.err" ] || fail "the saver wrote: $(cat "$tmp/saver.err")"
echo "host_xautolock: ok"
