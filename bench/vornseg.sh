#!/usr/bin/env bash
# VORNSEG cutting a large DOS text file into about 900 cutfiles (teletype mode, its
# echo of every row included), against `split -l` with the same number of lines
# per file; the same pass in a directory that already holds 30,000 other files; and
# VORNSEG's peak memory.
#
#   bench/vornseg.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 200, in units of 2^20 bytes),
# BENCH_ENTRIES (30000, the other files of the crowded directory), BENCH_RUNS (5),
# BENCH_WARMUP (1), BENCH_OUT (where the tables go; default BUILD_DIR/bench-results),
# BENCH_DIR (where the data and the directories are kept and used again by later
# runs; default a temporary folder under /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vornseg.sh 200 VORNSEG dostext
entries=${BENCH_ENTRIES:-30000}
vornseg=$build/bin/VORNSEG
dostext=$build/bin/dostext

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vornseg-${mb}MB
else
  data_dir=$scratch/data
fi
# Two working directories on one file system: one with the data alone, one with
# the data among many other files (half of them long names that need aliases).
alone=$data_dir/alone crowded=$data_dir/crowded
mkdir -p "$alone" "$crowded"
alone=$(cd "$alone" && pwd) crowded=$(cd "$crowded" && pwd)
cleanup="rm -f $alone/big.[0-9]* $crowded/big.[0-9]* $alone/x[a-z][a-z]*"
trap 'sh -c "$cleanup"; rm -rf "$scratch"' EXIT
if [[ ! -s $alone/BIG.TXT ]]; then
  "$dostext" letters "$mb" > "$alone/BIG.TXT.part"
  mv "$alone/BIG.TXT.part" "$alone/BIG.TXT"
fi
ln -f "$alone/BIG.TXT" "$crowded/BIG.TXT"
have=$(find "$crowded" -maxdepth 1 -name 'other*' | wc -l)
if ((have != entries)); then
  find "$crowded" -maxdepth 1 -name 'other*' -delete
  (cd "$crowded" && seq -f 'other%05g' 1 $((entries / 2)) | xargs touch &&
    seq -f 'other file with a long name %05g.text' 1 $((entries - entries / 2)) | tr '\n' '\0' |
    xargs -0 touch)
fi
bytes=$(stat -c %s "$alone/BIG.TXT")
lines=$(wc -l < "$alone/BIG.TXT")
rows=$(((lines + 899) / 900))
cd "$alone"

# Keys for teletype mode, one line each: No to INSTRUCTIONS, Return for the input
# name of the command line, No deletion query, No omission of blank lines, $rows
# rows per cutfile, width 255 (so that no line is wrapped), Yes to WRAP, No to
# AGAIN. The cutfiles are removed before every run (not timed).
keys="\\n\\n\\n\\n$rows\\n255\\n\\nn\\n"
program="printf '$keys' | $vornseg BIG.TXT"
peer="split -l $rows BIG.TXT x"

# Before timing: the program ends well, its cutfiles hold the data with every line
# trimmed (the data's only trailing characters to drop are blanks), and split makes
# as many pieces.
sh -c "$cleanup"
sh -c "$program" > "$scratch/transcript.txt"
sh -c "$peer"
made=$(ls big.[0-9]* | wc -l)
pieces=$(ls x[a-z][a-z]* | wc -l)
if ((made != pieces)) || ! grep -q "AGAIN (from beginning)" "$scratch/transcript.txt"; then
  echo "vornseg.sh: the program made $made cutfiles, split $pieces pieces" >&2
  exit 1
fi
if ! cat big.[0-9]* | cmp -s - <(LC_ALL=C sed -E 's/ +\r$/\r/' BIG.TXT); then
  echo "vornseg.sh: the cutfiles together are not the trimmed data" >&2
  exit 1
fi

echo "vornseg: $bytes bytes ($mb MB), $lines lines, $rows rows per cutfile: $made cutfiles;" \
  "$runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "data and cutfiles in $data_dir ($(findmnt -no FSTYPE -T "$data_dir" 2>/dev/null || echo '?'));" \
  "the crowded directory holds $entries other files"
echo

hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --prepare "$cleanup" \
  --export-markdown "$out/vornseg.md" --export-csv "$out/vornseg.csv" \
  -n "VORNSEG" "cd $alone && $program" \
  -n "split -l" "cd $alone && $peer" \
  -n "VORNSEG among $entries other files" "cd $crowded && $program" \
  -n "VORNSEG with its transcript kept" "cd $alone && $program > $scratch/transcript.out"

echo
cat "$out/vornseg.md"
echo

# Peak memory of one run of each command, each starting with no cutfiles.
bench_peak VORNSEG "cd $alone && $program" "$cleanup"
bench_peak "split -l" "cd $alone && $peer" "$cleanup"
bench_peak "VORNSEG among $entries other files" "cd $crowded && $program" "$cleanup"

# The rows of the suite's table. Goals: VORNSEG is faster than split -l in wall and
# CPU time with a peak memory below 8 MiB, and among the other files it takes at
# most 1.5x the time it takes alone.
bench_row "cutting ($mb MB)" VORNSEG "split -l" "wall < 1 && cpu < 1 && kib < 8192"
bench_row "cutting among $entries files" "VORNSEG among $entries other files" VORNSEG "wall <= 1.5"
# For the record, no goal: the transcript kept in a file instead of /dev/null, where
# every row is drawn and converted to UTF-8.
bench_row "cutting, transcript in a file" "VORNSEG with its transcript kept" "split -l" ""
echo
bench_table "$bench_rows"
echo "tables: $out/vornseg.md, $out/vornseg.csv, $bench_rows"
