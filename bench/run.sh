#!/usr/bin/env bash
# Runs every benchmark script in this folder on the programs of a build, or only the
# ones named.
#
#   bench/run.sh [BUILD_DIR [NAME...]]   (default: build; `make bench` builds and passes build)
#
# The benchmarks: console (the console kit's writing), vornspan (VORNSPAN's page
# report against wc -l and awk), vornswap (VORNSWAP's translation against dd and tr),
# dirlookup (name lookups in a directory of 30,000 entries).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
shift || true
scripts=()
if (($# > 0)); then
  for name in "$@"; do
    script=$here/${name%.sh}.sh
    [[ -f $script && $(basename "$script") != run.sh ]] || { echo "run.sh: no benchmark $name" >&2; exit 2; }
    scripts+=("$script")
  done
else
  for script in "$here"/*.sh; do
    [[ $(basename "$script") == run.sh ]] || scripts+=("$script")
  done
fi
status=0
for script in "${scripts[@]}"; do
  echo "== $(basename "$script" .sh)"
  bash "$script" "$build" || status=1
  echo
done
exit $status
