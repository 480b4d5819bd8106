#!/usr/bin/env bash
# VORNSPAN's page report on a large DOS text file in teletype mode, against `wc -l`
# on the file and an awk script that prints the same table; and VORNSPAN's peak
# memory.
#
#   bench/vornspan.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 200, in units of 2^20 bytes),
# BENCH_PAGES (16), BENCH_RUNS (5), BENCH_WARMUP (1), BENCH_OUT (where the tables go;
# default BUILD_DIR/bench-results), BENCH_DIR (where the data file is kept and used
# again by later runs; default a temporary folder under /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vornspan.sh 200 VORNSPAN dostext
pages=${BENCH_PAGES:-16}
vornspan=$build/bin/VORNSPAN
dostext=$build/bin/dostext

# Scratch files (transcripts, the awk script) always go in a temporary folder; the
# data file too unless BENCH_DIR keeps it.
scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vornspan-${mb}MB-${pages}p
else
  data_dir=$scratch/data
fi
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
# A DOS-valid name in the working directory: the programs are given the bare name.
data=$data_dir/BIG.TXT
if [[ ! -s $data ]]; then
  "$dostext" pages "$mb" "$pages" > "$data.part"
  mv "$data.part" "$data"
fi
bytes=$(stat -c %s "$data")
lines=$(wc -l < "$data")

# The same table as the program's: page number, rows, cumulative rows, maximum width
# (at most 255, "or more" when cut). A marker line (a formfeed or ".page" in any
# case) is no row and closes the open page, except on the first line; the end of
# the file closes the last page. The program looks for a marker in the first 255
# characters of a line; this script in the whole line (the data's lines are at
# most 120 characters). A Ctrl-Z ending the file is not looked for: the data has none.
awk_script=$scratch/pages.awk
cat > "$awk_script" <<'EOF'
{
  n = length($0)
  if (substr($0, n) == "\r") n--
  if (n > 255) n = 255
  if (/\f|\.[Pp][Aa][Gg][Ee]/) {
    if (NR > 1) close_page(NR); else previous = 1
  } else if (n > width) width = n
}
END { close_page(NR + 1) }
function close_page(closing,   rows) {
  rows = closing - previous - 1
  cumulative += rows
  printf "%8d%14d%13d%16d%s\n", ++page, rows, cumulative, width, (width == 255 ? " or more" : "")
  previous = closing
  width = 0
}
EOF

# Keys for teletype mode, one line each: Return accepts the file name of the command
# line, then every pause of the report (one per 17 rows) and the last question
# (AGAIN, Return = No) get a Return. Lines left over are not read.
key_count=$((pages / 8 + 10))
keys=$(printf '\\n%.0s' $(seq "$key_count"))

# Before timing: the program ends well (exit code 0) and its table rows are the awk
# script's; the rows and markers add up to wc -l.
cd "$data_dir"
printf "$keys" | "$vornspan" BIG.TXT > "$scratch/transcript.txt"
grep -E '^ *[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+( or more)?$' "$scratch/transcript.txt" \
  > "$scratch/program-table.txt" || true
LC_ALL=C awk -f "$awk_script" BIG.TXT > "$scratch/awk-table.txt"
if ! cmp -s "$scratch/program-table.txt" "$scratch/awk-table.txt"; then
  echo "vornspan.sh: the program's table differs from the awk script's:" >&2
  diff "$scratch/program-table.txt" "$scratch/awk-table.txt" | head -20 >&2
  exit 1
fi
reported=$(wc -l < "$scratch/program-table.txt")
rows=$(awk 'END { print $3 }' "$scratch/awk-table.txt")
if ((reported != pages || rows + pages - 1 != lines)); then
  echo "vornspan.sh: $reported pages and $rows rows reported; expected $pages pages and" \
    "$((lines - pages + 1)) rows" >&2
  exit 1
fi

echo "vornspan: $lines lines ($rows rows and $((pages - 1)) marker lines) in $pages pages," \
  "$bytes bytes ($mb MB), $runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "awk is $(basename "$(readlink -f "$(command -v awk)")"); data in $data_dir"
echo

program="printf '$keys' | $vornspan BIG.TXT"
count="wc -l BIG.TXT"
report="LC_ALL=C awk -f $awk_script BIG.TXT"

# Through a shell (the keys come through a pipe); hyperfine takes off the time a
# shell takes to start. Standard output goes to /dev/null (--output=null).
hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --export-markdown "$out/vornspan.md" --export-csv "$out/vornspan.csv" \
  -n "VORNSPAN" "$program" \
  -n "wc -l"    "$count" \
  -n "awk"      "$report"

echo
cat "$out/vornspan.md"
echo

# Peak memory of one run of each command.
bench_peak VORNSPAN "$program"
bench_peak "wc -l" "$count"
bench_peak awk "$report"

# The rows of the suite's table, from the mean times. Goals: VORNSPAN takes at most
# 1.5x the time of wc -l, is at least 3x faster than awk, and its peak memory is
# below 8 MiB.
bench_row "page report ($mb MB)" VORNSPAN "wc -l" "wall <= 1.5 && kib < 8192"
bench_row "page report ($mb MB)" VORNSPAN awk "wall <= 1 / 3"
echo
bench_table "$bench_rows"
echo "tables: $out/vornspan.md, $out/vornspan.csv, $bench_rows"
