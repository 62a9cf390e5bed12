"""`stockrill parse` and `dump` on hostile saves: shapes that cost a reader time or memory out of
proportion to their size, a save whose document is legitimately enormous, and an endless
standard input.
Every run is limited in time and address space, must end by itself with status 0 or 1, and a
save must cost at most MEMORY_FACTOR times its size above the baseline of a small one."""

import json
import os
import re
import signal
import subprocess
from pathlib import Path
from typing import Callable

import pytest

import foxhole_save
import hostile_saves
from launch_limited import limit_address_space
from limited_run import Run, run_limited, run_sampled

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


def test_enormous_document_is_written_out_within_a_small_limit(stockrill_exe, tmp_path):
    # Twenty thousand records that each name a hex of 100,000 letters: half a megabyte makes a
    # document of 2 GB, which a limit of a few hundred megabytes could not hold whole. It goes out
    # as it is produced instead.
    save = tmp_path / "enormous-document.sav"
    save.write_bytes(hostile_saves.shared_records(100_000, 20_000))
    run = parse(stockrill_exe, save, SMALL_ADDRESS_SPACE)
    assert (run.status, run.stderr) == (0, ""), str(run)


# Resident memory of a command writing a document to /dev/null, at any moment of its run: a
# constant, and this many times its input.
OUTPUT_BASE_KIB = 64 << 10


def assert_output_memory_bounded(command, inputs, seconds=3):
    """Runs `command` without a memory limit for a few seconds, or until it ends by itself, and
    checks that its resident memory stays within OUTPUT_BASE_KIB and MEMORY_FACTOR times the
    size of its `inputs` all along."""
    bound_kib = OUTPUT_BASE_KIB + MEMORY_FACTOR * sum(p.stat().st_size for p in inputs) // 1024
    run = run_sampled(command, seconds, bound_kib)
    assert run.status in (None, 0) and run.stderr == "", str(run)
    assert 0 < run.peak_kib <= bound_kib, "%s; bound %.1f MiB" % (run, bound_kib / 1024)
    return run


@pytest.fixture(scope="module")
def hundred_gigabytes(tmp_path_factory) -> Path:
    """A hundred thousand reserves of a map item whose hex has a million letters: a save of 4 MB
    whose document is 100 GB."""
    save = tmp_path_factory.mktemp("enormous") / "hundred-gigabytes.sav"
    save.write_bytes(hostile_saves.shared_records(1_000_000, 100_000))
    return save


def test_a_document_of_a_hundred_gigabytes_goes_out_within_bounded_memory(stockrill_exe,
                                                                          hundred_gigabytes):
    # Held whole, it passed 2 GB within seconds.
    command = [str(stockrill_exe), "parse", "-c", str(hundred_gigabytes)]
    run = assert_output_memory_bounded(command, [hundred_gigabytes])
    assert run.status is None, "the document cannot have been written whole: %s" % run


@pytest.mark.parametrize("form", [[], ["--format", "csv"]], ids=["json", "csv"])
def test_a_closed_pipe_ends_a_document_of_a_hundred_gigabytes_at_once(stockrill_exe,
                                                                      hundred_gigabytes, form):
    # Within a limit, so that a build that held the document whole would end, not take all memory.
    process = subprocess.Popen([str(stockrill_exe), "parse", "-c", *form, str(hundred_gigabytes)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=lambda: limit_address_space(ADDRESS_SPACE))
    assert process.stdout.read(10)
    process.stdout.close()
    try:
        _, stderr = process.communicate(timeout=SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        pytest.fail("the document went on after its reader had gone")
    assert (process.returncode, stderr) == (1, b"")


def catalogued_save(tmp_path, name_length, items):
    """A catalogue whose one item has a name of `name_length` letters, and a save whose public
    stockpile lists that item `items` times: each item written names it in full."""
    catalog = tmp_path / "catalog.json"
    catalog.write_text(json.dumps([{"CodeName": "Long", "DisplayName": "N" * name_length}]))
    item = foxhole_save.MapItem("StorageFacility", "Hex", (0.5, 0.5), 637_000_000_000_000_000,
                                foxhole_save.Stockpile(items=[("Long", 1)] * items))
    save = tmp_path / "catalogued.sav"
    save.write_bytes(foxhole_save.build([item], []).to_bytes())
    return catalog, save


def test_a_catalogue_name_written_in_every_item_goes_out_within_bounded_memory(stockrill_exe,
                                                                               tmp_path):
    catalog, save = catalogued_save(tmp_path, 1_000_000, 50_000)
    command = [str(stockrill_exe), "parse", "-c", "--catalog", str(catalog), str(save)]
    run = assert_output_memory_bounded(command, [catalog, save])
    assert run.status is None, "the document cannot have been written whole: %s" % run


def test_a_report_page_of_a_long_catalogue_name_goes_to_its_file_within_bounded_memory(
        stockrill_exe, tmp_path):
    # A page of 300 MB, written whole: its file ends up complete and no temporary file stays.
    catalog, save = catalogued_save(tmp_path, 1_000_000, 300)
    page = tmp_path / "pages" / "report.html"
    page.parent.mkdir()
    command = [str(stockrill_exe), "report", "--catalog", str(catalog), "-o", str(page),
               str(save)]
    run = assert_output_memory_bounded(command, [catalog, save], seconds=30)
    assert run.status == 0, str(run)
    assert [p.name for p in page.parent.iterdir()] == ["report.html"]
    with open(page, "rb") as written:
        written.seek(-len(b"</html>\n"), os.SEEK_END)
        assert written.read().strip() == b"</html>"
    assert page.stat().st_size > 300 * 1_000_000


def test_endless_standard_input_ends_in_order(stockrill_exe):
    with open("/dev/zero", "rb") as zeros:
        run = run_limited([str(stockrill_exe), "parse"], SECONDS, SMALL_ADDRESS_SPACE, zeros)
    assert run.status == 1 and re.fullmatch(r"Error: [^\n]+\n(Note: [^\n]+\n)?", run.stderr), str(run)


def test_a_save_on_standard_input_is_read_a_block_at_a_time(stockrill_exe, tmp_path):
    # The sample followed by 1 GB of trailing bytes (a sparse file), which the address space given
    # could not hold whole.
    large = tmp_path / "large.sav"
    large.write_bytes(SAMPLE.read_bytes())
    with open(large, "r+b") as out:
        out.truncate(1 << 30)
    expected = subprocess.run([str(stockrill_exe), "totals", "-c", str(SAMPLE)],
                              capture_output=True, check=True).stdout
    for command in (["totals", "-c"], ["parse", "-c"]):
        with open(large, "rb") as standard_input:
            run = run_limited([str(stockrill_exe), *command], 4 * SECONDS, SMALL_ADDRESS_SPACE,
                              standard_input)
        assert run.status == 0, str(run)
    with open(large, "rb") as standard_input:
        totals = subprocess.run([str(stockrill_exe), "totals", "-c"], stdin=standard_input,
                                capture_output=True, check=True)
    assert totals.stdout == expected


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
