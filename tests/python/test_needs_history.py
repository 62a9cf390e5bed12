"""`needs --history` and `report --history`: each target's daily use and days left over the
window of a history that `stockrill record` built, checked against figures worked out by hand,
and the held amounts over the window that the page draws."""

import json
import re

import pytest

from cli_cases import run
from test_history import SEQUENCE, at, history, ok, write_save  # noqa: F401 (fixture)

# The seaport (Warden) goes 100, 80, 90, 90, 60 rifle crates and 500, 500, 400, 400, 0 bmats at
# hours 0, 6, 12, 18, 24; the Colonial reserve holds 10 rifle crates throughout.
TARGETS = {"format": 1, "targets": [
    {"code": "RifleAmmo", "min": 100},
    {"code": "RifleAmmo", "min": 50, "scope": {"faction": "Warden"}},
    {"code": "RifleAmmo", "min": 5, "scope": {"faction": "Colonial"}},
    {"code": "Bmat", "min": 10, "unit": "items"},
]}
# (code, scope) -> used per day and days left over 24 hours: the seaport used 20 + 30 crates and
# 100 + 400 bmats in the day; 70 crates are held in all, 60 of them by the Wardens.
DAY = {
    ("RifleAmmo", ()): (50.0, 70 / 50),
    ("RifleAmmo", ("Warden",)): (50.0, 60 / 50),
    ("RifleAmmo", ("Colonial",)): (0.0, None),
    ("Bmat", ()): (500.0, 0.0),
}


@pytest.fixture
def regiment(tmp_path, history):
    """The save of the last reading and the targets file."""
    targets = tmp_path / "targets.json"
    targets.write_text(json.dumps(TARGETS))
    hours, rifles, bmats = SEQUENCE[-1]
    return write_save(tmp_path / "war.sav", rifles, bmats), targets


def needs(command, regiment, history, *options):
    save, targets = regiment
    return ok(run(command, "needs", "--targets", str(targets), "--history", str(history),
                  *options, str(save)))


def use_of(document):
    return {(t["code"], tuple(t["scope"].values())): (t["used_per_day"], t["days_left"])
            for t in document["targets"]}


def test_each_target_gets_its_daily_use_and_days_left(stockrill_command, regiment, history):
    document = json.loads(needs(stockrill_command, regiment, history))
    assert document["window_hours"] == 24
    assert use_of(document) == DAY
    # The last 12 hours start at the reading of hour 12: 30 crates used in half a day.
    half = use_of(json.loads(needs(stockrill_command, regiment, history, "--window", "12")))
    assert half[("RifleAmmo", ())] == (60.0, 70 / 60)
    assert half[("Bmat", ())] == (800.0, 0.0)
    # The same figures in the tables, after the target's own columns.
    rows = needs(stockrill_command, regiment, history, "--format", "csv").split("\r\n")
    header = rows[0].split(",")
    assert header[header.index("held") + 4:header.index("held") + 6] == ["used_per_day", "days_left"]
    warden = next(row.split(",") for row in rows if ",Warden,," in row)
    assert warden[header.index("used_per_day")] == "50.0"
    assert warden[header.index("days_left")] == "1.2"
    # Without a history neither the members nor the columns appear.
    save, targets = regiment
    plain = json.loads(ok(run(stockrill_command, "needs", "--targets", str(targets), str(save))))
    assert "window_hours" not in plain and "used_per_day" not in plain["targets"][0]


NEEDS = re.compile(rb'<script type="application/json" id="needs-data">(.*?)</script>', re.S)


def test_the_page_holds_the_use_and_what_was_held_over_the_window(
        stockrill_command, regiment, history, tmp_path):
    save, targets = regiment
    page = tmp_path / "page.html"
    ok(run(stockrill_command, "report", "-o", str(page), "--targets", str(targets), "--history",
           str(history), "--now", at(24), str(save)))
    data = json.loads(NEEDS.search(page.read_bytes()).group(1))
    assert data["needs"] == json.loads(needs(stockrill_command, regiment, history, "-c",
                                             "--now", at(24)))
    series = {(t["code"], tuple(t["scope"].values())): held
              for t, held in zip(data["needs"]["targets"], data["held_over_window"])}
    hours = [h for h, _, _ in SEQUENCE]
    assert series == {
        ("RifleAmmo", ()): [[at(h), r + 10] for h, r, _ in SEQUENCE],
        ("RifleAmmo", ("Warden",)): [[at(h), r] for h, r, _ in SEQUENCE],
        ("RifleAmmo", ("Colonial",)): [[at(h), 10] for h in hours],
        ("Bmat", ()): [[at(h), b] for h, _, b in SEQUENCE],
    }


@pytest.mark.parametrize("command", ["needs", "report"])
def test_a_history_that_cannot_be_opened_is_an_error(stockrill_command, tmp_path, command):
    targets = tmp_path / "targets.json"
    targets.write_text(json.dumps(TARGETS))
    (tmp_path / "not.db").write_bytes(b"not a database" * 100)
    save = write_save(tmp_path / "war.sav", 1, 1)
    page = ["-o", "page.html"] if command == "report" else []
    for db in ["missing.db", "not.db"]:
        result = run(stockrill_command, command, *page, "--targets", str(targets), "--history", db,
                     str(save), cwd=tmp_path)
        assert result.returncode == 1 and result.stdout == b""
        assert result.stderr.startswith(b"Error: ") and db.encode() in result.stderr, result.stderr
    assert not (tmp_path / "page.html").exists()


def test_a_window_of_one_reading_gives_no_use(stockrill_command, tmp_path):
    db = tmp_path / "history.db"
    save = write_save(tmp_path / "war.sav", 60, 100)
    ok(run(stockrill_command, "record", "--history", str(db), "--at", at(0), str(save)))
    targets = tmp_path / "targets.json"
    targets.write_text(json.dumps(TARGETS))
    document = json.loads(ok(run(stockrill_command, "needs", "--targets", str(targets),
                                 "--history", str(db), str(save))))
    assert set(use_of(document).values()) == {(None, None)}
