#!/usr/bin/env bash
# Prints the short table of `make bench` from Google Benchmark JSON files: plot, yield, the tiled
# field, the slowest scene, a whole picture and the depth reveal. Medians of repetitions where the
# files hold them. The slowest scene is the one the window takes longest to draw (BM_PacedTick's
# paced_s: the same charges every run, where the CPU times of the seven scenes with falling discs
# lie within a few per cent of each other and change places from run to run); its own drawing and
# its whole tick are both from BM_Tick, the same ticks on one clock.
# Usage: bench/summary.sh FILE.json...; bench/summary.sh --slowest-scene FILE... prints only the
# number of the slowest scene.
set -eu
mode=table
if [ "${1:-}" = --slowest-scene ]; then
  mode=slowest
  shift
fi
[ $# -gt 0 ] || { echo "usage: bench/summary.sh [--slowest-scene] FILE.json..." >&2; exit 2; }

# The JSON writer puts one "key": value per line; a record ends with its closing brace.
awk -v mode="$mode" '
  function ns(value, unit) {
    return value * (unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1)
  }
  function shown(t) {
    if (t >= 1e9) return sprintf("%.3g s", t / 1e9)
    if (t >= 1e6) return sprintf("%.3g ms", t / 1e6)
    if (t >= 1e3) return sprintf("%.3g us", t / 1e3)
    return sprintf("%.3g ns", t)
  }
  /^ *"[a-z_]+": / {
    key = $0
    sub(/^ *"/, "", key)
    sub(/".*/, "", key)
    value = $0
    sub(/^ *"[a-z_]+": */, "", value)
    sub(/,$/, "", value)
    gsub(/"/, "", value)
    rec[key] = value
    if (key == "library_build_type") build = value
    if (key == "num_cpus") cpus = value
    next
  }
  /^ *},?$/ {
    kind = rec["run_type"] == "iteration" ? 1 : rec["aggregate_name"] == "mean" ? 2 : rec["aggregate_name"] == "median" ? 3 : 0
    if ("run_name" in rec && kind > 0) {
      name = rec["run_name"]
      sub(/\/iterations:[0-9]+/, "", name)
      sub(/\/repeats:[0-9]+/, "", name)
      # A median wins over a mean, and either over single runs of the same benchmark.
      if (kind >= best[name]) {
        best[name] = kind
        # Threaded figures are wall-clock time; the rest CPU time, steadier on a shared machine.
        time[name] = ns(name ~ /real_time$/ ? rec["real_time"] : rec["cpu_time"], rec["time_unit"])
        runs[name] = kind == 1 ? 1 : rec["repetitions"]
        if ("paced_s" in rec) paced[name] = rec["paced_s"] + 0
        # The tick and its scene, from the same samples.
        if ("tick_ms" in rec) {
          time[name "/tick"] = rec["tick_ms"] * 1e6
          time[name "/scene"] = rec["scene_ms"] * 1e6
          runs[name "/tick"] = runs[name "/scene"] = runs[name]
        }
      }
    }
    delete rec
  }
  function row(label, name) {
    if (name in time) {
      printf "  %-52s %10s%s\n", label, shown(time[name]), (runs[name] > 1 ? "  (median of " runs[name] ")" : "")
    } else {
      printf "  %-52s %10s\n", label, "not run"
    }
  }
  END {
    slowest = 0
    for (name in paced) {
      n = substr(name, 14)
      if (name ~ /^BM_PacedTick\/[0-9]+$/ && (slowest == 0 || paced[name] > paced["BM_PacedTick/" slowest])) slowest = n
    }
    if (mode == "slowest") {
      if (slowest == 0) exit 1
      print slowest
      exit 0
    }
    print "stereosaver, headless at 1920x1080" (cpus ? ", " cpus " CPUs" : "") ":"
    row("plot, pen 1, points scattered over the screen", "BM_PlotPen1/scattered")
    row("plot, pen 1, points within 64x64 pixels", "BM_PlotPen1/in_cache")
    row("yield to the host (one virtual call)", "BM_YieldThroughHost")
    row("the tiled field: 800 dots into 36 tiles", "BM_DrawTiledField")
    if (slowest) {
      row("slowest scene, its own drawing: scene " slowest, "BM_Tick/" slowest "/scene")
      row("a whole picture: the tick that draws scene " slowest, "BM_Tick/" slowest "/tick")
      printf "  %-52s %10s\n", "paced, as the window draws scene " slowest, shown(paced["BM_PacedTick/" slowest] * 1e9)
    } else {
      row("slowest scene", "BM_PacedTick")
    }
    row("depth reveal of scene 1, one core", "BM_MatchRepeats/scene:1/threads:1/real_time")
    row("depth reveal of scene 1, all cores", "BM_MatchRepeats/scene:1/threads:0/real_time")
    if (build == "debug") {
      print "  (Debian builds libbenchmark as DEBUG, hence its warning; the loops measured are"
      print "  compiled with the flags of this build.)"
    }
  }
' "$@"
