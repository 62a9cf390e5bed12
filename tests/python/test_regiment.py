"""The module's functions over several saves: parse_saves and needs, on the regiment example.

Skipped when the module is not installed (scripts/python-tests.sh installs the wheel).
"""

import importlib.util
import shutil
import warnings
from pathlib import Path

import pytest

if importlib.util.find_spec("stockrill") is None:
    pytest.skip("the stockrill module is not installed", allow_module_level=True)

import stockrill  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
REGIMENT = EXAMPLES / "regiment"
TARGETS = str(REGIMENT / "targets.json")
CATALOG = str(EXAMPLES / "catalog.json")
NOW = "2025-03-15T12:00:00Z"


def member(name):
    return str(REGIMENT / name)


def picture(stockpiles):
    """Each record as (type, hex, reserve name, its save's file name, time stamp)."""
    return [(s["type"], s["hex"], s["name"], Path(s["source"]).name, s["timestamp"]) for s in stockpiles]


def test_a_directory_merges_its_saves_newest_first_appearance_order():
    merged = stockrill.parse_saves([str(REGIMENT)])
    assert picture(merged) == [
        # Seen by alice, then later by bob: bob's wins, in alice's place.
        ("Seaport", "OarbreakerHex", "", "bob.sav", "2025-03-15T08:00:00Z"),
        # carol's save has no time stamp for it: alice's older view stands.
        ("StorageFacility", "DeadLandsHex", "", "alice.sav", "2025-03-13T06:00:00Z"),
        ("StorageFacility", "DeadLandsHex", "Front", "alice.sav", "2025-03-13T06:00:00Z"),
        ("RelicBase1", "DeadLandsHex", "", "bob.sav", "2025-03-15T09:30:00Z"),
        ("Keep", "LochMorHex", "", "carol.sav", "2025-03-12T09:00:00Z"),
    ]
    assert list(merged[0])[-1] == "source"
    assert merged[0]["source"] == str(REGIMENT / "bob.sav")
    # The same records from the files named one by one, and filtered after the merge.
    files = [member("alice.sav"), member("bob.sav"), member("carol.sav")]
    assert stockrill.parse_saves(files) == merged
    assert picture(stockrill.parse_saves(files, reserves=True)) == [picture(merged)[2]]


def test_one_file_is_what_parse_save_gives():
    assert stockrill.parse_saves([member("bob.sav")]) == stockrill.parse_save(member("bob.sav"))


def test_a_save_that_cannot_be_read_is_left_out_with_a_warning(tmp_path):
    cut = tmp_path / "cut.sav"
    cut.write_bytes((REGIMENT / "alice.sav").read_bytes()[:100])
    with pytest.warns(RuntimeWarning) as caught:
        merged = stockrill.parse_saves([str(cut), member("carol.sav")])
    assert [str(w.message) for w in caught] == [
        str(cut) + ": Failed to parse save file: at offset " + str(caught[0].message).split("at offset ")[1]]
    assert [s["source"] for s in merged] == [member("carol.sav")] * 2
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="cut.sav: Failed to parse"):
            stockrill.parse_saves([str(cut), member("carol.sav")])


def test_nothing_read_is_an_error(tmp_path):
    missing = str(tmp_path / "missing.sav")
    with pytest.raises(RuntimeError, match="^File not found: " + missing + "$"):
        stockrill.parse_saves([missing])
    with pytest.warns(RuntimeWarning) as caught:
        with pytest.raises(RuntimeError, match="^None of the saves could be read$"):
            stockrill.parse_saves([missing, str(tmp_path)])
    # Directories first, then the saves.
    assert [str(w.message) for w in caught] == [
        str(tmp_path) + ": no .sav file in this directory",
        missing + ": File not found: " + missing]


