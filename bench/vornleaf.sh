#!/usr/bin/env bash
# VORNLEAF splitting a large DOS text file of about 900 pages (formfeeds and .PAGE
# lines by turns) into a cutfile per page (teletype mode, the default options: the
# Scandinavian letters converted, no echo), against `csplit` at the same markers;
# the same pass in a directory that already holds 30,000 other files; and
# VORNLEAF's peak memory.
#
#   bench/vornleaf.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 200, in units of 2^20 bytes),
# BENCH_PAGES (900), BENCH_ENTRIES (30000), BENCH_RUNS (5), BENCH_WARMUP (1),
# BENCH_OUT (where the tables go; default BUILD_DIR/bench-results), BENCH_DIR (where
# the data and the directories are kept and used again by later runs; default a
# temporary folder under /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vornleaf.sh 200 VORNLEAF dostext
pages=${BENCH_PAGES:-900}
entries=${BENCH_ENTRIES:-30000}
vornleaf=$build/bin/VORNLEAF
dostext=$build/bin/dostext

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vornleaf-${mb}MB-${pages}p
else
  data_dir=$scratch/data
fi
alone=$data_dir/alone crowded=$data_dir/crowded
mkdir -p "$alone" "$crowded"
alone=$(cd "$alone" && pwd) crowded=$(cd "$crowded" && pwd)
cleanup="rm -f $alone/big.[0-9]* $crowded/big.[0-9]* $alone/xx[0-9]*"
trap 'sh -c "$cleanup"; rm -rf "$scratch"' EXIT
if [[ ! -s $alone/BIG.TXT ]]; then
  "$dostext" pages "$mb" "$pages" > "$alone/BIG.TXT.part"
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
cd "$alone"

# Keys for teletype mode, one line each: Return for the input name of the command
# line and for the five options (no TEMP names, no deletion query, letters
# converted, tabs kept, no echo), No to AGAIN. The cutfiles are removed before every
# run (not timed).
keys='\n\n\n\n\n\nn\n'
program="printf '$keys' | $vornleaf BIG.TXT"
# csplit at every line that holds a formfeed or .page in any case, as many times as
# there are markers; it keeps the marker lines, VORNLEAF drops them.
# (a formfeed byte in the pattern: csplit's regular expressions have no escape for it).
ff=$'\f'
peer="csplit -s -z BIG.TXT '/$ff\\|\\.[Pp][Aa][Gg][Ee]/' '{*}'"

# Before timing: the program ends well and makes a cutfile per page, csplit a piece
# per page; the first cutfile, less its added empty line and with the letters
# converted, is csplit's first piece.
sh -c "$cleanup"
sh -c "$program" > "$scratch/transcript.txt"
sh -c "$peer"
made=$(ls big.[0-9]* | wc -l)
pieces=$(ls xx[0-9]* | wc -l)
if ((made != pieces)) || ! grep -q "AGAIN (from beginning)" "$scratch/transcript.txt"; then
  echo "vornleaf.sh: the program made $made cutfiles, csplit $pieces pieces" >&2
  exit 1
fi
if ! head -c -2 big.001 | cmp -s - <(LC_ALL=C tr '\206\204\224\217\216\231' '}{|][\\' < xx00); then
  echo "vornleaf.sh: the first cutfile is not the first page" >&2
  exit 1
fi

echo "vornleaf: $bytes bytes ($mb MB) in $made pages; $runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "data and cutfiles in $data_dir ($(findmnt -no FSTYPE -T "$data_dir" 2>/dev/null || echo '?'));" \
  "the crowded directory holds $entries other files"
echo

hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --prepare "$cleanup" \
  --export-markdown "$out/vornleaf.md" --export-csv "$out/vornleaf.csv" \
  -n "VORNLEAF" "cd $alone && $program" \
  -n "csplit" "cd $alone && $peer" \
  -n "VORNLEAF among $entries other files" "cd $crowded && $program"

echo
cat "$out/vornleaf.md"
echo

# Peak memory of one run of each command, each starting with no cutfiles.
bench_peak VORNLEAF "cd $alone && $program" "$cleanup"
bench_peak csplit "cd $alone && $peer" "$cleanup"
bench_peak "VORNLEAF among $entries other files" "cd $crowded && $program" "$cleanup"

# The rows of the suite's table. Goals: VORNLEAF is faster than csplit in wall and
# CPU time with a peak memory below 8 MiB, and among the other files it takes at
# most 1.5x the time it takes alone.
bench_row "page splitting ($mb MB)" VORNLEAF csplit "wall < 1 && cpu < 1 && kib < 8192"
bench_row "page splitting among $entries files" "VORNLEAF among $entries other files" VORNLEAF \
  "wall <= 1.5"
echo
bench_table "$bench_rows"
echo "tables: $out/vornleaf.md, $out/vornleaf.csv, $bench_rows"
