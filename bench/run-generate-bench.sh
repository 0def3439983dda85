#!/usr/bin/env bash
# End-to-end benchmark of `quorvane-cli generate` against the sandbox marketplace: a 1,000-offer run (the
# most a run allows) with 5 gallery pictures and 10 description pictures per offer, description pictures
# on, every response delayed 20 ms and every new connection 20 ms. It prints:
#   - wall time against the bound that five workers impose (the requests made, one after another per
#     worker, times the latency, divided over five workers), and the ratio;
#   - the same run with connection reuse off;
#   - CPU time of quorvane-cli (user + system, its own rusage) per offer, and its peak memory;
#   - connections the sim accepted per host, divided by the five workers;
#   - how long a pause (SIGUSR1, sent mid-run) took to stop new requests.
# Usage: bench/run-generate-bench.sh [OFFERS]   (BUILD_DIR, default build-release, is built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
OFFERS="${1:-1000}"
BUILD_DIR="${BUILD_DIR:-build-release}"
if [[ ! -x "$BUILD_DIR/src/cli/quorvane-cli" || ! -x "$BUILD_DIR/tools/sim/quorvane-sim" ]]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_GUI=OFF -DQUORVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" -j2 --target quorvane-cli quorvane-sim
fi
exec python3 - "$BUILD_DIR" "$OFFERS" <<'PYTHON'
import json, os, re, signal, subprocess, sys, tempfile, threading, time, urllib.request

build, offers = sys.argv[1], int(sys.argv[2])
cli = os.path.join(build, "src/cli/quorvane-cli")
sim_program = os.path.join(build, "tools/sim/quorvane-sim")
LATENCY = 20
WORKERS = 5

def start_sim():
    sim = subprocess.Popen([sim_program, "--port", "0", "--quiet", "--latency-ms", str(LATENCY),
                            "--connect-latency-ms", str(LATENCY), "--gallery-pictures", "5",
                            "--description-pictures", "10", "--shops", "6",
                            "--offers-per-shop", str(offers // 5 + 1)], stdout=subprocess.PIPE, text=True)
    port = int(re.search(r":(\d+)", sim.stdout.readline()).group(1))
    return sim, port

def get(port, target):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{target}") as answer:
        return answer.read()

def run(reuse, measure_pause):
    sim, port = start_sim()
    try:
        home = tempfile.mkdtemp(prefix="quorvane-bench-")
        os.makedirs(os.path.join(home, "options"))
        endpoints = subprocess.run([sim_program, "--port", str(port), "--print-endpoints"], capture_output=True,
                                   check=True).stdout
        with open(os.path.join(home, "options", "options.ini"), "wb") as ini:
            ini.write(endpoints + "[DL_PIC]\ndownload=真\n".encode("gbk"))
        list_path = os.path.join(home, "list.txt")
        with open(list_path, "wb") as out:
            out.write(get(port, f"/__list?count={offers}"))
        env = dict(os.environ)
        if not reuse:
            env["QUORVANE_NO_CONNECTION_REUSE"] = "1"
        started = time.monotonic()
        child = subprocess.Popen([cli, "--home", home, "generate", "--list", list_path, "--out",
                                  os.path.join(home, "pack.csv")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=env)
        pause_ms = None
        paused_for = 0.0
        if measure_pause:
            time.sleep(3.0)
            signalled_ms = time.time() * 1000
            child.send_signal(signal.SIGUSR1)
            time.sleep(1.5)
            last = json.loads(get(port, "/__stats"))["last_request_ms"]
            pause_ms = max(0.0, last - signalled_ms)
            child.send_signal(signal.SIGUSR1)
            paused_for = 1.5
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - started - paused_for
        stats = json.loads(get(port, "/__stats"))
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"quorvane-cli exited with {os.waitstatus_to_exitcode(status)}")
        return wall, usage, stats, pause_ms
    finally:
        sim.terminate()
        sim.wait()

wall, usage, stats, pause_ms = run(True, True)
requests = stats["requests"]["api"] + stats["requests"]["picture"]
bound = requests * LATENCY / 1000 / WORKERS
cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000 / offers
per_host = {host: count / WORKERS for host, count in stats["connections_by_host"].items()}
print(f"offers: {offers}, requests: {requests} ({stats['requests']['api']} API, "
      f"{stats['requests']['picture']} pictures)")
print(f"wall time: {wall:.1f} s (pause excluded), bound {bound:.1f} s, ratio {wall / bound:.2f} (target <= 1.15)")
print(f"CPU time of quorvane-cli: {cpu_ms:.2f} ms per offer (target < 5)")
print(f"peak memory of quorvane-cli: {usage.ru_maxrss / 1024:.1f} MB (target < 150)")
print(f"connections per worker per host: max {max(per_host.values()):.1f} over {len(per_host)} hosts "
      f"(target <= 2)")
print(f"pause: no request started {pause_ms:.0f} ms after SIGUSR1 (target: 100 ms plus the longest "
      f"transfer in flight, here about {2 * LATENCY} ms)")
wall_off, usage_off, stats_off, _ = run(False, False)
print(f"connection reuse off: wall time {wall_off:.1f} s ({wall_off / wall:.2f}x), "
      f"{sum(stats_off['connections_by_host'].values())} connections instead of "
      f"{sum(stats['connections_by_host'].values())}")
PYTHON
