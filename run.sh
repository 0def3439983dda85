#!/usr/bin/env bash
# Builds the programs (Release) and runs them. Arguments go to quorvane-cli.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${QUORVANE_RUN_BUILD_DIR:-build-release}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j 2

if [ $# -eq 0 ]; then
  set -- --help
fi
exec "$build_dir/src/cli/quorvane-cli" "$@"
