#!/usr/bin/env bash
# The monitors of a real X server with two outputs (Xorg's dummy driver, DUMMY0 and DUMMY1 side by
# side at 1920x1080 and 1280x1024) as the monitor library finds them: their rectangles and stated
# sizes, an `xrandr --setmonitor` layout, clones, the primary first, an output switched off and on
# again (seen as a change event, the list following), and the pictures they are cut into.
source "$(dirname "$0")/lib.sh" "$1" ""
xmonitors=$1
# A DisplaySize reaches no output (the server sets 96 dpi once the outputs are up); the outputs'
# sizes are their WIDTH_MM and HEIGHT_MM properties.
start_dummy 3200x1080 1920x1080 1280x1024

# expect_list WHAT LINES...: the monitors found now are exactly these (source line first).
expect_list() {
  local what=$1 want
  shift
  want=$(printf '%s\n' "$@")
  "$xmonitors" list >"$tmp/list" || fail "$what: xmonitors list"
  [ "$(cat "$tmp/list")" = "$want" ] ||
    fail "$what: found
$(cat "$tmp/list")
wanted
$want"
  echo "$what: $(tail -n +2 "$tmp/list" | tr '\n' ';')"
}
# list_is LINES...: for wait_for, the same without failing.
list_is() {
  [ "$("$xmonitors" list 2>/dev/null)" = "$(printf '%s\n' "$@")" ]
}

# screen_size: the screen's size as the server states it: W H MMW MMH.
screen_size() {
  xdpyinfo |
    sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\) pixels (\([0-9]*\)x\([0-9]*\) millimeters).*/\1 \2 \3 \4/p'
}

# watch_change: xmonitors waiting for a change event in the background, its output in
# $tmp/change; returns once it has selected the events (the last watcher's output emptied first:
# the background job opens the file only once it runs, and its "ready" would pass for this one's).
watch_change() {
  : >"$tmp/change"
  "$xmonitors" change 10 >"$tmp/change" &
  watcher=$!
  background+=("$watcher")
  wait_for 5 "the change watcher ready" grep -q '^ready' "$tmp/change"
}
# saw_change WHAT: the watcher took an event for a change and ended.
saw_change() {
  wait "$watcher" || fail "$1: no change event: $(tr '\n' ' ' <"$tmp/change")"
  grep -q '^change ' "$tmp/change" || fail "$1: $(cat "$tmp/change")"
  echo "$1: $(grep '^change ' "$tmp/change")"
}

