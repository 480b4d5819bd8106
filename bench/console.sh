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

kit_pty="$ptydrain $kitwrite $mb"
cat_pty="$ptydrain cat $data"
kit_null="$kitwrite $mb"
cat_null="cat $data"

# No shell between hyperfine and the commands (-N): each runs with standard input
# and standard output on /dev/null (--output=null). ptydrain gives its command a
# pseudo-terminal for both and reads the other end.
hyperfine -N --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --export-markdown "$out/console.md" --export-csv "$out/console.csv" \
  -n "kit terminal (pty)"  "$kit_pty" \
  -n "cat (pty)"           "$cat_pty" \
  -n "kit teletype (null)" "$kit_null" \
  -n "cat (null)"          "$cat_null"

echo
cat "$out/console.md"
echo

# Peak memory of one run of each command.
bench_peak "kit terminal (pty)" "$kit_pty"
bench_peak "cat (pty)" "$cat_pty"
bench_peak "kit teletype (null)" "$kit_null"
bench_peak "cat (null)" "$cat_null"

# The rows of the suite's table, from the mean times. Goals: the kit puts the text on
# a terminal at least 5x faster than cat (it sends a frame at most ~30 times a
# second), and takes at most 3x the time of cat when nothing shows it.
bench_row "console text into a pty ($mb MB)" "kit terminal (pty)" "cat (pty)" "wall <= 0.2"
bench_row "console text to /dev/null ($mb MB)" "kit teletype (null)" "cat (null)" "wall <= 3"
echo
bench_table "$bench_rows"
echo "tables: $out/console.md, $out/console.csv, $bench_rows"
