"""End-to-end tests of `stockrill watch`: the real executable following a save in a temporary
directory, its output read line by line through a pipe."""

import datetime
import json
import os
import pty
import queue
import re
import select
import shutil
import signal
import subprocess
import termios
import threading
import time
from pathlib import Path

import pytest

import foxhole_save as fs
from cli_cases import UNDER_WINE, assert_command_line_error

POLL = "0.05"
# Long enough for a change to settle (one to two polls) on a busy machine.
LINE_TIMEOUT = 5.0
QUIET = 0.6
# The watch starts after the first read; a change before that gives no line.
WATCH_START = 0.3

T1 = datetime.datetime(2025, 3, 14, 18, 42, 7)
T2 = datetime.datetime(2025, 3, 14, 18, 45, 0)


# Items of equal quantity keep their stored order, so a swap of these two shows in the output.
def seaport(stamp=T1, public_items=(("Cloth", 100), ("Components", 100)), main_rifles=10):
    return fs.MapItem(
        "Seaport", "TerminusHex", (0.25, 0.5), stamp,
        stockpile=fs.Stockpile(items=list(public_items)),
        reserves=[fs.Reserve("Main", fs.Stockpile(item_crates=[("RifleW", main_rifles)]))])


def depot():
    return fs.MapItem("StorageFacility", "WestgateHex", (0.75, 0.125), T1,
                      stockpile=fs.Stockpile(items=[("Concrete", 75)]))


def save_bytes(colonial=None, warden=None) -> bytes:
    colonial = [seaport()] if colonial is None else colonial
    warden = [depot()] if warden is None else warden
    return fs.build(colonial, warden).to_bytes()


def rewrite(path: Path, data: bytes) -> None:
    with open(path, "wb") as out:
        out.write(data)


def replace(path: Path, data: bytes) -> None:
    temporary = path.with_name(path.name + ".tmp")
    rewrite(temporary, data)
    os.replace(temporary, path)


class Watch:
    """A running `stockrill watch` whose standard output and error are read line by line on
    threads. It runs in `cwd`, by default the directory of the (first) save; `save` is a path or
    a list of them; `popen` goes to the process."""

    def __init__(self, command: list, save, *options: str, cwd: Path = None, **popen):
        saves = save if isinstance(save, list) else [save]
        cwd = cwd or saves[0].parent
        self.process = subprocess.Popen(
            [*command, "watch", "--poll", POLL, *options, *(str(s.relative_to(cwd)) for s in saves)],
            cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen)
        self.lines: "queue.Queue[bytes]" = queue.Queue()
        self.errors: "queue.Queue[bytes]" = queue.Queue()
        self.first = None
        self.readers = [threading.Thread(target=self._read, args=(stream, lines), daemon=True)
                        for stream, lines in [(self.process.stdout, self.lines),
                                              (self.process.stderr, self.errors)]]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, lines: queue.Queue) -> None:
        for line in iter(stream.readline, b""):
            lines.put(line)

    def next_line(self) -> list:
        """The next line, which must be one complete JSON array ending in a newline."""
        line = self.lines.get(timeout=LINE_TIMEOUT)
        assert line.endswith(b"\n") and line.count(b"\n") == 1, line
        value = json.loads(line)
        assert isinstance(value, list)
        return value

    def assert_quiet(self) -> None:
        with pytest.raises(queue.Empty):
            line = self.lines.get(timeout=QUIET)
            pytest.fail("unexpected line: %r" % line)

    def next_error(self) -> bytes:
        return self.errors.get(timeout=LINE_TIMEOUT)

    def remaining_errors(self) -> list:
        """Every line of standard error not taken yet, once the process has ended."""
        self.readers[1].join(timeout=5)
        return list(self.errors.queue)

    def interrupt(self):
        """Sends Ctrl-C; gives the exit status and the seconds it took to end."""
        start = time.monotonic()
        self.process.send_signal(signal.SIGINT)
        status = self.process.wait(timeout=5)
        return status, time.monotonic() - start

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


