"""The README's examples work as written: every `$ stockrill ...` line of its console
blocks runs against the built tool from the repository root, and its Python example runs
wherever the module is installed."""

import re
import shlex
import signal
import subprocess
import sys
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
README = (REPOSITORY / "README.md").read_text(encoding="utf-8")


def blocks(language):
    return re.findall(r"```%s\n(.*?)```" % language, README, flags=re.S)


COMMANDS = [line[2:] for block in blocks("console") for line in block.splitlines()
            if line.startswith("$ stockrill ")]


def test_the_readme_has_examples():
    assert len(COMMANDS) >= 8
    assert any(" watch " in command for command in COMMANDS)


@pytest.fixture(scope="module")
def example_directory(tmp_path_factory):
    """Where the examples run: the repository's examples beside what they write (a history)."""
    directory = tmp_path_factory.mktemp("readme")
    (directory / "examples").symlink_to(REPOSITORY / "examples", target_is_directory=True)
    return directory


def run_example(stockrill_exe, command, cwd):
    words = shlex.split(command.replace("<", " < "))
    stdin = None
    if "<" in words:
        at = words.index("<")
        stdin = open(cwd / words[at + 1], "rb")
        words = words[:at] + words[at + 2:]
    arguments = [str(stockrill_exe)] + words[1:]
    try:
        if words[1] != "watch" or "--help" in words:
            return subprocess.run(arguments, cwd=cwd, stdin=stdin, capture_output=True, timeout=60)
        # watch runs until Ctrl-C: take its first line, then interrupt it.
        process = subprocess.Popen(arguments, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first_line = process.stdout.readline()
        process.send_signal(signal.SIGINT)
        rest, errors = process.communicate(timeout=10)
        return subprocess.CompletedProcess(arguments, process.returncode, first_line + rest, errors)
    finally:
        if stdin:
            stdin.close()


@pytest.mark.parametrize("command", COMMANDS)
def test_console_example_succeeds(stockrill_exe, example_directory, command):
    # In the README's order, so that the history examples find what `record` kept.
    result = run_example(stockrill_exe, command, example_directory)
    assert result.returncode == 0, result.stderr.decode()
    assert result.stdout.endswith(b"\n")
    assert result.stderr == b""


def test_python_example_runs():
    pytest.importorskip("stockrill")
    (example,) = blocks("python")[:1]
    output = subprocess.run([sys.executable, "-c", example],
                            cwd=REPOSITORY, capture_output=True, text=True, timeout=60)
    assert output.returncode == 0, output.stderr
    assert "Seaport" in output.stdout
