"""Tests of the installed `stockrill` extension module (scripts/python-tests.sh installs the wheel).

Skipped when the module is not installed, as in the project's own virtual environment.
"""

import ast
import importlib.metadata
import importlib.util
import inspect
import json
import os
import re
import select
import shutil
import subprocess
import sys
import textwrap
import time
import types
from concurrent.futures import ThreadPoolExecutor
from datetime import datetime
from pathlib import Path

import pytest

if importlib.util.find_spec("stockrill") is None:
    pytest.skip("the stockrill module is not installed", allow_module_level=True)

import stockrill  # noqa: E402

import foxhole_save as fs  # noqa: E402
import gvas  # noqa: E402
import hostile_saves  # noqa: E402

SAMPLE = Path(__file__).resolve().parents[2] / "examples" / "sample.sav"
VERSION = importlib.metadata.version("stockrill")
BAD_FACTION = "invalid faction '{}' (expected C/Colonial or W/Warden)"


def small_save():
    """Both factions; integral coordinates; a reserve; a map item without time stamp."""
    colonial = [
        fs.MapItem("Keep", "KingsCageHex", (1.0, 0.0), datetime(2025, 3, 13, 22, 10, 0),
                   stockpile=fs.Stockpile(items=[("Cloth", 0)], item_crates=[("RifleAmmo", 8)]),
                   tech=bytes([2, 1, 255]),
                   reserves=[fs.Reserve("Logi", fs.Stockpile(vehicles=[("TruckC", 2)]))]),
    ]
    warden = [
        fs.MapItem("Seaport", "TerminusHex", (0.25, 0.5), None),
        fs.MapItem("StorageFacility", "TerminusHex", (0.75, 0.125), datetime(2025, 1, 2, 3, 4, 5),
                   stockpile=fs.Stockpile(items=[("Components", 40)])),
    ]
    return fs.build(colonial, warden).to_bytes()


@pytest.fixture(scope="module")
def saves(tmp_path_factory):
    """Save files by name: the example save, a small hand-made one and two generated ones."""
    folder = tmp_path_factory.mktemp("saves")
    contents = {
        "sample": SAMPLE.read_bytes(),
        "small": small_save(),
        "generated": fs.generate(seed=7, map_items=40).to_bytes(),
        "generated-newer-tags": fs.generate(seed=11, map_items=40, newer_tags=True).to_bytes(),
    }
    paths = {}
    for name, data in contents.items():
        paths[name] = folder / (name + ".sav")
        paths[name].write_bytes(data)
    return paths


@pytest.fixture(scope="module")
def small(saves):
    return str(saves["small"])


def run_python(code, *arguments):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code), *arguments],
                          capture_output=True, timeout=60)


# ---------------------------------------------------------------------------
# The module object


FUNCTIONS = ["parse_save", "parse_save_bytes", "info", "cli_main", "parse_saves", "needs"]


def test_module_lists_its_functions_in_order():
    names = FUNCTIONS
    assert stockrill.__all__ == names
    assert [name for name in vars(stockrill) if not name.startswith("__")] == names
    for name in names:
        function = getattr(stockrill, name)
        assert (function.__module__, function.__self__) == ("stockrill", stockrill)
    assert stockrill.__doc__ == "stockrill Python module"


def test_a_second_import_returns_the_same_module(monkeypatch):
    monkeypatch.delitem(sys.modules, "stockrill")
    again = importlib.import_module("stockrill")
    assert again is stockrill
    assert again.__all__ == FUNCTIONS


@pytest.mark.parametrize("function, signature, summary", [
    (stockrill.parse_save, "(path, *, public=False, reserves=False, hex=None, stockpile_type=None, "
                           "faction=None, with_items=False)",
     "Parse a .sav file and return the stockpiles as a Python list."),
    (stockrill.parse_save_bytes, "(data, *, public=False, reserves=False, hex=None, "
                                 "stockpile_type=None, faction=None, with_items=False)",
     "Parse .sav data from bytes and return the stockpiles as a Python list."),
    (stockrill.parse_saves, "(paths, *, public=False, reserves=False, hex=None, "
                            "stockpile_type=None, faction=None, with_items=False)",
     "Parse several .sav files, or directories of them, and return their stockpiles merged."),
    (stockrill.needs, "(paths, targets_path, *, catalog=None, now=None, stale_after=48, "
                      "public=False, reserves=False, hex=None, stockpile_type=None, faction=None, "
                      "with_items=False)",
     "Measure the stockpiles of the saves against a targets file and return the needs document."),
    (stockrill.info, "()", "Get parser information."),
    (stockrill.cli_main, "(argv)", "Run the `stockrill` command-line interface."),
])
def test_signatures_come_from_the_docstrings(function, signature, summary):
    assert str(inspect.signature(function)) == signature
    assert function.__doc__.split("\n")[0] == summary


