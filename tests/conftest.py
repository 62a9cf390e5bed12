"""What every test suite of the command shares: the save builders of tools/ on the import
path, and the executable of the build under test."""

import os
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
