"""End-to-end tests of what quartermasters use: `stockrill totals`, table output (--format tsv
and csv) and item names from a catalogue (--catalog)."""

import csv
import io
import json
import random
import re
from collections import defaultdict
from datetime import datetime

import pytest

import foxhole_save as fs
from cli_cases import SAMPLE, SAMPLE_BYTES, assert_command_line_error, assert_help_lists_in_order, run

BOM = b"\xef\xbb\xbf"

STOCKPILE_COLUMNS = ["name", "type", "faction", "hex", "x", "y", "is_reserve", "timestamp",
                     "code", "quantity", "crated"]
TOTAL_COLUMNS = ["code", "loose", "crated", "stockpiles"]
INTEGER_COLUMNS = {"quantity", "loose", "stockpiles", "units"}
FLOAT_COLUMNS = {"x", "y"}
BOOLEAN_COLUMNS = {"is_reserve"}

# Texts that a sheet export must carry through unchanged.
AWKWARD = 'Dépôt 1, "north"\ttab\nline 前線 \\ end'


def ok(result):
    assert (result.returncode, result.stderr) == (0, b""), result.stderr.decode()
    return result.stdout


def stockrill_json(command, *args, **popen):
    return json.loads(ok(run(command, *args, "-c", **popen)))


def unescape_tsv(field):
    return re.sub(r"\\(.)", lambda m: {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[m.group(1)], field)


def read_table(output, table_format):
    """The rows of a table as dictionaries of typed values: None for an empty number, boolean or
    crated field."""
    assert not output.startswith(BOM)
    text = output.decode("utf-8")
    if table_format == "csv":
        assert text.endswith("\r\n")
        rows = list(csv.reader(io.StringIO(text, newline="")))
    else:
        lines = text.split("\n")
        assert lines.pop() == ""
        rows = [[unescape_tsv(f) for f in row]
                for row in csv.reader(lines, delimiter="\t", quoting=csv.QUOTE_NONE)]
        # Every row is one line with the header's number of fields.
        assert len(rows) == len(lines) and {len(row) for row in rows} == {len(rows[0])}
    header, *body = rows

    # "crated" is a flag in parse's rows and a quantity in those of totals.
    booleans = BOOLEAN_COLUMNS | ({"crated"} if "quantity" in header else set())
    integers = INTEGER_COLUMNS | ({"crated"} if "loose" in header else set())

    def typed(column, value):
        if column in integers:
            return int(value) if value else None
        if column in FLOAT_COLUMNS:
            return float(value) if value else None
        if column in booleans:
            return {"true": True, "false": False, "": None}[value]
        return value

    return header, [{column: typed(column, value) for column, value in zip(header, row)} for row in body]


def stockpile_rows(stockpiles, with_catalog):
    """The rows the tables should hold for parse's JSON document."""
    rows = []
    for s in stockpiles:
        coords = s.get("coords") or {}
        base = {"name": s["name"], "type": s["type"], "faction": s["faction"], "hex": s.get("hex", ""),
                "x": coords.get("x"), "y": coords.get("y"), "is_reserve": s["is_reserve"],
                "timestamp": s["timestamp"] or ""}
        for item in s["items"] or [None]:
            item = item or {}
            row = dict(base, code=item.get("code", ""), quantity=item.get("quantity"), crated=item.get("crated"))
            if with_catalog:
                row.update(item_name=item.get("name", ""), category=item.get("category", ""), units=item.get("units"))
            rows.append(row)
    return rows


def total_rows(totals, by, with_catalog):
    """The rows the tables should hold for totals' JSON document."""
    groups = [(None, totals)] if by is None else [(g[by], g["items"]) for g in totals]
    rows = []
    for key, items in groups:
        for item in items or ([None] if by else []):
            item = item or {}
            row = {} if by is None else {by: key or ""}
            row.update(code=item.get("code", ""), loose=item.get("loose"), crated=item.get("crated"),
                       stockpiles=item.get("stockpiles"))
            if with_catalog:
                row.update(name=item.get("name", ""), category=item.get("category", ""), units=item.get("units"))
            rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# Saves and catalogues

def write_catalog(path, entries):
    path.write_text(json.dumps(entries, ensure_ascii=False), encoding="utf-8")
    return path


@pytest.fixture(scope="module")
def awkward_save(tmp_path_factory):
    """Texts with commas, quotes, tabs, newlines and non-ASCII letters, an empty reserve, and a
    map item without a time stamp."""
    reserves = [fs.Reserve(AWKWARD, fs.Stockpile(item_crates=[("Cloth", 3), ("Odd,code", 1)])),
                fs.Reserve("Empty", fs.Stockpile())]
    colonial = [fs.MapItem("Seaport", "TerminusHex", (0.4375, 1e-6), datetime(2025, 3, 14, 18, 42, 7),
                           stockpile=fs.Stockpile(items=[("Cloth", 40)], item_crates=[("RifleAmmo", -2)]),
                           reserves=reserves)]
    warden = [fs.MapItem("Keep", "Réserve\tHex", (0.5, 0.25), None,
                         stockpile=fs.Stockpile(items=[("Cloth", 7)], vehicles=[("TruckW", 1)]))]
    path = tmp_path_factory.mktemp("awkward") / "awkward.sav"
    path.write_bytes(fs.build(colonial, warden).to_bytes())
    return path


@pytest.fixture(scope="module")
def awkward_catalog(tmp_path_factory):
    return write_catalog(tmp_path_factory.mktemp("catalog") / "items.json", [
        {"CodeName": "Cloth", "DisplayName": "Basic Materials", "ItemCategory": "Resources",
         "QuantityPerCrate": 100, "ItemDynamicData": {"Weight": 1.5}},
        {"CodeName": "RifleAmmo", "DisplayName": AWKWARD, "QuantityPerCrate": 40},
        {"CodeName": "Odd,code", "DisplayName": "odd", "ItemCategory": 'Small "Arms"'},
    ])


def names():
    return json.loads(fs.DEFAULT_NAMES_PATH.read_text(encoding="utf-8"))["items"]


@pytest.fixture(scope="module")
def generated_saves(tmp_path_factory):
    directory = tmp_path_factory.mktemp("generated")
    saves = []
    for seed in (1, 2, 3):
        path = directory / ("seed%d.sav" % seed)
        path.write_bytes(fs.generate(seed, map_items=80, newer_tags=seed == 3).to_bytes())
        saves.append(path)
    return saves


@pytest.fixture(scope="module")
def generated_catalog(tmp_path_factory):
    """Most of the item codes of the generated saves, half of them with a crate size."""
    rng = random.Random(7)
    entries = []
    for item in names():
        if rng.random() < 0.1:
            continue
        entry = {"CodeName": item["code"], "DisplayName": item["name"], "ItemCategory": item["category"]}
        if rng.random() < 0.5:
            entry["QuantityPerCrate"] = rng.randint(1, 500)
        entries.append(entry)
    return write_catalog(tmp_path_factory.mktemp("catalog") / "generated.json", entries)


# ---------------------------------------------------------------------------
# What stays as it was

def test_default_format_and_no_catalog_change_nothing(stockrill_command):
    for layout in ([], ["-c"]):
        plain = ok(run(stockrill_command, "parse", *layout, str(SAMPLE)))
        assert ok(run(stockrill_command, "parse", *layout, "--format", "json", str(SAMPLE))) == plain
        assert ok(run(stockrill_command, "parse", *layout, "--format=json", stdin=SAMPLE_BYTES)) == plain


# ---------------------------------------------------------------------------
# totals: the sums of parse's output

def stockpile_key(s):
    coords = s.get("coords")
    position = "%.6f,%.6f" % (coords["x"], coords["y"]) if coords else "0,0"
    return "%s:%s:%s:%s" % (s["type"] or "Undefined", s.get("hex", ""), position, s["name"])


def expected_totals(stockpiles, by, catalog):
    groups = defaultdict(list)
    if by is None:
        groups[None] = []
    for s in stockpiles:
        key = None if by is None else s.get("hex") if by == "hex" else stockpile_key(s)
        groups[key].append(s)
    result = []
    for key in sorted(groups, key=lambda k: (k is not None, k or "")):
        sums = {}
        for s in groups[key]:
            for code in {item["code"] for item in s["items"]}:
                sums.setdefault(code, {"code": code, "loose": 0, "crated": 0, "stockpiles": 0})["stockpiles"] += 1
            for item in s["items"]:
                sums[item["code"]]["crated" if item["crated"] else "loose"] += item["quantity"]
        items = [sums[code] for code in sorted(sums)]
        for total in items:
            entry = catalog.get(total["code"])
            if entry:
                total["name"] = entry["DisplayName"]
                total.update({"category": entry["ItemCategory"]} if "ItemCategory" in entry else {})
                if "QuantityPerCrate" in entry:
                    total["units"] = total["loose"] + total["crated"] * entry["QuantityPerCrate"]
        result.append(items if by is None else {by: key, "items": items})
    return result[0] if by is None else result


SELECTIONS = [[], ["--faction", "w"], ["--reserves", "--with-items"], ["--type", "storagefacility"],
              ["--public", "--faction", "colonial"]]


@pytest.mark.parametrize("by", [None, "hex", "stockpile"])
@pytest.mark.parametrize("selection", SELECTIONS, ids=[" ".join(s) or "all" for s in SELECTIONS])
def test_totals_are_the_sums_over_parse(stockrill_command, generated_saves, selection, by):
    grouping = [] if by is None else ["--by", by]
    for save in generated_saves:
        stockpiles = stockrill_json(stockrill_command, "parse", str(save), *selection)
        totals = stockrill_json(stockrill_command, "totals", str(save), *selection, *grouping)
        assert totals == expected_totals(stockpiles, by, {})
        assert totals, "the selection should not be empty"


@pytest.mark.parametrize("by", [None, "hex", "stockpile"])
def test_units_and_names_in_totals_match_parse_with_the_catalog(stockrill_command, generated_saves,
                                                                generated_catalog, by):
    catalog = {e["CodeName"]: e for e in json.loads(generated_catalog.read_text(encoding="utf-8"))}
    grouping = [] if by is None else ["--by", by]
    for save in generated_saves:
        parsed = run(stockrill_command, "parse", "-c", "--catalog", str(generated_catalog), str(save))
        totalled = run(stockrill_command, "totals", "-c", "--catalog", str(generated_catalog), str(save), *grouping)
        assert parsed.returncode == totalled.returncode == 0
        stockpiles = json.loads(parsed.stdout)
        assert json.loads(totalled.stdout) == expected_totals(stockpiles, by, catalog)
        # parse's crate units are what totals adds up.
        for item in (item for s in stockpiles for item in s["items"]):
            entry = catalog.get(item["code"], {})
            if item["crated"] and "QuantityPerCrate" in entry:
                assert item["units"] == item["quantity"] * entry["QuantityPerCrate"]
            else:
                assert "units" not in item
        # Both warn about the same codes, those of the output that the catalogue lacks.
        unknown = sorted({item["code"] for s in stockpiles for item in s["items"]} - set(catalog))
        assert unknown
        warning = ("Warning: %d item codes are not in the catalog %s and kept without a name: %s\n"
                   % (len(unknown), generated_catalog, ", ".join(unknown))).encode()
        assert parsed.stderr == totalled.stderr == warning


def test_totals_of_the_sample_read_standard_input(stockrill_command):
    by_file = ok(run(stockrill_command, "totals", "--by", "hex", str(SAMPLE)))
    assert ok(run(stockrill_command, "totals", "--by=hex", stdin=SAMPLE_BYTES)) == by_file
    totals = json.loads(by_file)
    assert by_file == (json.dumps(totals, ensure_ascii=False, indent=2) + "\n").encode()
    cloth = [item for group in totals for item in group["items"] if item["code"] == "Cloth"]
    assert sum(item["loose"] for item in cloth) == 4490


def test_totals_of_nothing(stockrill_command):
    assert ok(run(stockrill_command, "totals", "--hex", "NoSuchHex", str(SAMPLE))) == b"[]\n"
    assert ok(run(stockrill_command, "totals", "--by", "stockpile", "--hex", "NoSuchHex", str(SAMPLE))) == b"[]\n"
    assert ok(run(stockrill_command, "totals", "--format", "csv", "--hex", "NoSuchHex", str(SAMPLE))) == \
        b"code,loose,crated,stockpiles\r\n"


# ---------------------------------------------------------------------------
# Tables read back to the JSON values

@pytest.mark.parametrize("table_format", ["csv", "tsv"])
@pytest.mark.parametrize("with_catalog", [False, True], ids=["codes", "catalog"])
def test_parse_tables_hold_the_json_values(stockrill_command, awkward_save, awkward_catalog, table_format,
                                           with_catalog):
    catalog = ["--catalog", str(awkward_catalog)] if with_catalog else []
    stockpiles = json.loads(run(stockrill_command, "parse", "-c", *catalog, str(awkward_save)).stdout)
    result = run(stockrill_command, "parse", "--format", table_format, *catalog, str(awkward_save))
    assert result.returncode == 0
    header, rows = read_table(result.stdout, table_format)
    assert header == STOCKPILE_COLUMNS + (["item_name", "category", "units"] if with_catalog else [])
    assert rows == stockpile_rows(stockpiles, with_catalog)
    # The texts made it through, and the empty reserve has its row.
    assert {row["name"] for row in rows} == {"", AWKWARD, "Empty"}
    assert [row["code"] for row in rows if row["name"] == "Empty"] == [""]
    assert "Réserve\tHex" in {row["hex"] for row in rows}
    if with_catalog:
        assert AWKWARD in {row["item_name"] for row in rows}
        assert {row["units"] for row in rows if row["code"] == "RifleAmmo"} == {-80}


@pytest.mark.parametrize("table_format", ["csv", "tsv"])
@pytest.mark.parametrize("by", [None, "hex", "stockpile"])
def test_totals_tables_hold_the_json_values(stockrill_command, awkward_save, awkward_catalog, table_format, by):
    grouping = [] if by is None else ["--by", by]
    for catalog in ([], ["--catalog", str(awkward_catalog)]):
        totals = json.loads(run(stockrill_command, "totals", "-c", *catalog, *grouping, str(awkward_save)).stdout)
        result = run(stockrill_command, "totals", "--format", table_format, *catalog, *grouping, str(awkward_save))
        assert result.returncode == 0
        header, rows = read_table(result.stdout, table_format)
        assert header == ([by] if by else []) + TOTAL_COLUMNS + (["name", "category", "units"] if catalog else [])
        assert rows == total_rows(totals, by, bool(catalog))


def test_tables_of_generated_saves_hold_the_json_values(stockrill_command, generated_saves, generated_catalog):
    catalog = ["--catalog", str(generated_catalog)]
    for save in generated_saves:
        stockpiles = json.loads(run(stockrill_command, "parse", "-c", *catalog, str(save)).stdout)
        table = run(stockrill_command, "parse", "--format", "tsv", *catalog, str(save)).stdout
        header, rows = read_table(table, "tsv")
        assert rows == stockpile_rows(stockpiles, True)


# ---------------------------------------------------------------------------
# Catalogue errors: status 1, one line naming the file and the problem, before the save is read

DEEP_PREFIX = '[{"CodeName": "A", "DisplayName": "a", "Icon": '
BAD_CATALOGS = [
    (None, "file not found"),
    ("[{\"CodeName\": \"A\", \"DisplayName\": \"a\"},\n {\"CodeName\": \"B\" \"DisplayName\": \"b\"}]",
     "line 2 column 19: expected ',' or '}'"),
    ("[{\"DisplayName\": \"Basic Materials\"}]", "line 1 column 2: item entry without \"CodeName\""),
    ("[{\"CodeName\": \"Cloth\", \"DisplayName\": \"x\", \"QuantityPerCrate\": 0}]",
     "line 1 column 64: \"QuantityPerCrate\" must be a positive integer (1 to 2147483647)"),
    ("[{\"CodeName\": \"Cloth\", \"DisplayName\": \"x\", \"QuantityPerCrate\": 2.5}]",
     "line 1 column 64: \"QuantityPerCrate\" must be a positive integer (1 to 2147483647)"),
    ("{\"Cloth\": \"Basic Materials\"}", "line 1 column 1: expected a JSON array of item entries"),
    # The array and the entry are two of the 128 levels.
    (DEEP_PREFIX + "[" * 100000, "line 1 column %d: nesting deeper than 128 levels" % (len(DEEP_PREFIX) + 127)),
    ("", "line 1 column 1: unexpected end of text, expected a value"),
]


@pytest.mark.parametrize("command", ["parse", "totals"])
@pytest.mark.parametrize("text, problem", BAD_CATALOGS,
                         ids=["missing", "invalid json", "no CodeName", "zero crate", "fraction crate",
                              "object", "deep", "empty"])
def test_bad_catalogs_are_reported_before_the_save_is_read(stockrill_command, tmp_path, command, text, problem):
    catalog = tmp_path / "items.json"
    if text is not None:
        catalog.write_text(text, encoding="utf-8")
    for source, stdin in ((["missing.sav"], b""), ([], SAMPLE_BYTES)):
        result = run(stockrill_command, command, "--catalog", str(catalog), *source, stdin=stdin, cwd=tmp_path)
        assert (result.returncode, result.stdout) == (1, b"")
        assert result.stderr == ("Error: Catalog %s: %s\n" % (catalog, problem)).encode()


def test_catalog_with_byte_order_mark_is_read(stockrill_command, tmp_path):
    catalog = tmp_path / "items.json"
    catalog.write_bytes(BOM + json.dumps([{"CodeName": "Shovel", "DisplayName": "Shovel"}]).encode())
    result = run(stockrill_command, "totals", "-c", "--catalog", str(catalog), "--hex", "ShackledChasmHex",
                 str(SAMPLE))
    assert json.loads(result.stdout) == [{"code": "Shovel", "loose": 2, "crated": 0, "stockpiles": 1, "name": "Shovel"}]
    assert result.stderr == b""


def test_one_unknown_code_is_named_in_the_warning(stockrill_command, tmp_path):
    catalog = write_catalog(tmp_path / "items.json", [])
    result = run(stockrill_command, "parse", "--format", "csv", "--catalog", str(catalog), "--hex",
                 "ShackledChasmHex", str(SAMPLE))
    assert result.returncode == 0
    assert result.stderr == ("Warning: 1 item code is not in the catalog %s and kept without a name: Shovel\n"
                             % catalog).encode()
    assert b"Shovel" in result.stdout


# ---------------------------------------------------------------------------
# The command line

COMMAND_LINE_ERRORS = [
    (["parse", "--format", "xlsx"], "invalid format 'xlsx' (expected json, tsv or csv)"),
    (["totals", "--format=JSON"], "invalid format 'JSON' (expected json, tsv or csv)"),
    (["totals", "--by", "region"], "invalid grouping 'region' (expected hex or stockpile)"),
    (["parse", "--by", "hex"], "--by"),
    (["watch", "--format", "csv", "x.sav"], "--format"),
    (["watch", "--catalog", "items.json", "x.sav"], "--catalog"),
    (["totals", "--by", "hex", "--by", "stockpile"], "--by"),
    (["totals", "--public", "--reserves"], "--reserves"),
    (["totals", "--catalog"], "--catalog"),
]


@pytest.mark.parametrize("args, report", COMMAND_LINE_ERRORS, ids=[" ".join(a) for a, _ in COMMAND_LINE_ERRORS])
def test_command_line_errors(stockrill_command, tmp_path, args, report):
    assert_command_line_error(stockrill_command, args, report, tmp_path)


HELP_REQUESTS = [
    (["totals", "--help"],
     ["Total the stockpiles' items per item code", "Usage: stockrill totals [OPTIONS] [FILE...]",
      "FILE", "-c,--compact", "--with-items", "--format FORMAT", "json", "Output format: json, or tsv or csv",
      "--catalog CATALOG", "Item catalog", "--by BY", "Group the totals by hex or by stockpile",
      "Filters", "--public", "--reserves", "--hex HEX", "--type STOCKPILE_TYPE", "--faction FACTION"]),
    (["help", "parse"], ["--with-items", "--format FORMAT", "--catalog CATALOG", "Filters"]),
    (["--help"], ["parse", "totals", "Total the stockpiles' items", "watch", "version"]),
]


@pytest.mark.parametrize("args, texts", HELP_REQUESTS, ids=[" ".join(a) for a, _ in HELP_REQUESTS])
def test_help(stockrill_command, args, texts):
    assert_help_lists_in_order(stockrill_command, args, texts)


# ---------------------------------------------------------------------------
# The Windows build under Wine against the Linux build

OUTPUTS = [
    ["parse"],
    ["parse", "--format", "csv"],
    ["parse", "--format", "tsv", "--with-items"],
    ["totals"],
    ["totals", "-c", "--by", "hex"],
    ["totals", "--format", "csv", "--by", "stockpile"],
    ["totals", "--format", "tsv", "--faction", "w"],
]


@pytest.mark.parametrize("args", OUTPUTS, ids=[" ".join(a) for a in OUTPUTS])
def test_output_is_byte_identical_to_the_linux_build(stockrill_command, linux_command, awkward_save, awkward_catalog,
                                                     generated_saves, generated_catalog, args):
    saves = [(awkward_save, awkward_catalog), *[(save, generated_catalog) for save in generated_saves]]
    for save, catalog in saves:
        # With a catalogue, standard error holds the warning about the codes it lacks.
        for catalog_args in ([], ["--catalog", str(catalog)]):
            full_args = [*args, *catalog_args, str(save)]
            windows = run(stockrill_command, *full_args)
            linux = run(linux_command, *full_args)
            assert windows.returncode == linux.returncode == 0, (full_args, windows.stderr)
            assert (windows.stdout, windows.stderr) == (linux.stdout, linux.stderr), full_args
