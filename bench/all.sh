#!/usr/bin/env bash
# Runs every benchmark script in this folder on the programs of a build, or only the
# ones named, and prints one table of all their rows: each job, our command against
# its peer, the wall and CPU times and their ratios, peak memory and the goal.
#
#   bench/all.sh [BUILD_DIR [NAME...]]   (default: build; `make bench` builds and passes build)
#
# Each script's own output goes to BENCH_OUT/NAME.log (default BUILD_DIR/bench-results);
# the table also to BENCH_OUT/table.md. The settings of the scripts (BENCH_MB,
# BENCH_RUNS, ...) pass through. A script joins the table by calling bench_row (or
# bench_record) of common.sh for each of its rows.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
shift || true
scripts=()
if (($# > 0)); then
  for name in "$@"; do
    script=$here/${name%.sh}.sh
    [[ -f $script && $(basename "$script") != all.sh && $(basename "$script") != common.sh ]] ||
      { echo "all.sh: no benchmark $name" >&2; exit 2; }
    scripts+=("$script")
  done
else
  for script in "$here"/*.sh; do
    case $(basename "$script") in all.sh | common.sh) ;; *) scripts+=("$script") ;; esac
  done
fi
# common.sh for its table, sourced with no arguments: only its functions.
set --
. "$here/common.sh"
out=${BENCH_OUT:-$build/bench-results}
mkdir -p "$out"
out=$(cd "$out" && pwd)
export BENCH_OUT=$out

status=0
row_files=()
for script in "${scripts[@]}"; do
  name=$(basename "$script" .sh)
  log=$out/$name.log
  echo "== $name (log: $log)"
  rm -f "$out/$name.rows"
  if bash "$script" "$build" > "$log" 2>&1; then
    grep -E ': (MET|MISSED|UNKNOWN)$' "$log" || true
  else
    status=1
    tail -20 "$log"
    echo "$name FAILED"
    # A script that failed before its rows were written shows in the table too.
    if [[ ! -s $out/$name.rows ]]; then
      printf '%s\t\t\t\t\t\t\t\t\t\t\t\tFAILED (%s)\n' "$name" "$log" > "$out/$name.rows"
    fi
  fi
  [[ ! -f $out/$name.rows ]] || row_files+=("$out/$name.rows")
done
echo
if ((${#row_files[@]} > 0)); then
  bench_table "${row_files[@]}" | tee "$out/table.md"
  echo "table: $out/table.md"
fi
exit $status
