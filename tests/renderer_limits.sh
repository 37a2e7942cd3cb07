#!/usr/bin/env bash
# The renderer at the edge of what it can do: a size it has no memory for is refused in one line
# with status 2, and a run ended by SIGINT, SIGTERM or SIGHUP dies of that signal; neither leaves
# a file behind, not even a temporary one, in the output folder or the frames folder.
set -u
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
nothing_left() {  # nothing_left WHAT
  local left
  left=$(find "$dir/out" "$dir/frames" -mindepth 1)
  if [ -n "$left" ]; then
    echo "FAIL: $1 left: $left"
    failures=$((failures + 1))
    rm -rf "${dir:?}/out/"* "${dir:?}/frames/"*
  fi
}
mkdir "$dir/out" "$dir/frames"

# 16384 x 16384 needs 256 MiB for the surface alone (a byte per pixel).
out=$( (ulimit -v 200000 && "$render" --scene 46 --size 16384x16384 --out "$dir/out/a.png") 2>&1)
status=$?
if [ "$status" -ne 2 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -q 'not enough memory' <<<"$out"; then
  echo "FAIL: no memory for the size -> status $status: $out"
  failures=$((failures + 1))
fi
nothing_left "a run without memory"

for sig in INT TERM HUP; do
  for frames in no yes; do
    args=(--scene 46 --size 1200x900 --ticks 1000 --out "$dir/out/a.png")
    [ "$frames" = yes ] && args+=(--frames "$dir/frames" --fps 240)
    "$render" "${args[@]}" 2>"$dir/stderr" &
    pid=$!
    # Until the temporary file (and a few frames) exist, so that the signal comes mid-run.
    for _ in $(seq 200); do
      [ -n "$(ls -A "$dir/out")" ] && { [ "$frames" = no ] || [ -n "$(ls -A "$dir/frames")" ]; } && break
      sleep 0.01
    done
    sleep 0.2
    kill "-$sig" "$pid"
    wait "$pid"
    status=$?
    want=$((128 + $(kill -l "$sig")))
    if [ "$status" -ne "$want" ]; then
      echo "FAIL: SIG$sig (frames $frames) -> status $status, want $want: $(cat "$dir/stderr")"
      failures=$((failures + 1))
    fi
    # Frames written in full before the signal stay; no partial one does, nor the picture.
    rm -f "$dir"/frames/frame?????.png
    nothing_left "SIG$sig (frames $frames)"
  done
done
echo "renderer_limits: $failures failed"
[ "$failures" -eq 0 ]
