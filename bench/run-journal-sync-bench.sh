#!/usr/bin/env bash
# The run journal's syncs of two builds of `quorvane-cli generate` side by side (BEFORE_BUILD, AFTER_BUILD),
# in alternating pairs on the same sim (20 ms per answer and per new connection, 5 gallery and 10
# description pictures an offer, description pictures on), normal picture mode. For each run: wall time,
# CPU and system CPU per offer (rusage, without tracing); then the same run under `strace -f -c` for the
# fdatasync and syncfs calls it made.
# Usage: BEFORE_BUILD=dir AFTER_BUILD=dir bench/run-journal-sync-bench.sh [OFFERS] [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
OFFERS="${1:-200}"
PAIRS="${2:-2}"
: "${BEFORE_BUILD:?the build directory of the program before the change}"
: "${AFTER_BUILD:?the build directory of the program after the change}"
exec python3 - "$BEFORE_BUILD" "$AFTER_BUILD" "$OFFERS" "$PAIRS" <<'PYTHON'
import os, re, shutil, subprocess, sys, tempfile, time, urllib.request

before, after, offers, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
sim_program = os.path.join(after, "tools/sim/quorvane-sim")
sim = subprocess.Popen([sim_program, "--port", "0", "--quiet", "--latency-ms", "20", "--connect-latency-ms", "20",
                        "--gallery-pictures", "5", "--description-pictures", "10", "--shops", "6",
                        "--offers-per-shop", str(offers // 4 + 1)], stdout=subprocess.PIPE, text=True)
port = int(re.search(r":(\d+)", sim.stdout.readline()).group(1))

def get(target):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{target}") as answer:
        return answer.read()

def prepare():
    home = tempfile.mkdtemp(prefix="quorvane-sync-bench-")
    os.makedirs(os.path.join(home, "options"))
    endpoints = subprocess.run([sim_program, "--port", str(port), "--print-endpoints"], capture_output=True,
                               check=True).stdout
    with open(os.path.join(home, "options", "options.ini"), "wb") as ini:
        ini.write(endpoints + "[DL_PIC]\ndownload=真\n".encode("gbk"))
    with open(os.path.join(home, "list.txt"), "wb") as out:
        out.write(get(f"/__list?count={offers}"))
    return home

def command(build, home):
    return [os.path.join(build, "src/cli/quorvane-cli"), "--home", home, "generate", "--list",
            os.path.join(home, "list.txt"), "--out", os.path.join(home, "pack.csv")]

def timed(build):
    home = prepare()
    started = time.monotonic()
    child = subprocess.Popen(command(build, home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - started
    shutil.rmtree(home)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{build}: quorvane-cli exited with {os.waitstatus_to_exitcode(status)}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000 / offers, usage.ru_stime * 1000 / offers

def traced(build):
    home = prepare()
    summary = os.path.join(home, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-e", "trace=fdatasync,syncfs,fsync", "-o", summary] +
                   command(build, home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    calls = {"fdatasync": 0, "syncfs": 0, "fsync": 0}
    for line in open(summary):
        fields = line.split()
        if fields and fields[-1] in calls:
            calls[fields[-1]] = int(fields[3])  # % time, seconds, usecs/call, calls, [errors,] syscall
    shutil.rmtree(home)
    return calls

try:
    print(f"offers: {offers}, normal picture mode, {pairs} alternating pairs (before, after)")
    for pair in range(pairs):
        for name, build in (("before", before), ("after", after)):
            wall, cpu, system = timed(build)
            calls = traced(build)
            print(f"pair {pair + 1} {name:6}: wall {wall:5.1f} s, CPU {cpu:.2f} ms/offer (system {system:.2f}), "
                  f"fdatasync {calls['fdatasync']}, syncfs {calls['syncfs']}, fsync {calls['fsync']}")
finally:
    sim.terminate()
    sim.wait()
PYTHON
