#!/usr/bin/env bash
# XScreenSaver's -cycle, ten times while active: each time the module running is ended and a new
# one started in its place, which draws; never two at once, none left over after -deactivate.
#   xscreensaver_cycle.sh SAVER MODULE XPROBE XSTRESS XWATCH
source "$(dirname "$0")/host_lib.sh"
source "$(dirname "$0")/xscreensaver_lib.sh"
start_xvfb 800x600
start_xscreensaver --root --scene 1

first_field "XScreenSaver -activate" 0 0 800 600 -- xss -activate
pid=$(modules)
# most: the most modules seen running at once, sampled while each cycle goes on.
most=0
# The modules seen are left in $running.
sample() {
  local found
  running "$module"
  read -r -a found <<<"$running"
  [ "${#found[@]}" -gt "$most" ] && most=${#found[@]}
  return 0
}
another() {  # another OLD: a single module runs, and it is not OLD
  sample
  [ -n "$running" ] && [ "$running" != "$1" ] && [[ $running != *" "* ]]
}
# new_dots: the screen differs from what it showed when the old module had ended, and has dots.
new_dots() {
  xwd -root -silent >"$tmp/now.xwd" || return 1
  ! cmp -s "$tmp/old.xwd" "$tmp/now.xwd" && [ "$("$xprobe" count "$tmp/now.xwd")" -gt 0 ]
}
worst=0
for round in $(seq 1 10); do
  ends_within "round $round: XScreenSaver -cycle" 1000 "$pid" -- xss -cycle
  [ "$end_ms" -gt "$worst" ] && worst=$end_ms
  xwd -root -silent >"$tmp/old.xwd"
  wait_for 5 "round $round: a new module" another "$pid"
  pid=$(modules)
  wait_every 0.1 5 "round $round: the new module's dots" new_dots
  for _ in 1 2 3 4 5; do
    sample
    nap 0.02
  done
done
[ "$most" -eq 1 ] || fail "$most modules ran at once"
echo "ten cycles: one module each time, the old one gone within $worst ms at worst"
ends_within "XScreenSaver -deactivate after the cycles" 1000 "$pid" -- xss -deactivate
sleep 0.2
[ "$(module_count)" -eq 0 ] || fail "left over: $(modules)"
module_errors_none
stop_xscreensaver
echo "host_xscreensaver_cycle: ok"
