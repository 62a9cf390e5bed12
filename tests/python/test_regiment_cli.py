"""End-to-end tests of a regiment's commands: several saves merged into one picture by parse,
totals and report, and `stockrill needs` against the targets of the regiment example."""

import csv
import io
import json
from pathlib import Path

import pytest

from cli_cases import run

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
REGIMENT = EXAMPLES / "regiment"
MEMBERS = [str(REGIMENT / name) for name in ("alice.sav", "bob.sav", "carol.sav")]
NEEDS = ["needs", "--targets", str(REGIMENT / "targets.json"), "--catalog", str(EXAMPLES / "catalog.json"),
         "--now", "2025-03-15T12:00:00Z"]


def picture(stockpiles):
    """Each record as (type, hex, reserve name, its save's file name, time stamp)."""
    return [(s["type"], s["hex"], s["name"], Path(s["source"]).name, s["timestamp"]) for s in stockpiles]


def parsed(result):
    assert (result.returncode, result.stderr) == (0, b""), result.stderr.decode()
    return json.loads(result.stdout)


def test_several_saves_and_their_directory_give_one_merged_picture(stockrill_command):
    merged = parsed(run(stockrill_command, "parse", "-c", *MEMBERS))
    assert picture(merged) == [
        ("Seaport", "OarbreakerHex", "", "bob.sav", "2025-03-15T08:00:00Z"),
        ("StorageFacility", "DeadLandsHex", "", "alice.sav", "2025-03-13T06:00:00Z"),
        ("StorageFacility", "DeadLandsHex", "Front", "alice.sav", "2025-03-13T06:00:00Z"),
        ("RelicBase1", "DeadLandsHex", "", "bob.sav", "2025-03-15T09:30:00Z"),
        ("Keep", "LochMorHex", "", "carol.sav", "2025-03-12T09:00:00Z"),
    ]
    assert all(list(record)[-1] == "source" for record in merged)
    assert merged[0]["source"] == MEMBERS[1]
    assert parsed(run(stockrill_command, "parse", "-c", str(REGIMENT))) == merged
    # The filters apply to the merged picture, and totals add up what parse prints.
    reserves = parsed(run(stockrill_command, "parse", "-c", "--reserves", *MEMBERS))
    assert picture(reserves) == [picture(merged)[2]]
    totals = parsed(run(stockrill_command, "totals", "-c", "--hex", "OarbreakerHex", *MEMBERS))
    assert {t["code"]: (t["loose"], t["crated"]) for t in totals} == {"Cloth": (1200, 150), "RifleAmmo": (0, 40)}


def test_one_save_is_read_as_it_always_was(stockrill_command):
    one = run(stockrill_command, "parse", "-c", MEMBERS[1])
    assert (one.returncode, one.stderr) == (0, b"")
    assert b'"source"' not in one.stdout
    assert one.stdout == run(stockrill_command, "parse", "-c", stdin=Path(MEMBERS[1]).read_bytes()).stdout


def test_a_save_that_cannot_be_read_is_left_out_with_a_warning(stockrill_command, tmp_path):
    cut = tmp_path / "cut.sav"
    cut.write_bytes(Path(MEMBERS[0]).read_bytes()[:100])
    result = run(stockrill_command, "parse", "-c", str(cut), MEMBERS[1], str(tmp_path / "gone.sav"))
    assert result.returncode == 0
    lines = result.stderr.decode().splitlines()
    assert [line.split(": ")[:2] for line in lines] == [["Warning", str(cut)], ["Warning", str(tmp_path / "gone.sav")]]
    assert lines[0].startswith(f"Warning: {cut}: Failed to parse save file: at offset ")
    assert {record["source"] for record in json.loads(result.stdout)} == {MEMBERS[1]}

    nothing = run(stockrill_command, "parse", str(cut), str(tmp_path))
    assert nothing.returncode == 1 and nothing.stdout == b""
    assert nothing.stderr.decode().splitlines()[-1] == "Error: None of the saves could be read"


def test_needs_of_the_regiment_example(stockrill_command):
    document = parsed(run(stockrill_command, *NEEDS, "-c", str(REGIMENT)))
    assert (document["format"], document["now"], document["stale_after_hours"]) == (1, "2025-03-15T12:00:00Z", 48.0)
    figures = [(t["code"], t["status"], t["shortfall"], t["surplus"], t["held"], t["stale"])
               for t in document["targets"]]
    # Cloth: 120 crates of 100 in Deadlands, all seen more than 48 hours ago, against 50000 units.
    # RifleAmmo over the Wardens: 40 + 30 + 20 crates, the 50 of Deadlands stale, against 150.
    assert figures == [
        ("Cloth", "short", 38000, 0, 12000, 12000),
        ("RifleAmmo", "short", 60, 0, 90, 50),
        ("Bandages", "surplus", 0, 5, 25, 0),
        ("RifleAmmo", "met", 0, 0, 20, 20),
        ("MGAmmo", "met", 0, 0, 12, 12),
    ]
    # With a shorter threshold the Loch Mór keep, seen three days ago, is still stale; with a
    # longer one it is not.
    longer = parsed(run(stockrill_command, *NEEDS, "-c", "--stale-after", "100", str(REGIMENT)))
    assert [t["stale"] for t in longer["targets"]] == [0, 0, 0, 0, 0]


@pytest.mark.parametrize("form, delimiter", [("csv", ","), ("tsv", "\t")])
def test_needs_tables_hold_a_row_per_place(stockrill_command, form, delimiter):
    result = run(stockrill_command, *NEEDS, "--format", form, str(REGIMENT))
    assert result.returncode == 0
    rows = list(csv.DictReader(io.StringIO(result.stdout.decode()), delimiter=delimiter))
    rifle = [row for row in rows if row["code"] == "RifleAmmo" and row["status"] == "short"]
    assert [(row["stockpile_hex"], row["stockpile_held"], row["stockpile_stale"]) for row in rifle] == [
        ("OarbreakerHex", "40", "false"), ("DeadLandsHex", "30", "true"), ("DeadLandsHex", "20", "true")]
    assert {row["shortfall"] for row in rifle} == {"60"}


def test_needs_statuses(stockrill_command, tmp_path):
    short = run(stockrill_command, *NEEDS, "-c", "--fail-on-short", str(REGIMENT))
    assert (short.returncode, short.stderr) == (3, b"")
    assert json.loads(short.stdout)["targets"][0]["status"] == "short"
    targets = tmp_path / "targets.json"
    targets.write_text('{"format": 1, "targets": [{"code": "MGAmmo", "min": 10}]}')
    met = run(stockrill_command, "needs", "-c", "--fail-on-short", "--targets", str(targets), str(REGIMENT))
    assert (met.returncode, met.stderr) == (0, b"")
    assert json.loads(met.stdout)["targets"][0]["status"] == "met"

    targets.write_text('{"format": 1, "targets": [\n  {"code": "RifleAmo", "min": 1}]}')
    bad = run(stockrill_command, "needs", "--targets", str(targets), "--catalog", str(EXAMPLES / "catalog.json"),
              str(REGIMENT))
    assert (bad.returncode, bad.stdout) == (1, b"")
    assert bad.stderr.decode().startswith(f"Error: Targets {targets}: line 2 column ")