@pytest.fixture
def save(tmp_path: Path) -> Path:
    path = tmp_path / "save.sav"
    rewrite(path, save_bytes())
    return path


@pytest.fixture
def start(stockrill_command, save):
    watches = []

    def started(*options: str, first_line=True) -> Watch:
        watch = Watch(stockrill_command, save, *options)
        watches.append(watch)
        if first_line:
            watch.first = watch.next_line()
        time.sleep(WATCH_START)
        return watch

    yield started
    for watch in watches:
        watch.close()


def by_name(stockpiles, name):
    return [s for s in stockpiles if s["name"] == name]


@pytest.mark.parametrize("write", [rewrite, replace], ids=["in place", "rename over"])
def test_each_settled_change_prints_the_whole_list_once(start, save, write):
    watch = start()
    assert [s["type"] for s in watch.first] == ["Seaport", "Seaport", "StorageFacility"]

    write(save, save_bytes(warden=[]))
    assert [s["type"] for s in watch.next_line()] == ["Seaport", "Seaport"]
    watch.assert_quiet()


def test_a_burst_of_writes_prints_one_line(start, save):
    watch = start()
    for rifles in range(1, 6):
        rewrite(save, save_bytes(colonial=[seaport(main_rifles=rifles)]))
    assert by_name(watch.next_line(), "Main")[0]["items"][0]["quantity"] == 5
    watch.assert_quiet()


def test_other_files_of_the_directory_print_nothing(start, save):
    watch = start()
    rewrite(save.with_name("other.sav"), save_bytes(warden=[]))
    replace(save.with_name("save.sav.bak"), save_bytes())
    watch.assert_quiet()


def test_filters_apply_to_every_line(start, save):
    watch = start("--reserves")
    assert [s["name"] for s in watch.first] == ["Main"]
    rewrite(save, save_bytes(colonial=[seaport(main_rifles=3)]))
    assert watch.next_line() == [dict(watch.first[0], items=[
        {"code": "RifleW", "quantity": 3, "crated": True}])]


def test_diff_prints_only_new_or_changed_stockpiles(start, save):
    watch = start("--diff")
    assert len(watch.first) == 3, "the first line is the whole list"

    rewrite(save, save_bytes())
    watch.assert_quiet()

    rewrite(save, save_bytes(colonial=[seaport(main_rifles=11)]))
    changed = watch.next_line()
    assert [s["name"] for s in changed] == ["Main"]
    assert changed[0]["items"] == [{"code": "RifleW", "quantity": 11, "crated": True}]

    rewrite(save, save_bytes(colonial=[seaport(stamp=T2, main_rifles=11)]))
    changed = watch.next_line()
    assert [(s["type"], s["name"]) for s in changed] == [("Seaport", ""), ("Seaport", "Main")]
    assert {s["timestamp"] for s in changed} == {"2025-03-14T18:45:00Z"}
    watch.assert_quiet()


def test_diff_items_ignores_the_time_stamp_but_not_the_item_order(start, save):
    watch = start("--diff-items")
    rewrite(save, save_bytes(colonial=[seaport(stamp=T2)]))
    watch.assert_quiet()

    swapped = seaport(public_items=(("Components", 100), ("Cloth", 100)))
    rewrite(save, save_bytes(colonial=[swapped]))
    changed = watch.next_line()
    assert [(s["type"], s["name"]) for s in changed] == [("Seaport", "")]
    assert [item["code"] for item in changed[0]["items"]] == ["Components", "Cloth"]


@pytest.mark.parametrize("options", [(), ("--diff",)], ids=["full list", "all new under diff"])
def test_a_failed_first_read_prints_nothing_until_the_file_can_be_read(start, save, options):
    save.unlink()
    watch = start(*options, first_line=False)
    watch.assert_quiet()
    rewrite(save, save_bytes())
    assert [s["name"] for s in watch.next_line()] == ["", "Main", ""]
    # Standard error is no terminal here: no note on it.
    assert watch.interrupt()[0] == 0
    assert watch.remaining_errors() == []


