#!/usr/bin/env bash
# The module's command line, before any display is asked for: --help and --version print with
# status 0; a bad argument or XSCREENSAVER_WINDOW gives one line on stderr, control characters
# escaped, and status 2; no display at all gives one line and status 1. (The parser's every case
# is in module_options_test.cpp.)
#   module_cli.sh MODULE VERSION
set -u
module=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

"$module" --help >"$tmp/out" 2>"$tmp/err" || fail "--help: status $?"
grep -q -- '--period-mm' "$tmp/out" && [ ! -s "$tmp/err" ] || fail "--help printed: $(cat "$tmp/out" "$tmp/err")"
for form in --version -version; do
  "$module" --root "$form" >"$tmp/out" 2>"$tmp/err" || fail "$form: status $?"
  [ "$(cat "$tmp/out")" = "stereosaver-module $version" ] && [ ! -s "$tmp/err" ] ||
    fail "$form printed: $(cat "$tmp/out" "$tmp/err")"
done

# refused STATUS WHAT [VAR=VALUE ...] -- ARGS...: one line beginning with the program's name.
refused() {
  local want=$1 what=$2 status
  shift 2
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW "${env[@]}" "$module" "$@" \
    >"$tmp/out" 2>"$tmp/err"
  status=$?
  [ "$status" -eq "$want" ] || fail "$what: status $status, not $want"
  [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q '^stereosaver-module: ' "$tmp/err" ||
    fail "$what: said '$(cat "$tmp/err")'"
  [ ! -s "$tmp/out" ] || fail "$what: wrote to stdout"
  echo "$what: $(cat "$tmp/err")"
}
refused 2 "unknown option" -- --bogus
refused 2 "window id missing" -- --root --window-id
refused 2 "window id not a number" -- --window-id 12ab
refused 2 "window id zero" -- --window-id 0
refused 2 "window id negative" -- -window-id -5
refused 2 "window id not a number, after =" -- --window-id=12ab
refused 2 "scene out of range" -- -scene=55
refused 2 "period below 10 mm" -- --root --period-mm 5
refused 2 "dpi above 1000" -- --root -dpi=2000
refused 2 "geometry without a height" -- --geometry 640
refused 2 "delay not a number" -- -root -delay soon
refused 2 "visual without a value" -- -root -visual
refused 2 "XSCREENSAVER_WINDOW not a number" XSCREENSAVER_WINDOW=screen -- --root
refused 2 "XSCREENSAVER_WINDOW holding an escape sequence" XSCREENSAVER_WINDOW=$'\e[2J\e]0;x\a' --
[ "$(cat "$tmp/err")" = "stereosaver-module: XSCREENSAVER_WINDOW='\x1b[2J\x1b]0;x\x07' is not a window id" ] ||
  fail "the escape sequence was not escaped: $(od -c "$tmp/err")"
refused 1 "no display" -- --root
refused 1 "no display, with what hosts pass by convention" -- -root -delay 20000 -install \
  -visual default -window -geometry 320x200+10-10 --period-mm 60 --dpi 96
refused 1 "no display for the trial window" --
echo "module_cli: ok"
