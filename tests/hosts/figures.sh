#!/usr/bin/env bash
# The timings of the tests with real hosts, over several runs: for each host's action, the
# median and the slowest of the times from it to the module's (or saver's) first dots, first
# complete picture, or end. The tests print each figure as they measure it ("figure: ...").
#   tests/hosts/figures.sh [BUILD [RUNS]]   (default build, 5)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for run in $(seq 1 "$runs"); do
  echo "run $run of $runs" >&2
  ctest --test-dir "$build" -R '^host_' -V 2>&1 | sed -n 's/^[0-9]*: figure: //p' >>"$out" || true
done
# "LABEL: WHAT after N ms[, WHAT after N ms]", the label's "round K: " dropped.
awk '
  {
    sub(/round [0-9]+: /, "")
    n = split($0, parts, ": ")
    label = parts[1]
    for (i = 2; i < n; ++i) label = label ": " parts[i]
    m = split(parts[n], metrics, ", ")
    for (j = 1; j <= m; ++j) {
      if (!match(metrics[j], / after [0-9]+ ms/)) continue
      what = substr(metrics[j], 1, RSTART - 1)
      ms = substr(metrics[j], RSTART + 7, RLENGTH - 10) + 0
      key = label " | " what
      if (!(key in count)) order[++keys] = key
      values[key, ++count[key]] = ms
    }
  }
  END {
    printf "%-70s %8s %8s %5s\n", "action | until", "median", "slowest", "n"
    for (k = 1; k <= keys; ++k) {
      key = order[k]
      c = count[key]
      for (a = 1; a <= c; ++a) v[a] = values[key, a]
      for (a = 2; a <= c; ++a)
        for (b = a; b > 1 && v[b - 1] > v[b]; --b) { t = v[b]; v[b] = v[b - 1]; v[b - 1] = t }
      median = c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
      printf "%-70s %6d ms %6d ms %5d\n", key, median, v[c], c
    }
  }' "$out"
