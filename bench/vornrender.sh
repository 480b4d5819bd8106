#!/usr/bin/env bash
# vornrender's rendering of a large print stream to PDF (what VORNTYPE sends the
# Diconix for a DOS text file: about 3,000 A4 sheets from 10 MB), against
# `enscript | ps2pdf` making a PDF of the same text; and vornrender's peak memory.
#
#   bench/vornrender.sh [BUILD_DIR]     (default: build)
#
# Settings from the environment: BENCH_MB (default 10, in units of 2^20 bytes),
# BENCH_RUNS (5), BENCH_WARMUP (1), BENCH_OUT (where the tables go; default
# BUILD_DIR/bench-results), BENCH_DIR (where the data is kept and used again by later
# runs; default a temporary folder under /tmp, removed at the end).
set -euo pipefail

bench_build=${1:-build}
. "$(dirname "$0")/common.sh" vornrender.sh 10 vornrender dostext
vornrender=$build/bin/vornrender
dostext=$build/bin/dostext
for tool in enscript ps2pdf pdfinfo; do
  command -v $tool >/dev/null || { echo "vornrender.sh: $tool is not installed (make deps-bench)" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/vorn-bench.XXXXXX)
if [[ -n ${BENCH_DIR:-} ]]; then
  data_dir=$BENCH_DIR/vornrender-${mb}MB
else
  data_dir=$scratch/data
fi
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
trap 'rm -f "$data_dir/out.pdf" "$data_dir/enscript.pdf"; rm -rf "$scratch"' EXIT

# The text, and the stream VORNTYPE sends for it on the Diconix in font 3 (elite,
# 1/6 inch): the initialisation, the font, the lines with CR LF, and the
# initialisation again at the end of the pass.
text=$data_dir/BIG.TXT
stream=$data_dir/BIG.PRN
if [[ ! -s $text ]]; then
  "$dostext" letters "$mb" > "$text.part"
  mv "$text.part" "$text"
fi
if [[ ! -s $stream ]]; then
  { printf '\033@\033!\001\0332'; cat "$text"; printf '\033@\r\n'; } > "$stream.part"
  mv "$stream.part" "$stream"
fi
bytes=$(stat -c %s "$stream")
cd "$data_dir"

program="$vornrender -o out.pdf BIG.PRN"
# enscript reads the text as code page 437 (ibmpc), one PostScript page per 64 lines
# of A4, no header; ghostscript's ps2pdf makes the PDF.
reference="enscript -q -X ibmpc -M A4 -B -p - BIG.TXT | ps2pdf - enscript.pdf"

# Before timing: both make a PDF, and vornrender's has the sheets the stream fills.
sh -c "$program"
sh -c "$reference"
sheets=$(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')
enscript_pages=$(pdfinfo enscript.pdf | awk '/^Pages:/ { print $2 }')
[[ ${sheets:-0} -gt 0 ]] || { echo "vornrender.sh: vornrender made no PDF" >&2; exit 1; }

echo "vornrender: $bytes bytes ($mb MB) of print stream, $sheets A4 sheets (enscript: $enscript_pages pages)," \
  "$runs runs after $warmup warm-up"
echo "kernel $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo

hyperfine --output=null --warmup "$warmup" --runs "$runs" --style basic \
  --export-markdown "$out/vornrender.md" --export-csv "$out/vornrender.csv" \
  -n "vornrender" "$program" \
  -n "enscript | ps2pdf" "$reference"

echo
cat "$out/vornrender.md"
echo

# Peak memory (maximum resident set size, KiB) of one vornrender run, from GNU time.
gnu_time=$(type -P time || true)
if [[ -n $gnu_time ]] && "$gnu_time" -f %M -o /dev/null true 2>/dev/null; then
  "$gnu_time" -f %M -o "$scratch/rss" $program
  rss=$(tail -1 "$scratch/rss")
else
  rss=unknown
fi
echo "$rss" > "$out/vornrender-memory.csv"

awk -F, -v mb="$mb" -v rss="$rss" '
  NR > 1 { mean[NR - 1] = $2; cpu[NR - 1] = $5 + $6; user[NR - 1] = $5; sys[NR - 1] = $6 }
  END {
    split("vornrender,enscript | ps2pdf", name, ",")
    for (i = 1; i <= 2; i++)
      printf "%-18s wall %7.0f ms   CPU %7.0f ms (user %.0f + system %.0f)   %5.1f MB/s\n", \
        name[i], mean[i] * 1000, cpu[i] * 1000, user[i] * 1000, sys[i] * 1000, mb / mean[i]
    printf "vornrender vs enscript | ps2pdf: %.2fx the time\n", mean[1] / mean[2]
    printf "vornrender time: %.2f s (goal: at most 3 s)  %s\n", mean[1], (mean[1] <= 3 ? "MET" : "MISSED")
    if (rss == "unknown")
      print "vornrender peak memory: not measured (GNU time is not installed: Debian package time)  UNKNOWN"
    else
      printf "vornrender peak memory: %d KiB = %.1f MiB (goal: below 64 MiB)  %s\n", \
        rss, rss / 1024, (rss < 65536 ? "MET" : "MISSED")
  }' "$out/vornrender.csv"
echo "tables: $out/vornrender.md, $out/vornrender.csv, $out/vornrender-memory.csv"
