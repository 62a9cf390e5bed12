"""`stockrill dump`: the whole save as JSON, checked against docs/dump.schema.json, value by value
for a save holding every kind of value, and byte for byte across the real saves."""

import base64
import json
import math
from pathlib import Path

import jsonschema
import pytest

import foxhole_save as fs
import gvas as g
from cli_cases import SAMPLE, run
from shared_collection import requires_shared

REPOSITORY = Path(__file__).resolve().parents[2]
SCHEMA = json.loads((REPOSITORY / "docs" / "dump.schema.json").read_text(encoding="utf-8"))
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)
UE_SAVES = REPOSITORY.parent / "shared" / "ue-saves"
REAL_SAVES = sorted(UE_SAVES.glob("*.sav")) if UE_SAVES.is_dir() else []

NO_REAL_SAVES = "no real saves at %s: the shared folder is not beside the repository" % UE_SAVES

CUSTOM_VERSION = g.Guid(0x22D5549C, 0xBE4F26A8, 0x4607_2194, 0xD082B461)
CUSTOM_VERSION_TEXT = "22D5549C-BE4F-26A8-4607-2194D082B461"


def every_kind(engine):
    """A save of `engine` holding each kind of value once, a value the reader keeps raw at the
    root and one inside a list nested in an array."""
    item = [g.Int("Count", 3), g.Str("Label", "crate")]
    bad = g.Raw("Bad", "StrProperty", b"\xff\xff\xff\xff\x00\xd8")  # an unpaired surrogate
    return g.Save(**engine, save_game_type="/Script/War.SaveGame", custom_versions=[(CUSTOM_VERSION, 7)],
                  extra=b"\x00\x00\x00\x00\x01", properties=[
        g.Int64("Min64", -(1 << 63)),
        g.UInt64("Max64", (1 << 64) - 1),
        g.Float("NotANumber", math.nan),
        g.Double("Down", -math.inf),
        g.Float("Tenth", 0.1),
        g.Bool("Yes", True),
        g.Byte("Plain", 200),
        g.Byte("Team", "ETeam::Colonial", enum="ETeam"),
        g.Enum("Kind", "EKind::Big", enum="EKind"),
        g.Name("Named", "Stockpile", index=2, guid=g.Guid(1, 2, 3, 4)),
        g.Text("Title", g.BaseText("ns", "key", "Hello")),
        g.Struct("Where", "Vector", g.Vector(1.5, -2.0, 3.0)),
        g.Struct("When", "DateTime", g.DateTime(638000000000000000)),
        g.Struct("Item", "Item", item),
        g.Array("Points", g.StructOf("Vector"), [g.Vector(1, 2, 3), g.Vector(4, 5, 6)]),
        g.Array("Items", g.StructOf("Item"), [item, item + [bad]]),
        g.Array("Bytes", "ByteProperty", b"\x01\x02"),
        g.Set("Tags", "NameProperty", ["a", "b"]),
        g.Map("Counts", "NameProperty", "IntProperty", [("x", 1), ("y", -2)]),
        bad,
    ])


def dump_of(stockrill_exe, path, *options):
    result = run([str(stockrill_exe)], "dump", str(path), *options)
    assert (result.returncode, result.stderr) == (0, b""), result.stderr.decode()
    return json.loads(result.stdout)


def properties_by_name(document):
    return {p["name"]: p for p in document["properties"]}


@pytest.fixture(scope="module", params=["older", "newer"])
def every_kind_save(request, tmp_path_factory):
    engine = g.UE4_27 if request.param == "older" else g.UE5_4
    path = tmp_path_factory.mktemp("dump") / ("every-kind-%s.sav" % request.param)
    every_kind(engine).write(path)
    return request.param, path


@pytest.fixture(scope="module")
def fixtures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("fixtures")
    saves = {"sample": SAMPLE}
    for name, save in [("sample-newer", fs.build(*fs_sample_items(), newer_tags=True)),
                       ("generated", fs.generate(1, 40)),
                       ("generated-newer", fs.generate(2, 40, newer_tags=True)),
                       ("every-kind-older", every_kind(g.UE4_27)),
                       ("every-kind-newer", every_kind(g.UE5_4))]:
        saves[name] = folder / (name + ".sav")
        save.write(saves[name])
    return saves


def fs_sample_items():
    import make_sample
    return make_sample.sample_map_items()


def test_every_fixture_dumps_to_a_document_of_the_schema(stockrill_exe, fixtures):
    for name, path in fixtures.items():
        document = dump_of(stockrill_exe, path)
        errors = [e.message for e in VALIDATOR.iter_errors(document)]
        assert errors == [], name
        assert document["format"] == 1


