#!/usr/bin/env bash
# End-to-end benchmarks of the copy history against the sandbox marketplace:
#   - `collect --skip-copied` of the sim's 100,000-offer list page with a history holding those 100,000
#     offers, against the same collect without skipping (alternating pairs; goal: under 1 s more);
#   - `history --search` over that history of 100,000 records (goal: under 200 ms);
#   - `watch` of 1,000 offers with every answer delayed 20 ms, against the bound that five workers impose
#     (1,000 x 20 ms / 5 = 4 s; goal: within 1.1 times), and its peak memory (goal: under 60 MB).
# Usage: bench/run-history-bench.sh   (BUILD_DIR, default build-release, is built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-release}"
if [[ ! -x "$BUILD_DIR/src/cli/quorvane-cli" || ! -x "$BUILD_DIR/tools/sim/quorvane-sim" ]]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_GUI=OFF -DQUORVANE_TESTS=OFF >/dev/null
    cmake --build "$BUILD_DIR" -j2 --target quorvane-cli quorvane-sim
fi
exec python3 - "$BUILD_DIR" <<'PYTHON'
import atexit, os, re, resource, sqlite3, subprocess, sys, tempfile, time, urllib.request

build = sys.argv[1]
cli = os.path.join(build, "src/cli/quorvane-cli")
sim_program = os.path.join(build, "tools/sim/quorvane-sim")

started_sims = []
# A failed step must not leave a sim behind (it would hold this script's output open).
atexit.register(lambda: [sim.terminate() for sim in started_sims])

def start_sim(*flags):
    sim = subprocess.Popen([sim_program, "--port", "0", "--quiet", *flags], stdout=subprocess.PIPE, text=True)
    started_sims.append(sim)
    return sim, int(re.search(r":(\d+)", sim.stdout.readline()).group(1))

def get(port, target):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{target}") as answer:
        return answer.read()

def prepare_home(home, port):
    os.makedirs(os.path.join(home, "options"), exist_ok=True)
    with open(os.path.join(home, "options", "options.ini"), "wb") as f:
        # The browser's own pause: the 100,000-offer page takes longer to read than a short pause's cycles.
        f.write(get(port, "/__endpoints"))
    subprocess.run([cli, "--home", home, "history"], check=True, stdout=subprocess.DEVNULL)

def fill_history(home, ids):
    db = sqlite3.connect(os.path.join(home, "data", "history.sqlite"))
    db.executemany("INSERT INTO copies (offer_id, address, shop, title, source_price, written_price, quantity,"
                   " package, format, copied_at) VALUES (?, '', 'shop', ?, '1.00', '1.00', '1', ?, 5,"
                   " '2026-01-01 00:00:00')",
                   ((offer_id, "简约保温杯 " + offer_id, f"/tmp/pack{i // 1000}.csv") for i, offer_id in enumerate(ids)))
    db.commit()
    db.close()

def timed(arguments):
    start = time.perf_counter()
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    result = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    return elapsed, result, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss

with tempfile.TemporaryDirectory() as work:
    # 1. watch of 1,000 offers at 20 ms per answer (first: the children's peak memory is the largest so far).
    sim, port = start_sim("--latency-ms", "20", "--shops", "6", "--offers-per-shop", "251")
    home = os.path.join(work, "watch-home")
    prepare_home(home, port)
    listed = get(port, "/__list?count=1000").splitlines()
    fill_history(home, [line.split(b"||")[1].decode() for line in listed if b"||" in line])
    elapsed, result, peak_kb = timed([cli, "--home", home, "watch"])
    bound = 1000 * 0.020 / 5
    print(f"watch of 1000 offers at 20 ms: {elapsed:.2f} s, bound {bound:.2f} s, ratio {elapsed / bound:.3f};"
          f" peak memory {peak_kb / 1024:.1f} MB; exit {result.returncode}")
    print("  " + result.stdout.decode().strip().splitlines()[-1])
    sim.terminate()
    sim.wait()

    # 2. collect of the 100,000-offer page, with and without skipping the 100,000 copied offers.
    sim, port = start_sim()
    home = os.path.join(work, "home")
    prepare_home(home, port)
    page = f"http://shop1.localhost:{port}/page/offerlist_bulk-100000-0.htm"
    first = os.path.join(work, "first.txt")
    subprocess.run([cli, "--home", home, "collect", "--mode", "list", "--list", first, page], check=True,
                   stdout=subprocess.DEVNULL)
    ids = [line.split(b"||")[1].decode() for line in open(first, "rb").read().splitlines() if b"||" in line]
    on_page = list(dict.fromkeys(ids))  # the bulk page repeats the catalogue's offers
    # A history of 100,000 offers: those of the page and others up to that count, so every row of the page
    # is looked up among 100,000 copied offers.
    others = (str(900000000000 + n) for n in range(100000))
    ids = on_page + [offer_id for offer_id in others if offer_id not in set(on_page)][:100000 - len(on_page)]
    fill_history(home, ids)
    print(f"collect: {len(on_page)} different offers on the page of 100,000 rows, {len(ids)} in the history")
    plain, skipping = [], []
    for round_number in range(3):
        for skip, times in ((False, plain), (True, skipping)):
            target = os.path.join(work, f"c{round_number}{skip}.txt")
            arguments = [cli, "--home", home, "collect", "--mode", "list", "--list", target, page]
            elapsed, result, _ = timed(arguments + (["--skip-copied"] if skip else []))
            times.append(elapsed)
            os.remove(target) if os.path.exists(target) else None
    print(f"  without --skip-copied: {min(plain):.2f} s (best of 3), with: {min(skipping):.2f} s;"
          f" difference {min(skipping) - min(plain):+.2f} s")
    # 3. history --search over the 100,000 records.
    searches = [timed([cli, "--home", home, "history", "--search", text])[0] for text in ("12345", "保温杯") * 3]
    print(f"history --search over {len(ids)} records: narrow {min(searches[0::2]) * 1000:.0f} ms,"
          f" matching all {min(searches[1::2]) * 1000:.0f} ms (whole process, best of 3)")
    sim.terminate()
    sim.wait()

PYTHON
