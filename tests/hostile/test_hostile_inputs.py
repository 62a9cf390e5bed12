"""`stockrill parse` and `dump` on hostile saves: shapes that cost a reader time or memory out of
proportion to their size, a save whose document is legitimately enormous, and an endless
standard input.
Every run is limited in time and address space, must end by itself with status 0 or 1, and a
save must cost at most MEMORY_FACTOR times its size above the baseline of a small one."""

import os
import re
import signal
from pathlib import Path
from typing import Callable

import pytest

import hostile_saves
from limited_run import Run, run_limited

REPOSITORY = Path(__file__).resolve().parents[2]
SAMPLE = REPOSITORY / "examples" / "sample.sav"
SCALE = 1  # saves of 66 kB to 10 MB
SECONDS = 5
ADDRESS_SPACE = 1 << 30
SMALL_ADDRESS_SPACE = 256 << 20
MEMORY_FACTOR = 16

# Their properties claim every byte to the end of the file, so the read fails there.
FAILING_AT_THE_END = {"zero-length-arrays-4.27", "zero-length-arrays-4.27-small",
                      "zero-length-removed-keys-5.4"}


def parse(exe: Path, save: Path, address_space: int = ADDRESS_SPACE) -> Run:
    return run_limited([str(exe), "parse", "-c", str(save)], SECONDS, address_space)


@pytest.fixture(scope="session")
def hostile_save(tmp_path_factory) -> Callable[[str], Path]:
    """The save of the named shape at SCALE, written once."""
    directory = tmp_path_factory.mktemp("hostile")
    shapes = hostile_saves.shapes(SCALE)

    def path(name: str) -> Path:
        save = directory / (name + ".sav")
        if not save.exists():
            save.write_bytes(shapes[name]())
        return save

    return path


@pytest.fixture(scope="session")
def baseline_kib(stockrill_exe) -> int:
    """Peak resident memory of parsing the small example save."""
    run = parse(stockrill_exe, SAMPLE)
    assert run.status == 0, str(run)
    return run.peak_kib


@pytest.mark.parametrize("name", list(hostile_saves.shapes(SCALE)))
def test_hostile_save_ends_in_order_within_its_memory(stockrill_exe, hostile_save, baseline_kib,
                                                      name):
    save = hostile_save(name)
    run = parse(stockrill_exe, save)
    assert run.in_order, str(run)
    if name in FAILING_AT_THE_END:
        failed_to_parse = run.stderr.startswith("Error: Failed to parse save file")
        assert run.status == 1 and failed_to_parse, str(run)
    else:
        # Only the shared records are a Foxhole save; the rest get the warning of another save.
        assert run.status == 0, str(run)
        assert run.stderr == "" if name == "shared-records" else \
            run.stderr.startswith("Warning: this save holds no pinned map items"), str(run)
    size = save.stat().st_size
    limit_kib = MEMORY_FACTOR * size / 1024 + baseline_kib
    assert run.peak_kib <= limit_kib, "%s: %.1f times the save above a baseline of %.1f MiB" % (
        run, (run.peak_kib - baseline_kib) * 1024 / size, baseline_kib / 1024)


@pytest.mark.parametrize("summary", [[], ["--summary"]], ids=["dump", "summary"])
@pytest.mark.parametrize("name", list(hostile_saves.shapes(SCALE)))
def test_dump_of_a_hostile_save_ends_in_order(stockrill_exe, hostile_save, name, summary):
    # The dump prints what the save holds, so it may cost what its document costs; but no
    # shape may make it run on or ask for memory without bound (a summary that spelled out every
    # ancestor of every raw value once asked 5 GB of a 1.8 MB save with deep, long names).
    run = run_limited([str(stockrill_exe), "dump", "-c", *summary, str(hostile_save(name))],
                      SECONDS, ADDRESS_SPACE)
    assert run.in_order, str(run)
    assert run.status == (1 if name in FAILING_AT_THE_END else 0), str(run)


