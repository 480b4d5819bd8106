#!/usr/bin/env bash
# VORNTYPE printing a large DOS text file to a capture file (the printer port as
# VORN_LPT1 names it), one flushed write per character as a printer wants it,
# against `dd bs=1` writing the same bytes one at a time; and VORNTYPE's peak memory.
#
#   bench/vorntype.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 10, in units of 2^20 bytes),
# BENCH_RUNS (3), BENCH_WARMUP (1), BENCH_OUT (where the tables go; default
# BUILD_DIR/bench-results), BENCH_DIR (where the data file is kept and used again by
# later runs; default a temporary folder under /tmp, removed at the end).
#
# The program's own waits (the status query before each initialisation and the
# pause after the font: about 2.5 s) are sleeps: they count in its wall time, not
# in its CPU time, which is what is compared.
set -euo pipefail

bench_build=${1:-build}
BENCH_RUNS=${BENCH_RUNS:-3}
. "$(dirname "$0")/common.sh" vorntype.sh 10 VORNTYPE dostext
vorntype=$build/bin/VORNTYPE
dostext=$build/bin/dostext

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vorntype-${mb}MB
else
  data_dir=$scratch/data
fi
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
outputs="LPT.OUT DD.OUT"
trap 'cd "$data_dir" && rm -f $outputs; rm -rf "$scratch"' EXIT
data=$data_dir/BIG.TXT
if [[ ! -s $data ]]; then
  # dostext's text, its lines cut at 80 characters: each line is one printed row.
  "$dostext" letters "$mb" | LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s\r\n", substr($0, 1, 80) }' \
    > "$data.part"
  mv "$data.part" "$data"
fi
bytes=$(stat -c %s "$data")
lines=$(wc -l < "$data")
cd "$data_dir"

# What the Diconix gets: its initialisation (ESC @), font 5 (ESC ! 36 ESC 2), every
# line with CR LF (an empty line as one blank), and the initialisation again with an
# empty line. dd writes the same bytes.
{
  printf '\033@\033!$\0332'
  LC_ALL=C awk '{ sub(/\r$/, ""); if ($0 == "") $0 = " "; printf "%s\r\n", $0 }' BIG.TXT
  printf '\033@\r\n'
} > "$scratch/expected"
cp "$scratch/expected" EXPECTED.BIN
outputs="$outputs EXPECTED.BIN"

# Keys through a pipe: Return for the input name of the command line, to the
# printer, the Diconix, its font 5, its default spacing, margin 0, width 80 and no
# delay; then 9999 rows a page, confirmed, at the start and at every pause; No to
# AGAIN.
pauses=$(( (lines - 1) / 9999 + 1 ))
keys=$scratch/keys
{
  printf '\n\n\n\n\n\n\n\n'
  for ((i = 0; i < pauses; i++)); do printf '9999\n\n'; done
  printf 'n\n'
} > "$keys"

program="VORN_LPT1=$data_dir/LPT.OUT $vorntype BIG.TXT < $keys"
loop="dd if=EXPECTED.BIN of=DD.OUT bs=1 status=none"
prepare="rm -f LPT.OUT DD.OUT"

# Before timing: the capture holds exactly the expected bytes, and so does dd's.
sh -c "$prepare"
sh -c "$program" > "$scratch/transcript.txt" || { echo "vorntype.sh: the program failed" >&2; exit 1; }
cmp -s LPT.OUT EXPECTED.BIN || { echo "vorntype.sh: the capture differs from the expected bytes" >&2; exit 1; }
sh -c "$loop"
cmp -s DD.OUT EXPECTED.BIN || { echo "vorntype.sh: dd's copy differs" >&2; exit 1; }

echo "vorntype: $bytes bytes ($mb MB) in $lines lines, printed to a capture file;" \
  "$runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo

hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --prepare "$prepare" \
  --export-markdown "$out/vorntype.md" --export-csv "$out/vorntype.csv" \
  -n "VORNTYPE" "$program" \
  -n "dd bs=1"  "$loop"

echo
cat "$out/vorntype.md"
echo

# Peak memory of one run of each command, each starting with no output files.
bench_peak VORNTYPE "$program" "$prepare"
bench_peak "dd bs=1" "$loop" "$prepare"

# The row of the suite's table. Goals: VORNTYPE takes at most 1.5x the CPU time of
# dd bs=1 (its wall time holds its own waits), and its peak memory is below 8 MiB.
bench_row "printing ($mb MB)" VORNTYPE "dd bs=1" "cpu <= 1.5 && kib < 8192"
echo
bench_table "$bench_rows"
echo "tables: $out/vorntype.md, $out/vorntype.csv, $bench_rows"
