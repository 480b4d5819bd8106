# Settings, checks and the table rows that every benchmark script shares; sourced,
# after bench_build is set to the build folder, as
#   . "$(dirname "$0")/common.sh" NAME DEFAULT_MB TOOL...
# Sets build, mb, runs, warmup, out and bench_rows (the script's rows file,
# $out/NAME.rows, emptied here), and checks that the build's tools and hyperfine are
# there. Sourced with no arguments (as all.sh does, after `set --`) it only defines
# the functions.
#
# A script records the rows of the suite's table with
#   bench_peak NAME COMMAND [PREPARE]     peak memory of one run of a command
#   bench_row JOB OURS PEER GOAL          one row from the script's hyperfine CSV
#   bench_record JOB OURS WALL CPU PEER WALL CPU GOAL   one row from figures
# and prints its rows with `bench_table "$bench_rows"`; all.sh prints every script's rows
# in one table.

# The fields of a row, tab-separated, one row per line of a .rows file: job, ours,
# peer, our wall and CPU seconds, the peer's, the ratios ours / peer of wall and CPU
# time, our and the peer's peak memory in KiB ("" when not measured), the goal and
# whether it was met.
declare -A bench_kib=()

# awk functions that write the figures of a row: times in s, ms or us, ratios,
# memory in MiB ("" stays "").
bench_awk_format='
  function duration(s) {
    if (s == "") return ""
    if (s >= 1) return sprintf("%.2f s", s)
    return s >= 0.001 ? sprintf("%.1f ms", s * 1000) : sprintf("%.1f us", s * 1000000)
  }
  function ratio(r) { return r == "" ? "" : sprintf(r >= 0.1 ? "%.2fx" : "%.2gx", r) }
  function mib(k) { return k == "" ? "" : sprintf("%.1f MiB", k / 1024) }
'

# Peak memory (maximum resident set size, KiB) of one run of COMMAND through sh -c,
# stdin and stdout on /dev/null, as GNU time reads it from the kernel: the largest of
# the shell and the processes it waited for. Remembered under NAME (the name the
# command has in hyperfine) for bench_row. PREPARE runs first, not measured.
bench_peak() {
  local name=$1 command=$2 prepare=${3:-} gnu_time file
  bench_kib[$name]=""
  gnu_time=$(type -P time || true)
  if [[ -z $gnu_time ]] || ! "$gnu_time" -f %M -o /dev/null true 2>/dev/null; then
    echo "peak memory of $name: not measured (GNU time is not installed: Debian package time)"
    return 0
  fi
  [[ -z $prepare ]] || sh -c "$prepare"
  file=$(mktemp)
  if "$gnu_time" -f %M -o "$file" sh -c "$command" </dev/null >/dev/null 2>&1; then
    bench_kib[$name]=$(tail -1 "$file")
  else
    echo "peak memory of $name: the command failed: $command" >&2
  fi
  rm -f "$file"
}

# One row from figures: JOB, OURS, its wall and CPU seconds, PEER, its wall and CPU
# seconds, and GOAL, an awk condition on the ratios `wall` and `cpu` (ours / peer),
# our peak memory `kib` and our times `ours_wall` and `ours_cpu` in seconds (for
# example "wall <= 1.5 && kib < 8192"; "" for none). The peak memory is what
# bench_peak measured under the names OURS and PEER. Appends the row to $bench_rows and
# prints it.
bench_record() {
  local job=$1 ours=$2 ours_wall=$3 ours_cpu=$4 peer=$5 peer_wall=$6 peer_cpu=$7 goal=$8
  local ours_kib=${bench_kib[$ours]:-} peer_kib=${bench_kib[$peer]:-} verdict
  if [[ -z $goal ]]; then
    verdict=""
  elif [[ -z $ours_kib && $goal == *kib* ]]; then
    verdict=UNKNOWN
  else
    verdict=$(awk -v wall_s="$ours_wall" -v cpu_s="$ours_cpu" -v pw="$peer_wall" -v pc="$peer_cpu" \
      -v kib="${ours_kib:-0}" "BEGIN {
        ours_wall = wall_s; ours_cpu = cpu_s
        wall = pw > 0 ? wall_s / pw : 0; cpu = pc > 0 ? cpu_s / pc : 0
        print (($goal) ? \"MET\" : \"MISSED\") }")
  fi
  awk -v OFS='\t' -v job="$job" -v ours="$ours" -v peer="$peer" -v ow="$ours_wall" -v oc="$ours_cpu" \
    -v pw="$peer_wall" -v pc="$peer_cpu" -v ok="$ours_kib" -v pk="$peer_kib" -v goal="$goal" \
    -v verdict="$verdict" 'BEGIN {
      print job, ours, peer, ow, oc, pw, pc, (pw > 0 ? ow / pw : ""), (pc > 0 ? oc / pc : ""),
            ok, pk, goal, verdict }' >> "$bench_rows"
  tail -1 "$bench_rows" | awk -F'\t' "$bench_awk_format"'{
    printf "%s: %s %s (CPU %s), %s %s (CPU %s): %s the wall time, %s the CPU", $1, $2,
      duration($4), duration($5), $3, duration($6), duration($7), ratio($8), ratio($9)
    if ($10 != "") printf "; peak %s", mib($10)
    if ($12 != "") printf "; goal %s: %s", $12, $13
    printf "\n" }'
}