FILTER_ARGS_DOC = """\
    public: Only return public stockpiles (non-reserve)
    reserves: Only return reserve stockpiles
    hex: Filter by hex name (e.g., "TerminusHex")
    stockpile_type: Filter by stockpile type (e.g., "Seaport")
    faction: Filter by faction: C/Colonial or W/Warden (case-insensitive)
    with_items: Only return stockpiles with items

Returns:
    List of stockpile dictionaries"""


def test_parse_docstrings_in_full():
    assert stockrill.parse_save.__doc__ == (
        "Parse a .sav file and return the stockpiles as a Python list.\n\n"
        "Args:\n    path: Path to the .sav file\n" + FILTER_ARGS_DOC)
    assert stockrill.parse_save_bytes.__doc__ == (
        "Parse .sav data from bytes and return the stockpiles as a Python list.\n\n"
        "Args:\n    data: Raw bytes of the .sav file\n" + FILTER_ARGS_DOC)


def test_another_interpreter_cannot_import_the_module():
    # A legacy sub-interpreter runs the module's own check; isolated ones are refused by CPython
    # before that. Both must end in ImportError, and the main interpreter keeps its module.
    result = run_python("""
        import stockrill
        try:
            import _interpreters as interpreters
            interpreter = interpreters.create("legacy")
            failure = interpreters.exec(interpreter, "import stockrill")
            print("%s: %s" % (failure.type.__name__, failure.msg) if failure else "imported")
        except ImportError:
            import _xxsubinterpreters as interpreters
            interpreter = interpreters.create(isolated=False)
            try:
                interpreters.run_string(interpreter, "import stockrill")
                print("imported")
            except interpreters.RunFailedError as failure:
                print(str(failure).replace("<class 'ImportError'>", "ImportError"))
        print(stockrill.info()["version"])
    """)
    assert result.returncode == 0, result.stderr
    refusal, version = result.stdout.decode().splitlines()
    assert refusal.startswith("ImportError: ") and "sub-interpreters" in refusal
    assert version == VERSION


# ---------------------------------------------------------------------------
# Arguments


def test_path_by_keyword_and_by_position_agree(small):
    assert stockrill.parse_save(path=small) == stockrill.parse_save(small) != []
    data = Path(small).read_bytes()
    assert stockrill.parse_save_bytes(data=data) == stockrill.parse_save_bytes(data)


class Text(str):
    pass


class Data(bytes):
    pass


def test_subclasses_of_str_and_bytes_are_accepted(small):
    expected = stockrill.parse_save(small)
    assert stockrill.parse_save(Text(small)) == expected
    assert stockrill.parse_save_bytes(Data(Path(small).read_bytes())) == expected
    assert stockrill.parse_save(small, hex=Text("TerminusHex")) == stockrill.parse_save(small, hex="TerminusHex")


