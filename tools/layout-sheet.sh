#!/usr/bin/env bash
# Renders what a set of monitors would show once cut into pictures: each picture by the renderer
# at its own size and seed, put side by side as the monitors place them, one PNG (and its depth
# beside it as OUT-depth.png). Needs ImageMagick and a build (make build).
#
#   tools/layout-sheet.sh OUT.png [--build DIR] [--scene N] [--seed S] [--period-mm P] [--dpi D]
#                         NAME:WxH+X+Y[:MMWxMMH]...
#
# e.g. tools/layout-sheet.sh 32in-50mm.png --period-mm 50 M:3840x2160+0+0:708x398
set -euo pipefail

usage() {
  sed -n '6,7p' "$0" | sed 's/^# *//' >&2
  exit 2
}
[ $# -ge 1 ] || usage
out=$1
shift
build=build scene=3 seed=7
layout=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --scene) scene=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --period-mm|--dpi) layout+=("$1" "$2"); shift 2 ;;
    -*) usage ;;
    *) layout+=("$1"); shift ;;
  esac
done

# Debian names ImageMagick 6's convert convert-im6.q16 too; another program may be called convert.
im=
for c in magick convert-im6.q16 convert; do
  if command -v "$c" >/dev/null && "$c" -version 2>/dev/null | grep -q ImageMagick; then
    im=$c
    break
  fi
done
[ -n "$im" ] || { echo "layout-sheet: needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
for t in xmonitors stereosaver-render; do
  [ -x "$build/$t" ] || { echo "layout-sheet: no $build/$t (make build)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/xmonitors" pictures "${layout[@]}" >"$tmp/pictures"

# The canvas: the bounding box of the pictures.
read -r width height < <(awk '{split($2, a, /[x+]/); r = a[3] + a[1]; b = a[4] + a[2];
  if (r > w) w = r; if (b > h) h = b} END {print w, h}' "$tmp/pictures")
pictures=() depths=()
k=0
while read -r monitor rect period; do
  size=${rect%%+*}
  at=${rect#"$size"}
  "$build/stereosaver-render" --scene "$scene" --seed $((seed + k)) --size "$size" \
    --out "$tmp/p$k.png" --reveal "$tmp/d$k.png"
  pictures+=("$tmp/p$k.png" -geometry "$at" -composite)
  depths+=("$tmp/d$k.png" -geometry "$at" -composite)
  echo "monitor $monitor: picture $rect, period $period"
  k=$((k + 1))
done <"$tmp/pictures"
"$im" -size "${width}x$height" xc:black "${pictures[@]}" "$out"
"$im" -size "${width}x$height" xc:black "${depths[@]}" "${out%.png}-depth.png"
echo "$out, ${out%.png}-depth.png: $k pictures on ${width}x$height"
