#!/usr/bin/env bash
# The normal and the fast picture mode of `quorvane-cli generate` side by side on the same sim (every
# answer and every new connection delayed 20 ms, 5 gallery and 10 description pictures per offer,
# description pictures on), in alternating pairs (normal, fast, normal, fast, ...). For each run: wall
# time, requests (API and picture), CPU time per offer (user + system, rusage), peak memory; for each pair
# whether the package and the picture folder are equal (time-stamped picture names normalised). The
# normal mode is also set against the five-worker latency bound (its requests one after another per
# worker, times the latency, over five workers).
# Usage: bench/run-fast-pictures-bench.sh [OFFERS] [PAIRS]   (BUILD_DIR, default build-release, is built
# if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
OFFERS="${1:-1000}"
PAIRS="${2:-2}"
BUILD_DIR="${BUILD_DIR:-build-release}"
if [[ ! -x "$BUILD_DIR/src/cli/quorvane-cli" || ! -x "$BUILD_DIR/tools/sim/quorvane-sim" ]]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_GUI=OFF -DQUORVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" -j2 --target quorvane-cli quorvane-sim
fi
exec python3 - "$BUILD_DIR" "$OFFERS" "$PAIRS" <<'PYTHON'
import http.client, json, os, re, shutil, subprocess, sys, tempfile, time, urllib.request

build, offers, pairs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cli = os.path.join(build, "src/cli/quorvane-cli")
sim_program = os.path.join(build, "tools/sim/quorvane-sim")
LATENCY = 20
WORKERS = 5
STAMP = re.compile(rb"[0-9a-f]{32}")

sim = subprocess.Popen([sim_program, "--port", "0", "--quiet", "--latency-ms", str(LATENCY),
                        "--connect-latency-ms", str(LATENCY), "--gallery-pictures", "5",
                        "--description-pictures", "10", "--shops", "6",
                        "--offers-per-shop", str(offers // 4 + 1)], stdout=subprocess.PIPE, text=True)
port = int(re.search(r":(\d+)", sim.stdout.readline()).group(1))

def get(target):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{target}") as answer:
        return answer.read()

def requests():
    stats = json.loads(get("/__stats"))
    return stats["requests"]["api"], stats["requests"]["picture"]

def answer_time_ms():
    # What one delayed answer really takes on a kept-alive connection (the sim's timer and its own work on
    # top of the latency): the floor that even a program with no overhead of its own would meet.
    connection = http.client.HTTPConnection("127.0.0.1", port)
    times = []
    for _ in range(101):
        started = time.perf_counter()
        connection.request("GET", "/offer/1.html", headers={"Host": f"detail.localhost:{port}"})
        connection.getresponse().read()
        times.append((time.perf_counter() - started) * 1000)
    connection.close()
    return sum(times[1:]) / (len(times) - 1)  # the first one opened the connection

def snapshot(home):
    # Each run has a home of its own: the local picture addresses name it.
    text = open(os.path.join(home, "pack.csv"), "rb").read().replace(home.encode(), b"HOME")
    package = sorted(STAMP.sub(b"N", line) for line in text.split(b"\r\n"))
    folder = []
    root = os.path.join(home, "pack")
    for path, _, names in os.walk(root):
        for name in names:
            full = os.path.join(path, name)
            folder.append((STAMP.sub(b"N", os.path.relpath(full, root).encode()), open(full, "rb").read()))
    return package, sorted(folder)

def run(fast):
    home = tempfile.mkdtemp(prefix="quorvane-fast-bench-")
    os.makedirs(os.path.join(home, "options"))
    endpoints = subprocess.run([sim_program, "--port", str(port), "--print-endpoints"], capture_output=True,
                               check=True).stdout
    with open(os.path.join(home, "options", "options.ini"), "wb") as ini:
        ini.write(endpoints + "[DL_PIC]\ndownload=真\n".encode("gbk"))
    listed = get(f"/__list?count={offers}")
    if listed.count(b"\r\n") != offers:
        sys.exit("the sim listed too few offers")
    with open(os.path.join(home, "list.txt"), "wb") as out:
        out.write(listed)
    api0, pic0 = requests()
    started = time.monotonic()
    # GNU time reports the program's own peak memory: a child forked from this script would count the
    # script's memory (the snapshots it holds) as its own.
    memory_file = os.path.join(home, "peak-memory")
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", memory_file, cli, "--home", home, "generate",
                              "--list", os.path.join(home, "list.txt"), "--out", os.path.join(home, "pack.csv")] +
                             (["--fast-pictures"] if fast else []),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"quorvane-cli exited with {os.waitstatus_to_exitcode(status)}")
    api1, pic1 = requests()
    result = {"wall": wall, "api": api1 - api0, "pictures": pic1 - pic0,
              "cpu": (usage.ru_utime + usage.ru_stime) * 1000 / offers,
              "sys": usage.ru_stime * 1000 / offers, "mem": int(open(memory_file).read().split()[-1]) / 1024,
              "snapshot": snapshot(home)}
    shutil.rmtree(home)
    return result

try:
    print(f"offers: {offers}, latency {LATENCY} ms per answer and per connection, 5 gallery + 10 description "
          f"pictures per offer, {pairs} alternating pairs")
    answer_ms = answer_time_ms()
    print(f"the sim's own answer time: {answer_ms:.2f} ms for {LATENCY} ms of latency "
          f"({answer_ms / LATENCY:.2f}x): the normal mode's floor against the bound")
    for pair in range(pairs):
        normal = run(False)
        fast = run(True)
        for name, r in (("normal", normal), ("fast", fast)):
            total = r["api"] + r["pictures"]
            bound = total * LATENCY / 1000 / WORKERS
            print(f"pair {pair + 1} {name:6}: wall {r['wall']:6.1f} s, requests {total} ({r['api']} API, "
                  f"{r['pictures']} pictures), CPU {r['cpu']:.2f} ms/offer (system {r['sys']:.2f}), "
                  f"peak memory {r['mem']:.1f} MB" +
                  (f", bound {bound:.1f} s, ratio {r['wall'] / bound:.2f}" if name == "normal" else ""))
        same = normal["snapshot"] == fast["snapshot"]
        print(f"pair {pair + 1} fast/normal: wall {fast['wall'] / normal['wall']:.2f}x (goal <= 0.35), requests "
              f"{(fast['api'] + fast['pictures']) / (normal['api'] + normal['pictures']):.2f}x (goal <= 0.70), "
              f"package and folder {'equal' if same else 'DIFFERENT'}")
finally:
    sim.terminate()
    sim.wait()
PYTHON