def test_colliding_indices_cost_what_sequential_ones_cost(stockrill_exe, hostile_save):
    # Indices that are multiples of 2^20 once made a hash of property keys probe on and on. The
    # fastest of three runs each, taken in turn, so that a busy machine does not decide.
    runs = {"colliding-indices": [], "sequential-indices": []}
    for _ in range(3):
        for name, done in runs.items():
            run = parse(stockrill_exe, hostile_save(name))
            assert run.status == 0, str(run)
            done.append(run.seconds)
    colliding, sequential = (min(seconds) for seconds in runs.values())
    assert colliding <= 3 * sequential + 0.1, "colliding %.3f s, sequential %.3f s" % (
        colliding, sequential)


@pytest.mark.parametrize("command", [["totals", "-c"], ["parse", "-c", "--hex", "Elsewhere"]])
def test_records_of_one_map_item_share_what_it_holds(stockrill_exe, tmp_path, baseline_kib,
                                                     command):
    # Twenty thousand reserves of a map item whose hex has 100,000 letters: a hex copied into
    # every record would take 2 GB, where neither command prints it.
    save = tmp_path / "shared-records.sav"
    save.write_bytes(hostile_saves.shared_records(100_000, 20_000))
    run = run_limited([str(stockrill_exe), *command, str(save)], SECONDS, ADDRESS_SPACE)
    assert (run.status, run.stderr) == (0, ""), str(run)
    limit_kib = MEMORY_FACTOR * save.stat().st_size / 1024 + baseline_kib
    assert run.peak_kib <= limit_kib, str(run)


def test_enormous_document_runs_out_of_memory_in_order(stockrill_exe, tmp_path):
    # Twenty thousand records that each name a hex of 100,000 letters: half a megabyte makes a
    # document of 2 GB, which a limit of a few hundred megabytes cannot hold.
    save = tmp_path / "enormous-document.sav"
    save.write_bytes(hostile_saves.shared_records(100_000, 20_000))
    run = parse(stockrill_exe, save, SMALL_ADDRESS_SPACE)
    assert (run.status, run.stderr) == (1, "Error: out of memory\n"), str(run)


def test_endless_standard_input_ends_in_order(stockrill_exe):
    with open("/dev/zero", "rb") as zeros:
        run = run_limited([str(stockrill_exe), "parse"], SECONDS, SMALL_ADDRESS_SPACE, zeros)
    assert run.status == 1 and re.fullmatch(r"Error: [^\n]+\n", run.stderr), str(run)


def test_a_limit_too_small_to_start_ends_in_order(stockrill_exe):
    # Near the least address space the program loads in, the option parser's allocations, made
    # before main, are the first to fail: the run must end as running out of memory does. Below
    # that the dynamic loader refuses (status 127) or, in a narrow band, crashes, before any code
    # of ours runs.
    started = False
    # The sweep is wide enough for the executable to grow by a few megabytes.
    for address_space in range(5_000_000, 12_000_000, 35_000):
        run = run_limited([str(stockrill_exe), "parse", "-c", str(SAMPLE)], SECONDS, address_space)
        in_order = run.status == 0 or (run.status, run.stderr) == (1, "Error: out of memory\n")
        loader_failed = run.status == 127 or run.signal == signal.SIGSEGV
        assert in_order or (loader_failed and not started), str(run)
        started = started or in_order
    assert started


@pytest.mark.parametrize("kind", ["device", "fifo"])
def test_a_catalogue_that_is_not_a_regular_file_is_refused(stockrill_exe, tmp_path, kind):
    # /dev/zero would be read until memory ran out, a FIFO without a writer waited on forever.
    catalog = Path("/dev/zero") if kind == "device" else tmp_path / "catalog.json"
    if kind == "fifo":
        os.mkfifo(catalog)
    run = run_limited([str(stockrill_exe), "parse", "--catalog", str(catalog), str(SAMPLE)],
                      SECONDS, SMALL_ADDRESS_SPACE)
    assert (run.status, run.stderr) == (1, "Error: Catalog %s: not a regular file\n" % catalog), \
        str(run)
