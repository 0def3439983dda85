#!/usr/bin/env bash
# The desktop program's benchmark (bench/desktop_bench.cpp): start-up to the main window shown, and the
# worst lateness of a 10 ms timer on the GUI thread during a run of OFFERS offers (default 1,000).
# Usage: bench/run-desktop-bench.sh [OFFERS]   (BUILD_DIR, default build, is configured with benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DQUORVANE_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j2 --target desktop_bench quorvane-sim
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec "$BUILD_DIR/bench/desktop_bench" "${1:-1000}"