@pytest.mark.parametrize("call, error, message", [
    (lambda: stockrill.parse_saves(member("bob.sav")), TypeError,
     "argument 'paths' must be a sequence of str, not str"),
    (lambda: stockrill.parse_saves([Path(member("bob.sav"))]), TypeError,
     "argument 'paths' must hold str items, not PosixPath"),
    (lambda: stockrill.parse_saves([]), ValueError, "argument 'paths' is empty"),
    (lambda: stockrill.parse_saves(["a\0b"]), ValueError, "null character"),
    (lambda: stockrill.parse_saves(["missing.sav"], faction="x"), ValueError, "invalid faction 'x'"),
    (lambda: stockrill.parse_saves(["missing.sav"], public=1), TypeError, "'public' must be bool"),
    (lambda: stockrill.needs(["missing.sav"], TARGETS, now="yesterday"), ValueError,
     "invalid time 'yesterday'"),
    (lambda: stockrill.needs(["missing.sav"], TARGETS, stale_after=True), TypeError,
     "'stale_after' must be int or float"),
    (lambda: stockrill.needs(["missing.sav"], TARGETS, stale_after=-1), ValueError,
     "'stale_after' must be from 0 to 1000000 hours"),
    (lambda: stockrill.needs(["missing.sav"], TARGETS, stale_after=float("nan")), ValueError,
     "'stale_after' must be from 0"),
    (lambda: stockrill.needs(["missing.sav"], TARGETS, catalog=42), TypeError,
     "'catalog' must be str or None"),
    # Targets by name and in units need the catalogue; the file is refused before any save is read.
    (lambda: stockrill.needs(["missing.sav"], TARGETS), RuntimeError,
     "^Targets .*targets.json: line 6 column 45: \"units\" need the crate size of \"Cloth\""),
])
def test_bad_arguments_are_refused_before_any_save_is_read(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_needs_of_the_regiment_example():
    document = stockrill.needs([str(REGIMENT)], TARGETS, catalog=CATALOG, now=NOW)
    assert (document["format"], document["now"], document["stale_after_hours"]) == (1, NOW, 48.0)
    rows = [(t["code"], t["status"], t["held"], t["stale"], t["shortfall"], t["surplus"],
             [(s["type"], s["name"], s["held"], s["stale"]) for s in t["stockpiles"]])
            for t in document["targets"]]
    assert rows == [
        # 120 crates of 100 in Deadlands, all of them seen 54 hours before now: 38,000 short of
        # 50,000 (76%).
        ("Cloth", "short", 12000, 12000, 38000, 0, [("StorageFacility", "", 12000, True)]),
        # 40 + 30 + 20 crates held, 60 short of 150 (40%); alice's 50 are stale.
        ("RifleAmmo", "short", 90, 50, 60, 0,
         [("Seaport", "", 40, False), ("StorageFacility", "", 30, True),
          ("StorageFacility", "Front", 20, True)]),
        # 25 crates at the relic base, 5 above the maximum of 20.
        ("Bandages", "surplus", 25, 0, 0, 5, [("RelicBase1", "", 25, False)]),
        ("RifleAmmo", "met", 20, 20, 0, 0, [("StorageFacility", "Front", 20, True)]),
        ("MGAmmo", "met", 12, 12, 0, 0, [("Keep", "", 12, True)]),
    ]
    cloth = document["targets"][0]
    assert (cloth["name"], cloth["unit"], cloth["crated"], cloth["units"]) == (
        "Basic Materials", "units", 120, 12000)
    assert cloth["stockpiles"][0]["source"] == str(REGIMENT / "alice.sav")
    # A longer threshold makes alice's view fresh; filters select before the measure.
    fresh = stockrill.needs([str(REGIMENT)], TARGETS, catalog=CATALOG, now=NOW, stale_after=60)
    assert fresh["stale_after_hours"] == 60.0 and fresh["targets"][0]["stale"] == 0
    colonial = stockrill.needs([str(REGIMENT)], TARGETS, catalog=CATALOG, now=NOW, faction="c")
    assert all(t["held"] == 0 and t["stockpiles"] == [] for t in colonial["targets"])


def test_needs_without_now_takes_the_clock(tmp_path):
    shutil.copy(REGIMENT / "bob.sav", tmp_path / "bob.sav")
    targets = tmp_path / "targets.json"
    targets.write_text('{"format": 1, "targets": [{"code": "RifleAmmo", "min": 1}]}')
    document = stockrill.needs([str(tmp_path / "bob.sav")], str(targets))
    assert document["now"] > "2025-03-15T08:00:00Z"
    # Bob saw the seaport in 2025: long stale by the clock.
    assert document["targets"][0]["stale"] == 40
