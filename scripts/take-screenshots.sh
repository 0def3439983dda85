#!/usr/bin/env bash
# Takes the documentation's screenshots (docs/screenshots/) of the desktop program under a virtual X
# display: the start, shop, settings and help pages, the splash, the page-range window and the completion
# window, and the shop page once more at a 150% scale on a 1280x800 screen (window-150.png). Uses the build of ./test.sh (build/, or $QUORVANE_BUILD_DIR) and a quorvane-sim of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
build_dir=${QUORVANE_BUILD_DIR:-build}
port=${QUORVANE_SHOTS_PORT:-8797}
out=${1:-docs/screenshots}

cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j "${QUORVANE_JOBS:-2}" --target quorvane-screenshots quorvane-sim

home=$(mktemp -d)
sim_log="$home/sim.log"
"$build_dir/tools/sim/quorvane-sim" --port "$port" --quiet >"$sim_log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/options"
"$build_dir/tools/sim/quorvane-sim" --port "$port" --print-endpoints >"$home/options/options.ini"
printf '\n[NETWORK]\nbrowser_pause_ms=50\n' >>"$home/options/options.ini"
for _ in $(seq 1 100); do
  if grep -q 'listening' "$sim_log" 2>/dev/null; then break; fi
  sleep 0.1
done

xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build_dir/tools/screenshots/quorvane-screenshots" --home "$home" --shop "http://shop1.localhost:$port/" "$out"

# The main window at 150% on a 1280x800 screen: it fits the screen, its pages scroll and the row with
# "生成数据包" stays in view. The same run directory: the list of the first run is restored.
scaled=$(mktemp -d)
QT_SCALE_FACTOR=1.5 xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build_dir/tools/screenshots/quorvane-screenshots" --home "$home" --shop "http://shop1.localhost:$port/" "$scaled"
cp "$scaled/page-shop.png" "$out/window-150.png"
rm -rf "$scaled"
