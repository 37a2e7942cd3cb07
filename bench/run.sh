#!/usr/bin/env bash
# What `make bench` runs: the headless benchmarks, the short table of bench/summary.sh, and the
# saver's figures in a real window under Xvfb (bench/window_figures.sh) when one can be started.
# By default it keeps under a minute: the hot paths, every scene paced once, the whole tick of the
# slowest one and the depth reveal. BENCH_ALL=1 runs every benchmark five times (every scene's tick
# 31 times) and shows them all.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bench=$build/stereobench
if [ ! -x "$bench" ]; then
  echo "no $bench: CMake found no Google Benchmark when configuring (Debian: libbenchmark-dev)"
  exit 2
fi
out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"

# run NAME ARGS...: one pass into NAME.json, its console output (shown on failure) into NAME.txt.
run() {
  local name=$1
  shift
  if ! "$bench" "$@" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    >"$out/$name.txt" 2>&1; then
    cat "$out/$name.txt"
    exit 1
  fi
}

if [ "${BENCH_ALL:-}" = 1 ]; then
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/all.json" --benchmark_out_format=json
  seconds=20
else
  echo "benchmarks: hot paths, all 54 scenes paced, the slowest scene's tick, the depth reveal"
  run paths --benchmark_filter='^(BM_PlotPen1|BM_YieldThroughHost|BM_DrawTiledField)'
  # The window's charges are the same every run: the slowest scene is too.
  run scenes --benchmark_filter='^BM_PacedTick/'
  slowest=$(bench/summary.sh --slowest-scene "$out/scenes.json")
  run tick --benchmark_filter="^BM_Tick/$slowest/"
  run reveal --benchmark_filter='^BM_MatchRepeats/scene:1/'
  seconds=12
fi
echo
bench/summary.sh "$out"/*.json
echo

# The window's figures need an X server of our own and the probe built with the window tests.
why=
if ! command -v Xvfb >/dev/null; then
  why="Xvfb is not installed (make test-deps installs it)"
elif [ ! -x "$build/stereosaver" ] || [ ! -x "$build/xprobe" ]; then
  why="$build/stereosaver or $build/xprobe was not built (make test-deps, then make build)"
fi
if [ -z "$why" ] && figures=$(BUILD=$build bench/window_figures.sh "$seconds" 2>&1); then
  echo "$figures"
else
  [ -n "$why" ] || why=$(tail -n1 <<<"$figures")
  echo "window figures: skipped, $why"
fi
