#!/usr/bin/env bash
# The renderer at the edge of what it can do: a size it has no memory for (or an address space too
# small for the depth reveal), or a picture over the file size limit, is refused in one line with
# status 2, and a run ended by a signal dies of that signal; none leaves a file behind, not even a
# temporary one, in the output folder or the frames folder.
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

# An address space of 100 MB and 200 MB (ulimit -v) at 4K with the depth reveal, and with the
# contact sheets: the run either writes the pictures it writes without the limit (the stripes of
# the threads it could not start matched on one) or says in one line that the memory ran out,
# naming the limit, with status 2. It never aborts, and leaves no file, not even the picture
# whose reveal it could not make.
"$render" --scene 3 --size 3840x2160 --out "$dir/free.png" --reveal "$dir/free-depth.png"
runs=("102400 --scene 3 --out $dir/out/a.png" "200000 --scene 3 --out $dir/out/a.png"
  "102400 --contact-sheet $dir/out/a.png")
for run in "${runs[@]}"; do
  read -r limit args <<<"$run"
  # shellcheck disable=SC2086
  out=$( (ulimit -v "$limit" && "$render" --size 3840x2160 $args --reveal "$dir/out/d.png") 2>&1)
  status=$?
  if [ "$status" -eq 0 ]; then
    if [[ $args == --scene* ]] &&
      ! { cmp -s "$dir/out/a.png" "$dir/free.png" && cmp -s "$dir/out/d.png" "$dir/free-depth.png"; }
    then
      echo "FAIL: ulimit -v $limit $args: other pictures than without the limit"
      failures=$((failures + 1))
    fi
    rm -f "$dir/out/a.png" "$dir/out/d.png"
  elif [ "$status" -ne 2 ] ||
    [ "$out" != "stereosaver-render: not enough memory to render 3840x2160 under ulimit -v $limit" ]
  then
    echo "FAIL: ulimit -v $limit $args -> status $status: $out"
    failures=$((failures + 1))
  fi
  nothing_left "ulimit -v $limit $args"
done

# A picture over the file size limit: a write that fails, as on a full disk, not SIGXFSZ.
out=$( (ulimit -f 16 && "$render" --scene 46 --size 1200x900 --out "$dir/out/a.png") 2>&1)
status=$?
if [ "$status" -ne 2 ] || [ "$out" != "stereosaver-render: cannot write $dir/out/a.png: File too large" ]
then
  echo "FAIL: over the file size limit -> status $status: $out"
  failures=$((failures + 1))
fi
nothing_left "a run over the file size limit"

# start_run yes|no: a long run in the background (pid in $pid), once its temporary file (and a
# few frames) exist, so that what comes next comes mid-run.
start_run() {
  local frames=$1
  args=(--scene 46 --size 1200x900 --ticks 1000 --out "$dir/out/a.png")
  [ "$frames" = yes ] && args+=(--frames "$dir/frames" --fps 240)
  # A shell's background job would ignore SIGINT and SIGQUIT, and so would the renderer.
  env --default-signal=INT,QUIT "$render" "${args[@]}" 2>"$dir/stderr" &
  pid=$!
  for _ in $(seq 200); do
    [ -n "$(ls -A "$dir/out")" ] && { [ "$frames" = no ] || [ -n "$(ls -A "$dir/frames")" ]; } && break
    sleep 0.01
  done
  sleep 0.2
}

# Every signal that ends the program, with and without frames being written (the faults aside,
# which belong to the sanitizers). No core files: QUIT, XCPU and ABRT would leave them.
ulimit -c 0
runs=("INT yes" "TERM yes" "HUP yes" INT TERM HUP QUIT USR1 USR2 ALRM XCPU VTALRM ABRT RTMIN+1)
for run in "${runs[@]}"; do
  read -r sig frames <<<"$run"
  frames=${frames:-no}
  start_run "$frames"
  kill "-$sig" "$pid"
  wait "$pid" 2>/dev/null  # the shell's word on how it died is the status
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

# SIGPIPE only ever means a write to a pipe nobody reads: the renderer takes no notice. Nor does
# it of a signal ignored when it started, as nohup ignores SIGHUP.
for ignored in PIPE HUP; do
  ignoring=()
  [ "$ignored" = HUP ] && ignoring=(--ignore-signal=HUP)
  env "${ignoring[@]}" "$render" --scene 46 --size 1200x900 --ticks 1000 --out "$dir/out/a.png" \
    2>"$dir/stderr" &
  pid=$!
  sleep 0.3
  kill "-$ignored" "$pid"
  sleep 0.2
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL: SIG$ignored ended the renderer with status $?"
    failures=$((failures + 1))
  fi
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  nothing_left "SIG$ignored, then SIGTERM"
done
echo "renderer_limits: $failures failed"
[ "$failures" -eq 0 ]