def test_values_of_every_kind(stockrill_exe, every_kind_save):
    form, path = every_kind_save
    document = dump_of(stockrill_exe, path)
    newer = form == "newer"
    assert document["header"]["custom_versions"] == {"format": 3, "versions": {CUSTOM_VERSION_TEXT: 7}}
    assert document["header"]["engine_version"]["major"] == (5 if newer else 4)
    assert document["save_game_type"] == "/Script/War.SaveGame"
    assert base64.b64decode(document["extra"]) == b"\x00\x00\x00\x00\x01"
    assert [p["name"] for p in document["properties"]][:3] == ["Min64", "Max64", "NotANumber"]
    # Newer tags name game types by their full path.
    item_type, team, kind = ("/Script/War.%s" % n if newer else n for n in ("Item", "ETeam", "EKind"))
    got = properties_by_name(document)
    cases = [
        ("Min64", "Int64Property", -(1 << 63)),
        ("Max64", "UInt64Property", (1 << 64) - 1),
        ("NotANumber", "FloatProperty", "NaN"),
        ("Down", "DoubleProperty", "-Infinity"),
        ("Tenth", "FloatProperty", 0.10000000149011612),  # the float's exact value
        ("Yes", "BoolProperty", True),
        ("Plain", "ByteProperty", 200),
        ("Team", "ByteProperty<%s>" % team, "ETeam::Colonial"),
        ("Kind", "EnumProperty<%s,ByteProperty>" % kind if newer else "EnumProperty<EKind>",
         "EKind::Big"),
        ("Named", "NameProperty", "Stockpile"),
        ("Title", "TextProperty", {"flags": 0, "history": {
            "type": "Base", "namespace": {"text": "ns", "trailing": "AA=="}, "key": "key",
            "source_string": "Hello"}}),
        ("Where", "StructProperty<Vector>", {"x": 1.5, "y": -2.0, "z": 3.0}),
        ("When", "StructProperty<DateTime>", {"ticks": 638000000000000000}),
        ("Points", "ArrayProperty<StructProperty<Vector>>",
         [{"x": 1.0, "y": 2.0, "z": 3.0}, {"x": 4.0, "y": 5.0, "z": 6.0}]),
        ("Bytes", "ArrayProperty<ByteProperty>", [1, 2]),
        ("Tags", "SetProperty<NameProperty>", ["a", "b"]),
        ("Counts", "MapProperty<NameProperty,IntProperty>",
         [{"key": "x", "value": 1}, {"key": "y", "value": -2}]),
    ]
    for name, type_text, value in cases:
        assert (got[name]["type"], got[name]["value"]) == (type_text, value), name
    assert (got["Named"]["index"], got["Named"]["guid"]) == (2, "00000001-0000-0002-0000-000300000004")
    assert "guid" not in got["Min64"]
    nested = got["Item"]
    assert nested["type"] == "StructProperty<%s>" % item_type
    assert [(p["name"], p["type"], p["value"]) for p in nested["value"]] == [
        ("Count", "IntProperty", 3), ("Label", "StrProperty", "crate")]
    assert got["Items"]["type"] == "ArrayProperty<StructProperty<%s>>" % item_type
    raw = got["Bad"]["raw"]
    assert "value" not in got["Bad"]
    assert base64.b64decode(raw["bytes"]) == b"\xff\xff\xff\xff\x00\xd8"
    assert raw["reason"] == "string is not valid UTF-16 (unpaired surrogate)"
    # The decoder gave up after the surrogate: the value's last byte.
    assert raw["offset"] == path.read_bytes().rindex(b"\xff\xff\xff\xff\x00\xd8") + 6


def test_summary_counts_values_and_lists_each_raw_one_with_its_path(stockrill_exe, every_kind_save):
    _, path = every_kind_save
    summary = dump_of(stockrill_exe, path, "--summary")
    types = {t["type"]: t for t in summary["types"]}
    # Count and Label at the root's Item struct and in both elements of Items, plus Bad in the
    # second element and at the root.
    assert (types["IntProperty"]["decoded"], types["IntProperty"]["raw"]) == (3, 0)
    assert (types["StrProperty"]["decoded"], types["StrProperty"]["raw"]) == (3, 2)
    assert types["StrProperty"]["raw_bytes"] == 12
    assert [(r["path"], r["type"], r["size"]) for r in summary["raw"]] == [
        ("properties[15].value[1].Bad", "StrProperty", 6), ("properties[19]", "StrProperty", 6)]
    assert {r["reason"] for r in summary["raw"]} == {"string is not valid UTF-16 (unpaired surrogate)"}
    assert summary["size_mismatches"] == []


def test_pretty_and_compact_hold_the_same_document(stockrill_exe, every_kind_save):
    _, path = every_kind_save
    pretty = run([str(stockrill_exe)], "dump", str(path)).stdout
    compact = run([str(stockrill_exe)], "dump", "-c", str(path)).stdout
    assert pretty.startswith(b'{\n  "format": 1,\n  "header": {\n    "magic": ')
    assert compact.startswith(b'{"format":1,"header":{"magic":') and compact.count(b"\n") == 1
    assert json.loads(pretty) == json.loads(compact)
    from_stdin = run([str(stockrill_exe)], "dump", "--compact", stdin=path.read_bytes()).stdout
    assert from_stdin == compact


