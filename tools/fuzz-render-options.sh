#!/usr/bin/env bash
# Fuzzes the renderer's argument parser with libFuzzer for a bounded time (default 300 s):
#   tools/fuzz-render-options.sh [SECONDS]
# Needs clang++ and its runtime (Debian: clang, libclang-rt-dev). Builds into build-fuzz/ and
# keeps the corpus there; a crash leaves its input in build-fuzz/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=build-fuzz
mkdir -p "$out/corpus"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined,float-cast-overflow
  -fno-sanitize-recover=all -DSTEREO_LIBFUZZER -DSTEREO_VERSION='"fuzz"' -Isrc)
sources=(tests/sanitize/options_fuzz.cpp src/app/render_options.cpp src/app/command_line.cpp
  src/shell/printable.cpp)
clang++ "${flags[@]}" "${sources[@]}" -o "$out/options_fuzzer"
# Seeds: command lines a user types, arguments separated by zero bytes.
seed() { printf '%s\0' "$@" >"$out/corpus/seed-$(printf '%s' "$*" | cksum | cut -d' ' -f1)"; }
seed --scene 1,43,54 --seed 7 --size 1920x1080 --out a.png
seed --size 7680x4320 --ticks 300 --twips-per-pixel 15 --out a.png --frames f --fps 30
seed --list
seed --scene 0 --out a.png
"$out/options_fuzzer" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus"
