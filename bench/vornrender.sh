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

# Peak memory of one run of each.
bench_peak vornrender "$program"
bench_peak "enscript | ps2pdf" "$reference"

# The row of the suite's table. Goal: at most 3 seconds, below 64 MiB.
bench_row "rendering ($mb MB, $sheets sheets)" vornrender "enscript | ps2pdf" "wall_s <= 3 && kib < 65536"
echo
bench_table "$bench_rows"
echo "tables: $out/vornrender.md, $out/vornrender.csv, $bench_rows"
