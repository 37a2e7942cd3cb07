#!/usr/bin/env bash
# Hostile command lines for the renderer, run as a process (built with the sanitizers): each one
# is refused with status 2 and exactly one line on stderr, nothing on stdout, no crash and no
# file left behind, not even a temporary one.
set -u
render=$1
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir "$dir/out" "$dir/locked"
chmod a-w "$dir/locked"
out=$dir/out/a.png
failures=0
cases=0

refused() {  # refused WHAT ARGS...: status 2, one line on stderr, nothing else, no files
  local what=$1 status lines
  shift
  cases=$((cases + 1))
  "$render" "$@" >"$dir/stdout" 2>"$dir/stderr"
  status=$?
  lines=$(wc -l <"$dir/stderr")
  if [ "$status" -ne 2 ] || [ "$lines" -ne 1 ] || [ -s "$dir/stdout" ] ||
    ! grep -q '^stereosaver-render: ' "$dir/stderr"; then
    echo "FAIL: $what -> status $status, $lines lines: $(head -c 600 "$dir/stderr")"
    failures=$((failures + 1))
  fi
  local left
  left=$(cd "$dir" && find . -mindepth 1 ! -name . ! -name out ! -name locked ! -name stdout \
    ! -name stderr)
  if [ -n "$left" ]; then
    echo "FAIL: $what left files: $left"
    failures=$((failures + 1))
    rm -rf "${dir:?}/out/"* "$dir"/*.part*
  fi
}

big=$(printf '9%.0s' $(seq 1 400))
long=$(head -c 100000 /dev/zero | tr '\0' 'a')

# Sizes: zero, negative, past the limit, overflowing, malformed.
for size in 0x0 0x10 10x0 -1x10 10x-1 16385x1 1x16385 2147483648x1 1x4294967297 \
  "${big}x1" 1x1x1 x10 10x x 1X 10 '' ' 1x1' '1x1 ' +1x1 1.5x2 0x10x10 1e3x1 1xX1; do
  refused "--size '$size'" --size "$size" --out "$out"
done
# Numbers that overflow or are not numbers at all.
for seed in -1 4294967296 18446744073709551616 "$big" 1e3 0x10 '' ' 1' nan; do
  refused "--seed '$seed'" --seed "$seed" --out "$out"
done
for ticks in 0 -1 100001 9223372036854775808 "$big" 1.0 ''; do
  refused "--ticks '$ticks'" --ticks "$ticks" --out "$out"
done
for t in 0 -0 -1 1440.5 1e308 inf -inf nan NaN '' "$big"; do
  refused "--twips-per-pixel '$t'" --twips-per-pixel "$t" --out "$out"
done
for fps in 0 241 -30 "$big" ''; do
  refused "--fps '$fps'" --frames "$dir/out" --fps "$fps" --out "$out"
done
refused "--fps without --frames" --fps 10 --out "$out"
# Scene lists: empty, empty items, out of range, overflowing.
for list in '' , ,1 1, 1,,2 0 55 -1 1-3 "$big" 2147483648 ' 1 2' 1.0; do
  refused "--scene '$list'" --scene "$list" --out "$out"
done
# Options: unknown, missing values, no output, stray words.
refused "unknown option" --bogus --out "$out"
refused "a lone dash" - --out "$out"
refused "a double dash" -- --out "$out"
refused "--out without a value" --scene 1 --out
refused "an empty --out" --out ''
refused "no --out" --scene 1 --size 10x10
refused "repeated options, the last one bad" --size 10x10 --size 0x0 --out "$out"
refused "a 100000-byte option" "--$long" 1 --out "$out"
refused "a 100000-byte size" --size "$long" --out "$out"
refused "an empty --frames" --frames '' --out "$out"
# Newlines and other control characters in what a refusal quotes: still one line.
nl=$'\n'
refused "a newline in a size" --size "10x10${nl}x" --out "$out"
refused "a newline in an unknown option" "--x${nl}y" 1 --out "$out"
refused "a newline in a scene list" --scene "1${nl}2" --out "$out"
refused "a carriage return and escape in a seed" --seed $'7\r\e[2J' --out "$out"
refused "a newline in an unwritable path" --scene 1 --size 8x8 --out "$dir/missing${nl}folder/a.png"
# Paths that cannot be written: refused before any drawing, and nothing is left behind.
refused "--out into a missing folder" --scene 1 --size 8x8 --out "$dir/missing/deeper/a.png"
refused "--out naming a folder" --scene 1 --size 8x8 --out "$dir/out"
refused "--frames under a device node" --scene 1 --size 8x8 --frames /dev/null/f --out "$out"
refused "--out naming a device node" --scene 1 --size 8x8 --out /dev/null
# Folders nobody may write to; /proc refuses even root.
refused "--out into /proc" --scene 1 --size 8x8 --out /proc/a.png
refused "--frames into /proc" --scene 1 --size 8x8 --frames /proc --out "$out"
if [ "$(id -u)" -ne 0 ]; then
  refused "--out into a folder without write access" --scene 1 --size 8x8 --out "$dir/locked/a.png"
  refused "--frames into a folder without write access" --scene 1 --size 8x8 \
    --frames "$dir/locked" --out "$out"
fi

# A repeated option that is good every time takes the last value, and the run works.
"$render" --size 10x10 --size 12x9 --scene 5 --scene 1,2 --out "$out" 2>"$dir/stderr"
status=$?
cases=$((cases + 1))
if [ "$status" -ne 0 ] || [ "$(od -An -tu1 -j16 -N8 "$out" | tr -s ' ')" != " 0 0 0 12 0 0 0 9" ]; then
  echo "FAIL: repeated good options -> status $status: $(cat "$dir/stderr")"
  failures=$((failures + 1))
fi
rm -f "$out"

echo "hostile_args: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