# Each call would read its input if its arguments passed: a missing file or empty bytes, which
# raise RuntimeError, so a TypeError shows that the arguments were refused before any reading.
MISSING = "no-such-directory/missing.sav"
REFUSED = [
    (stockrill.parse_save, (b"missing.sav",), {}),
    (stockrill.parse_save, (Path(MISSING),), {}),
    (stockrill.parse_save, (None,), {}),
    (stockrill.parse_save, (), {}),
    (stockrill.parse_save, (MISSING, True), {}),
    (stockrill.parse_save, (MISSING,), {"path": MISSING}),
    (stockrill.parse_save, (MISSING,), {"unknown": True}),
    (stockrill.parse_save, (MISSING,), {"public": 1}),
    (stockrill.parse_save, (MISSING,), {"public": 0}),
    (stockrill.parse_save, (MISSING,), {"public": None}),
    (stockrill.parse_save, (MISSING,), {"reserves": "yes"}),
    (stockrill.parse_save, (MISSING,), {"with_items": 1}),
    (stockrill.parse_save, (MISSING,), {"hex": b"TerminusHex"}),
    (stockrill.parse_save, (MISSING,), {"stockpile_type": 1}),
    (stockrill.parse_save, (MISSING,), {"faction": b"w"}),
    # Every argument is converted before the faction is parsed.
    (stockrill.parse_save, (MISSING,), {"faction": "x", "with_items": 1}),
    (stockrill.parse_save_bytes, (bytearray(),), {}),
    (stockrill.parse_save_bytes, (memoryview(b""),), {}),
    (stockrill.parse_save_bytes, ("",), {}),
    (stockrill.parse_save_bytes, (b"",), {"reserves": 1}),
    (stockrill.parse_save_bytes, (b"", False), {}),
    (stockrill.info, (1,), {}),
    (stockrill.info, (), {"verbose": True}),
    (stockrill.cli_main, ("stockrill version",), {}),
    (stockrill.cli_main, (iter(["stockrill", "version"]),), {}),
    (stockrill.cli_main, (["stockrill", 1],), {}),
    (stockrill.cli_main, (b"stockrill",), {}),
    (stockrill.cli_main, (None,), {}),
    (stockrill.cli_main, (), {}),
]


@pytest.mark.parametrize("function, args, kwargs", REFUSED)
def test_refused_arguments_raise_type_error(function, args, kwargs, capfd):
    with pytest.raises(TypeError):
        function(*args, **kwargs)
    assert capfd.readouterr() == ("", "")


def test_argv_may_be_any_sequence_of_str(capfd):
    for argv in (["stockrill", "version"], ("stockrill", "version"), [Text("stockrill"), "version"]):
        assert stockrill.cli_main(argv) == 0
        assert capfd.readouterr() == ("stockrill %s\n" % VERSION, "")
    assert stockrill.cli_main(argv=["stockrill", "version"]) == 0


def test_numpy_booleans_are_flags(small):
    numpy = pytest.importorskip("numpy")
    for flag in ("public", "reserves", "with_items"):
        for value in (True, False):
            expected = stockrill.parse_save(small, **{flag: value})
            assert stockrill.parse_save(small, **{flag: numpy.bool_(value)}) == expected
    with pytest.raises(TypeError):
        stockrill.parse_save(small, public=numpy.int64(1))


@pytest.mark.parametrize("option", ["hex", "stockpile_type", "faction"])
def test_none_is_the_same_as_omitting_an_option(small, option):
    assert stockrill.parse_save(small, **{option: None}) == stockrill.parse_save(small)


def test_a_bad_faction_raises_value_error_before_any_input_is_read():
    for text in ("x", "Col", " c", ""):
        message = BAD_FACTION.format(text.lower())
        with pytest.raises(ValueError) as raised:
            stockrill.parse_save(MISSING, faction=text)
        assert raised.value.args == (message,)
        with pytest.raises(ValueError, match="^invalid faction"):
            stockrill.parse_save_bytes(b"", faction=text)


# ---------------------------------------------------------------------------
# Results


FILTERS = [
    ({"public": True}, lambda s: not s["is_reserve"]),
    ({"reserves": True}, lambda s: s["is_reserve"]),
    ({"public": True, "reserves": True}, lambda s: False),
    ({"hex": "TerminusHex"}, lambda s: s.get("hex") == "TerminusHex"),
    ({"hex": "terminushex"}, lambda s: False),
    ({"stockpile_type": "storagefacility"}, lambda s: s["type"] == "StorageFacility"),
    ({"faction": "C"}, lambda s: s["faction"] == "Colonial"),
    ({"faction": "warden"}, lambda s: s["faction"] == "Warden"),
    ({"with_items": True}, lambda s: s["items"] != []),
    ({"faction": "w", "with_items": True}, lambda s: s["faction"] == "Warden" and s["items"]),
]


@pytest.mark.parametrize("options, keep", FILTERS)
def test_options_select_in_order(saves, options, keep):
    for name in ("small", "sample"):
        everything = stockrill.parse_save(str(saves[name]))
        assert stockrill.parse_save(str(saves[name]), **options) == [s for s in everything if keep(s)]


