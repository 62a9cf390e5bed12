"""End-to-end tests of the stand-alone `stockrill` command: command line, parse and version."""

import json
import os
import pty
import resource
import subprocess
import termios
from datetime import datetime
from pathlib import Path

import pytest

import foxhole_save as fs
import gvas
from cli_cases import (SAMPLE, SAMPLE_BYTES, UNDER_WINE, assert_command_line_error, assert_help_lists_in_order,
                       case_id, run)
from shared_collection import requires_shared

MISSING = "missing.sav"


def compact(data):
    return json.dumps(data, ensure_ascii=False, separators=(",", ":")).encode() + b"\n"


def pretty(data):
    return json.dumps(data, ensure_ascii=False, indent=2).encode() + b"\n"


@pytest.fixture(scope="module")
def sample_stockpiles(stockrill_command):
    result = run(stockrill_command, "parse", "-c", str(SAMPLE))
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


# ---------------------------------------------------------------------------
# parse: input forms and layouts


def test_file_stdin_and_compact_give_the_same_document(stockrill_command, sample_stockpiles):
    by_file = run(stockrill_command, "parse", str(SAMPLE))
    by_stdin = run(stockrill_command, "parse", stdin=SAMPLE_BYTES)
    short = run(stockrill_command, "parse", "-c", str(SAMPLE))
    long = run(stockrill_command, "parse", "--compact", str(SAMPLE))

    assert by_file.stdout == by_stdin.stdout == pretty(sample_stockpiles)
    assert short.stdout == long.stdout == compact(sample_stockpiles)
    assert len(sample_stockpiles) > 1
    for result in (by_file, by_stdin, short, long):
        assert (result.returncode, result.stderr) == (0, b"")


def test_empty_selection_prints_an_empty_array_in_both_layouts(stockrill_command, tmp_path):
    save = tmp_path / "empty.sav"
    save.write_bytes(fs.build([], []).to_bytes())
    assert run(stockrill_command, "parse", str(save)).stdout == b"[]\n"
    assert run(stockrill_command, "parse", "-c", str(save)).stdout == b"[]\n"


def test_dash_is_a_file_name_not_standard_input(stockrill_command, tmp_path, sample_stockpiles):
    (tmp_path / "-").write_bytes(SAMPLE_BYTES)
    result = run(stockrill_command, "parse", "-c", "-", cwd=tmp_path)
    assert (result.returncode, json.loads(result.stdout)) == (0, sample_stockpiles)


# Windows keeps file names in UTF-16; the command line hands them on as UTF-8 and "File not found"
# shows them as typed.
NON_ASCII_NAME = "Fox Hölé 存档 🦊.sav"


def test_non_ascii_file_names(stockrill_command, tmp_path, sample_stockpiles):
    (tmp_path / NON_ASCII_NAME).write_bytes(SAMPLE_BYTES)
    found = run(stockrill_command, "parse", "-c", NON_ASCII_NAME, cwd=tmp_path)
    assert (found.returncode, json.loads(found.stdout)) == (0, sample_stockpiles)

    missing = run(stockrill_command, "parse", "Ünknown " + NON_ASCII_NAME, cwd=tmp_path)
    assert (missing.returncode, missing.stdout) == (1, b"")
    assert missing.stderr == ("Error: File not found: Ünknown %s\n" % NON_ASCII_NAME).encode()


def test_file_path_need_not_be_utf8(stockrill_command, tmp_path, sample_stockpiles):
    name = b"\xffsave.sav"
    (tmp_path / os.fsdecode(name)).write_bytes(SAMPLE_BYTES)
    result = run(stockrill_command, b"parse", b"-c", name, cwd=tmp_path)
    assert (result.returncode, json.loads(result.stdout)) == (0, sample_stockpiles)


