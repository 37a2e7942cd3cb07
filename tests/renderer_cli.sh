#!/usr/bin/env bash
# The renderer's command line as a user meets it: usage and version, options in both forms,
# refusals in one exact line with status 2, output paths that are not regular files left alone,
# a full disk reported once, --frames making its folder, and no stray files.
#   renderer_cli.sh RENDERER VERSION
set -u
render=$1
version=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# says STATUS LINE ARGS...: the exit status, and LINE as the first line of what it printed; a
# refusal prints that one line and nothing else.
says() {
  local want=$1 line=$2
  shift 2
  local out status
  out=$("$render" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || [ "$(head -n1 <<<"$out")" != "$line" ]; then
    failed "$* -> status $status (want $want), output: $out"
  elif [ "$want" -ne 0 ] && [ "$(wc -l <<<"$out")" -ne 1 ]; then
    failed "$* -> refusal is not one line: $out"
  fi
}

usage='usage: stereosaver-render --out FILE.png [--scene LIST] [--seed S] [--size WxH]'
r=stereosaver-render
a=$dir/a.png
says 0 "$usage" --help
says 0 "$usage" -h
says 0 "$usage" --bogus --scene 0 --help
says 0 "$r $version" --version
says 0 "$r $version" --out "$a" --version
says 0 ' 1  two panels: the stretch left of the box far, the box near' --list
says 2 "$r: unknown option '--bogus' (see --help)" --bogus 1 --out "$a"
says 2 "$r: unknown option '--foo' (see --help)" --foo
says 2 "$r: unknown option '-scene' (see --help)" -scene 1 --out "$a"
says 2 "$r: option '--list' takes no value (see --help)" --list=1
says 2 "$r: option '--out' needs a file name (see --help)" --scene 1 --out
says 2 "$r: option '--out' needs a file name (see --help)" --out --scene 1
# --list prints the scenes and nothing else: an unknown or a further option is refused.
says 2 "$r: unknown option '--bogus' (see --help)" --list --bogus
says 2 "$r: --list prints every scene; it takes no --scene" --scene 3 --list
# Pictures are PNG whatever the name says: another extension is refused, .png in any case taken.
says 2 "$r: output file '$dir/a.jpg' does not end in .png: pictures are written as PNG only" \
  --scene 1 --out "$dir/a.jpg"
says 2 "$r: reveal file 'd.tar.gz' does not end in .png: pictures are written as PNG only" \
  --scene 1 --out "$a" --reveal d.tar.gz
says 2 "$r: contact sheet file 'c.webp' does not end in .png: pictures are written as PNG only" \
  --contact-sheet c.webp
# A list longer than the ticks that draw it would leave scenes out unsaid.
says 2 "$r: --ticks 2 draws only the first 2 of the 3 scenes listed" --scene 1,2,3 --ticks 2 \
  --out "$a"
says 2 "$r: unexpected argument 'b.png' (see --help)" --out "$a" b.png
says 2 "$r: unexpected argument '--out' (see --help)" -- --out "$a"
says 2 "$r: scene '0' is not a number from 1 to 54" --scene 0 --out "$a"
says 2 "$r: scene '55' is not a number from 1 to 54" --scene=1,55 --out="$a"
says 2 "$r: scene '' is not a number from 1 to 54" --scene= --out "$a"
says 2 "$r: scene 'x' is not a number from 1 to 54" --scene x --out "$a"
says 2 "$r: size '0x100' is not WxH with each side 1..16384" --size 0x100 --out "$a"
says 2 "$r: size '100x16385' is not WxH with each side 1..16384" --size=100x16385 --out "$a"
says 2 "$r: size '100' is not WxH with each side 1..16384" --size 100 --out "$a"
says 2 "$r: seed '-1' is not 0..4294967295" --seed -1 --out "$a"
says 2 "$r: ticks '0' is not a number from 1 to 100000" --ticks=0 --out "$a"
says 2 "$r: no output file given (--out FILE.png)" --scene 1
says 2 "$r: output file name is empty" --out=
says 2 "$r: cannot write $dir/missing/a.png: No such file or directory" --scene 1 --size 60x40 \
  --out "$dir/missing/a.png"
says 2 "$r: cannot write $dir/: Is a directory" --scene 1 --size 60x40 --out "$dir/"
says 2 "$r: --contact-sheet draws every scene once; it takes no --scene" \
  --contact-sheet "$dir/c.png" --scene 3
says 2 "$r: --contact-sheet draws every scene once; it takes no --out" \
  --contact-sheet="$dir/c.png" --out "$a"
says 2 "$r: --contact-sheet draws every scene once; it takes no --frames" \
  --contact-sheet "$dir/c.png" --reveal "$dir/r.png" --frames "$dir"
says 2 "$r: --reveal and --contact-sheet name the same file" \
  --contact-sheet "$dir/c.png" --reveal "$dir/c.png"
says 2 "$r: --reveal and --out name the same file" --scene 1 --out "$a" --reveal "$a"
says 2 "$r: reveal file name is empty" --scene 1 --out "$a" --reveal ""
says 2 "$r: cannot write $dir/missing/r.png: No such file or directory" --scene 1 --size 60x40 \
  --out "$a" --reveal "$dir/missing/r.png"
says 2 "$r: cannot write $dir/missing/c.png: No such file or directory" \
  --contact-sheet "$dir/missing/c.png" --size 60x40
says 2 "$r: fps '0' is not a number from 1 to 240" --fps 0 --frames "$dir" --out "$a"
says 2 "$r: --fps needs --frames DIR" --fps=10 --out "$a"
touch "$dir/plain"
says 2 "$r: cannot make folder $dir/plain/f: Not a directory" --scene 1 --size 60x40 --out "$a" \
  --frames "$dir/plain/f"
rm "$dir/plain"

# Refusals leave nothing behind.
if [ -n "$(ls -A "$dir")" ]; then
  failed "refused runs left files: $(ls -A "$dir")"
fi

# A good run writes a PNG of the asked size, and only that file; the --opt=value forms, a
# capital X and a capital .PNG give the same picture.
says 0 '' --scene 3 --seed 7 --size 64x48 --out "$dir/s3.png"
if ! head -c 8 "$dir/s3.png" | od -An -c | grep -q 'P   N   G'; then
  failed "output is not a PNG"
fi
size=$(od -An -tu1 -j16 -N8 "$dir/s3.png" | tr -s ' ')
[ "$size" = " 0 0 0 64 0 0 0 48" ] || failed "PNG size bytes are '$size'"
[ "$(ls -A "$dir")" = "s3.png" ] || failed "stray files: $(ls -A "$dir")"
says 0 '' --scene=3 --seed=7 --size=64X48 --out="$dir/eq.PNG"
cmp -s "$dir/s3.png" "$dir/eq.PNG" || failed "--opt=value and 64X48 drew another picture"

# Paths that exist and are not regular files: refused before any drawing, left as they were,
# nothing made beside them. The device node is one of the test's own where it may make one, so
# that a renderer which replaced it could do no harm; otherwise /dev/full.
mkdir "$dir/nodes"
node=$dir/nodes/null
mknod "$node" c 1 3 2>/dev/null || node=/dev/full
mkfifo "$dir/nodes/fifo"
mkdir "$dir/nodes/folder"
before=$(stat -c '%F %t:%T %i' "$node" "$dir/nodes/fifo" "$dir/nodes/folder")
for flag in --out --reveal --contact-sheet; do
  extra=(--scene 1 --size 60x40 --out "$dir/ok.png")
  [ "$flag" = --out ] && extra=(--scene 1 --size 60x40)
  [ "$flag" = --contact-sheet ] && extra=(--size 60x40)
  says 2 "$r: cannot write $node: a character device, not a regular file" "${extra[@]}" \
    "$flag" "$node"
  says 2 "$r: cannot write $dir/nodes/fifo: a fifo, not a regular file" "${extra[@]}" \
    "$flag" "$dir/nodes/fifo"
  says 2 "$r: cannot write $dir/nodes/folder: Is a directory" "${extra[@]}" \
    "$flag" "$dir/nodes/folder"
done
# A frame whose name a fifo holds.
mkfifo "$dir/nodes/folder/frame00001.png"
says 2 "$r: cannot write $dir/nodes/folder/frame00001.png: a fifo, not a regular file" \
  --scene 1 --size 60x40 --out "$dir/ok.png" --frames "$dir/nodes/folder"
rm "$dir/nodes/folder/frame00001.png"
after=$(stat -c '%F %t:%T %i' "$node" "$dir/nodes/fifo" "$dir/nodes/folder")
[ "$before" = "$after" ] || failed "nodes changed: $before -> $after"
left=$(ls -A "$dir/nodes" "$dir/nodes/folder" "$(dirname "$node")" | grep -c '\.part')
[ "$left" -eq 0 ] || failed "temporary files left beside the nodes"
rm -f "$dir/ok.png"

# A symbolic link to a regular file: the picture replaces the file it names, the link stays; so
# for every picture the renderer writes, the depth sheet beside a contact sheet too.
echo old >"$dir/target.png"
ln -s target.png "$dir/link.png"
says 0 '' --scene 3 --seed 7 --size 64x48 --out "$dir/link.png"
[ -L "$dir/link.png" ] && cmp -s "$dir/target.png" "$dir/s3.png" ||
  failed "the link was not followed: $(ls -l "$dir/link.png" "$dir/target.png")"
for outputs in "--scene 3 --out $dir/ok.png --reveal" "--contact-sheet" \
  "--contact-sheet $dir/ok.png --reveal"; do
  echo old >"$dir/target.png"
  # shellcheck disable=SC2086
  says 0 '' --size 64x48 $outputs "$dir/link.png"
  if [ ! -L "$dir/link.png" ] || ! head -c 8 "$dir/target.png" | od -An -c | grep -q 'P   N   G'
  then
    failed "$outputs LINK: the link was not followed: $(ls -l "$dir/link.png" "$dir/target.png")"
    rm -f "$dir/link.png" && ln -s target.png "$dir/link.png"
  fi
done
rm -f "$dir/ok.png"

# One file for two pictures would keep only one of them: refused however the paths spell it (a
# new name through ./ or a folder's .., a file through a link or a hard link), before anything is
# drawn or made.
mkdir "$dir/sub"
ln "$dir/target.png" "$dir/hard.png"
cp "$dir/target.png" "$dir/before.png"
for pair in "$dir/n.png $dir/./n.png" "$dir/n.png $dir/sub/../n.png" "$dir/n.png $dir//n.png" \
  "$dir/link.png $dir/target.png" "$dir/target.png $dir/hard.png"; do
  read -r first second <<<"$pair"
  says 2 "$r: --reveal and --out name the same file" --scene 1 --size 60x40 --out "$first" \
    --reveal "$second"
  says 2 "$r: --reveal and --contact-sheet name the same file" --size 60x40 \
    --contact-sheet "$first" --reveal "$second"
done
[ ! -e "$dir/n.png" ] && cmp -s "$dir/target.png" "$dir/before.png" ||
  failed "a refused pair of outputs wrote a picture"
[ -z "$(ls -A "$dir/sub")" ] || failed "a refused pair of outputs left: $(ls -A "$dir/sub")"
rm -r "$dir/hard.png" "$dir/before.png" "$dir/sub"

# Links in a sticky folder anyone may write to, as /tmp: the kernel follows another user's link
# there only for the folder's owner, and so does the renderer for every picture it writes, a
# frame too; its own links it follows anywhere. As root, with links of nobody's.
if [ "$(id -u)" -ne 0 ]; then
  echo "sticky folders: skipped, needs root to plant another user's links"
else
  mkdir -m 1777 "$dir/sticky" "$dir/theirs"
  chown 65534 "$dir/theirs"
  echo secret >"$dir/secret"
  cp "$dir/secret" "$dir/secret.was"
  echo old >"$dir/mine.png"
  echo old >"$dir/their.png"
  plant() { ln -s "$2" "$1" && chown -h "$3" "$1"; }  # plant LINK TARGET OWNER
  plant "$dir/sticky/o.png" "$dir/secret" 65534
  plant "$dir/sticky/frame00001.png" "$dir/secret" 65534
  plant "$dir/sticky/hop.png" o.png 0
  plant "$dir/sticky/mine.png" "$dir/mine.png" 0
  plant "$dir/theirs/o.png" "$dir/their.png" 65534
  o=$dir/sticky/o.png
  theirs="another user's symbolic link in a sticky folder anyone may write to"
  says 2 "$r: cannot write $o: $theirs" --scene 1 --size 60x40 --out "$o"
  says 2 "$r: cannot write $o: $theirs" --scene 1 --size 60x40 --out "$dir/ok.png" --reveal "$o"
  says 2 "$r: cannot write $o: $theirs" --size 60x40 --contact-sheet "$o"
  says 2 "$r: cannot write $o: $theirs" --size 60x40 --contact-sheet "$dir/ok.png" --reveal "$o"
  says 2 "$r: cannot write $dir/sticky/hop.png: $o is $theirs" --scene 1 --size 60x40 \
    --out "$dir/sticky/hop.png"
  says 2 "$r: cannot write $dir/sticky/frame00001.png: $theirs" --scene 1 --size 60x40 \
    --out "$dir/ok.png" --frames "$dir/sticky"
  cmp -s "$dir/secret" "$dir/secret.was" || failed "a picture went through another user's link"
  [ ! -e "$dir/ok.png" ] || failed "a refused link still let another picture be written"
  left=$(find "$dir/sticky" "$dir/theirs" "$dir" -maxdepth 1 -name '*.part*')
  [ -z "$left" ] || failed "refused links left: $left"
  says 0 '' --scene 3 --seed 7 --size 64x48 --out "$dir/sticky/mine.png"
  cmp -s "$dir/mine.png" "$dir/s3.png" || failed "a link of our own in a sticky folder: not followed"
  says 0 '' --scene 3 --seed 7 --size 64x48 --out "$dir/theirs/o.png"
  cmp -s "$dir/their.png" "$dir/s3.png" || failed "the folder owner's link: not followed"
  rm -rf "$dir/sticky" "$dir/theirs" "$dir"/secret* "$dir/mine.png" "$dir/their.png"
fi

# A full disk: a tmpfs of one page in a mount namespace of its own (as root, or as a user where
# user namespaces are allowed). The picture's writes fail with ENOSPC partway: one line in the
# system's words, no libpng line, and no temporary file left on the disk.
mkdir "$dir/full"
full=$(unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs "$1" && shift && "$@"; echo "status $?"' \
  sh "$dir/full" "$render" --scene 3 --size 400x300 --out "$dir/full/a.png" 2>&1) ||
  full=$(unshare -r -m sh -c 'mount -t tmpfs -o size=4k tmpfs "$1" && shift && "$@"; echo "status $?"' \
    sh "$dir/full" "$render" --scene 3 --size 400x300 --out "$dir/full/a.png" 2>&1)
if ! grep -q '^status ' <<<"$full"; then
  echo "full disk: skipped, no tmpfs could be mounted here: $full"
elif [ "$full" != "$r: cannot write $dir/full/a.png: No space left on device"$'\n'"status 2" ]; then
  failed "full disk said: $full"
else
  echo "full disk: $(head -n1 <<<"$full")"
fi
[ -z "$(ls -A "$dir/full")" ] || failed "the full disk run left: $(ls -A "$dir/full")"

# Frames: one per 1/F s of the window's paced drawing time, then the finished picture, into a
# folder made with its parents (mode 0777 less the umask). Scene 43 paces over half a second on
# 120 x 60 pixels; at 4 per second that is at least three frames, the last the final picture.
(umask 027 && "$render" --scene 43 --seed 3 --size 120x60 --out "$dir/f.png" \
  --frames "$dir/new/frames/" --fps 4) || failed "frames into a new folder: status $?"
modes=$(stat -c '%a' "$dir/new" "$dir/new/frames" | tr '\n' ' ')
[ "$modes" = "750 750 " ] || failed "the frames folders have modes $modes, not 750"
count=$(ls "$dir/new/frames" | wc -l)
if [ "$count" -lt 3 ] || [ "$(ls "$dir/new/frames" | head -n1)" != frame00001.png ]; then
  failed "frames written: $(ls "$dir/new/frames" | tr '\n' ' ')"
fi
if ! cmp -s "$dir/f.png" "$dir/new/frames/$(ls "$dir/new/frames" | tail -n1)"; then
  failed "the last frame is not the finished picture"
fi

# --contact-sheet with --reveal writes the sheet of depth maps beside the sheet of dots.
says 0 '' --contact-sheet "$dir/sheet.png" --reveal "$dir/depths.png" --seed 7 --size 60x40
for f in sheet depths; do
  head -c 8 "$dir/$f.png" 2>/dev/null | od -An -c | grep -q 'P   N   G' ||
    failed "--contact-sheet with --reveal did not write $f.png"
done

# A list of scenes runs one tick for each: scene 1 after scene 43 is drawn in pixels, unlike
# scene 1 on its own, and is the picture two ticks of the list leave.
says 0 '' --scene 43,1 --seed 5 --size 90x60 --out "$dir/list.png"
says 0 '' --scene 43,1 --ticks 2 --seed 5 --size 90x60 --out "$dir/two.png"
says 0 '' --scene 43 --seed 5 --size 90x60 --out "$dir/one.png"
if ! cmp -s "$dir/list.png" "$dir/two.png" || cmp -s "$dir/list.png" "$dir/one.png"; then
  failed "--scene 43,1 did not run two ticks"
fi

echo "renderer_cli: $failures failed"
[ "$failures" -eq 0 ]
