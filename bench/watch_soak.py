"""Soak test of `stockrill watch --diff`: rewrites a realistic save many times at
a few rewrites per second, each time changing one stockpile's quantity, and
checks that every settled change gives exactly one line naming that stockpile.
Prints the number of missed and duplicate lines, the watcher's resident memory
at the start and the end, and the latency from the end of a write to its line,
less the debounce period.

    python bench/watch_soak.py --stockrill build/release/src/cli/stockrill
                               [--rewrites 1000] [--pace 0.25] [--poll 0.1]
"""

from __future__ import annotations

import argparse
import json
import os
import queue
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "tools"))

import foxhole_save as fs  # noqa: E402


def save_bytes(base: list, quantity: int) -> bytes:
    """The generated map items plus one Seaport whose Cloth count is `quantity`."""
    changing = fs.MapItem("Seaport", "TerminusHex", (0.5, 0.5), 638400000000000000,
                          stockpile=fs.Stockpile(items=[("Cloth", quantity)]))
    return fs.build([changing] + base, []).to_bytes()


def resident_kib(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stockrill", type=Path, required=True)
    parser.add_argument("--rewrites", type=int, default=1000)
    parser.add_argument("--pace", type=float, default=0.25, help="seconds between rewrites")
    parser.add_argument("--poll", type=float, default=0.1, help="the watcher's debounce period")
    args = parser.parse_args()

    # Fifty other map items, so that each read is of a save of realistic size.
    base = [fs.MapItem("StorageFacility", "DeadLandsHex", (i / 64, 0.75), 638400000000000000,
                       stockpile=fs.Stockpile(item_crates=[("RifleAmmo", 40 + i)]))
            for i in range(50)]

    with tempfile.TemporaryDirectory() as directory:
        path = Path(directory) / "Foxhole.sav"
        path.write_bytes(save_bytes(base, 0))
        watcher = subprocess.Popen([str(args.stockrill), "watch", "--diff", "--poll", str(args.poll),
                                    str(path)], stdout=subprocess.PIPE)
        lines: "queue.Queue[tuple[float, bytes]]" = queue.Queue()

        def read_lines() -> None:
            for line in watcher.stdout:
                lines.put((time.monotonic(), line))

        threading.Thread(target=read_lines, daemon=True).start()
        lines.get(timeout=10)  # the first, full line
        time.sleep(0.5)
        rss_start = resident_kib(watcher.pid)

        missed = duplicates = 0
        latencies = []
        for rewrite in range(1, args.rewrites + 1):
            data = save_bytes(base, rewrite)
            if rewrite % 2:
                path.write_bytes(data)
            else:  # how many programs save: a temporary file renamed over the target
                temporary = path.with_suffix(".tmp")
                temporary.write_bytes(data)
                os.replace(temporary, path)
            written = time.monotonic()
            try:
                seen, line = lines.get(timeout=args.poll + 5)
            except queue.Empty:
                missed += 1
                continue
            changed = json.loads(line)
            quantities = [s["items"][0]["quantity"] for s in changed if s["type"] == "Seaport"]
            if quantities != [rewrite]:
                missed += 1
            latencies.append(seen - written - args.poll)
            time.sleep(max(0.0, args.pace - (time.monotonic() - written)))
            while not lines.empty():
                lines.get()
                duplicates += 1

        rss_end = resident_kib(watcher.pid)
        watcher.send_signal(signal.SIGINT)
        status = watcher.wait(timeout=5)

    latencies.sort()
    print(f"rewrites {args.rewrites}, missed {missed}, duplicate lines {duplicates}, exit status {status}")
    print(f"watcher RSS: start {rss_start} KiB, end {rss_end} KiB")
    print("latency after the debounce period: median {:.1f} ms, 95th percentile {:.1f} ms, max {:.1f} ms"
          .format(statistics.median(latencies) * 1000,
                  latencies[int(len(latencies) * 0.95) - 1] * 1000, latencies[-1] * 1000))


if __name__ == "__main__":
    main()
