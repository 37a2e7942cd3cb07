#!/usr/bin/env bash
# The saver's command line as a user meets it: --help and --version print and exit 0, an unknown
# option or a bad scene list is one line on stderr and status 2; none of them, even with a
# display at hand, maps a window. (The parser's every case is in saver_options_test.cpp.)
#   saver_cli.sh SAVER XPROBE VERSION
source "$(dirname "$0")/lib.sh" "$1" "$2"
version=$3

# run WHAT STATUS ARGS...: the exit status, stdout in $tmp/out and stderr in $tmp/err.
run() {
  local what=$1 want=$2 status
  shift 2
  timeout 10 "$saver" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq "$want" ] || fail "$what: status $status, not $want"
}
for display in none xvfb; do
  if [ "$display" = xvfb ]; then
    start_xvfb 320x240
  else
    unset DISPLAY WAYLAND_DISPLAY
  fi
  run "--help" 0 --help
  [ "$(head -n1 "$tmp/out")" = "usage: stereosaver [--scene LIST] [--period-mm MM] [--dpi N] [--pixel-scale N|auto]" ] && [ ! -s "$tmp/err" ] ||
    fail "--help printed: $(cat "$tmp/out" "$tmp/err")"
  run "--version" 0 --scene 3 --version
  [ "$(cat "$tmp/out")" = "stereosaver $version" ] && [ ! -s "$tmp/err" ] ||
    fail "--version printed: $(cat "$tmp/out" "$tmp/err")"
  run "--foo" 2 --foo
  [ "$(cat "$tmp/err")" = "stereosaver: unknown option '--foo' (see --help)" ] &&
    [ ! -s "$tmp/out" ] || fail "--foo printed: $(cat "$tmp/out" "$tmp/err")"
  run "--scene=0" 2 --scene=0
  [ "$(cat "$tmp/err")" = "stereosaver: scene '0' is not a number from 1 to 54" ] ||
    fail "--scene=0 printed: $(cat "$tmp/err")"
  if [ "$display" = xvfb ]; then
    [ "$("$xprobe" toplevels)" = 0 ] || fail "a window was mapped"
  fi
  echo "$display: --help, --version, --foo and --scene=0 as they should be"
done
echo "saver_cli: ok"
