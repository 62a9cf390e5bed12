"""Benchmarks every stage of a parse on generated Foxhole saves of about 1 MB and
64 MB, in both tag forms, and prints a table per save: median throughput in MB/s
of input, peak resident memory, and the ratio of each stage to two floors:
reading the file, and walking its property tags without building anything.
The rows of `stockrill record` store the save into a new history and into one
that holds it already (targets: at most 2 and 1.1 times the time of
`stockrill parse -c FILE`, which is the inverse ratio of their MB/s).

    python bench/run.py --build BUILD_DIR [--python PYTHON] [--sizes 1,64] [--runs N]
                        [--hostile] [--hostile-scales 1,4]
                        [--baseline-build DIR --baseline-name REV]

BUILD_DIR holds a release build with -DSTOCKRILL_BENCH=ON; PYTHON is an
interpreter that can import the stockrill module from BUILD_DIR/src/python (its
rows are left out without it). The saves are generated once into
BUILD_DIR/bench-saves; an empty --sizes leaves them out.

--hostile adds saves shaped to cost a reader time or memory out of proportion
to their size (tools/hostile_saves.py), at each scale, and runs
`stockrill parse -c FILE` on each within a time and an address-space limit.

--baseline-build names a second build (of an older revision) whose figures are
printed beside this build's, measured in the same run; rows it lacks show "-".
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "tools"))

import foxhole_save  # noqa: E402
import hostile_saves  # noqa: E402

MB = 1_000_000
HOSTILE_SECONDS = 60
HOSTILE_ADDRESS_SPACE = 4 << 30
MEASURE_TOOL: Path  # the `measure` tool of the build under test, set by main

# (MB/s, peak KiB) of each row, by row label.
Rows = Dict[str, Tuple[float, int]]


def generate(directory: Path, size_mb: int, newer_tags: bool) -> Path:
    path = directory / f"generated-{size_mb}mb-{'newer' if newer_tags else 'older'}.sav"
    if not path.exists():
        save = foxhole_save.generate(seed=size_mb, newer_tags=newer_tags, target_bytes=size_mb * MB)
        path.write_bytes(save.to_bytes())
    return path


def run_limited(command: Sequence[str], stdin=None, stdout=subprocess.DEVNULL,
                env: Optional[Dict[str, str]] = None, seconds: int = 0,
                address_space: int = 0) -> Tuple[str, float, int, str]:
    """Outcome ("exit N", "signal N" or "timeout"), wall seconds, peak resident
    KiB and standard error of one run of `command`, limited to `seconds` and
    `address_space` bytes (0 for no limit).

    The command is started by the build's `measure` tool: a process started
    straight from this interpreter would count the interpreter's own peak
    memory (the saves it generated, say) in its peak."""
    with tempfile.NamedTemporaryFile(mode="r") as report, tempfile.TemporaryFile() as errors:
        subprocess.run([str(MEASURE_TOOL), report.name, str(seconds), str(address_space),
                        *command], stdin=stdin, stdout=stdout, stderr=errors, env=env, check=True)
        *outcome, elapsed, peak = report.read().split()
        errors.seek(0)
        error_text = errors.read().decode(errors="replace")
    return " ".join(outcome), float(elapsed), int(peak), error_text


def run_measured(command: List[str], stdin=None, stdout=subprocess.DEVNULL,
                 env: Optional[Dict[str, str]] = None) -> Tuple[float, int]:
    """Wall seconds and peak resident KiB of one successful run of `command`."""
    outcome, elapsed, peak, error_text = run_limited(command, stdin, stdout, env)
    if outcome != "exit 0":
        raise RuntimeError(f"{command} failed ({outcome}): {error_text}")
    return elapsed, peak


STAGES = ("floor_read_file", "floor_memcpy", "floor_tag_walk", "read_save_span", "read_save_file",
          "parse_bytes", "parse_file", "extract_stockpiles", "write_stockpiles_compact", "write_stockpiles_pretty")


def stage_rows(build: Path, save: Path, runs: int) -> Rows:
    """(MB/s, peak KiB) of each in-process stage that the build's stage_bench has;
    one process per stage so that its peak memory is its own."""
    bench = build / "bench" / "stage_bench"
    if not bench.exists():
        return {}
    listed = subprocess.run([str(bench), str(save), "--benchmark_list_tests=true"],
                            capture_output=True, text=True, check=True).stdout.split()
    rows = {}
    for stage in (stage for stage in STAGES if stage in listed):
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            _, peak = run_measured([
                str(bench), str(save), f"--benchmark_filter=^{stage}$",
                f"--benchmark_repetitions={runs}", "--benchmark_min_time=0.2",
                f"--benchmark_out={out.name}", "--benchmark_out_format=json",
            ])
            results = json.load(open(out.name))["benchmarks"]
        median = next(r for r in results if r.get("aggregate_name") == "median")
        rows[stage] = (median["bytes_per_second"] / MB, peak)
    return rows


def command_rows(build: Path, save: Path, runs: int) -> Rows:
    tool = str(build / "src" / "cli" / "stockrill")
    size = save.stat().st_size
    rows = {}
    with tempfile.TemporaryDirectory() as directory:
        page = str(Path(directory) / "report.html")
        for label, arguments, use_stdin in (
                ("stockrill parse -c FILE", ["parse", "-c", str(save)], False),
                ("stockrill parse -c < FILE", ["parse", "-c"], True),
                ("stockrill totals -c FILE", ["totals", "-c", str(save)], False),
                ("stockrill report -o PAGE FILE", ["report", "-o", page, str(save)], False),
                ("stockrill dump -c FILE", ["dump", "-c", str(save)], False),
                ("stockrill dump --summary FILE", ["dump", "--summary", str(save)], False)):
            times, peaks = [], []
            for _ in range(runs):
                if use_stdin:
                    with open(save, "rb") as stdin:
                        elapsed, peak = run_measured([tool, *arguments], stdin=stdin)
                else:
                    elapsed, peak = run_measured([tool, *arguments])
                times.append(elapsed)
                peaks.append(peak)
            rows[label] = (size / statistics.median(times) / MB, max(peaks))
    # Recording the save into a new history, and again into one that holds it already; a
    # baseline build may predate the command.
    if subprocess.run([tool, "help", "record"], capture_output=True).returncode != 0:
        return rows
    with tempfile.TemporaryDirectory() as directory:
        history = Path(directory) / "history.db"
        record = [tool, "record", "--history", str(history), str(save)]
        for label, fresh in (("stockrill record (new)", True), ("stockrill record (unchanged)", False)):
            times, peaks = [], []
            for _ in range(runs):
                if fresh:
                    for path in Path(directory).iterdir():
                        path.unlink()
                elapsed, peak = run_measured(record)
                times.append(elapsed)
                peaks.append(peak)
            rows[label] = (size / statistics.median(times) / MB, max(peaks))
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


def python_rows(python: str, build: Path, save: Path, runs: int) -> Rows:
    """Rows of the module in `build`, imported from there; none when it has no module."""
    module_dir = build / "src" / "python"
    if not any(module_dir.glob("stockrill*.so")):
        return {}
    env = dict(os.environ, PYTHONPATH=str(module_dir.resolve()))
    size = save.stat().st_size
    rows = {}
    for stage in ("parse_save_bytes", "parse_save", "json_loads"):
        with tempfile.TemporaryFile() as out:
            run_measured([python, "-c", PYTHON_STAGE, str(save), stage, str(runs)], stdout=out,
                         env=env)
            out.seek(0)
            median = float(out.read())
        _, peak = run_measured([python, "-c", PYTHON_STAGE, str(save), stage, "1"], env=env)
        rows[f"python {stage}"] = (size / median / MB, peak)
    return rows


def build_rows(build: Path, python: Optional[str], save: Path, runs: int) -> Rows:
    rows = {**stage_rows(build, save, runs), **command_rows(build, save, runs)}
    if python:
        rows.update(python_rows(python, build, save, runs))
    return rows


def ratio(rate: float, rows: Rows, floor: str) -> str:
    return f"{rate / rows[floor][0]:.3f}" if floor in rows else "-"


def print_table(save: Path, rows: Rows, baseline: Optional[Rows], baseline_name: str) -> None:
    size = save.stat().st_size
    print(f"\n{save.name}: {size / MB:.1f} MB")
    header = (f"{'stage':<30} {'MB/s':>9} {'x floor':>8} {'x walk':>7} {'peak MiB':>9} "
              f"{'x file':>7}")
    if baseline is not None:
        header += f" | {baseline_name + ' MB/s':>16} {'peak MiB':>9}"
    print(header)
    for stage, (rate, peak) in rows.items():
        line = (f"{stage:<30} {rate:>9.1f} {ratio(rate, rows, 'floor_read_file'):>8} "
                f"{ratio(rate, rows, 'floor_tag_walk'):>7} {peak / 1024:>9.1f} "
                f"{peak * 1024 / size:>7.2f}")
        if baseline is not None:
            if stage in baseline:
                old_rate, old_peak = baseline[stage]
                line += f" | {old_rate:>16.1f} {old_peak / 1024:>9.1f}"
            else:
                line += f" | {'-':>16} {'-':>9}"
        print(line)


def hostile_run(tool: Path, save: Path) -> Tuple[float, int, str]:
    """Wall seconds, peak resident KiB and result of `stockrill parse -c` on a
    hostile save, within HOSTILE_SECONDS and HOSTILE_ADDRESS_SPACE."""
    outcome, elapsed, peak, error_text = run_limited(
        [str(tool), "parse", "-c", str(save)], seconds=HOSTILE_SECONDS,
        address_space=HOSTILE_ADDRESS_SPACE)
    if outcome == "exit 0":
        return elapsed, peak, "ok"
    if "bad_alloc" in error_text or "memory" in error_text.lower():
        return elapsed, peak, "out of memory"
    return elapsed, peak, outcome


def print_hostile(saves: Sequence[Path], builds: Sequence[Tuple[str, Path]]) -> None:
    print(f"\nhostile saves: stockrill parse -c FILE, limited to {HOSTILE_SECONDS} s and "
          f"{HOSTILE_ADDRESS_SPACE >> 30} GiB of address space")
    header = f"{'save':<36} {'MB':>6}"
    for name, _ in builds:
        header += f" | {name + ' s':>12} {'peak MiB':>9} {'x file':>7} {'result':<14}"
    print(header)
    for save in saves:
        size = save.stat().st_size
        line = f"{save.stem:<36} {size / MB:>6.2f}"
        for _, build in builds:
            elapsed, peak, outcome = hostile_run(build / "src" / "cli" / "stockrill", save)
            line += f" | {elapsed:>12.2f} {peak / 1024:>9.1f} {peak * 1024 / size:>7.2f} {outcome:<14}"
        print(line, flush=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--python", help="an interpreter to import each build's stockrill module")
    parser.add_argument("--sizes", default="1,64",
                        help="save sizes in MB, comma-separated; empty for none")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--hostile", action="store_true", help="also run the hostile saves")
    parser.add_argument("--hostile-scales", default="1,4",
                        help="scales of the hostile saves, comma-separated")
    parser.add_argument("--baseline-build", type=Path, help="a build to print beside this one")
    parser.add_argument("--baseline-name", default="baseline", help="label of the baseline build")
    args = parser.parse_args()

    global MEASURE_TOOL
    MEASURE_TOOL = args.build / "bench" / "measure"
    saves_dir = args.build / "bench-saves"
    saves_dir.mkdir(parents=True, exist_ok=True)
    for size_mb in (int(s) for s in args.sizes.split(",") if s):
        for newer_tags in (False, True):
            save = generate(saves_dir, size_mb, newer_tags)
            rows = build_rows(args.build, args.python, save, args.runs)
            baseline = None
            if args.baseline_build:
                baseline = build_rows(args.baseline_build, args.python, save, args.runs)
            print_table(save, rows, baseline, args.baseline_name)
            sys.stdout.flush()
    if args.hostile:
        scales = [int(s) for s in args.hostile_scales.split(",")]
        saves = hostile_saves.write_all(saves_dir / "hostile", scales)
        builds = [("this", args.build)]
        if args.baseline_build:
            builds.append((args.baseline_name, args.baseline_build))
        print_hostile(saves, builds)


if __name__ == "__main__":
    main()
