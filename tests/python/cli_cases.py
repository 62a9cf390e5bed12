"""What the tests of the stand-alone `stockrill` command share: running it, and the checks of a
command-line error and of a help text."""

import os
import resource
import signal
import subprocess
from pathlib import Path

import pytest

SAMPLE = Path(__file__).resolve().parents[2] / "examples" / "sample.sav"
SAMPLE_BYTES = SAMPLE.read_bytes()
# With STOCKRILL_WINDOWS_EXE set, the commands run the Windows build under Wine (conftest.py).
UNDER_WINE = bool(os.environ.get("STOCKRILL_WINDOWS_EXE"))


def full_disk():
    """For `preexec_fn`: writes past 64 KiB fail as on a full disk (EFBIG; the signal would end
    the process)."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))


def run(command, *args, stdin=b"", cwd=None, **popen):
    """Runs the command to its end; `stdin` None leaves standard input to `popen`."""
    if stdin is not None:
        popen["input"] = stdin
    result = subprocess.run([*command, *args], capture_output=True, cwd=cwd, timeout=60, **popen)
    # Now and then a run under Wine ends with status 1 and no output at all, which the program
    # never does while its standard output is open, and which repeating the run does not show
    # again: Wine failed to start it. Such a run is repeated once; the Linux runs of the same
    # tests take every result as it comes.
    if UNDER_WINE and (result.returncode, result.stdout, result.stderr) == (1, b"", b""):
        result = subprocess.run([*command, *args], capture_output=True, cwd=cwd, timeout=60, **popen)
    return result


def case_id(args):
    """A test id for a list of arguments, some of which may be bytes."""
    return " ".join(a if isinstance(a, str) else repr(a) for a in args)


def assert_command_line_error(command, args, report, cwd):
    """The arguments end with status 2 and the parser's report with a usage line, before any input
    is read."""
    if UNDER_WINE and any(isinstance(a, bytes) for a in args):
        pytest.skip("a Windows command line is UTF-16: Wine decodes these bytes before the program starts")
    # A save on standard input and no file of the arguments in `cwd`: had the command run, it would
    # have printed stockpiles or "File not found".
    result = run(command, *args, stdin=SAMPLE_BYTES, cwd=cwd)
    assert result.returncode == 2
    assert result.stdout == b""
    assert report.encode() in result.stderr
    assert b"Usage: stockrill" in result.stderr
    assert b"File not found" not in result.stderr


def assert_help_lists_in_order(command, args, texts):
    """The help the arguments ask for goes to standard output with status 0, holds the texts in
    their order, and never two empty lines in a row."""
    result = run(command, *args, stdin=SAMPLE_BYTES)
    assert (result.returncode, result.stderr) == (0, b"")
    help_text = result.stdout.decode()
    assert "\n\n\n" not in help_text, help_text
    position = 0
    for text in texts:
        found = help_text.find(text, position)
        assert found >= 0, "%r missing or out of order in:\n%s" % (text, help_text)
        position = found + len(text)
