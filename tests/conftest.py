"""What every test suite of the command shares: the save builders of tools/ on the import
path, and the executable of the build under test, run directly or under Wine."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

# The save builders live in tools/, which is not a package.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))


@pytest.fixture(scope="session")
def stockrill_exe() -> Path:
    """The stand-alone executable of the build named by STOCKRILL_BUILD_DIR (scripts/test.sh and
    .ci/run set it)."""
    build_dir = os.environ.get("STOCKRILL_BUILD_DIR")
    if not build_dir:
        pytest.fail("STOCKRILL_BUILD_DIR is not set; point it at a CMake build directory")
    exe = Path(build_dir) / "src" / "cli" / "stockrill"
    if not exe.is_file():
        pytest.fail("no stockrill executable at %s; build the project first" % exe)
    return exe


def windows_exe():
    """The Windows build named by STOCKRILL_WINDOWS_EXE (scripts/windows.sh --test sets it), or None."""
    exe = os.environ.get("STOCKRILL_WINDOWS_EXE")
    if exe and not Path(exe).is_file():
        pytest.fail("no Windows executable at %s; run scripts/windows.sh first" % exe)
    return exe


@pytest.fixture(scope="session")
def stockrill_command(request):
    """The command, as the start of an argument list, that runs the executable under test: the
    Linux build's, or with STOCKRILL_WINDOWS_EXE set, the Windows build's under Wine, or with
    STOCKRILL_COMMAND set, that command (the console script of an installed wheel, through which
    test_module.py runs the command-line tests once more)."""
    command = os.environ.get("STOCKRILL_COMMAND")
    if command:
        yield [command]
        return
    exe = windows_exe()
    if not exe:
        yield [str(request.getfixturevalue("stockrill_exe"))]
        return
    # Wine's own diagnostics would mix with the program's standard error.
    os.environ.setdefault("WINEDEBUG", "-all")
    # One Wine server for the whole session, so that each run finds Wine started. The first Wine
    # program also starts Wine's background services, which keep its standard streams open for
    # as long as they live: a run whose output a test reads through pipes must not be that one.
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    # The server runs in the prefix, which the first program fills.
    Path(os.environ.get("WINEPREFIX") or Path.home() / ".wine").mkdir(parents=True, exist_ok=True)
    subprocess.run(["wineserver", "--kill"], **quiet)  # one left behind may not be persistent
    subprocess.run(["wineserver", "--persistent"], check=True, **quiet)
    subprocess.run(["wine", exe, "version"], timeout=300, check=True, **quiet)
    yield ["wine", exe]
    subprocess.run(["wineserver", "--kill"], **quiet)


@pytest.fixture(scope="session")
def linux_command(request) -> list:
    """Under Wine, the Linux build whose output the Windows build's must match byte for byte."""
    if not windows_exe():
        pytest.skip("compares the Windows build with the Linux build")
    if not os.environ.get("STOCKRILL_BUILD_DIR"):
        pytest.skip("no Linux build to compare with: set STOCKRILL_BUILD_DIR")
    return [str(request.getfixturevalue("stockrill_exe"))]
