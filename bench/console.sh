#!/usr/bin/env bash
# Console throughput: 60-byte lines (58 characters and CR LF) through the console
# kit, against cat of the same bytes, into a drained pseudo-terminal and to /dev/null.
#
#   bench/console.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 100, in units of 2^20 bytes),
# BENCH_RUNS (5), BENCH_WARMUP (1), BENCH_OUT (where the tables go; default
# BUILD_DIR/bench-results).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" console.sh 100 kitwrite ptydrain
kitwrite=$build/bin/kitwrite
ptydrain=$build/bin/ptydrain

work=$(mktemp -d /tmp/vorn-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
data=$work/lines.txt
"$kitwrite" "$mb" --emit > "$data"
bytes=$(stat -c %s "$data")
lines=$((bytes / 60))

# Before timing: the kit's transcript is the file with CR LF turned into "\n", and
# the kit ends well on the pseudo-terminal (hyperfine also stops at a failed run).
if ! cmp -s <("$kitwrite" 1 </dev/null) <("$kitwrite" 1 --emit | tr -d '\r'); then
  echo "console.sh: the kit's teletype output differs from the data file" >&2
  exit 1
fi
"$ptydrain" "$kitwrite" 1

echo "console: $lines lines of 60 bytes, $bytes bytes ($mb MB), $runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo

# No shell between hyperfine and the commands (-N): each runs with standard input
# and standard output on /dev/null (--output=null). ptydrain gives its command a
# pseudo-terminal for both and reads the other end.
hyperfine -N --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --export-markdown "$out/console.md" --export-csv "$out/console.csv" \
  -n "kit terminal (pty)"  "$ptydrain $kitwrite $mb" \
  -n "cat (pty)"           "$ptydrain cat $data" \
  -n "kit teletype (null)" "$kitwrite $mb" \
  -n "cat (null)"          "cat $data"

echo
cat "$out/console.md"
echo

# Ratios from the mean times: the CSV's rows follow the order of the commands above.
awk -F, -v mb="$mb" '
  NR > 1 { mean[NR - 1] = $2 }
  END {
    speedup = mean[2] / mean[1]
    slowdown = mean[3] / mean[4]
    printf "kit terminal vs cat into the pty:  kit is %.1fx faster than cat (goal: at least 5x)  %s\n", \
      speedup, (speedup >= 5 ? "MET" : "MISSED")
    printf "kit teletype vs cat to /dev/null:  kit takes %.2fx the time of cat (goal: at most 3x)  %s\n", \
      slowdown, (slowdown <= 3 ? "MET" : "MISSED")
    printf "throughput (MB/s): kit pty %.0f, cat pty %.0f, kit null %.0f, cat null %.0f\n", \
      mb / mean[1], mb / mean[2], mb / mean[3], mb / mean[4]
  }' "$out/console.csv"
echo "tables: $out/console.md, $out/console.csv"
