#!/usr/bin/env bash
# Times one list page through the Qt WebEngine engine next to the headless engine (bench/browser_page_bench).
# Builds the benchmark in build-bench/ (Release) and runs it under the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUORVANE_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "${QUORVANE_JOBS:-2}" --target browser_page_bench
export QT_QPA_PLATFORM=offscreen
"$build_dir/bench/browser_page_bench" --benchmark_min_time=2 "$@"
