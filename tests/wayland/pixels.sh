#!/usr/bin/env bash
# wlpixels on binary PPMs, grim's screenshots: the channels in their order, comments in the
# header, pixel data that starts with bytes that look like white space, and files it must refuse.
# Usage: pixels.sh WLPIXELS
set -u
wlpixels=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pixels-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# 4x2: on the left a 2x2 block of 0a2009, bytes that look like white space (a newline, a space
# and a tab: a reader that skipped all white space after the header would start the rows late),
# on the right a 2x2 block of the background colour 804020.
ppm() {  # ppm FILE HEADER: the picture with that header
  {
    printf '%b' "$2"
    printf '\x0a\x20\x09\x0a\x20\x09\x80\x40\x20\x80\x40\x20'
    printf '\x0a\x20\x09\x0a\x20\x09\x80\x40\x20\x80\x40\x20'
  } >"$1"
}
ppm "$tmp/plain.ppm" 'P6\n4 2\n255\n'
ppm "$tmp/comments.ppm" 'P6\n# grim\n4 # width\n2\n255 '
ppm "$tmp/deep.ppm" 'P6\n4 2\n65535\n'
ppm "$tmp/noheight.ppm" 'P6\n4\n'
head -c 30 "$tmp/plain.ppm" >"$tmp/short.ppm"
# The same picture with its last pixel black.
{
  printf 'P6\n4 2\n255\n'
  printf '\x0a\x20\x09\x0a\x20\x09\x80\x40\x20\x80\x40\x20'
  printf '\x0a\x20\x09\x0a\x20\x09\x80\x40\x20\x00\x00\x00'
} >"$tmp/changed.ppm"

# FILE ARGS|STATUS|what it prints (a prefix for the refusals, which name the file)
while IFS='|' read -r args status want; do
  # shellcheck disable=SC2086
  said=$("$wlpixels" $args 2>&1)
  got=$?
  said=${said//$tmp\//}
  if [ "$got" != "$status" ] || [[ $said != "$want"* ]]; then
    fail "wlpixels $args: status $got, said '$said'; wanted $status, '$want'"
  else
    echo "wlpixels ${args//$tmp\//}: $said"
  fi
done <<CASES
$tmp/plain.ppm 804020 2|0|size 4x2 pixels 8 background 4 lit 8 empty-cells 0 of 4
$tmp/plain.ppm 0a2009 1 0 0 2 2|0|size 4x2 pixels 4 background 4 lit 4 empty-cells 0 of 1
$tmp/comments.ppm 804020 1|0|size 4x2 pixels 8 background 4 lit 8 empty-cells 0 of 1
--same $tmp/plain.ppm 0 0 $tmp/comments.ppm|0|0 of 8 pixels differ
--same $tmp/plain.ppm 0 0 $tmp/changed.ppm|1|1 of 8 pixels differ, the first at (3, 1) of the picture
--blocks $tmp/plain.ppm 2|0|size 4x2 blocks 2 broken-pixels 0 colours 2
--blocks $tmp/changed.ppm 2|1|size 4x2 blocks 2 broken-pixels 1 colours 3 first-broken 3,1
$tmp/deep.ppm 804020 1|2|wlpixels: deep.ppm: PPM of maximum 65535, not 255
$tmp/noheight.ppm 804020 1|2|wlpixels: noheight.ppm: PPM without a valid height
$tmp/short.ppm 804020 1|2|wlpixels: short.ppm: truncated PPM
CASES
[ "$failed" -eq 0 ] || exit 1
echo "wayland_pixels: ok"
