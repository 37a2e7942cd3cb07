#!/usr/bin/env bash
# reveal_same.sh REF_RENDER NEW_RENDER [JOBS]: whether two builds of stereosaver-render write the
# same pictures, byte for byte, with --reveal: every scene at 640x480, 1920x1080 and 2560x1440
# (seed 7), some at 3840x2160, at --pixel-scale 2 and from seed 2026; depth maps, at a pixel scale
# too; and the contact sheets with their depth sheet. Both the picture and its reveal are compared.
# For a change to the matcher that must not change what it finds; not a test (it takes minutes).
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 REF_RENDER NEW_RENDER [JOBS]" >&2
  exit 2
fi
ref=$(realpath "$1")
new=$(realpath "$2")
jobs=${3:-6}
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A map to bring, as a user would: the depth the reveal reads in scene 15, small.
"$ref" --scene 15 --seed 7 --size 320x180 --out "$dir/s15.png" --reveal "$dir/s15-map.png" ||
  exit 2

runs=()
for size in 640x480 1920x1080 2560x1440; do
  for scene in $(seq 1 54); do runs+=("--scene $scene --seed 7 --size $size"); done
done
for scene in 1 3 11 15 21 37 40 54; do runs+=("--scene $scene --seed 7 --size 3840x2160"); done
for scene in 1 3 15 21 23 40; do runs+=("--scene $scene --seed 7 --size 1920x1080 --pixel-scale 2"); done
for scene in $(seq 1 5 54); do runs+=("--scene $scene --seed 2026 --size 1920x1080"); done
for map in "$here/docs/gallery/shapes-map.png" "$dir/s15-map.png"; do
  for size in 640x480 1920x1080 2560x1440; do runs+=("--depth $map --seed 7 --size $size"); done
  runs+=("--depth $map --seed 7 --size 2560x1440 --pixel-scale 2")
done
runs+=("--contact-sheet SHEET --seed 7" "--contact-sheet SHEET --seed 7 --size 240x135")

# One run of both builds: "same N" or "DIFF: what".
compare() {
  local n=$1 args=$2 out
  for which in ref new; do
    out="$dir/$n-$which"
    local render=$ref
    [ $which = new ] && render=$new
    if [[ $args == --contact-sheet* ]]; then
      # shellcheck disable=SC2086
      "$render" ${args/SHEET/$out.png} --reveal "$out-depth.png" >/dev/null 2>&1 ||
        { echo "FAIL: $which $args"; return; }
    else
      # shellcheck disable=SC2086
      "$render" $args --out "$out.png" --reveal "$out-depth.png" >/dev/null 2>&1 ||
        { echo "FAIL: $which $args"; return; }
    fi
  done
  local files=0
  for suffix in .png -depth.png; do
    if ! cmp -s "$dir/$n-ref$suffix" "$dir/$n-new$suffix"; then
      echo "DIFF: $args ($suffix)"
      return
    fi
    files=$((files + 1))
  done
  rm -f "$dir/$n-"*
  echo "same $files"
}
export -f compare
export ref new dir

# Each run numbered, for its files' names; the child shell reads its line.
# shellcheck disable=SC2016
printf '%s\n' "${runs[@]}" | awk '{print NR "\t" $0}' |
  xargs -P "$jobs" -d '\n' -n 1 bash -c 'IFS=$'"'"'\t'"'"' read -r n args <<<"$1"; compare "$n" "$args"' _ \
    >"$dir/results"
same=$(awk '$1 == "same" {n += $2} END {print n + 0}' "$dir/results")
grep -v '^same' "$dir/results"
echo "${#runs[@]} runs, $same files identical, $(grep -vc '^same' "$dir/results") runs differing or failing"
! grep -qv '^same' "$dir/results"