@pytest.mark.parametrize("before, after", [
    (["--public", "FILE"], ["FILE", "--public"]),
    (["-c", "--faction", "w", "FILE"], ["FILE", "--faction", "w", "-c"]),
    (["--hex", "TerminusHex", "FILE"], ["FILE", "--hex=TerminusHex"]),
    (["--type", "Seaport", "--with-items", "FILE"], ["--with-items", "FILE", "--type=Seaport"]),
])
def test_options_may_stand_before_or_after_the_file(stockrill_command, before, after):
    def parse(args):
        result = run(stockrill_command, "parse", *[str(SAMPLE) if a == "FILE" else a for a in args])
        assert result.returncode == 0, result.stderr
        return result.stdout

    assert parse(before) == parse(after)


def test_empty_value_after_equals_is_the_empty_text(stockrill_command):
    # The file argument must not be taken as the value of "--hex=".
    result = run(stockrill_command, "parse", "--hex=", str(SAMPLE))
    assert (result.returncode, result.stdout) == (0, b"[]\n")


# ---------------------------------------------------------------------------
# parse: filters on the example save

def is_public(s):
    return not s["is_reserve"]


FILTERS = [
    ([], lambda s: True),
    (["--public"], is_public),
    (["--reserves"], lambda s: s["is_reserve"]),
    (["--faction", "c"], lambda s: s["faction"] == "Colonial"),
    (["--faction", "Colonial"], lambda s: s["faction"] == "Colonial"),
    (["--faction=WARDEN"], lambda s: s["faction"] == "Warden"),
    (["--hex", "TerminusHex"], lambda s: s.get("hex") == "TerminusHex"),
    (["--hex", "terminushex"], lambda s: False),
    (["--type", "seaport"], lambda s: s["type"] == "Seaport"),
    (["--type", "StorageFacility", "--public"], lambda s: s["type"] == "StorageFacility" and is_public(s)),
    (["--with-items"], lambda s: s["items"] != []),
    (["--reserves", "--faction", "W", "--with-items"],
     lambda s: s["is_reserve"] and s["faction"] == "Warden" and s["items"] != []),
]


@pytest.mark.parametrize("args, keep", FILTERS, ids=[" ".join(a) or "none" for a, _ in FILTERS])
def test_filters_keep_the_matching_stockpiles_in_order(stockrill_command, sample_stockpiles, args, keep):
    expected = [s for s in sample_stockpiles if keep(s)]
    if args:
        # The example save has stockpiles on both sides of every filter.
        assert len(expected) < len(sample_stockpiles)
    result = run(stockrill_command, "parse", "-c", str(SAMPLE), *args)
    assert (result.returncode, result.stderr) == (0, b"")
    assert json.loads(result.stdout) == expected


# ---------------------------------------------------------------------------
# Command-line errors: status 2, the parser's report with a usage line, no input read

COMMAND_LINE_ERRORS = [
    (["bogus"], "bogus"),
    (["parse", "--bogus", MISSING], "--bogus"),
    (["parse", MISSING, "--hex"], "--hex"),
    (["parse", "--public=true", MISSING], "--public"),
    (["parse", "--compact=", MISSING], "--compact"),
    (["parse", "--public", "--reserves", MISSING], "--reserves"),
    (["parse", "--reserves", MISSING, "--public"], "--public"),
    (["watch", "--diff", "--diff-items", MISSING], "--diff-items"),
    (["parse", "--public", "--public", MISSING], "--public"),
    (["parse", "-c", "--compact", MISSING], "--compact"),
    (["parse", "--hex", "A", "--hex", "B", MISSING], "--hex"),
    (["watch", "-p", "1", "--poll", "2", MISSING], "--poll"),
    (["parse", "--faction", "x", MISSING], "invalid faction 'x' (expected C/Colonial or W/Warden)"),
    (["parse", "--faction", "Col"], "invalid faction 'col' (expected C/Colonial or W/Warden)"),
    (["parse", "--hex", b"\xff", MISSING], "--hex"),
    (["parse", "--type", b"Sea\xc0\xafport", MISSING], "--type"),
    (["watch", "--poll", "abc", MISSING], "abc"),
    (["parse", "--poll", "2", MISSING], "--poll"),
    (["watch", "-c", MISSING], "-c"),
    (["watch", "--with-items", MISSING], "--with-items"),
    (["watch"], "FILE"),
    (["parse", "-V"], "-V"),
    (["help", "bogus"], "bogus"),
]


