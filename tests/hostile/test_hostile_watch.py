"""`stockrill watch` against races: a FIFO swapped in where the save was blocks no read, a save
that is a symbolic link into another directory is seen to change, and Ctrl-C ends a watch whose
output nobody reads."""

import os
import queue
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

import pytest

import foxhole_save as fs

REPOSITORY = Path(__file__).resolve().parents[2]
SAMPLE = REPOSITORY / "examples" / "sample.sav"
LINE_TIMEOUT = 10


def replace(path: Path, data: bytes) -> None:
    """As the game saves: a new file renamed over the old one."""
    temporary = path.with_name(path.name + ".new")
    temporary.write_bytes(data)
    os.replace(temporary, path)


def other_save() -> bytes:
    return fs.build([fs.MapItem("Seaport", "TerminusHex", (0.25, 0.5), None,
                                stockpile=fs.Stockpile(items=[("Cloth", 250)]))], []).to_bytes()


class Watch:
    """A running watch of `save`, its output lines read on a thread."""

    def __init__(self, exe: Path, save: Path):
        self.process = subprocess.Popen([str(exe), "watch", "--poll", "0.05", str(save)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.lines: "queue.Queue[bytes]" = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.first = self.next_line()
        time.sleep(0.3)  # the directory is watched once the first read is out

    def _read(self) -> None:
        for line in iter(self.process.stdout.readline, b""):
            self.lines.put(line)

    def next_line(self) -> bytes:
        return self.lines.get(timeout=LINE_TIMEOUT)

    def interrupt(self) -> int:
        self.process.send_signal(signal.SIGINT)
        return self.process.wait(timeout=5)

    def close(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()


@pytest.fixture
def watches():
    started = []
    yield lambda exe, save: started.append(Watch(exe, save)) or started[-1]
    for watch in started:
        watch.close()


def test_a_fifo_swapped_in_for_the_save_blocks_no_read(stockrill_exe, tmp_path, watches):
    save = tmp_path / "save.sav"
    shutil.copyfile(SAMPLE, save)
    watch = watches(stockrill_exe, save)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    os.replace(fifo, save)
    time.sleep(0.5)  # the watch tries the FIFO, and must not wait on it
    replace(save, other_save())
    assert b'"quantity":250' in watch.next_line()
    assert watch.interrupt() == 0


def test_a_save_that_is_a_symlink_into_another_directory_is_seen_to_change(
        stockrill_exe, tmp_path, watches):
    (tmp_path / "game").mkdir()
    (tmp_path / "links").mkdir()
    real = tmp_path / "game" / "real.sav"
    shutil.copyfile(SAMPLE, real)
    link = tmp_path / "links" / "save.sav"
    link.symlink_to(real)
    watch = watches(stockrill_exe, link)
    replace(real, other_save())
    assert b'"quantity":250' in watch.next_line()
    assert watch.interrupt() == 0


def test_ctrl_c_ends_a_watch_whose_output_nobody_reads(stockrill_exe, tmp_path):
    # One line of this save is larger than a pipe holds: the first write already waits.
    save = tmp_path / "large.sav"
    save.write_bytes(fs.generate(seed=5, map_items=600).to_bytes())
    process = subprocess.Popen([str(stockrill_exe), "watch", str(save)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        assert process.poll() is None
        start = time.monotonic()
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=5) == 0
        assert time.monotonic() - start < 3
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stdout.close()
