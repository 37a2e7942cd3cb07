#!/usr/bin/env bash
# The monitors of Xvfb servers with two screens, as the monitor library finds them: each screen's
# root through RandR, the same without RandR (the root itself, with the screen's stated size), and
# with Xinerama joining the screens (its heads, where RandR would tell of the first screen only).
source "$(dirname "$0")/lib.sh" "$1" ""
xmonitors=$1
command -v xdpyinfo >/dev/null || fail "needs xdpyinfo (tools/install-deps.sh test)"

# start SERVER-ARGS...: an Xvfb of its own with these arguments; exports DISPLAY to it.
start() {
  local file
  file=$(mktemp "$tmp/display.XXXX")
  Xvfb -displayfd 3 "$@" -nolisten tcp -noreset 3>"$file" 2>>"$tmp/xvfb.log" &
  servers+=($!)
  wait_for 10 "Xvfb on a free display" grep -q '^[0-9]' "$file"
  DISPLAY=":$(head -n1 "$file")"
  export DISPLAY
}

# expect SCREEN WHAT LINES...: the monitors found on the screen are exactly these.
expect() {
  local screen=$1 what=$2 want
  shift 2
  want=$(printf '%s\n' "$@")
  "$xmonitors" list "$screen" >"$tmp/list" || fail "$what: xmonitors list $screen"
  [ "$(cat "$tmp/list")" = "$want" ] ||
    fail "$what: found
$(cat "$tmp/list")
wanted
$want"
  echo "$what: $(tr '\n' ';' <"$tmp/list")"
}

# mm SCREEN: the screen's size in mm as the server states it, WxH.
mm() {
  xdpyinfo | awk -v s="screen #$1:" '$0 ~ s {on = 1} on && /dimensions:/ {print $4; exit}' |
    tr -d '('
}

two=(-screen 0 1920x1080x24 -screen 1 1280x1024x24)

# RandR on each screen: one monitor each, the screen's root. Xvfb's outputs state no size, and
# RandR makes one up at 96 dots per inch (508 mm for 1920 pixels): the screen's own stated size
# counts instead (Xvfb's 100 dots per inch, or what -dpi gives).
start "${two[@]}"
expect 0 "screen 0, RandR" "source randr" "screen 1920x1080+0+0 $(mm 0)mm"
expect 1 "screen 1, RandR" "source randr" "screen 1280x1024+0+0 $(mm 1)mm"
"$xmonitors" list 2 >/dev/null 2>&1 && fail "a screen 2 found on a server of two"

# No RandR, no Xinerama: each screen's root, its size in mm the one the server states (here from
# -dpi 120: 406 mm for 1920 pixels).
start -extension RANDR "${two[@]}" -dpi 120
[ "$(mm 0)" = 406x229 ] || fail "Xvfb states $(mm 0) for screen 0 at 120 dpi"
expect 0 "screen 0, no RandR" "source root" "screen-0 1920x1080+0+0 $(mm 0)mm"
expect 1 "screen 1, no RandR" "source root" "screen-1 1280x1024+0+0 $(mm 1)mm"

# Xinerama joins the two screens into one (Xvfb puts both at the origin): its two heads. RandR is
# there too but answers for the first screen alone, and without it Xinerama is all there is.
start +xinerama "${two[@]}"
expect 0 "Xinerama and RandR" "source xinerama" "xinerama-0 1920x1080+0+0 0x0mm" \
  "xinerama-1 1280x1024+0+0 0x0mm"
start +xinerama -extension RANDR "${two[@]}"
expect 0 "Xinerama alone" "source xinerama" "xinerama-0 1920x1080+0+0 0x0mm" \
  "xinerama-1 1280x1024+0+0 0x0mm"
# Xinerama's heads without a stated size: pictures at 96 dpi (1920 pixels are 508 mm).
"$xmonitors" pictures --period-mm 50 >"$tmp/pictures" || fail "xmonitors pictures"
[ "$(cat "$tmp/pictures")" = "0 960x1080+0+0 42.33mm
0 960x1080+960+0 42.33mm
1 640x512+0+0 28.22mm
1 640x512+640+0 28.22mm
1 640x512+0+512 28.22mm
1 640x512+640+512 28.22mm" ] || fail "pictures of Xinerama's heads: $(cat "$tmp/pictures")"

# The change events need RandR; without it there is nothing to wait for.
start -extension RANDR -screen 0 640x480x24
"$xmonitors" change 1 >"$tmp/change"
[ "$(cat "$tmp/change")" = "no randr" ] || fail "change without RandR: $(cat "$tmp/change")"
echo "monitors_xvfb: ok"