def test_an_empty_selection_is_an_empty_list(small):
    assert stockrill.parse_save(small, hex="NoSuchHex") == []
    assert stockrill.parse_save_bytes(fs.build([], []).to_bytes()) == []


def test_dictionaries_follow_the_document(small):
    keep, reserve, seaport, facility = stockrill.parse_save(small)
    assert list(keep) == ["name", "type", "faction", "hex", "coords", "is_reserve", "items", "tech",
                          "timestamp"]
    assert list(reserve) == ["name", "type", "faction", "hex", "coords", "is_reserve", "items",
                             "timestamp"]
    assert list(seaport)[-2:] == ["timestamp", "errors"] and seaport["timestamp"] is None
    assert list(keep["items"][0]) == ["code", "quantity", "crated"]
    # Integral coordinates still arrive as floats; quantities and levels as ints.
    assert keep["coords"] == {"x": 1.0, "y": 0.0}
    assert [type(v) for v in keep["coords"].values()] == [float, float]
    assert [(type(i["quantity"]), type(i["crated"])) for i in keep["items"]] == [(int, bool)] * 2
    assert keep["tech"] == {"ProvisionalGarrison": 2, "SmallGarrison": 1, "LargeGarrison": 255}
    assert (reserve["name"], reserve["is_reserve"], facility["timestamp"]) == (
        "Logi", True, "2025-01-02T03:04:05Z")


def test_the_version_is_the_command_s(capfd):
    assert stockrill.__version__ == stockrill.info()["version"] == VERSION
    assert stockrill.cli_main(["stockrill", "version"]) == 0
    assert capfd.readouterr().out == "stockrill %s\n" % stockrill.__version__


def test_info_is_a_new_dictionary_each_call():
    first = stockrill.info()
    assert list(first) == ["implementation", "version"]
    assert first["version"] == VERSION and first["implementation"]
    first["version"] = "changed"
    assert stockrill.info()["version"] == VERSION
    assert stockrill.info() is not stockrill.info()


def test_pipeline_failures_raise_runtime_error(tmp_path):
    missing = str(tmp_path / "missing.sav")
    truncated = SAMPLE.read_bytes()[:200]
    cases = [
        (lambda: stockrill.parse_save(missing), "^File not found: %s$" % re.escape(missing)),
        (lambda: stockrill.parse_save(str(tmp_path)), "^Failed to parse save file: at offset \\d+: "),
        (lambda: stockrill.parse_save_bytes(b""), "^Failed to parse save file: at offset 0: "),
        (lambda: stockrill.parse_save_bytes(truncated), "^Failed to parse save file: at offset 200: "),
    ]
    for call, message in cases:
        with pytest.raises(RuntimeError, match=message) as raised:
            call()
        assert len(raised.value.args) == 1


def test_a_path_as_os_fsdecode_gives_it_names_the_file_of_those_bytes(tmp_path, small):
    # A Latin-1 file name, as older Linux file systems hold them: not valid UTF-8.
    latin1 = os.path.join(os.fsencode(tmp_path), b"caf\xe9.sav")
    Path(os.fsdecode(latin1)).write_bytes(Path(small).read_bytes())
    assert stockrill.parse_save(os.fsdecode(latin1)) == stockrill.parse_save(small)
    missing = os.fsdecode(os.path.join(os.fsencode(tmp_path), b"th\xe9.sav"))
    with pytest.raises(RuntimeError, match="^File not found: %s$" % re.escape(str(tmp_path / "th\ufffd.sav"))):
        stockrill.parse_save(missing)


def test_a_path_with_a_null_character_is_refused(tmp_path):
    # Cut at the null character, the path would name another file, which exists here.
    (tmp_path / "a.sav").write_bytes(SAMPLE.read_bytes())
    with pytest.raises(ValueError, match=r"^parse_save\(\) argument 'path' contains a null character$"):
        stockrill.parse_save(str(tmp_path / "a.sav\0.txt"))


@pytest.mark.parametrize("arguments, option", [
    (["parse", "{}"], "FILE"),
    (["watch", "{}"], "FILE"),
    (["parse", "--catalog", "{}"], "--catalog"),
])
def test_a_path_with_a_null_character_is_a_command_line_error(tmp_path, arguments, option):
    (tmp_path / "a.sav").write_bytes(SAMPLE.read_bytes())
    result = run_python("""
        import sys, stockrill
        path = sys.argv[1] + "\\0.txt"
        stockrill.cli_main(["stockrill", *(a.format(path) for a in sys.argv[2:])])
    """, str(tmp_path / "a.sav"), *arguments)
    assert (result.returncode, result.stdout) == (2, b"")
    assert ("%s: contains a NUL byte" % option).encode() in result.stderr