# One row from the hyperfine CSV of the script ($out/NAME.csv), whose commands OURS
# and PEER are taken by their names: mean wall time, and user + system time.
bench_row() {
  local job=$1 ours=$2 peer=$3 goal=$4 csv=$out/${bench_name%.sh}.csv figures
  figures=$(awk -F, -v ours="$ours" -v peer="$peer" '
    NR > 1 && $1 == ours { ow = $2; oc = $5 + $6; found++ }
    NR > 1 && $1 == peer { pw = $2; pc = $5 + $6; found++ }
    END { if (found == 2) print ow, oc, pw, pc }' "$csv")
  if [[ -z $figures ]]; then
    echo "${bench_name}: no times of \"$ours\" and \"$peer\" in $csv" >&2
    return 1
  fi
  set -- $figures
  bench_record "$job" "$ours" "$1" "$2" "$peer" "$3" "$4" "$goal"
}

# The table of the rows in the files given, as Markdown, its columns aligned (times
# and memory to the right).
bench_table() {
  cat "$@" | awk -F'\t' "$bench_awk_format"'
    function pad(text, c) {
      return sprintf("%" (c >= 4 && c <= 11 ? "" : "-") width[c] "s", text)
    }
    BEGIN {
      columns = split("job|ours|peer|ours wall|peer wall|wall ratio|ours CPU|peer CPU|CPU ratio|" \
                      "ours peak|peer peak|goal|verdict", head, "|")
      n = 1
      for (c = 1; c <= columns; c++) cell[1, c] = head[c]
    }
    {
      n++
      cell[n, 1] = $1; cell[n, 2] = $2; cell[n, 3] = $3
      cell[n, 4] = duration($4); cell[n, 5] = duration($6); cell[n, 6] = ratio($8)
      cell[n, 7] = duration($5); cell[n, 8] = duration($7); cell[n, 9] = ratio($9)
      cell[n, 10] = mib($10); cell[n, 11] = mib($11); cell[n, 12] = $12; cell[n, 13] = $13
    }
    END {
      for (r = 1; r <= n; r++)
        for (c = 1; c <= columns; c++)
          if (length(cell[r, c]) > width[c]) width[c] = length(cell[r, c])
      for (r = 1; r <= n; r++) {
        line = "|"
        for (c = 1; c <= columns; c++) line = line " " pad(cell[r, c], c) " |"
        print line
        if (r > 1) continue
        line = "|"
        for (c = 1; c <= columns; c++) {
          dashes = sprintf("%" width[c] "s", ""); gsub(/ /, "-", dashes)
          line = line (c >= 4 && c <= 11 ? "-" dashes ":|" : " " dashes " |")
        }
        print line
      }
    }'
}

if (($# > 0)); then
  bench_name=$1 bench_mb=$2
  shift 2
  bench_tools=("$@")

  build=$(cd "${bench_build:-build}" && pwd)
  mb=${BENCH_MB:-$bench_mb}
  runs=${BENCH_RUNS:-5}
  warmup=${BENCH_WARMUP:-1}
  out=${BENCH_OUT:-$build/bench-results}

  for tool in "${bench_tools[@]}"; do
    [[ -x $build/bin/$tool ]] || { echo "$bench_name: $build/bin/$tool is missing; build first (make)" >&2; exit 1; }
  done
  command -v hyperfine >/dev/null || { echo "$bench_name: hyperfine is not installed" >&2; exit 1; }
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  bench_rows=$out/${bench_name%.sh}.rows
  : > "$bench_rows"
fi
