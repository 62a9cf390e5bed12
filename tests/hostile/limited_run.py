"""Runs a command within a wall time and an address-space limit, and measures its peak memory;
or runs one without a limit while watching its resident memory.

Linux counts in a process's peak resident memory (ru_maxrss) the pages it held before it
became the command: a child forked from pytest would start with tens of megabytes of pytest's
pages counted. The command is therefore forked by launch_limited.py in a small interpreter of
its own; its few megabytes are the floor of every peak, and the baseline run of a small save
measures them together with the command's own.
"""

import os
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import BinaryIO, List, Optional

LAUNCHER = Path(__file__).with_name("launch_limited.py")


@dataclass
class Run:
    """How one limited run of a command ended, and what it cost."""

    command: List[str]
    status: Optional[int]  # None when a signal ended it
    signal: Optional[int]
    timed_out: bool
    seconds: float
    peak_kib: int
    stderr: str

    @property
    def in_order(self) -> bool:
        """Ended by itself, with status 0 or 1."""
        return not self.timed_out and self.status in (0, 1)

    def __str__(self) -> str:
        ending = ("timed out" if self.timed_out else
                  "signal %d" % self.signal if self.signal is not None else
                  "status %d" % self.status)
        return "%s: %s after %.2f s, peak %.1f MiB, standard error %r" % (
            " ".join(self.command[1:]), ending, self.seconds, self.peak_kib / 1024, self.stderr)


def run_limited(command: List[str], seconds: float, address_space: int,
                stdin: Optional[BinaryIO] = None) -> Run:
    """Runs `command` for at most `seconds`, within `address_space` bytes of address space."""
    launcher = [sys.executable, "-I", "-S", str(LAUNCHER), str(seconds), str(address_space)]
    result = subprocess.run(launcher + command, stdin=stdin or subprocess.DEVNULL,
                            capture_output=True, check=True)
    code, killed_by, timed_out, elapsed, peak = result.stdout.split()
    return Run(command=command, status=None if int(code) < 0 else int(code),
               signal=None if int(killed_by) < 0 else int(killed_by), timed_out=timed_out == b"1",
               seconds=float(elapsed), peak_kib=int(peak),
               stderr=result.stderr.decode(errors="replace"))


@dataclass
class SampledRun:
    """How a run watched by run_sampled went: its largest resident memory seen."""

    command: List[str]
    peak_kib: int
    # None while it was still running when the time was up or it passed the bound.
    status: Optional[int]
    stderr: str

    def __str__(self) -> str:
        ending = "still running" if self.status is None else "status %d" % self.status
        return "%s: %s, peak %.1f MiB seen, standard error %r" % (
            " ".join(self.command[1:]), ending, self.peak_kib / 1024, self.stderr)


def resident_kib(pid: int) -> int:
    """The resident memory of a running process (VmRSS); 0 once it has ended."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_sampled(command: List[str], seconds: float, bound_kib: int) -> SampledRun:
    """Runs `command` without a memory limit, its standard output to /dev/null, sampling its
    resident memory every few milliseconds. Ends it when `seconds` have passed or it holds more
    than `bound_kib`, so that a run which would take all memory is stopped early."""
    with open(os.devnull, "wb") as null, tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null, stderr=errors)
        peak = 0
        deadline = time.monotonic() + seconds
        while process.poll() is None and time.monotonic() < deadline and peak <= bound_kib:
            peak = max(peak, resident_kib(process.pid))
            time.sleep(0.002)
        status = process.poll()
        if status is None:
            process.terminate()
        process.wait()
        errors.seek(0)
        return SampledRun(command=command, peak_kib=peak, status=status,
                          stderr=errors.read().decode(errors="replace"))
