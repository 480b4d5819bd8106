#!/usr/bin/env bash
# Name lookups in a directory of 30,000 entries: the first lookup (the directory read
# and named) and later ones (what was read kept while the directory is unchanged),
# timed by Google Benchmark in the small program dirlookup.
#
#   bench/dirlookup.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_ENTRIES (default 30000), BENCH_OUT (where the
# table goes; default BUILD_DIR/bench-results), BENCH_DIR (the folder that holds the
# directory while it is measured; default /tmp). A quiet folder gives steadier
# figures: a path component that other programs change (as /tmp often is) is read
# again after each change.
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" dirlookup.sh 0 dirlookup
entries=${BENCH_ENTRIES:-30000}

echo "dirlookup: $entries entries (half of them long names with aliases), in ${BENCH_DIR:-/tmp}"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo

# Time is wall clock, CPU the process's; "reads" counts the directories read per
# lookup (every component of the path on a first lookup, none later).
BENCH_ENTRIES=$entries "$build/bin/dirlookup" --benchmark_counters_tabular=true \
  --benchmark_out="$out/dirlookup.json" --benchmark_out_format=json 2>&1 |
  grep -v 'Library was built as DEBUG'

# The rows of the suite's table: a later lookup against the first (the directory
# read and named), from the JSON that Google Benchmark wrote (times in seconds). The
# goal: a later lookup costs well under a millisecond.
figures=$(awk '
  /"name":/ { name = $2; gsub(/[",]/, "", name) }
  /"real_time":/ { real[name] = $2 + 0 }
  /"cpu_time":/ { cpu[name] = $2 + 0 }
  /"time_unit":/ {
    unit = $2; gsub(/[",]/, "", unit)
    scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1
    real[name] *= scale; cpu[name] *= scale
  }
  END {
    printf "%.9f %.9f %.9f %.9f %.9f %.9f\n", real["BM_FirstLookup"], cpu["BM_FirstLookup"],
      real["BM_LaterLookup"], cpu["BM_LaterLookup"], real["BM_LaterComponent"], cpu["BM_LaterComponent"]
  }' "$out/dirlookup.json")
read -r first_wall first_cpu later_wall later_cpu component_wall component_cpu <<< "$figures"
echo
bench_record "name lookup ($entries entries)" "later lookup" "$later_wall" "$later_cpu" \
  "first lookup" "$first_wall" "$first_cpu" "ours_wall < 0.001"
bench_record "name lookup ($entries entries)" "later component" "$component_wall" "$component_cpu" \
  "first lookup" "$first_wall" "$first_cpu" "ours_wall < 0.001"
echo
bench_table "$bench_rows"
