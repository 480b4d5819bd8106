#!/usr/bin/env bash
# VORNSWAP's translation of a large DOS text file (code page 437 letters to 7-bit,
# to a file, in teletype mode), against `dd` copying the file and `tr` doing the
# same six-letter mapping; and VORNSWAP's peak memory.
#
#   bench/vornswap.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 200, in units of 2^20 bytes),
# BENCH_RUNS (5), BENCH_WARMUP (1), BENCH_OUT (where the tables go; default
# BUILD_DIR/bench-results), BENCH_DIR (where the data file is kept and used again by
# later runs, and where the copies are written; default a temporary folder under
# /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vornswap.sh 200 VORNSWAP dostext
vornswap=$build/bin/VORNSWAP
dostext=$build/bin/dostext

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vornswap-${mb}MB
else
  data_dir=$scratch/data
fi
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
# The copies are written next to the data (the same file system), in files with
# DOS-valid names; the program makes its output file in lower case (out.txt).
outputs="out.txt OUT.TXT COPY.TXT TR.TXT"
trap 'cd "$data_dir" && rm -f $outputs; rm -rf "$scratch"' EXIT
data=$data_dir/BIG.TXT
if [[ ! -s $data ]]; then
  "$dostext" letters "$mb" > "$data.part"
  mv "$data.part" "$data"
fi
bytes=$(stat -c %s "$data")
cd "$data_dir"

# The data holds printable ASCII, CR LF and the six letters only: with the program's
# default options every other control or 8-bit code would become a symbol (<#200>),
# which tr does not do.
if [[ $(LC_ALL=C tr -d '\r\n -~\206\204\224\217\216\231' < BIG.TXT | wc -c) != 0 ]]; then
  echo "vornswap.sh: the data holds codes other than printable ASCII, CR LF and the letters" >&2
  exit 1
fi

# Keys for teletype mode, one line each: Return accepts the input and output names of
# the command line, direction 1 (8-bit to 7-bit), No for the formfeed, tab and
# Ctrl-Z options, and No to AGAIN. Lines left over are not read. The output file is
# removed before every run, so the program never asks whether to overwrite it.
keys='\n\n\n\n\n\n\n\n\n\n'
program="printf '$keys' | $vornswap BIG.TXT OUT.TXT"
copy="dd if=BIG.TXT of=COPY.TXT bs=128k"
mapping="tr '\\206\\204\\224\\217\\216\\231' '}{|][\\\\' < BIG.TXT > TR.TXT"
prepare="rm -f $outputs"

# Before timing: each command ends well, the program's output is tr's, its count of
# characters is the size of the output, and dd's copy is the data.
sh -c "$prepare"
sh -c "$program" > "$scratch/transcript.txt"
sh -c "$copy" 2>/dev/null
sh -c "$mapping"
program_out=$(find . -maxdepth 1 -iname OUT.TXT | head -1)
if [[ -z $program_out ]] || ! cmp -s "$program_out" TR.TXT; then
  echo "vornswap.sh: the program's output differs from tr's (or is missing)" >&2
  exit 1
fi
cmp -s COPY.TXT BIG.TXT || { echo "vornswap.sh: dd's copy differs from the data" >&2; exit 1; }
count=$(grep -Eo 'CONTAINS [0-9]+ CHARACTERS' "$scratch/transcript.txt" | grep -Eo '[0-9]+' || true)
if [[ $count != "$(stat -c %s "$program_out")" ]]; then
  echo "vornswap.sh: the program reports ${count:-no} characters for $(stat -c %s "$program_out") bytes" >&2
  exit 1
fi
letters=$(LC_ALL=C tr -cd '\206\204\224\217\216\231' < BIG.TXT | wc -c)

echo "vornswap: $bytes bytes ($mb MB) with $letters letters to translate, $runs runs after" \
  "$warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "data and copies in $data_dir ($(findmnt -no FSTYPE -T "$data_dir" 2>/dev/null || echo '?'));" \
  "the program's transcript has a progress mark for every 1000 characters"
echo

# Through a shell (the keys come through a pipe, tr's files through redirections);
# hyperfine takes off the time a shell takes to start. Every run starts with no
# output files (--prepare, not timed), so each command creates its file.
hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --prepare "$prepare" \
  --export-markdown "$out/vornswap.md" --export-csv "$out/vornswap.csv" \
  -n "VORNSWAP" "$program" \
  -n "dd"       "$copy" \
  -n "tr"       "$mapping"

echo
cat "$out/vornswap.md"
echo

# Peak memory of one run of each command, each starting with no output files.
bench_peak VORNSWAP "$program" "$prepare"
bench_peak dd "$copy" "$prepare"
bench_peak tr "$mapping" "$prepare"

# The rows of the suite's table, from the mean times. Goals: VORNSWAP takes at most
# 1.5x the time of dd, is faster than tr, and its peak memory is below 8 MiB.
bench_row "translation ($mb MB)" VORNSWAP dd "wall <= 1.5 && kib < 8192"
bench_row "translation ($mb MB)" VORNSWAP tr "wall < 1"
echo
bench_table "$bench_rows"
echo "tables: $out/vornswap.md, $out/vornswap.csv, $bench_rows"