"$xmonitors" list >"$tmp/list" || fail "xmonitors list"
[ "$(cut -d' ' -f1,2 "$tmp/list")" = "source randr
DUMMY0 1920x1080+0+0" ] || fail "one output: $(cat "$tmp/list")"
echo "one output: $(tail -n +2 "$tmp/list")"

watch_change
xrandr --addmode DUMMY1 1280x1024 || fail "xrandr --addmode"
xrandr --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 || fail "xrandr --output DUMMY1"
saw_change "DUMMY1 switched on"
read -r rw rh _ < <(screen_size)
[ "${rw}x$rh" = 3200x1080 ] || fail "the screen is ${rw}x$rh after adding DUMMY1"
# Outputs that state no size get one from the server (at its 96 dpi).
"$xmonitors" list >"$tmp/list" || fail "xmonitors list"
[ "$(cut -d' ' -f1,2 "$tmp/list")" = "source randr
DUMMY0 1920x1080+0+0
DUMMY1 1280x1024+1920+0" ] || fail "two outputs: $(cat "$tmp/list")"
echo "two outputs: $(tail -n +2 "$tmp/list" | tr '\n' ';')"

# A stated size: the dummy driver's WIDTH_MM and HEIGHT_MM output properties, as a monitor's EDID
# gives it. A change of them is a change event too. The server takes the new size into its
# monitors when it next looks at its outputs, as any xrandr query makes it do.
watch_change
xrandr --output DUMMY1 --set WIDTH_MM 376 --set HEIGHT_MM 301 || fail "xrandr --set WIDTH_MM"
saw_change "DUMMY1's size set"
xrandr --output DUMMY0 --set WIDTH_MM 531 --set HEIGHT_MM 299 || fail "xrandr --set WIDTH_MM"
xrandr >/dev/null
expect_list "stated sizes" "source randr" "DUMMY0 1920x1080+0+0 531x299mm" \
  "DUMMY1 1280x1024+1920+0 376x301mm"

# The pictures: a picture each without a period limit; at 50 mm the 24-inch DUMMY0 in two columns
# of 44.25 mm, the 1280x1024 of 376 mm (a 62.7 mm period) in two columns of 31.33 mm and two rows.
"$xmonitors" pictures >"$tmp/pictures" || fail "xmonitors pictures"
[ "$(cat "$tmp/pictures")" = "0 1920x1080+0+0 88.50mm
1 1280x1024+1920+0 62.67mm" ] || fail "pictures: $(cat "$tmp/pictures")"
"$xmonitors" pictures --period-mm 50 >"$tmp/pictures" || fail "xmonitors pictures --period-mm"
[ "$(cat "$tmp/pictures")" = "0 960x1080+0+0 44.25mm
0 960x1080+960+0 44.25mm
1 640x512+1920+0 31.33mm
1 640x512+2560+0 31.33mm
1 640x512+1920+512 31.33mm
1 640x512+2560+512 31.33mm" ] || fail "pictures at 50 mm: $(cat "$tmp/pictures")"
echo "pictures at 50 mm: $(tr '\n' ';' <"$tmp/pictures")"

# The primary comes first.
xrandr --output DUMMY1 --primary || fail "xrandr --primary"
expect_list "DUMMY1 primary" "source randr" "DUMMY1 1280x1024+1920+0 376x301mm" \
  "DUMMY0 1920x1080+0+0 531x299mm"
xrandr --output DUMMY0 --primary || fail "xrandr --primary"

# An output switched off and on again: the list follows, and each is seen as a change.
watch_change
xrandr --output DUMMY1 --off || fail "xrandr --off"
saw_change "DUMMY1 off"
wait_for 5 "the list without DUMMY1" list_is "source randr" "DUMMY0 1920x1080+0+0 531x299mm"
expect_list "DUMMY1 off" "source randr" "DUMMY0 1920x1080+0+0 531x299mm"
watch_change
xrandr --output DUMMY1 --auto --right-of DUMMY0 || fail "xrandr --auto"
saw_change "DUMMY1 on"
# --auto takes the output's preferred mode, whichever the server gives it.
mode=$(xrandr | awk '$1 == "DUMMY1" && $2 == "connected" {print $3}')
mode=${mode%%+*}
[ -n "$mode" ] || fail "DUMMY1 not on after --auto"
wait_for 5 "the list with DUMMY1 at $mode" list_is "source randr" \
  "DUMMY0 1920x1080+0+0 531x299mm" "DUMMY1 $mode+1920+0 376x301mm"
expect_list "DUMMY1 on" "source randr" "DUMMY0 1920x1080+0+0 531x299mm" \
  "DUMMY1 $mode+1920+0 376x301mm"

# Cloned outputs: two monitors with one rectangle, one picture.
xrandr --output DUMMY1 --mode 1920x1080 --same-as DUMMY0 || fail "xrandr --same-as"
wait_for 5 "the clone listed" list_is "source randr" "DUMMY0 1920x1080+0+0 531x299mm" \
  "DUMMY1 1920x1080+0+0 376x301mm"
"$xmonitors" pictures >"$tmp/pictures" || fail "xmonitors pictures"
[ "$(cat "$tmp/pictures")" = "0 1920x1080+0+0 88.50mm" ] || fail "clones: $(cat "$tmp/pictures")"
echo "clones: one picture, $(cat "$tmp/pictures")"
xrandr --output DUMMY1 --mode 1280x1024 --right-of DUMMY0 || fail "xrandr --right-of"

# A monitor layout of the user's own: DUMMY0 split in two halves of stated size, one of them
# with no output behind it. The server reports these with no event at all, so nothing waits for
# one here: a program sees them when it reads the monitors again.
xrandr --setmonitor LEFT 960/266x1080/299+0+0 DUMMY0 >/dev/null || fail "xrandr --setmonitor LEFT"
xrandr --setmonitor RIGHT 960/265x1080/299+960+0 none >/dev/null || fail "xrandr --setmonitor RIGHT"
expect_list "--setmonitor" "source randr" "LEFT 960x1080+0+0 266x299mm" \
  "RIGHT 960x1080+960+0 265x299mm" "DUMMY1 1280x1024+1920+0 376x301mm"
xrandr --delmonitor LEFT || fail "xrandr --delmonitor"
xrandr --delmonitor RIGHT || fail "xrandr --delmonitor"
expect_list "--delmonitor" "source randr" "DUMMY0 1920x1080+0+0 531x299mm" \
  "DUMMY1 1280x1024+1920+0 376x301mm"

# Every output off: nothing is shown, and the whole root stands in, with the size stated for it.
xrandr --output DUMMY1 --off --output DUMMY0 --off || fail "xrandr --off for both"
xrandr --fbmm 601x341 || fail "xrandr --fbmm"
read -r rw rh rmw rmh < <(screen_size)
expect_list "every output off" "source root" "screen-0 ${rw}x$rh+0+0 ${rmw}x${rmh}mm"
# The root is then what changes: a new size of the screen alone is a change too.
watch_change
xrandr --fb 800x600 || fail "xrandr --fb"
saw_change "the screen's size"
read -r rw rh rmw rmh < <(screen_size)
[ "${rw}x$rh" = 800x600 ] || fail "the screen is ${rw}x$rh after xrandr --fb 800x600"
expect_list "a new screen size" "source root" "screen-0 800x600+0+0 ${rmw}x${rmh}mm"
# A program that reads the monitors before it has looked at the change's events finds the new
# size too.
mkfifo "$tmp/go"
"$xmonitors" relist <"$tmp/go" >"$tmp/relist" &
background+=($!)
exec 7>"$tmp/go"
wait_for 5 "relist ready" grep -q '^ready' "$tmp/relist"
xrandr --fb 640x480 || fail "xrandr --fb"
echo >&7
exec 7>&-
relisted() { [ "$(grep -c '^source' "$tmp/relist")" = 2 ]; }
wait_for 5 "relist done" relisted
[ "$(tail -n 1 "$tmp/relist" | cut -d' ' -f1,2)" = "screen-0 640x480+0+0" ] ||
  fail "relisted before the change was seen: $(tr '\n' ';' <"$tmp/relist")"
echo "relisted before the change was seen: $(tail -n 1 "$tmp/relist")"
echo "monitors_dummy: ok"