@pytest.mark.parametrize("args, report", COMMAND_LINE_ERRORS,
                         ids=[case_id(args) for args, _ in COMMAND_LINE_ERRORS])
def test_command_line_errors_end_with_status_2_before_any_input(stockrill_command, tmp_path, args, report):
    assert_command_line_error(stockrill_command, args, report, tmp_path)


def test_no_arguments_show_the_help_as_an_error(stockrill_command):
    result = run(stockrill_command)
    assert (result.returncode, result.stdout) == (2, b"")
    assert result.stderr == run(stockrill_command, "--help").stdout


# ---------------------------------------------------------------------------
# Help and version: standard output, status 0

PARSE_HELP = [
    "Parse a .sav file and output stockpiles as JSON (reads from stdin if no file given)",
    "Usage: stockrill parse [OPTIONS] [FILE...]", "FILE ...",
    "Paths to .sav files or directories of them (omit to read from stdin)",
    "-c,--compact", "Output compact JSON (no pretty printing)",
    "--with-items", "Only stockpiles with items",
]
WATCH_HELP = [
    "Watch a .sav file for changes and output NDJSON",
    "Usage: stockrill watch [OPTIONS] FILE...", "FILE ...",
    "Paths to .sav files or directories of them; several are merged",
    "-p,--poll POLL", "1.0", "Poll interval in seconds",
    "--diff", "Only output stockpiles that changed (any field)",
    "--diff-items", "Only output stockpiles where items changed",
    "--report PAGE", "--targets TARGETS", "--catalog CATALOG", "--now TIME", "--stale-after HOURS",
    "--history DB",
]
FILTER_HELP = [
    "\nFilters:\n",
    "--public", "Only public stockpiles (non-reserve)",
    "--reserves", "Only reserve stockpiles",
    "--hex HEX", "Filter by hex name (e.g., TerminusHex)",
    "--type STOCKPILE_TYPE", "Filter by stockpile type (e.g., Seaport, StorageFacility)",
    "--faction FACTION", "Filter by faction: C/Colonial or W/Warden (case-insensitive)",
]
TOP_HELP = [
    "Foxhole save file parser - extracts stockpile data",
    "Usage: stockrill", "-V,--version",
    "parse", "Parse a .sav file",
    "watch", "Watch a .sav file",
    "version", "Print version information",
    "help",
]
HELP_REQUESTS = [
    (["--help"], TOP_HELP),
    (["-h"], TOP_HELP),
    (["help"], TOP_HELP),
    (["parse", "--help"], PARSE_HELP + FILTER_HELP),
    (["help", "parse"], PARSE_HELP + FILTER_HELP),
    (["watch", "-h"], WATCH_HELP + FILTER_HELP),
    (["version", "--help"], ["Print version information", "Usage: stockrill version"]),
]


@pytest.mark.parametrize("args, texts", HELP_REQUESTS, ids=[" ".join(a) for a, _ in HELP_REQUESTS])
def test_help_lists_the_declarations_in_order(stockrill_command, args, texts):
    assert_help_lists_in_order(stockrill_command, args, texts)


@pytest.mark.parametrize("args", [["-V"], ["--version"], ["version"]])
def test_version(stockrill_command, args):
    result = run(stockrill_command, *args)
    assert (result.returncode, result.stdout, result.stderr) == (0, b"stockrill 0.4.0\n", b"")


def test_valid_watch_command_lines_reach_the_command(stockrill_command, tmp_path):
    # Watching a directory that does not exist fails in the command (status 1), after the
    # command line was accepted.
    result = run(stockrill_command, "watch", "--poll=-1", "--diff", "--faction", "w", "--hex", "A",
                 str(tmp_path / "no-such-dir" / "save.sav"))
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.startswith(b"Error: ")


# ---------------------------------------------------------------------------
# Failures of the command: "Error: {}" on standard error, status 1, nothing on standard output

def close_stdin():
    os.close(0)


