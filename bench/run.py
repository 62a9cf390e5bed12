"""Benchmarks every stage of a parse on generated Foxhole saves of about 1 MB and
64 MB, in both tag forms, and prints a table per save: median throughput in MB/s
of input, peak resident memory, and the ratio of each stage to the floor of
reading the file.

    python bench/run.py --build BUILD_DIR [--python PYTHON] [--sizes 1,64] [--runs N]

BUILD_DIR holds a release build with -DSTOCKRILL_BENCH=ON; PYTHON is an
interpreter that can import the stockrill module (its rows are left out without
it). The saves are generated once into BUILD_DIR/bench-saves.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import List, Optional, Tuple

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "tools"))

import foxhole_save  # noqa: E402

MB = 1_000_000


def generate(directory: Path, size_mb: int, newer_tags: bool) -> Path:
    path = directory / f"generated-{size_mb}mb-{'newer' if newer_tags else 'older'}.sav"
    if not path.exists():
        save = foxhole_save.generate(seed=size_mb, newer_tags=newer_tags, target_bytes=size_mb * MB)
        path.write_bytes(save.to_bytes())
    return path


def run_measured(command: List[str], stdin=None, stdout=subprocess.DEVNULL) -> Tuple[float, int]:
    """Wall seconds and peak resident kilobytes of one run of `command`."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{command} failed: {process.stderr.read().decode()}")
    return elapsed, usage.ru_maxrss


def stage_rows(build: Path, save: Path, runs: int) -> List[Tuple[str, float, int]]:
    """(stage, MB/s, peak KiB) for each in-process stage; one process per stage so
    that its peak memory is its own."""
    rows = []
    stages = ["floor_read_file", "floor_memcpy", "read_save_span", "read_save_file",
              "extract_stockpiles", "write_stockpiles_compact", "write_stockpiles_pretty"]
    for stage in stages:
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            _, peak = run_measured([
                str(build / "bench" / "stage_bench"), str(save), f"--benchmark_filter=^{stage}$",
                f"--benchmark_repetitions={runs}", "--benchmark_min_time=0.2",
                f"--benchmark_out={out.name}", "--benchmark_out_format=json",
            ])
            results = json.load(open(out.name))["benchmarks"]
        median = next(r for r in results if r.get("aggregate_name") == "median")
        rows.append((stage, median["bytes_per_second"] / MB, peak))
    return rows


def command_rows(build: Path, save: Path, runs: int) -> List[Tuple[str, float, int]]:
    tool = str(build / "src" / "cli" / "stockrill")
    size = save.stat().st_size
    rows = []
    for label, use_stdin in (("stockrill parse -c FILE", False), ("stockrill parse -c < FILE", True)):
        times, peaks = [], []
        for _ in range(runs):
            if use_stdin:
                with open(save, "rb") as stdin:
                    elapsed, peak = run_measured([tool, "parse", "-c"], stdin=stdin)
            else:
                elapsed, peak = run_measured([tool, "parse", "-c", str(save)])
            times.append(elapsed)
            peaks.append(peak)
        rows.append((label, size / statistics.median(times) / MB, max(peaks)))
    return rows


PYTHON_STAGE = r"""
import json, statistics, sys, time
import stockrill
path, stage, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(path, "rb").read()
text = json.dumps(stockrill.parse_save_bytes(data), separators=(",", ":"))
calls = {
    "parse_save_bytes": lambda: stockrill.parse_save_bytes(data),
    "parse_save": lambda: stockrill.parse_save(path),
    "json_loads": lambda: json.loads(text),
}
call = calls[stage]
times = []
for _ in range(runs):
    start = time.perf_counter()
    call()
    times.append(time.perf_counter() - start)
print(statistics.median(times))
"""


def python_rows(python: str, save: Path, runs: int) -> List[Tuple[str, float, int]]:
    size = save.stat().st_size
    rows = []
    for stage in ("parse_save_bytes", "parse_save", "json_loads"):
        with tempfile.TemporaryFile() as out:
            run_measured([python, "-c", PYTHON_STAGE, str(save), stage, str(runs)], stdout=out)
            out.seek(0)
            median = float(out.read())
        _, peak = run_measured([python, "-c", PYTHON_STAGE, str(save), stage, "1"])
        rows.append((f"python {stage}", size / median / MB, peak))
    return rows


def print_table(save: Path, rows: List[Tuple[str, float, int]]) -> None:
    size = save.stat().st_size
    floor = next(rate for stage, rate, _ in rows if stage == "floor_read_file")
    print(f"\n{save.name}: {size / MB:.1f} MB")
    print(f"{'stage':<28} {'MB/s':>9} {'x floor':>8} {'peak MiB':>9} {'x file':>7}")
    for stage, rate, peak in rows:
        print(f"{stage:<28} {rate:>9.1f} {rate / floor:>8.3f} {peak / 1024:>9.1f} "
              f"{peak * 1024 / size:>7.2f}")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--python", help="an interpreter that can import stockrill")
    parser.add_argument("--sizes", default="1,64", help="save sizes in MB, comma-separated")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    saves_dir = args.build / "bench-saves"
    saves_dir.mkdir(parents=True, exist_ok=True)
    for size_mb in (int(s) for s in args.sizes.split(",")):
        for newer_tags in (False, True):
            save = generate(saves_dir, size_mb, newer_tags)
            rows = stage_rows(args.build, save, args.runs) + command_rows(args.build, save, args.runs)
            if args.python:
                rows += python_rows(args.python, save, args.runs)
            print_table(save, rows)


if __name__ == "__main__":
    main()