def test_files_whose_read_may_not_end_are_refused(tmp_path):
    # Read with the interpreter lock held, a FIFO without a writer would block every thread, and
    # /dev/zero would never end; Ctrl-C could stop neither. A child process keeps a hang from
    # stopping the test run.
    fifo = tmp_path / "save.sav"
    os.mkfifo(fifo)
    result = run_python("""
        import sys, stockrill
        for path in sys.argv[1:]:
            try:
                stockrill.parse_save(path)
            except RuntimeError as error:
                print(error)
    """, str(fifo), "/dev/zero")
    assert result.stdout.decode().splitlines() == ["Not a regular file: %s" % fifo,
                                                   "Not a regular file: /dev/zero"], result.stderr


def test_running_out_of_memory_raises_memory_error(tmp_path):
    # Twenty thousand records that each name a hex of 100,000 letters make a document of 2 GB
    # from half a megabyte, and a dump holds the whole save it reads from standard input: neither
    # fits in the 100 MB allowed beyond what the interpreter holds. Afterwards, with the limit
    # lifted, the module works as before.
    amplifying = tmp_path / "shared-records.sav"
    amplifying.write_bytes(hostile_saves.shared_records(100_000, 20_000))
    large = tmp_path / "large.sav"
    with open(large, "wb") as out:
        out.truncate(256 * 2**20)
    result = run_python("""
        import os, resource, sys, stockrill
        data = open(sys.argv[1], "rb").read()
        with open("/proc/self/status") as status:
            used = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        resource.setrlimit(resource.RLIMIT_AS, (used + 100 * 2**20, hard))
        try:
            stockrill.parse_save_bytes(data)
        except MemoryError:
            print("MemoryError")
        with open(sys.argv[2], "rb") as large:
            os.dup2(large.fileno(), 0)
        print("status", stockrill.cli_main(["stockrill", "dump"]))
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
        print(len(stockrill.parse_save(sys.argv[3])))
    """, str(amplifying), str(large), str(SAMPLE))
    expected = str(len(stockrill.parse_save(str(SAMPLE))))
    assert result.stdout.decode().split() == ["MemoryError", "status", "1", expected], result.stderr
    assert result.stderr == b"Error: out of memory\n"


class Sentinel:
    pass


def test_json_is_looked_up_on_every_call(monkeypatch, small):
    def failing_loads(text):
        raise KeyError("loads failed")

    replacements = [
        (None, ImportError),
        (types.ModuleType("json"), AttributeError),
        (types.SimpleNamespace(loads=failing_loads), KeyError),
    ]
    for replacement, error in replacements:
        monkeypatch.setitem(sys.modules, "json", replacement)
        for call in (lambda: stockrill.parse_save(small), stockrill.info):
            with pytest.raises(error):
                call()
    sentinel = Sentinel()
    monkeypatch.setitem(sys.modules, "json", types.SimpleNamespace(loads=lambda text: (sentinel, text)))
    assert stockrill.parse_save(small, hex="NoSuchHex") == (sentinel, "[]")
    monkeypatch.setitem(sys.modules, "json", json)
    assert stockrill.parse_save(small, hex="NoSuchHex") == []


def test_calls_from_several_threads_at_once(saves):
    paths = [str(path) for path in saves.values()]
    expected = [stockrill.parse_save(path) for path in paths]
    data = [Path(path).read_bytes() for path in paths]

    def parse_all(_):
        return ([stockrill.parse_save(path) for path in paths],
                [stockrill.parse_save_bytes(blob) for blob in data])

    with ThreadPoolExecutor(max_workers=4) as pool:
        for by_path, by_bytes in pool.map(parse_all, range(16)):
            assert by_path == by_bytes == expected


