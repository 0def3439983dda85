#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test (unit, integration, GUI).
# Exits non-zero on any failure. Extra arguments go to ctest (for example: ./test.sh -L unit).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${QUORVANE_BUILD_DIR:-build}
jobs=${QUORVANE_JOBS:-2}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