def read_exactly(fd: int, size: int) -> bytes:
    data = b""
    while len(data) < size:
        ready, _, _ = select.select([fd], [], [], LINE_TIMEOUT)
        assert ready, "only %r arrived" % data
        data += os.read(fd, size - len(data))
    return data


def read_to_end(fd: int) -> bytes:
    """What a terminal holds once every program that writes to it has ended."""
    data = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: the other end is closed and nothing is left
            return data
        if not chunk:
            return data
        data += chunk


@pytest.mark.skipif(UNDER_WINE, reason="needs a Unix terminal; under Wine the program sees a Windows console, or none, by Wine's set-up")
def test_at_a_terminal_a_file_that_cannot_be_read_yet_is_noted_once_and_again_when_it_can(
        stockrill_command, save):
    cannot = b"Note: save.sav cannot be read yet (File not found: save.sav); watching for it to change.\n"
    can = b"Note: save.sav can be read now.\n"
    save.unlink()
    controller, terminal = pty.openpty()
    attributes = termios.tcgetattr(terminal)
    attributes[1] &= ~termios.OPOST  # "\n" stays "\n"
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    process = subprocess.Popen([*stockrill_command, "watch", "--poll", POLL, "save.sav"], cwd=save.parent,
                               stdout=subprocess.PIPE, stderr=terminal)
    os.close(terminal)
    try:
        assert read_exactly(controller, len(cannot)) == cannot
        time.sleep(WATCH_START)
        rewrite(save, save_bytes()[:100])  # still cannot be read: no second note
        time.sleep(QUIET)
        for stockpiles in (save_bytes(), save_bytes(colonial=[seaport(main_rifles=12)])):
            rewrite(save, stockpiles)
            assert select.select([process.stdout], [], [], LINE_TIMEOUT)[0]
            assert [s["name"] for s in json.loads(process.stdout.readline())] == ["", "Main", ""]
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=5) == 0
        assert read_to_end(controller) == can
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()
        os.close(controller)


