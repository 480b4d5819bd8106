# Settings and checks every benchmark script shares; sourced, after bench_build is
# set to the build folder, as
#   . "$(dirname "$0")/common.sh" NAME DEFAULT_MB TOOL...
# Sets build, mb, runs, warmup and out, and checks that the build's tools and
# hyperfine are there.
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
