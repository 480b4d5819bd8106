#!/usr/bin/env bash
# VORNCROP's trimming of a large DOS text file (columns 1 to 74, trim mode, to a
# file, in teletype mode), against `cut -c 1-74` and `dd` copying the file; and
# VORNCROP's peak memory.
#
#   bench/vorncrop.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 200, in units of 2^20 bytes),
# BENCH_RUNS (5), BENCH_WARMUP (1), BENCH_OUT (where the tables go; default
# BUILD_DIR/bench-results), BENCH_DIR (where the data file is kept and used again by
# later runs, and where the copies are written; default a temporary folder under
# /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vorncrop.sh 200 VORNCROP dostext
vorncrop=$build/bin/VORNCROP
dostext=$build/bin/dostext

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vorncrop-${mb}MB
else
  data_dir=$scratch/data
fi
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
# The copies are written next to the data (the same file system), in files with
# DOS-valid names; the program makes its output file in lower case (out.txt).
outputs="out.txt OUT.TXT COPY.TXT CUT.TXT"
trap 'cd "$data_dir" && rm -f $outputs; rm -rf "$scratch"' EXIT
data=$data_dir/BIG.TXT
if [[ ! -s $data ]]; then
  "$dostext" letters "$mb" > "$data.part"
  mv "$data.part" "$data"
fi
bytes=$(stat -c %s "$data")
lines=$(wc -l < "$data")
cd "$data_dir"

# Keys for teletype mode, one line each: the names of the command line are taken
# without the editor, then Return takes the margin 0, the columns 1 and 74 and trim
# mode, and No to AGAIN. The output file is removed before every run, so the program
# never asks whether to overwrite it.
keys='\n\n\n\n\n\n'
program="printf '$keys' | $vorncrop BIG.TXT OUT.TXT"
copy="dd if=BIG.TXT of=COPY.TXT bs=128k"
columns="cut -c 1-74 BIG.TXT > CUT.TXT"
prepare="rm -f $outputs"

# Before timing: each command ends well, and the program's output is what trim mode
# gives: each line without its CR and trailing blanks (the data has no other control
# codes), columns 1 to 74 of that, and CR LF. cut keeps the CR of the lines of up to
# 73 characters and drops it from the longer ones, so its output is no DOS file.
sh -c "$prepare"
sh -c "$program" > "$scratch/transcript.txt"
sh -c "$copy" 2>/dev/null
sh -c "$columns"
if [[ $(LC_ALL=C tr -d '\r\n -~\206\204\224\217\216\231' < BIG.TXT | wc -c) != 0 ]]; then
  echo "vorncrop.sh: the data holds codes other than printable ASCII, CR LF and the letters" >&2
  exit 1
fi
LC_ALL=C sed 's/\r$//; s/ *$//' BIG.TXT | LC_ALL=C cut -c 1-74 | LC_ALL=C sed 's/$/\r/' \
  > "$scratch/expected.txt"
program_out=$(find . -maxdepth 1 -iname OUT.TXT | head -1)
if [[ -z $program_out ]] || ! cmp -s "$program_out" "$scratch/expected.txt"; then
  echo "vorncrop.sh: the program's output is not the file's columns 1 to 74 (or is missing)" >&2
  exit 1
fi
rm -f "$scratch/expected.txt"
cmp -s COPY.TXT BIG.TXT || { echo "vorncrop.sh: dd's copy differs from the data" >&2; exit 1; }
count=$(grep -Eo 'CONTAINS [0-9]+ ROWS' "$scratch/transcript.txt" | grep -Eo '[0-9]+' || true)
if [[ $count != "$lines" ]]; then
  echo "vorncrop.sh: the program reports ${count:-no} rows for $lines lines" >&2
  exit 1
fi
cut_bytes=$(stat -c %s CUT.TXT)
out_bytes=$(stat -c %s "$program_out")

echo "vorncrop: $bytes bytes ($mb MB) in $lines lines, $runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "data and copies in $data_dir ($(findmnt -no FSTYPE -T "$data_dir" 2>/dev/null || echo '?'));" \
  "VORNCROP writes $out_bytes bytes, cut $cut_bytes"
echo

# Through a shell (the keys come through a pipe, cut's output through a redirection);
# hyperfine takes off the time a shell takes to start. Every run starts with no
# output files (--prepare, not timed), so each command creates its file.
hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --prepare "$prepare" \
  --export-markdown "$out/vorncrop.md" --export-csv "$out/vorncrop.csv" \
  -n "VORNCROP" "$program" \
  -n "dd"       "$copy" \
  -n "cut"      "$columns"

echo
cat "$out/vorncrop.md"
echo

# Peak memory of one run of each command, each starting with no output files.
bench_peak VORNCROP "$program" "$prepare"
bench_peak dd "$copy" "$prepare"
bench_peak cut "$columns" "$prepare"

# The rows of the suite's table. The goals compare the CPU time (user + system),
# since the wall time of the writers also holds the disk's writeback: VORNCROP takes
# at most 1.5x the CPU time of dd, less than cut, and its peak memory is below 8 MiB.
bench_row "column trimming ($mb MB)" VORNCROP dd "cpu <= 1.5 && kib < 8192"
bench_row "column trimming ($mb MB)" VORNCROP cut "cpu < 1"
echo
bench_table "$bench_rows"
echo "tables: $out/vorncrop.md, $out/vorncrop.csv, $bench_rows"