FAILURES = [
    (["parse", MISSING], {}, b"Error: File not found: missing.sav\n"),
    (["parse"], {"stdin": b""},
     b"Error: Failed to parse save file: at offset 0: io error: failed to fill whole buffer\n"),
    pytest.param(["parse"], {"stdin": None, "preexec_fn": close_stdin},
                 b"Error: Failed to parse save file: at offset 0: io error: failed to fill whole buffer\n",
                 marks=pytest.mark.skipif(UNDER_WINE, reason="Wine gives a closed descriptor 0 to the "
                                          "next file it opens, which Windows has no counterpart for")),
    (["parse", "--public"], {"stdin": SAMPLE_BYTES[:len(SAMPLE_BYTES) // 2]},
     b"Error: Failed to parse save file: at offset "),
]


@pytest.mark.parametrize("args, popen, error", FAILURES,
                         ids=["missing file", "empty stdin", "closed stdin", "truncated stdin"])
def test_failures_print_one_error_line(stockrill_command, tmp_path, args, popen, error):
    result = run(stockrill_command, *args, cwd=tmp_path, **popen)
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.startswith(error)
    assert result.stderr.count(b"\n") == 1


@pytest.mark.skipif(UNDER_WINE, reason="Wine needs far more address space than the program")
def test_running_out_of_memory_is_an_error_like_any_other(stockrill_command, tmp_path):
    # A dump holds the whole save it reads: 256 MB of it on standard input (a sparse file) cannot
    # fit in 64 MB.
    large = tmp_path / "large.sav"
    with open(large, "wb") as out:
        out.truncate(256 * 2**20)
    limit = 64 * 2**20

    def limit_memory():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    started = run(stockrill_command, "version", preexec_fn=limit_memory)
    assert (started.returncode, started.stdout) == (0, b"stockrill 0.4.0\n"), "runs within the limit"
    with open(large, "rb") as stdin:
        result = subprocess.run([*stockrill_command, "dump"], stdin=stdin, capture_output=True,
                                preexec_fn=limit_memory, timeout=60)
    assert (result.returncode, result.stdout, result.stderr) == (1, b"", b"Error: out of memory\n")


# ---------------------------------------------------------------------------
# Hints for a player who picked the wrong file: extra lines on standard error after the ones
# above, with standard output and the status unchanged

NOT_A_SAVE_NOTE = b'Note: this file is not an Unreal Engine save file (it does not start with "GVAS").\n'
NO_PINNED_ITEMS_WARNING = (
    b"Warning: this save holds no pinned map items; it may not be the save Foxhole keeps them in "
    b"(the .sav file in SaveGames that changes when you pin or refresh a stockpile on the map).\n")
# Unreal Engine saves of other games, beside the repository (as the C++ reader tests use them).
UE_SAVES = Path(__file__).resolve().parents[3] / "shared" / "ue-saves"

NOT_SAVES = {
    "png": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00",
    "text": b"Colonial stockpiles:\n  Seaport, TerminusHex\n" * 20,
    "executable": Path("/bin/ls").read_bytes() if Path("/bin/ls").is_file() else b"\x7fELF" + bytes(200),
    "one byte": b"G",
    "magic cut short": b"GVA",
}


@pytest.mark.parametrize("name", NOT_SAVES)
def test_a_file_that_is_not_a_save_is_named_so_after_the_error(stockrill_command, tmp_path, name):
    (tmp_path / "renamed.sav").write_bytes(NOT_SAVES[name])
    for args, stdin in [(["parse", "renamed.sav"], b""), (["parse"], NOT_SAVES[name])]:
        result = run(stockrill_command, *args, stdin=stdin, cwd=tmp_path)
        assert (result.returncode, result.stdout) == (1, b""), args
        error, note = result.stderr.splitlines(keepends=True)
        assert error.startswith(b"Error: Failed to parse save file: at offset "), args
        assert note == NOT_A_SAVE_NOTE


def test_a_broken_save_and_an_empty_input_get_no_note(stockrill_command, tmp_path):
    # Both start as a save does, or have nothing to tell by; test_failures_print_one_error_line
    # covers the empty input too.
    (tmp_path / "cut.sav").write_bytes(SAMPLE_BYTES[:4])
    (tmp_path / "empty.sav").write_bytes(b"")
    for name in ("cut.sav", "empty.sav"):
        result = run(stockrill_command, "parse", name, cwd=tmp_path)
        assert result.returncode == 1
        assert result.stderr.startswith(b"Error: Failed to parse save file: at offset ")
        assert result.stderr.count(b"\n") == 1


def other_game_save():
    return gvas.Save(properties=[gvas.Str("PlayerName", "Ann"), gvas.Int("HighScore", 1200)],
                     **gvas.UE4_24).to_bytes()


@pytest.mark.parametrize("command", ["parse", "totals"])
def test_a_save_without_pinned_map_items_warns_after_the_output(stockrill_command, tmp_path, command):
    (tmp_path / "other.sav").write_bytes(other_game_save())
    by_file = run(stockrill_command, command, "-c", "other.sav", cwd=tmp_path)
    by_stdin = run(stockrill_command, command, "-c", stdin=other_game_save())
    for result in (by_file, by_stdin):
        assert (result.returncode, result.stderr) == (0, NO_PINNED_ITEMS_WARNING)
        assert result.stdout == by_file.stdout == run(stockrill_command, command, "-c",
                                                      stdin=fs.build([], []).to_bytes()).stdout


def test_no_warning_for_empty_lists_or_filters_that_keep_nothing(stockrill_command, tmp_path):
    (tmp_path / "empty.sav").write_bytes(fs.build([], []).to_bytes())
    for args in (["empty.sav"], [str(SAMPLE), "--hex", "NowhereHex"],
                 [str(SAMPLE), "--reserves", "--type", "Keep"]):
        result = run(stockrill_command, "parse", "-c", *args, cwd=tmp_path)
        assert (result.returncode, result.stdout, result.stderr) == (0, b"[]\n", b""), args


def ue_saves(folder=UE_SAVES):
    return sorted(folder.glob("*.sav")) if folder.is_dir() else []


@requires_shared(bool(ue_saves()), "no Unreal Engine saves at %s" % UE_SAVES)
def test_saves_of_other_games_get_one_of_the_two_hints(stockrill_command):
    for save in ue_saves():
        result = run(stockrill_command, "parse", "-c", str(save))
        assert (result.returncode, result.stdout, result.stderr) == (0, b"[]\n", NO_PINNED_ITEMS_WARNING), save
    # Saves that the engine wrote without their header.
    headerless = ue_saves(UE_SAVES / "no-gvas-header")
    assert headerless
    for save in headerless:
        result = run(stockrill_command, "parse", "-c", str(save))
        assert (result.returncode, result.stdout) == (1, b""), save
        assert result.stderr.startswith(b"Error: Failed to parse save file: ")
        assert result.stderr.endswith(b"\n" + NOT_A_SAVE_NOTE)


READING_STDIN_NOTE = b"Note: no FILE given, so reading a save from standard input (Ctrl-C to stop).\n"
EMPTY_INPUT_ERROR = b"Error: Failed to parse save file: at offset 0: io error: failed to fill whole buffer\n"


def run_at_terminal(command, *args, stdin_at_terminal, stderr_at_terminal):
    """Runs the command with standard input, standard error or both on a new terminal, the others
    on pipes, and an empty input: typed as Ctrl-D on the terminal. Gives the status, standard
    error when it is a pipe, and what the command wrote on the terminal."""
    controller, terminal = pty.openpty()
    attributes = termios.tcgetattr(terminal)
    attributes[1] &= ~termios.OPOST  # "\n" stays "\n"
    attributes[3] &= ~termios.ECHO
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    try:
        process = subprocess.Popen([*command, *args], stdin=terminal if stdin_at_terminal else subprocess.PIPE,
                                   stdout=subprocess.PIPE,
                                   stderr=terminal if stderr_at_terminal else subprocess.PIPE)
        os.close(terminal)
        os.write(controller, b"\x04")
        stdout, stderr = process.communicate(b"" if not stdin_at_terminal else None, timeout=30)
        assert stdout == b""
        written = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's other end is closed
                break
            if not chunk:
                break
            written += chunk
    finally:
        os.close(controller)
    return process.returncode, stderr, written


@pytest.mark.skipif(UNDER_WINE, reason="needs a Unix terminal; under Wine the program sees a Windows console, or none, by Wine's set-up")
@pytest.mark.parametrize("stdin_at_terminal, stderr_at_terminal, stderr, written", [
    (True, True, None, READING_STDIN_NOTE + EMPTY_INPUT_ERROR),
    # A note on a terminal for one who types; a terminal for one of the two streams is no such one.
    (True, False, EMPTY_INPUT_ERROR, b""),
    (False, True, None, EMPTY_INPUT_ERROR),
], ids=["both", "input only", "errors only"])
def test_reading_standard_input_is_noted_at_a_terminal(stockrill_command, stdin_at_terminal,
                                                       stderr_at_terminal, stderr, written):
    result = run_at_terminal(stockrill_command, "parse", stdin_at_terminal=stdin_at_terminal,
                             stderr_at_terminal=stderr_at_terminal)
    assert result == (1, stderr, written)


# ---------------------------------------------------------------------------
# Standard output that cannot be written

@pytest.fixture(scope="module")
def large_save(tmp_path_factory):
    """A save whose JSON is far larger than a pipe's buffer."""
    stockpile = fs.Stockpile(items=[("Item%d" % i, i) for i in range(20)])
    items = [fs.MapItem("StorageFacility", "TerminusHex", (0.5, 0.5), datetime(2025, 3, 14), stockpile=stockpile)
             for _ in range(300)]
    path = tmp_path_factory.mktemp("large") / "large.sav"
    path.write_bytes(fs.build(items, []).to_bytes())
    return path


def test_closed_pipe_ends_quietly_with_status_1(stockrill_command, large_save):
    process = subprocess.Popen([*stockrill_command, "parse", str(large_save)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdout.close()
    error = process.stderr.read()
    assert process.wait(timeout=30) == 1
    assert error == b""


def test_closed_standard_output_ends_quietly_with_status_1(stockrill_command):
    result = subprocess.run([*stockrill_command, "parse", str(SAMPLE)], stdin=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1), timeout=30)
    assert (result.returncode, result.stderr) == (1, b"")


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs /dev/full")
@pytest.mark.parametrize("args", [["version"], ["--version"], ["--help"], ["help", "parse"]], ids=case_id)
def test_full_device_is_reported(stockrill_command, args):
    with open("/dev/full", "wb") as full:
        result = subprocess.run([*stockrill_command, *args], stdout=full, stderr=subprocess.PIPE,
                                timeout=30)
    assert result.returncode == 1
    assert result.stderr.startswith(b"Error: Failed to write to standard output: ")


# ---------------------------------------------------------------------------
# The Windows build under Wine against the Linux build

@pytest.fixture(scope="module")
def generated_saves(tmp_path_factory):
    """Generated saves in both tag forms: many coordinates, time stamps (and missing ones), upgrade
    levels and non-ASCII reserve names."""
    directory = tmp_path_factory.mktemp("generated")
    saves = []
    for newer_tags in (False, True):
        path = directory / ("newer.sav" if newer_tags else "older.sav")
        path.write_bytes(fs.generate(seed=11, map_items=300, newer_tags=newer_tags).to_bytes())
        saves.append(path)
    return saves


@pytest.mark.parametrize("options", [[], ["-c"], ["-c", "--reserves", "--faction", "w", "--with-items"]],
                         ids=["pretty", "compact", "filtered"])
def test_output_is_byte_identical_to_the_linux_build(stockrill_command, linux_command, generated_saves,
                                                     options):
    for save in [SAMPLE, *generated_saves]:
        for args, stdin in [([*options, str(save)], b""), (options, save.read_bytes())]:
            windows = run(stockrill_command, "parse", *args, stdin=stdin)
            linux = run(linux_command, "parse", *args, stdin=stdin)
            assert (windows.returncode, windows.stderr) == (0, b""), (save.name, args)
            assert windows.stdout == linux.stdout, (save.name, args)
