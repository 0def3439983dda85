#!/usr/bin/env bash
# Builds the programs (Release) and runs them against the sandbox marketplace: quorvane-sim on
# 127.0.0.1:8790 with a demo run directory whose [ENDPOINTS] point at it.
#
# With a display ($DISPLAY or $WAYLAND_DISPLAY) it opens the desktop program. Without one (or with
# QUORVANE_HEADLESS=1) it runs the whole road with quorvane-cli: collect a shop of the sim into a list
# file, generate a package from it, and print where the package is. Arguments replace that road by one
# quorvane-cli command (for example: ./run.sh --help, ./run.sh startup).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=${QUORVANE_RUN_BUILD_DIR:-build-release}
port=${QUORVANE_SIM_PORT:-8790}
home=${QUORVANE_DEMO_HOME:-$PWD/$build_dir/demo-home}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "${QUORVANE_JOBS:-2}"

sim="$build_dir/tools/sim/quorvane-sim"
cli="$build_dir/src/cli/quorvane-cli"
gui="$build_dir/src/gui/quorvane"

# The demo run directory: its options file points the program at the sim.
mkdir -p "$home/options"
if ! grep -q '^\[ENDPOINTS\]' "$home/options/options.ini" 2>/dev/null; then
  "$sim" --port "$port" --print-endpoints >>"$home/options/options.ini"
fi

"$sim" --port "$port" --quiet >"$build_dir/sim.log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  if grep -q 'listening' "$build_dir/sim.log" 2>/dev/null; then break; fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run.sh: quorvane-sim did not start (is port $port in use?):" >&2
    cat "$build_dir/sim.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "sandbox marketplace on 127.0.0.1:$port, run directory $home"

if [ $# -gt 0 ]; then
  "$cli" --home "$home" "$@"
  exit $?
fi

if [ "${QUORVANE_HEADLESS:-0}" != 1 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  if [ -x "$gui" ]; then
    echo "opening the desktop program (sample shop: http://shop1.localhost:$port/)"
    "$gui" --home "$home"
    exit $?
  fi
  echo "run.sh: the desktop program was not built; running the command-line road instead" >&2
fi

# The headless road: one shop of the sim into a list file, then a package from that list.
list="$home/demo-list.txt"
package_dir="$home/demo-package"
package="$package_dir/aliT$(date +%s).csv"
rm -f "$list"
mkdir -p "$package_dir"
"$cli" --home "$home" collect --mode shop --list "$list" "http://shop1.localhost:$port/"
"$cli" --home "$home" generate --list "$list" --out "$package"
echo
echo "package: $package"
echo "pictures: $package_dir"
