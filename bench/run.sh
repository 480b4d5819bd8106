#!/usr/bin/env bash
# Runs every benchmark script in this folder on the programs of a build.
#
#   bench/run.sh [BUILD_DIR]     (default: build; `make bench` builds and passes build)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
status=0
for script in "$here"/*.sh; do
  [[ $(basename "$script") == run.sh ]] && continue
  echo "== $(basename "$script" .sh)"
  bash "$script" "$build" || status=1
  echo
done
exit $status
