#!/usr/bin/env bash
# The renderer's command line as a user meets it: usage, refusals with status 2, no stray files.
set -u
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

expect() {  # expect STATUS PATTERN ARGS...: exit status and a line of stderr/stdout matching
  local want=$1 pattern=$2
  shift 2
  local out status
  out=$("$render" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $* -> status $status (want $want), output: $out"
    failures=$((failures + 1))
  fi
  if [ "$want" -ne 0 ] && [ "$(wc -l <<<"$out")" -ne 1 ]; then
    echo "FAIL: $* -> error is not one line: $out"
    failures=$((failures + 1))
  fi
}

expect 0 '^usage: stereosaver-render' --help
expect 2 "unknown option '--bogus'" --bogus 1 --out "$dir/a.png"
expect 2 "scene '0' is not a number from 1 to 54" --scene 0 --out "$dir/a.png"
expect 2 "scene '55' is not a number" --scene 1,55 --out "$dir/a.png"
expect 2 "scene 'x' is not a number" --scene x --out "$dir/a.png"
expect 2 "size '0x100'" --size 0x100 --out "$dir/a.png"
expect 2 "size '100x16385'" --size 100x16385 --out "$dir/a.png"
expect 2 "size '100'" --size 100 --out "$dir/a.png"
expect 2 "seed '-1'" --seed -1 --out "$dir/a.png"
expect 2 "ticks '0'" --ticks 0 --out "$dir/a.png"
expect 2 "no output file" --scene 1
expect 2 "needs a value" --out
expect 2 "cannot write $dir/missing/a.png" --scene 1 --size 60x40 --out "$dir/missing/a.png"
expect 2 "--contact-sheet draws every scene once; it takes no --scene" --contact-sheet "$dir/c.png" --scene 3
expect 2 "it takes no --out" --contact-sheet "$dir/c.png" --out "$dir/a.png"
expect 2 "it takes no --frames" --contact-sheet "$dir/c.png" --reveal "$dir/r.png" --frames "$dir"
expect 2 "--reveal and --contact-sheet name the same file" --contact-sheet "$dir/c.png" --reveal "$dir/c.png"
expect 2 "--reveal and --out name the same file" --scene 1 --out "$dir/a.png" --reveal "$dir/a.png"
expect 2 "reveal file name is empty" --scene 1 --out "$dir/a.png" --reveal ""
expect 2 "cannot write $dir/missing/r.png" --scene 1 --size 60x40 --out "$dir/a.png" --reveal "$dir/missing/r.png"
expect 2 "cannot write $dir/missing/c.png" --contact-sheet "$dir/missing/c.png" --size 60x40
expect 2 "fps '0' is not a number from 1 to 240" --fps 0 --frames "$dir" --out "$dir/a.png"
expect 2 "--fps needs --frames DIR" --fps 10 --out "$dir/a.png"
expect 2 "cannot write $dir/missing/frame00001.png" --scene 1 --size 60x40 --out "$dir/a.png" \
  --frames "$dir/missing"


# Refusals leave nothing behind.
if [ -n "$(ls -A "$dir")" ]; then
  echo "FAIL: refused runs left files: $(ls -A "$dir")"
  failures=$((failures + 1))
fi

# A good run writes a PNG of the asked size, and only that file.
expect 0 '' --scene 3 --seed 7 --size 64x48 --out "$dir/s3.png"
if ! head -c 8 "$dir/s3.png" | od -An -c | grep -q 'P   N   G'; then
  echo "FAIL: output is not a PNG"
  failures=$((failures + 1))
fi
size=$(od -An -tu1 -j16 -N8 "$dir/s3.png" | tr -s ' ')
if [ "$size" != " 0 0 0 64 0 0 0 48" ]; then
  echo "FAIL: PNG size bytes are '$size'"
  failures=$((failures + 1))
fi
if [ "$(ls -A "$dir")" != "s3.png" ]; then
  echo "FAIL: stray files: $(ls -A "$dir")"
  failures=$((failures + 1))
fi

# --contact-sheet with --reveal writes the sheet of depth maps beside the sheet of dots.
expect 0 '' --contact-sheet "$dir/sheet.png" --reveal "$dir/depths.png" --seed 7 --size 60x40
for f in sheet depths; do
  if ! head -c 8 "$dir/$f.png" 2>/dev/null | od -An -c | grep -q 'P   N   G'; then
    echo "FAIL: --contact-sheet with --reveal did not write $f.png"
    failures=$((failures + 1))
  fi
done

# Frames: one per 1/F s of the window's paced drawing time, then the finished picture. Scene 43
# paces over half a second on 120 x 60 pixels; at 4 per second that is at least three frames, the
# last of them the final picture.
mkdir "$dir/frames"
expect 0 '' --scene 43 --seed 3 --size 120x60 --out "$dir/f.png" --frames "$dir/frames" --fps 4
count=$(ls "$dir/frames" | wc -l)
if [ "$count" -lt 3 ] || [ "$(ls "$dir/frames" | head -n1)" != frame00001.png ]; then
  echo "FAIL: frames written: $(ls "$dir/frames" | tr '\n' ' ')"
  failures=$((failures + 1))
fi
if ! cmp -s "$dir/f.png" "$dir/frames/$(ls "$dir/frames" | tail -n1)"; then
  echo "FAIL: the last frame is not the finished picture"
  failures=$((failures + 1))
fi

# A list of scenes runs one tick for each: scene 1 after scene 43 is drawn in pixels, unlike
# scene 1 on its own, and is the picture two ticks of the list leave.
expect 0 '' --scene 43,1 --seed 5 --size 90x60 --out "$dir/list.png"
expect 0 '' --scene 43,1 --ticks 2 --seed 5 --size 90x60 --out "$dir/two.png"
expect 0 '' --scene 43 --seed 5 --size 90x60 --out "$dir/one.png"
if ! cmp -s "$dir/list.png" "$dir/two.png" || cmp -s "$dir/list.png" "$dir/one.png"; then
  echo "FAIL: --scene 43,1 did not run two ticks"
  failures=$((failures + 1))
fi

echo "renderer_cli: $failures failed"
[ "$failures" -eq 0 ]