def stub_fields():
    """The annotated names of each class of the installed stub, in order."""
    stub = Path(stockrill.__file__).parent / "stockrill-stubs" / "__init__.pyi"
    tree = ast.parse(stub.read_text(encoding="utf-8"))
    return {node.name: [item.target.id for item in node.body if isinstance(item, ast.AnnAssign)]
            for node in tree.body if isinstance(node, ast.ClassDef)}


def test_the_stub_types_name_the_members_in_order(saves, small):
    fields = stub_fields()
    keep, _, seaport, _ = stockrill.parse_save(small)
    # The members of a record in order; "errors" ends a record that has it, and "source" ends a
    # record of several saves merged.
    assert fields["Stockpile"] == list(keep) + ["errors", "source"]
    assert list(seaport)[-1] == "errors"
    assert list(stockrill.parse_saves([small, small])[0]) == list(keep) + ["source"]
    assert fields["StockpileItem"] == list(keep["items"][0])
    assert fields["Coords"] == list(keep["coords"])
    assert fields["Info"] == list(stockrill.info())
    techs = [s["tech"] for path in saves.values() for s in stockrill.parse_save(str(path)) if "tech" in s]
    assert len({len(tech) for tech in techs}) > 2
    for tech in techs:
        assert [name for name in fields["Tech"] if name in tech] == list(tech)


# ---------------------------------------------------------------------------
# Agreement with the command line


def installed_command():
    command = shutil.which("stockrill", path=os.path.dirname(sys.executable))
    if command is None:
        pytest.skip("no stockrill command beside %s" % sys.executable)
    return command


def pairs(value):
    """The value with every dictionary turned into its list of items, so that order counts."""
    if isinstance(value, dict):
        return [(key, pairs(item)) for key, item in value.items()]
    if isinstance(value, list):
        return [pairs(item) for item in value]
    return value


@pytest.mark.parametrize("save", ["sample", "small", "generated", "generated-newer-tags"])
@pytest.mark.parametrize("options, arguments", [
    ({}, []),
    ({"faction": "w", "with_items": True}, ["--faction", "w", "--with-items"]),
    ({"reserves": True, "stockpile_type": "seaport"}, ["--reserves", "--type", "seaport"]),
])
def test_functions_agree_with_the_command(saves, save, options, arguments):
    path = str(saves[save])
    result = subprocess.run([installed_command(), "parse", "-c", path, *arguments],
                            capture_output=True, timeout=60)
    assert (result.returncode, result.stderr) == (0, b"")
    expected = json.loads(result.stdout, object_pairs_hook=list)
    assert pairs(stockrill.parse_save(path, **options)) == expected
    assert pairs(stockrill.parse_save_bytes(saves[save].read_bytes(), **options)) == expected


def test_the_command_reports_like_the_stand_alone_tool(tmp_path):
    build_dir = os.environ.get("STOCKRILL_BUILD_DIR")
    native = Path(build_dir or ".") / "src" / "cli" / "stockrill"
    if not build_dir or not native.is_file():
        pytest.skip("no stand-alone executable (STOCKRILL_BUILD_DIR)")
    # Names and values that are not UTF-8 reach the command as the bytes they are.
    latin1 = os.path.join(os.fsencode(tmp_path), b"caf\xe9.sav")
    Path(os.fsdecode(latin1)).write_bytes(SAMPLE.read_bytes())
    (tmp_path / "picture.sav").write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    (tmp_path / "other-game.sav").write_bytes(gvas.Save(properties=[gvas.Int("HighScore", 1)],
                                                        **gvas.UE4_24).to_bytes())
    cases = [
        ["parse", "-c", str(SAMPLE), "--hex", "TheFingersHex"],
        ["parse", str(tmp_path / "missing.sav")],
        ["parse", "--public", "--reserves", str(SAMPLE)],
        ["parse", "--faction", "x", str(SAMPLE)],
        ["version"],
        ["--version"],
        ["watch", "--with-items", str(SAMPLE)],
        [b"parse", b"-c", latin1],
        [b"parse", latin1 + b".missing"],
        [b"parse", b"--hex", b"caf\xe9", str(SAMPLE)],
        [b"parse", b"--type", b"Sea\xc0\xafport", str(SAMPLE)],
        [b"watch", b"--\xff", latin1],
        ["parse", str(tmp_path / "picture.sav")],
        ["parse", str(tmp_path / "other-game.sav")],
        [],
        ["--help"],
        ["help", "watch"],
    ]
    for arguments in cases:
        by_module = subprocess.run([installed_command(), *arguments], capture_output=True, timeout=60)
        by_tool = subprocess.run([str(native), *arguments], capture_output=True, timeout=60)
        assert (by_module.returncode, by_module.stdout, by_module.stderr) == (
            by_tool.returncode, by_tool.stdout, by_tool.stderr), arguments