@pytest.mark.parametrize("options", [[], ["--summary"]])
def test_a_failed_read_is_reported_as_parse_reports_it(stockrill_exe, tmp_path, options):
    truncated = tmp_path / "truncated.sav"
    truncated.write_bytes(SAMPLE.read_bytes()[:1000])
    exe = [str(stockrill_exe)]
    for args, stdin in [([str(truncated)], b""), ([], truncated.read_bytes()),
                        ([str(tmp_path / "missing.sav")], b"")]:
        dumped = run(exe, "dump", *options, *args, stdin=stdin)
        parsed = run(exe, "parse", *args, stdin=stdin)
        assert dumped.stdout == b""
        assert (dumped.returncode, dumped.stderr) == (parsed.returncode, parsed.stderr)
        assert dumped.returncode == 1 and dumped.stderr.startswith(b"Error: ")


def tally(properties, counts):
    """Per base type, the stated sizes of the decoded and of the raw values, nested ones included;
    checks on the way that each value took exactly its stated size."""
    for p in properties:
        base = p["type"].split("<", 1)[0]
        entry = counts.setdefault(base, {"decoded_bytes": 0, "raw_bytes": 0})
        if "raw" in p:
            assert len(base64.b64decode(p["raw"]["bytes"])) == p["size"] == p["value_size"], p["name"]
            entry["raw_bytes"] += p["size"]
        else:
            assert p["value_size"] == p["size"], p["name"]
            entry["decoded_bytes"] += p["size"]
            for nested in nested_lists(p["value"]):
                tally(nested, counts)
    return counts


def nested_lists(value):
    """The property lists inside a value: a list of properties, or those in its elements."""
    if isinstance(value, list):
        if value and all(isinstance(v, dict) and "type" in v and "size" in v for v in value):
            yield value
            return
        for element in value:
            yield from nested_lists(element)
    elif isinstance(value, dict) and set(value) == {"key", "value"}:
        yield from nested_lists(value["key"])
        yield from nested_lists(value["value"])


# What the reader keeps raw across the real saves: per file, per type and reason, how many values
# and how many bytes. None is a gap the format's rules let the reader close:
# - a map with struct keys in an older-form tag, whose keys the format takes for GUIDs, where
#   these games store property lists (PrimaryAssetId);
# - a Matrix, which the engine writes in a fixed layout that is not among the known structs, and
#   so is read as a property list;
# - a text without history, written by engine 4.18 without the flag of a culture-invariant string;
# - a text of history type 9, which the format does not describe.
END_OF_VALUE = "io error: failed to fill whole buffer"
GUID_KEYED_MAP = "MapProperty<StructProperty<Guid>,StructProperty>"
RAW_IN_REAL_SAVES = {
    "AlexRan2018__ARPGGame__SaveGame.sav": {(GUID_KEYED_MAP, END_OF_VALUE): (2, 2280)},
    "Ninjajkl__Automafarm__DefaultTerrain.sav": {("StructProperty<Matrix>", END_OF_VALUE): (3033, 388224)},
    "Ninjajkl__Automafarm__SaveSlot.sav": {("StructProperty<Matrix>", END_OF_VALUE): (3033, 388224)},
    "defoltbest__SoundDesignUE4Project__SaveGame.sav": {(GUID_KEYED_MAP, END_OF_VALUE): (2, 5419)},
    "joono314__GameGem__SaveSlot.sav": {("ArrayProperty<TextProperty>", END_OF_VALUE): (2, 18)},
    "sharpwind612__ActionRPGDemo__SaveGame.sav": {(GUID_KEYED_MAP, END_OF_VALUE): (2, 5733)},
    "super117893344p__tower_defense_Games__Save0.sav": {
        ("TextProperty", "unimplemented variant for FTextHistory 0x9"): (1, 35)},
}


@requires_shared(bool(REAL_SAVES), NO_REAL_SAVES)
@pytest.mark.parametrize("path", REAL_SAVES, ids=lambda p: p.name)
def test_real_save_dump_follows_the_schema_and_accounts_for_every_byte(stockrill_exe, path):
    document = dump_of(stockrill_exe, path, "--compact")
    errors = [e.message for e in VALIDATOR.iter_errors(document)]
    assert errors == []
    summary = dump_of(stockrill_exe, path, "--summary")
    assert summary["size_mismatches"] == []
    counts = tally(document["properties"], {})
    assert {t["type"]: {"decoded_bytes": t["decoded_bytes"], "raw_bytes": t["raw_bytes"]}
            for t in summary["types"]} == counts
    raw = {}
    for r in summary["raw"]:
        count, size = raw.get((r["type"], r["reason"]), (0, 0))
        raw[(r["type"], r["reason"])] = (count + 1, size + r["size"])
    assert raw == RAW_IN_REAL_SAVES.get(path.name, {})