def test_a_half_written_save_prints_nothing_and_the_next_complete_write_prints(start, save):
    watch = start("--diff")
    complete = save_bytes(colonial=[seaport(main_rifles=12)])
    rewrite(save, complete[:len(complete) // 2])
    watch.assert_quiet()
    rewrite(save, complete)
    assert [s["name"] for s in watch.next_line()] == ["Main"]


def test_a_long_line_arrives_whole(start, save):
    generated = fs.generate(seed=7, map_items=400)
    watch = start()
    rewrite(save, generated.to_bytes())
    stockpiles = watch.next_line()
    assert len(json.dumps(stockpiles)) > 256 * 1024, "longer than a pipe's buffer"


def test_ctrl_c_ends_the_watch_with_success_promptly(start):
    watch = start()
    status, seconds = watch.interrupt()
    assert status == 0
    assert seconds < 0.5
    assert watch.remaining_errors() == []


def test_a_missing_directory_fails_before_printing(stockrill_command, tmp_path):
    result = subprocess.run([*stockrill_command, "watch", "missing-dir/save.sav"], cwd=tmp_path,
                            capture_output=True, timeout=10)
    assert result.returncode == 1
    assert result.stdout == b""
    assert result.stderr.startswith(b"Error: Failed to watch path: missing-dir: ")
    assert result.stderr.endswith(b"\n") and result.stderr.count(b"\n") == 1


@pytest.mark.parametrize("how", ["made anew", "moved back"])
def test_a_removed_directory_is_reported_once_and_followed_again_when_it_is_back(
        stockrill_command, tmp_path, how):
    directory = tmp_path / "saves"
    directory.mkdir()
    save = directory / "save.sav"
    rewrite(save, save_bytes())
    watch = Watch(stockrill_command, save, cwd=tmp_path)
    try:
        assert len(watch.next_line()) == 3
        time.sleep(WATCH_START)
        shutil.rmtree(directory)
        assert watch.next_error().startswith(b"Watch error: saves: ")
        if how == "made anew":
            # At once: a file system may give the new directory the removed one's inode number.
            directory.mkdir()
            rewrite(save, save_bytes(warden=[]))
        else:
            elsewhere = tmp_path / "saves.new"
            elsewhere.mkdir()
            rewrite(elsewhere / "save.sav", save_bytes(warden=[]))
            time.sleep(QUIET)
            elsewhere.rename(directory)
        assert [s["type"] for s in watch.next_line()] == ["Seaport", "Seaport"]
        # Changes in the new directory are seen as in the first.
        rewrite(save, save_bytes(colonial=[]))
        assert [s["type"] for s in watch.next_line()] == ["StorageFacility"]
        watch.assert_quiet()
        assert watch.interrupt()[0] == 0
        assert watch.remaining_errors() == []
    finally:
        watch.close()


def test_the_watch_ends_quietly_once_the_reader_of_its_output_has_gone(stockrill_command, save):
    # As `stockrill watch save.sav | head -1`; where the platform cannot tell before writing
    # (Windows), the next change ends it.
    process = subprocess.Popen([*stockrill_command, "watch", "--poll", POLL, save.name], cwd=save.parent,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert json.loads(process.stdout.readline())
        process.stdout.close()
        if UNDER_WINE:
            time.sleep(WATCH_START)
            rewrite(save, save_bytes(warden=[]))
        assert process.wait(timeout=LINE_TIMEOUT) == 1
        assert process.stderr.read() == b""
    finally:
        process.kill()
        process.wait()
        process.stderr.close()


@pytest.mark.skipif(UNDER_WINE, reason="no FIFOs on Windows")
@pytest.mark.parametrize("others", [[], ["other.sav"]], ids=["alone", "among several"])
def test_a_file_that_is_not_a_regular_file_is_refused_before_printing(stockrill_command, tmp_path, others):
    # A read of a FIFO would wait for a writer, deaf to Ctrl-C.
    os.mkfifo(tmp_path / "save.sav")
    rewrite(tmp_path / "other.sav", save_bytes())
    result = subprocess.run([*stockrill_command, "watch", *others, "save.sav"], cwd=tmp_path,
                            capture_output=True, timeout=10)
    assert (result.returncode, result.stdout, result.stderr) == (
        1, b"", b"Error: Not a regular file: save.sav\n")


REPORT_DATA = re.compile(rb'<script type="application/json" id="stockpile-data">(.*?)</script>', re.S)


def report_data(page: Path):
    return json.loads(REPORT_DATA.search(page.read_bytes()).group(1))


def test_report_holds_every_stockpile_of_each_read_whatever_the_lines_print(start, save):
    page = save.parent / "page.html"
    watch = start("--diff", "--report", str(page))
    assert report_data(page) == watch.first
    assert b'<meta name="stockrill-reload"' in page.read_bytes()

    replace(save, save_bytes(colonial=[seaport(stamp=T2)]))
    changed = watch.next_line()
    assert [s["timestamp"] for s in changed] == ["2025-03-14T18:45:00Z"] * 2
    # The page was rewritten before the line was printed, with the unchanged depot too.
    stockpiles = report_data(page)
    assert len(stockpiles) == 3 and all(s in stockpiles for s in changed)
    assert sorted(p.name for p in save.parent.iterdir()) == ["page.html", "save.sav"]


def test_a_report_that_cannot_be_written_is_a_watch_error_and_the_lines_go_on(start, save):
    watch = start("--report", str(save.parent / "missing" / "page.html"))
    assert watch.next_error().startswith(b"Watch error: Cannot write ")
    replace(save, save_bytes(colonial=[seaport(stamp=T2)]))
    assert len(watch.next_line()) == 3


# A regiment's saves: alice saw the seaport first, bob later with more rifles; only alice saw the
# depot, and carol, who joins later, a bunker base elsewhere.
ALICE = save_bytes()
BOB = save_bytes(colonial=[seaport(stamp=T2, main_rifles=20)], warden=[])
CAROL = save_bytes(colonial=[], warden=[fs.MapItem("BunkerBase", "DeadLandsHex", (0.5, 0.5), T1,
                                                     stockpile=fs.Stockpile(items=[("Bmat", 40)]))])


def parsed(command, tmp_path: Path, saves: dict, *arguments: str) -> list:
    """What `parse` prints for these saves in a directory "saves", as the watch names them."""
    reference = tmp_path / "reference"
    shutil.rmtree(reference, ignore_errors=True)
    (reference / "saves").mkdir(parents=True)
    for name, data in saves.items():
        rewrite(reference / "saves" / name, data)
    result = subprocess.run([*command, "parse", "-c", *(arguments or ["saves"])], cwd=reference,
                            capture_output=True, timeout=60, check=True)
    return json.loads(result.stdout)


def by_save_name(stockpiles: list) -> list:
    """The records with the file name of their source only, whichever directory it is in."""
    return [dict(s, source=s["source"].replace("\\", "/").rsplit("/", 1)[-1]) for s in stockpiles]


@pytest.fixture
def regiment(stockrill_command, tmp_path):
    directory = tmp_path / "saves"
    directory.mkdir()
    rewrite(directory / "alice.sav", ALICE)
    rewrite(directory / "bob.sav", BOB)
    watches = []

    def started(targets, *options: str) -> Watch:
        watch = Watch(stockrill_command, targets, *options, cwd=tmp_path)
        watches.append(watch)
        watch.first = watch.next_line()
        time.sleep(WATCH_START)
        return watch

    yield directory, started
    for watch in watches:
        watch.close()


def test_a_watched_directory_merges_keeps_a_half_written_save_and_takes_in_a_new_one(
        stockrill_command, tmp_path, regiment):
    directory, start = regiment
    watch = start(directory)
    assert watch.first == parsed(stockrill_command, tmp_path, {"alice.sav": ALICE, "bob.sav": BOB})

    bob = save_bytes(colonial=[seaport(stamp=T2, main_rifles=30)], warden=[])
    replace(directory / "bob.sav", bob)
    assert watch.next_line() == parsed(stockrill_command, tmp_path, {"alice.sav": ALICE, "bob.sav": bob})

    # Alice's game is halfway through writing: her depot stays.
    rewrite(directory / "alice.sav", save_bytes(warden=[])[:len(ALICE) // 2])
    error = watch.next_error()
    assert error.startswith(b"Watch error: saves") and b"alice.sav: Failed to parse save file: " in error
    watch.assert_quiet()

    rewrite(directory / "carol.sav", CAROL)
    rewrite(directory / "notes.txt", b"not a save")
    assert watch.next_line() == parsed(stockrill_command, tmp_path,
                                       {"alice.sav": ALICE, "bob.sav": bob, "carol.sav": CAROL})
    watch.assert_quiet()
    assert watch.interrupt()[0] == 0


def test_several_files_with_diff_print_what_changed_in_the_merged_records(
        stockrill_command, tmp_path, regiment):
    directory, start = regiment
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    rewrite(elsewhere / "carol.sav", CAROL)
    watch = start([directory / "alice.sav", directory / "bob.sav", elsewhere / "carol.sav"],
                  "--diff", "--public")
    expected = parsed(stockrill_command, tmp_path, {"alice.sav": ALICE, "bob.sav": BOB, "carol.sav": CAROL},
                      "--public", "saves/alice.sav", "saves/bob.sav", "saves/carol.sav")
    assert by_save_name(watch.first) == by_save_name(expected)

    # Alice's older view of the seaport loses to bob's: the merged records do not change.
    rewrite(directory / "alice.sav", save_bytes(colonial=[seaport(public_items=[("Cloth", 1)])]))
    watch.assert_quiet()

    rewrite(elsewhere / "carol.sav", CAROL)
    watch.assert_quiet()
    rewrite(directory / "bob.sav", save_bytes(colonial=[seaport(stamp=T2, public_items=[("Cloth", 7)])], warden=[]))
    changed = watch.next_line()
    assert [(s["type"], s["name"], s["items"]) for s in by_save_name(changed)] == [
        ("Seaport", "", [{"code": "Cloth", "quantity": 7, "crated": False}])]
    assert by_save_name(changed)[0]["source"] == "bob.sav"


PAGE_SETTINGS = re.compile(rb'<script type="application/json" id="page-settings">(.*?)</script>', re.S)
CATALOG = Path(__file__).resolve().parents[2] / "examples" / "catalog.json"
TARGETS = b'{"format": 1, "targets": [{"code": "RifleW", "min": 50}]}'


def test_the_page_of_a_regiment_names_the_items_and_counts_ages_from_now(stockrill_command, tmp_path, regiment):
    directory, start = regiment
    (tmp_path / "targets.json").write_bytes(TARGETS)
    page = tmp_path / "page.html"
    watch = start(directory, "--report", str(page), "--targets", "targets.json", "--catalog", str(CATALOG),
                  "--now", "2025-03-15T12:00:00Z", "--stale-after", "12")
    assert report_data(page) == parsed(stockrill_command, tmp_path, {"alice.sav": ALICE, "bob.sav": BOB},
                                       "--catalog", str(CATALOG), "saves")
    settings = json.loads(PAGE_SETTINGS.search(page.read_bytes()).group(1))
    assert (settings["now"], settings["stale_after_hours"]) == ("2025-03-15T12:00:00Z", 12.0)


@pytest.mark.parametrize("page", ["targets.json", "catalog.json", "saves/bob.sav"])
def test_the_page_of_a_regiment_never_replaces_what_it_is_made_from(stockrill_command, tmp_path, regiment, page):
    directory, start = regiment
    (tmp_path / "targets.json").write_bytes(TARGETS)
    shutil.copyfile(CATALOG, tmp_path / "catalog.json")
    before = (tmp_path / page).read_bytes()
    watch = start(directory, "--report", page, "--targets", "targets.json",
                  "--catalog", "catalog.json")
    assert watch.next_error().startswith(b"Watch error: Cannot write ")
    assert (tmp_path / page).read_bytes() == before


@pytest.mark.parametrize("targets, error", [
    (b'{"format": 1, "targets": [{"code": "RifleW", "mni": 5}]}', "Error: Targets targets.json: line 1 column "),
    (None, "Error: Targets targets.json: "),
])
def test_targets_that_cannot_be_read_are_refused_before_anything_is_made(
        stockrill_command, tmp_path, save, targets, error):
    if targets is not None:
        (tmp_path / "targets.json").write_bytes(targets)
    result = subprocess.run([*stockrill_command, "watch", "--report", "page.html", "--targets", "targets.json",
                             "--history", "h.db", "save.sav"], cwd=tmp_path, capture_output=True, timeout=10)
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.decode().startswith(error) and result.stderr.count(b"\n") == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["save.sav"] + (["targets.json"] if targets else []))


@pytest.mark.parametrize("option", [["--targets", "t.json"], ["--catalog", "c.json"],
                                    ["--now", "2025-03-15T12:00:00Z"], ["--stale-after", "12"]])
def test_the_options_of_the_page_need_a_page(stockrill_command, tmp_path, option):
    assert_command_line_error(stockrill_command, ["watch", *option, "save.sav"],
                              "%s requires --report" % option[0], tmp_path)
