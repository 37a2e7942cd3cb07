#!/usr/bin/env bash
# The renderer's --depth as a user meets it: a depth map of one's own at a user's size, a folder
# of them one a tick, and every file that cannot be one refused in one line with status 2 and
# nothing left behind: truncated, empty, no pixels, too large, a folder, a FIFO, missing.
#   renderer_depth.sh RENDERER
set -u
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
r=stereosaver-render

# refused LINE ARGS...: status 2, that one line, no picture and no temporary file beside it.
refused() {
  local want=$1 out status
  shift
  out=$(timeout 10 "$render" "$@" --out "$dir/out/pic.png" --reveal "$dir/out/depth.png" 2>&1)
  status=$?
  [ "$status" -eq 2 ] || failed "$* -> status $status (want 2): $out"
  [ "$out" = "$want" ] || failed "$* -> '$out' (want '$want')"
  [ -z "$(ls -A "$dir/out")" ] || failed "$* left $(ls -A "$dir/out")"
}
mkdir "$dir/out" "$dir/maps"

# A depth map to bring: the depth the reveal reads in scene 15 (a colour picture, so its
# luminance counts), and a second one of scene 3.
"$render" --scene 15 --seed 7 --size 320x180 --out "$dir/s15.png" --reveal "$dir/maps/a.png" ||
  failed "scene 15's reveal"
"$render" --scene 3 --seed 7 --size 320x180 --out "$dir/s3.png" --reveal "$dir/maps/b.png" ||
  failed "scene 3's reveal"
png() { head -c 8 "$1" 2>/dev/null | od -An -c | grep -q 'P   N   G'; }

# At 2560x1440, with its reveal; the same file, size and seed give the same picture.
"$render" --depth "$dir/maps/a.png" --size 2560x1440 --seed 7 --out "$dir/a1.png" \
  --reveal "$dir/a1-depth.png" || failed "--depth at 2560x1440"
png "$dir/a1.png" && png "$dir/a1-depth.png" || failed "--depth wrote no pictures"
"$render" --depth="$dir/maps/a.png" --size 2560x1440 --seed 7 --out "$dir/a2.png" ||
  failed "--depth again"
cmp -s "$dir/a1.png" "$dir/a2.png" || failed "the same map, size and seed drew another picture"
# At a pixel scale the reveal, scale bar and all, is scaled up as the picture is (it once wrote
# past its end), for a map as for a scene.
for what in "--depth $dir/maps/a.png" "--scene 15"; do
  # shellcheck disable=SC2086
  "$render" $what --size 1921x1081 --pixel-scale 2 --seed 7 --out "$dir/p2.png" \
    --reveal "$dir/p2-depth.png" || failed "$what --pixel-scale 2 --reveal"
  png "$dir/p2.png" && png "$dir/p2-depth.png" || failed "$what --pixel-scale 2 wrote no pictures"
done
# A folder, one map a tick in name order: tick 2 draws b.png from seed 8, as tick 1 from 8 does.
"$render" --depth "$dir/maps" --ticks 2 --size 400x300 --seed 7 --out "$dir/f2.png" ||
  failed "--depth FOLDER --ticks 2"
"$render" --depth "$dir/maps/b.png" --size 400x300 --seed 8 --out "$dir/b8.png" ||
  failed "--depth b.png --seed 8"
cmp -s "$dir/f2.png" "$dir/b8.png" || failed "tick 2 of the folder is not b.png's picture"

# Files that are no depth map.
head -c 300 "$dir/maps/a.png" >"$dir/truncated.png"
: >"$dir/empty.png"
# The signature and a header chunk that says WxH (its checksum is never reached).
header() { printf '\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR%b\x08\0\0\0\0\0\0\0\0' "$1" >"$2"; }
header '\0\0\0\0\0\0\0\x01' "$dir/zero.png"
header '\0\0\xff\xff\0\0\0\x01' "$dir/wide.png"
mkfifo "$dir/fifo.png"
mkdir "$dir/none"
refused "$r: depth map $dir/truncated.png: truncated or damaged PNG file (Read Error)" \
  --depth "$dir/truncated.png"
refused "$r: depth map $dir/empty.png: not a PNG file" --depth "$dir/empty.png"
refused "$r: depth map $dir/s15.png.txt: No such file or directory" --depth "$dir/s15.png.txt"
refused "$r: depth map $dir/zero.png: 0x1 has no pixels" --depth "$dir/zero.png"
refused "$r: depth map $dir/wide.png: 65535x1 is larger than 16384 on a side" \
  --depth "$dir/wide.png"
refused "$r: depth map $dir/fifo.png: not a regular file" --depth "$dir/fifo.png"
refused "$r: depth maps $dir/none: a folder with no PNG files in it" --depth "$dir/none"
mkdir "$dir/none/x.png"
refused "$r: depth map $dir/none/x.png: a folder, not a PNG file" --depth "$dir/none"
refused "$r: --depth draws depth maps instead of scenes; it takes no --scene" \
  --depth "$dir/maps" --scene 3
refused "$r: depth map file name is empty" --depth=
# A bad map in a folder is refused before any picture is begun, whichever tick it falls on.
cp "$dir/wide.png" "$dir/maps/c.png"
refused "$r: depth map $dir/maps/c.png: 65535x1 is larger than 16384 on a side" \
  --depth "$dir/maps"

echo "renderer_depth: $failures failed"
[ "$failures" -eq 0 ]
