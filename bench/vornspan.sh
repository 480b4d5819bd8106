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

# Through a shell (the keys come through a pipe); hyperfine takes off the time a
# shell takes to start. Standard output goes to /dev/null (--output=null).
hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --export-markdown "$out/vornspan.md" --export-csv "$out/vornspan.csv" \
  -n "VORNSPAN" "printf '$keys' | $vornspan BIG.TXT" \
  -n "wc -l"    "wc -l BIG.TXT" \
  -n "awk"      "LC_ALL=C awk -f $awk_script BIG.TXT"

echo
cat "$out/vornspan.md"
echo

# Peak memory (maximum resident set size, KiB) of one run of each command, from GNU
# time, which reads it from the kernel when the command ends.
gnu_time=$(type -P time || true)
if [[ -n $gnu_time ]] && "$gnu_time" -f %M -o /dev/null true 2>/dev/null; then
  printf "$keys" | "$gnu_time" -f %M -o "$scratch/rss-program" "$vornspan" BIG.TXT >/dev/null
  "$gnu_time" -f %M -o "$scratch/rss-wc" wc -l BIG.TXT >/dev/null
  LC_ALL=C "$gnu_time" -f %M -o "$scratch/rss-awk" awk -f "$awk_script" BIG.TXT >/dev/null
  rss_program=$(tail -1 "$scratch/rss-program")
  rss_wc=$(tail -1 "$scratch/rss-wc")
  rss_awk=$(tail -1 "$scratch/rss-awk")
else
  rss_program=unknown rss_wc=unknown rss_awk=unknown
fi
printf '%s,%s,%s\n' "$rss_program" "$rss_wc" "$rss_awk" > "$out/vornspan-memory.csv"

# Ratios from the mean times: the CSV's rows follow the order of the commands above
# (command, mean, stddev, median, user, system, min, max; in seconds).
awk -F, -v mb="$mb" -v rss="$rss_program" -v rss_wc="$rss_wc" -v rss_awk="$rss_awk" '
  NR > 1 { mean[NR - 1] = $2; cpu[NR - 1] = $5 + $6; user[NR - 1] = $5; sys[NR - 1] = $6 }
  END {
    split("VORNSPAN,wc -l,awk", name, ",")
    for (i = 1; i <= 3; i++)
      printf "%-9s wall %7.1f ms   CPU %7.1f ms (user %.1f + system %.1f)   %5.0f MB/s\n", \
        name[i], mean[i] * 1000, cpu[i] * 1000, user[i] * 1000, sys[i] * 1000, mb / mean[i]
    vs_wc = mean[1] / mean[2]
    vs_awk = mean[3] / mean[1]
    printf "VORNSPAN vs wc -l:  VORNSPAN takes %.2fx the time of wc -l (CPU %.2fx) (goal: at most 1.5x)  %s\n", \
      vs_wc, cpu[1] / cpu[2], (vs_wc <= 1.5 ? "MET" : "MISSED")
    printf "VORNSPAN vs awk:    VORNSPAN is %.1fx faster than awk (CPU %.1fx) (goal: at least 3x)  %s\n", \
      vs_awk, cpu[3] / cpu[1], (vs_awk >= 3 ? "MET" : "MISSED")
    if (rss == "unknown")
      print "VORNSPAN peak memory: not measured (GNU time is not installed: Debian package time)  UNKNOWN"
    else
      printf "VORNSPAN peak memory: %d KiB = %.1f MiB (wc -l %d KiB, awk %d KiB) (goal: below 8 MiB)  %s\n", \
        rss, rss / 1024, rss_wc, rss_awk, (rss < 8192 ? "MET" : "MISSED")
  }' "$out/vornspan.csv"
echo "tables: $out/vornspan.md, $out/vornspan.csv, $out/vornspan-memory.csv"