def test_the_command_line_tests_pass_through_the_installed_command():
    # The tests of the stand-alone command, run once more with the installed command as the
    # command under test (tests/python/conftest.py).
    tests = Path(__file__).resolve().parent
    result = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
         *(str(tests / name) for name in ("test_cli.py", "test_quartermaster.py", "test_watch.py",
                                          "test_history.py"))],
        env={**os.environ, "STOCKRILL_COMMAND": installed_command()}, cwd=tests.parents[1],
        capture_output=True, timeout=900)
    assert result.returncode == 0, result.stdout.decode(errors="replace")[-10000:]


# ---------------------------------------------------------------------------
# cli_main


def test_cli_main_prints_a_failed_command_and_returns_1(tmp_path, capfd):
    missing = str(tmp_path / "missing.sav")
    assert stockrill.cli_main(["stockrill", "parse", missing]) == 1
    assert capfd.readouterr() == ("", "Error: File not found: %s\n" % missing)


@pytest.mark.parametrize("arguments, status, output", [
    (["--help"], 0, "stdout"),
    (["parse", "--help"], 0, "stdout"),
    (["parse", "--public", "--reserves", "save.sav"], 2, "stderr"),
    ([], 2, "stderr"),
])
def test_the_command_line_parser_ends_the_process(arguments, status, output):
    result = run_python("""
        import sys, stockrill
        stockrill.cli_main(["stockrill", *sys.argv[1:]])
        print("returned")
    """, *arguments)
    assert result.returncode == status
    assert b"returned" not in result.stdout
    assert b"parse" in getattr(result, output)


@pytest.mark.parametrize("arguments, status, output", [
    (["--version"], 0, b"stockrill %s\n" % VERSION.encode()),
    (["parse", "--bogus"], 2, b""),
    (["parse", "missing.sav"], 1, b""),
])
def test_what_python_printed_before_cli_main_comes_first(tmp_path, arguments, status, output):
    # Through pipes, Python holds what it prints in its buffers; the command line writes past them
    # and may end the process, after which they would be lost or come last.
    result = subprocess.run([sys.executable, "-c", textwrap.dedent("""
        import sys, stockrill
        print("printed before")
        sys.stderr.write("written before, ")
        sys.exit(stockrill.cli_main(["stockrill", *sys.argv[1:]]))
    """), *arguments], cwd=tmp_path, capture_output=True, timeout=60)
    assert result.returncode == status
    assert result.stdout == b"printed before\n" + output
    assert result.stderr.startswith(b"written before, ")
    assert len(result.stderr) > len(b"written before, ") or status == 0


def test_other_threads_run_while_cli_main_waits(saves):
    # The command reads a save from standard input that arrives only after the parent has seen
    # ticks of a thread counting while cli_main runs: a held interpreter lock would stall it.
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent("""
        import sys, threading, time, stockrill
        running = threading.Event()
        done = threading.Event()
        def count():
            running.wait()
            tick = 0
            while not done.is_set():
                tick += 1
                sys.stderr.write("tick %d\\n" % tick)
                sys.stderr.flush()
                time.sleep(0.01)
        thread = threading.Thread(target=count)
        thread.start()
        running.set()
        status = stockrill.cli_main(["stockrill", "parse", "-c"])
        done.set()
        thread.join()
        sys.stderr.write("status %d\\n" % status)
    """)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        ticks = 0
        deadline = time.monotonic() + 30
        while ticks < 5:
            ready, _, _ = select.select([child.stderr], [], [], max(0.0, deadline - time.monotonic()))
            assert ready, "no thread ran while cli_main waited for input"
            line = child.stderr.readline()
            assert line.startswith(b"tick"), line
            ticks += 1
        out, err = child.communicate(saves["small"].read_bytes(), timeout=30)
    finally:
        child.kill()
    assert err.split(b"\n")[-2] == b"status 0"
    assert json.loads(out) == stockrill.parse_save(str(saves["small"]))
