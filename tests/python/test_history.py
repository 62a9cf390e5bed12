"""End-to-end tests of the history: `stockrill record` into an SQLite file and `stockrill history`
out of it, the file read by Python's sqlite3 as docs/history.md describes it, and what happens to
the file when the recorder is killed, shares it, or cannot write."""

import json
import os
import random
import signal
import sqlite3
import subprocess
import threading
import time
from pathlib import Path
from datetime import datetime, timedelta, timezone

import pytest

import foxhole_save as fs
from cli_cases import SAMPLE, UNDER_WINE, assert_command_line_error, full_disk, run
from test_watch import Watch

T0 = datetime(2026, 12, 1, tzinfo=timezone.utc)
SEAPORT_KEY = "Seaport:TerminusHex:0.500000,0.500000:"
DEPOT_KEY = "StorageFacility:WestgateHex:0.250000,0.750000:"
RESERVE_KEY = "StorageFacility:WestgateHex:0.250000,0.750000:Logi"


def at(hours):
    return (T0 + timedelta(hours=hours)).strftime("%Y-%m-%dT%H:%M:%SZ")


def write_save(path, rifle_crates, bmats, reserve_rifles=10):
    """A save with a Warden seaport and a Colonial storage facility whose reserve "Logi" holds
    rifle crates. Bmats 0 leaves them out."""
    seaport = fs.MapItem("Seaport", "TerminusHex", (0.5, 0.5), datetime(2026, 11, 30, 12),
                         stockpile=fs.Stockpile(items=[("Bmat", bmats)] if bmats else [],
                                                item_crates=[("RifleAmmo", rifle_crates)]))
    depot = fs.MapItem("StorageFacility", "WestgateHex", (0.25, 0.75), datetime(2026, 11, 30, 12),
                       reserves=[fs.Reserve("Logi", fs.Stockpile(item_crates=[("RifleAmmo", reserve_rifles)]))])
    path.write_bytes(fs.build([depot], [seaport]).to_bytes())
    return path


def ok(result):
    assert (result.returncode, result.stderr) == (0, b""), result.stderr.decode()
    return result.stdout.decode()


# The seaport uses rifle crates (-20, +10, -30) and all its bmats (-100, -400); the reserve never
# changes. Hours from T0, rifle crates, bmats.
SEQUENCE = [(0, 100, 500), (6, 80, 500), (12, 90, 400), (18, 90, 400), (24, 60, 0)]


@pytest.fixture
def history(tmp_path, stockrill_command):
    """A history of SEQUENCE recorded from one save file rewritten before each reading."""
    db = tmp_path / "history.db"
    save = tmp_path / "war.sav"
    lines = []
    for hours, rifles, bmats in SEQUENCE:
        write_save(save, rifles, bmats)
        lines.append(ok(run(stockrill_command, "record", "--history", str(db), "--at", at(hours),
                            str(save), cwd=tmp_path)))
    # The depot's public stockpile is the third, empty throughout.
    assert lines == ["Recorded reading %d at %s: 3 stockpiles, %d stored\n" % (i + 1, at(h), stored)
                     for i, ((h, _, _), stored) in enumerate(zip(SEQUENCE, [3, 1, 1, 0, 1]))]
    return db


def rates(command, db, *args):
    return json.loads(ok(run(command, "history", str(db), "--rates", "-c", *args)))


def test_rates_and_days_left_match_the_hand_computed_figures(history, stockrill_command):
    day = rates(stockrill_command, history)
    assert (day["from"], day["to"]) == (at(0), at(24))
    assert day["rates"] == [
        {"stockpile": SEAPORT_KEY, "code": "Bmat", "crated": False, "held": 0, "used": 500,
         "supplied": 0, "used_per_day": 500.0, "supplied_per_day": 0.0, "days_left": 0.0},
        {"stockpile": SEAPORT_KEY, "code": "RifleAmmo", "crated": True, "held": 60, "used": 50,
         "supplied": 10, "used_per_day": 50.0, "supplied_per_day": 10.0, "days_left": 1.2},
        {"stockpile": RESERVE_KEY, "code": "RifleAmmo", "crated": True, "held": 10, "used": 0,
         "supplied": 0, "used_per_day": 0.0, "supplied_per_day": 0.0, "days_left": None},
    ]
    # The last 12 hours start from the reading at hour 12.
    half = rates(stockrill_command, history, "--window", "12", "--by", "all", "--item", "RifleAmmo")
    assert half["rates"] == [
        {"code": "RifleAmmo", "crated": True, "held": 70, "used": 30, "supplied": 0,
         "used_per_day": 60.0, "supplied_per_day": 0.0, "days_left": 70 / 60}]
    hexes = rates(stockrill_command, history, "--by", "hex", "--faction", "colonial")
    assert [(r["hex"], r["code"], r["held"]) for r in hexes["rates"]] == [("WestgateHex", "RifleAmmo", 10)]
    table = ok(run(stockrill_command, "history", str(history), "--rates", "--by", "all",
                   "--until", at(12), "--format", "csv"))
    assert table.split("\r\n") == [
        "code,crated,held,used,supplied,used_per_day,supplied_per_day,days_left",
        "Bmat,false,400,100,0,200.0,0.0,2.0",
        "RifleAmmo,true,100,20,10,40.0,20.0,2.5",
        ""]


def test_readings_of_one_item_and_one_stockpile(history, stockrill_command):
    readings = json.loads(ok(run(stockrill_command, "history", str(history), "--item", "Bmat", "-c")))
    assert [(r["read_at"], [(s["key"], s["items"]) for s in r["stockpiles"]]) for r in readings] == [
        (at(h), [(SEAPORT_KEY, [{"code": "Bmat", "quantity": b, "crated": False}])])
        for h, _, b in SEQUENCE]
    tsv = ok(run(stockrill_command, "history", str(history), "--stockpile", RESERVE_KEY,
                 "--since", at(6), "--until", "2026-12-01T13:00:00+01:00", "--format", "tsv"))
    rows = [line.split("\t") for line in tsv.splitlines()]
    assert rows[0] == ["reading", "read_at", "key", "source", "name", "type", "faction", "hex", "x",
                       "y", "is_reserve", "code", "quantity", "crated"]
    assert [(r[0], r[1], r[4], r[6], r[12]) for r in rows[1:]] == [
        ("2", at(6), "Logi", "Colonial", "10"), ("3", at(12), "Logi", "Colonial", "10")]


def stored_contents(db):
    """Every reading's stockpiles and their items, read as docs/history.md describes the schema."""
    connection = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        assert connection.execute("PRAGMA user_version").fetchone() == (1,)
        assert connection.execute("PRAGMA application_id").fetchone() == (0x53746B52,)
        result = {}
        for reading_id, read_at in connection.execute(
                "SELECT reading_id, read_at FROM readings ORDER BY reading_id"):
            seen = {}
            for key, name, is_reserve, source, faction, items in connection.execute(
                    "SELECT s.key, s.name, s.is_reserve, c.source, c.faction, c.items "
                    "FROM sightings g JOIN stockpiles s USING (stockpile_id) "
                    "JOIN contents c ON c.contents_id = g.contents_id WHERE g.reading_id = ?",
                    (reading_id,)):
                seen[key] = (name, bool(is_reserve), os.path.basename(source), faction,
                             [(code, quantity, bool(crated)) for code, quantity, crated in json.loads(items)])
            result[datetime.fromtimestamp(read_at, timezone.utc)] = seen
        return result
    finally:
        connection.close()


def test_python_reads_the_history_as_documented(history):
    contents = stored_contents(history)
    assert list(contents) == [T0 + timedelta(hours=h) for h, _, _ in SEQUENCE]
    for (hours, rifles, bmats), seen in zip(SEQUENCE, contents.values()):
        assert seen == {
            SEAPORT_KEY: ("", False, "war.sav", "Warden",
                          ([("Bmat", bmats, False)] if bmats else []) + [("RifleAmmo", rifles, True)]),
            RESERVE_KEY: ("Logi", True, "war.sav", "Colonial", [("RifleAmmo", 10, True)]),
            DEPOT_KEY: ("", False, "war.sav", "Colonial", []),
        }


def test_each_save_of_a_reading_is_its_records_source(tmp_path, stockrill_command):
    first = write_save(tmp_path / "first.sav", 5, 0)
    db = tmp_path / "h.db"
    ok(run(stockrill_command, "record", "--history", str(db), str(first), str(SAMPLE)))
    sources = {key: seen[2] for key, seen in next(iter(stored_contents(db).values())).items()}
    assert sources[SEAPORT_KEY] == "first.sav"
    assert set(sources.values()) == {"first.sav", "sample.sav"}


def test_several_saves_are_recorded_as_the_picture_they_make(tmp_path, stockrill_command):
    # The regiment example's saves disagree on the Oarbreaker seaport: bob saw it last, and the
    # reading holds bob's view of it, as parse prints the merged picture.
    regiment = Path(__file__).resolve().parents[2] / "examples" / "regiment"
    db = tmp_path / "h.db"
    ok(run(stockrill_command, "record", "--history", str(db), str(regiment)))
    merged = json.loads(ok(run(stockrill_command, "parse", "-c", str(regiment))))
    sources = {key: seen[2] for key, seen in next(iter(stored_contents(db).values())).items()}
    assert len(sources) == len(merged) == 5
    assert sources["Seaport:OarbreakerHex:0.625000,0.375000:"].endswith("bob.sav")


def file_state(path):
    return path.read_bytes(), sorted(p.name for p in path.parent.iterdir())


@pytest.mark.parametrize("kind", ["text", "foreign", "newer"])
def test_a_file_that_is_no_history_of_this_version_is_refused_unchanged(tmp_path, stockrill_command, kind):
    db = tmp_path / "file.db"
    if kind == "text":
        db.write_bytes(b"quartermaster notes\n" * 100)
        reason = "not an SQLite database"
    else:
        connection = sqlite3.connect(db)
        connection.execute("CREATE TABLE notes (text)")
        if kind == "newer":
            connection.execute("PRAGMA application_id = %d" % 0x53746B52)
            connection.execute("PRAGMA user_version = 2")
            reason = "a history of schema version 2, newer than this stockrill reads (1); use a newer stockrill"
        else:
            reason = "a database of another program, not a stockrill history"
        connection.commit()
        connection.close()
    before = file_state(db)
    for args in (["record", "--history", str(db), str(SAMPLE)], ["history", str(db)],
                 ["watch", "--history", str(db), str(SAMPLE)]):
        result = run(stockrill_command, *args)
        assert (result.returncode, result.stdout) == (1, b"")
        assert result.stderr.decode() == "Error: history %s: %s\n" % (db, reason)
        assert file_state(db) == before


@pytest.mark.parametrize("items, problem", [
    ("not json", "at offset 0: expected an array"),
    ('[["RifleAmmo", 1, 2]]', "at offset 18: expected an integer from 0 to 1"),
    ('[["RifleAmmo", 4294967296, 0]]', "at offset 15: expected an integer from -2147483648 to 2147483647"),
    ('[["RifleAmmo", 1]]', "at offset 17: expected the crated flag"),
    ('{"code": "RifleAmmo"}', "at offset 0: expected an array"),
])
def test_damaged_items_are_an_error(history, stockrill_command, items, problem):
    connection = sqlite3.connect(history)
    connection.execute("UPDATE contents SET items = ? WHERE contents_id = 2", (items,))
    connection.commit()
    connection.close()
    for args in ([], ["--rates"]):
        result = run(stockrill_command, "history", str(history), *args)
        assert (result.returncode, result.stdout) == (1, b"")
        assert result.stderr.decode() == "Error: history %s: the items of contents 2 are damaged: %s\n" % (
            history, problem)


@pytest.mark.skipif(UNDER_WINE, reason="file-size limits and signals are POSIX")
def test_a_full_disk_fails_the_reading_with_a_clear_error_and_keeps_the_history(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    ok(run(stockrill_command, "record", "--history", str(db), "--at", at(0), str(SAMPLE)))
    big = tmp_path / "big.sav"
    big.write_bytes(fs.generate(1, map_items=300).to_bytes())

    result = run(stockrill_command, "record", "--history", str(db), str(big), preexec_fn=full_disk)
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.decode() in ("Error: history %s: %s\n" % (db, message)
                                      for message in ("database or disk is full", "disk I/O error"))
    connection = sqlite3.connect(db)
    assert connection.execute("PRAGMA integrity_check").fetchone() == ("ok",)
    assert connection.execute("SELECT count(*) FROM readings").fetchone() == (1,)
    connection.close()


@pytest.mark.skipif(UNDER_WINE, reason="SIGKILL is POSIX")
def test_killing_record_at_any_moment_keeps_every_committed_reading(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    saves = [write_save(tmp_path / ("%d.sav" % i), 100 - i, 50 * i) for i in range(4)]
    rng = random.Random(7)
    committed = {}

    def record(attempt):
        return subprocess.Popen([*stockrill_command, "record", "--history", str(db), "--at",
                                 at(attempt), str(saves[attempt % 4])],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    # A whole run, timed, so that the kills land anywhere in one however busy the machine is.
    started = time.monotonic()
    out, _ = record(0).communicate()
    whole_run = time.monotonic() - started
    committed[int(out.split()[2])] = at(0)
    for attempt in range(1, 40):
        process = record(attempt)
        try:
            process.wait(timeout=rng.uniform(0.0, 1.2 * whole_run))
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
        out, err = process.communicate()
        if process.returncode == 0:
            committed[int(out.split()[2])] = at(attempt)
        else:
            assert process.returncode == -signal.SIGKILL, err
    connection = sqlite3.connect(db)
    assert connection.execute("PRAGMA integrity_check").fetchone() == ("ok",)
    readings = dict(connection.execute("SELECT reading_id, read_at FROM readings"))
    # A reading killed after its commit but before its line is there too; every one is whole.
    assert {i: datetime.fromtimestamp(readings[i], timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
            for i in committed} == committed
    assert connection.execute(
        "SELECT count(*) FROM readings r WHERE (SELECT count(*) FROM sightings g "
        "WHERE g.reading_id = r.reading_id) != 3").fetchone() == (0,)
    connection.close()


def test_two_recorders_share_one_history(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    saves = [write_save(tmp_path / "a.sav", 10, 20), write_save(tmp_path / "b.sav", 30, 40)]
    results = [[], []]

    def recorder(index):
        for hours in range(6):
            results[index].append(run(stockrill_command, "record", "--history", str(db), "--at",
                                      at(hours * 2 + index), str(saves[index])))

    threads = [threading.Thread(target=recorder, args=(i,)) for i in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result in results[0] + results[1]:
        ok(result)
    contents = stored_contents(db)
    assert len(contents) == 12
    for moment, seen in contents.items():
        hours = int((moment - T0).total_seconds()) // 3600
        assert seen[SEAPORT_KEY][2] == ("a.sav", "b.sav")[hours % 2]


@pytest.mark.parametrize("args, report", [
    (["record", "--history", "h.db"], "FILE is required"),
    (["record", "x.sav"], "--history is required"),
    (["record", "--history", "h.db", "--at", "yesterday", "x.sav"],
     "invalid time 'yesterday' (expected RFC 3339, such as 2025-03-14T18:00:00Z)"),
    (["history", "h.db", "--window", "5"], "--window requires --rates"),
    (["history", "h.db", "--rates", "--window", "0"], "--window"),
    (["history", "h.db", "--rates", "--since", "2026-12-01T00:00:00Z"], "--since excludes --rates"),
    (["history", "h.db", "--rates", "--by", "day"], "invalid grouping 'day' (expected stockpile, hex or all)"),
    (["history", "h.db", "--until", "2026-02-30T00:00:00Z"], "invalid time '2026-02-30T00:00:00Z'"),
])
def test_command_line_errors(stockrill_command, tmp_path, args, report):
    assert_command_line_error(stockrill_command, args, report, tmp_path)


def test_a_save_that_cannot_be_read_is_left_out(tmp_path, stockrill_command):
    (tmp_path / "broken.sav").write_bytes(SAMPLE.read_bytes()[:1000])
    nothing = run(stockrill_command, "record", "--history", "h.db", "missing.sav", "broken.sav", cwd=tmp_path)
    assert (nothing.returncode, nothing.stdout) == (1, b"")
    assert nothing.stderr.decode().splitlines() == [
        "Warning: missing.sav: File not found: missing.sav",
        nothing.stderr.decode().splitlines()[1],
        "Error: None of the saves could be read"]
    assert nothing.stderr.decode().splitlines()[1].startswith("Warning: broken.sav: Failed to parse save file: ")
    assert not (tmp_path / "h.db").exists()

    some = run(stockrill_command, "record", "--history", "h.db", str(SAMPLE), "broken.sav", cwd=tmp_path)
    assert some.returncode == 0 and some.stdout.startswith(b"Recorded reading 1 at ")
    assert some.stderr.startswith(b"Warning: broken.sav: Failed to parse save file: ")
    with sqlite3.connect(tmp_path / "h.db") as db:
        assert {row[0] for row in db.execute("SELECT DISTINCT source FROM contents")} == {str(SAMPLE)}


def test_a_missing_history_is_not_created_by_a_query(tmp_path, stockrill_command):
    result = run(stockrill_command, "history", "none.db", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (1, b"Error: History not found: none.db\n")
    assert list(tmp_path.iterdir()) == []


def sightings_per_reading(db):
    connection = sqlite3.connect(db)
    try:
        assert connection.execute("PRAGMA integrity_check").fetchone() == ("ok",)
        return connection.execute(
            "SELECT (SELECT count(*) FROM sightings g WHERE g.reading_id = r.reading_id) "
            "FROM readings r ORDER BY reading_id").fetchall()
    finally:
        connection.close()


@pytest.mark.skipif(UNDER_WINE, reason="SIGKILL is POSIX")
def test_killing_watch_at_any_moment_keeps_every_reading_whole(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    saves = [write_save(tmp_path / "a.sav", 10, 20), write_save(tmp_path / "b.sav", 30, 40)]
    rng = random.Random(11)
    lines = 0
    for attempt in range(15):
        watch = Watch(stockrill_command, saves, "--history", str(db))
        try:
            watch.next_line()
            lines += 1
            for rewrite in range(rng.randrange(4)):
                write_save(saves[rewrite % 2], 10 + attempt, 20 + rewrite)
                time.sleep(rng.uniform(0.0, 0.15))
            watch.process.send_signal(signal.SIGKILL)
            assert watch.process.wait(timeout=10) == -signal.SIGKILL
        finally:
            watch.close()
    readings = sightings_per_reading(db)
    # Every first line came after its reading was committed; a reading killed halfway is gone.
    assert len(readings) >= lines
    assert set(readings) == {(3,)}


def test_two_watches_share_one_history(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    saves = [write_save(tmp_path / "a.sav", 10, 20), write_save(tmp_path / "b.sav", 30, 40)]
    watches = [Watch(stockrill_command, save, "--history", str(db)) for save in saves]
    try:
        for watch in watches:
            watch.next_line()
        time.sleep(0.3)  # the directory is watched once the first line is out
        for rifles in range(1, 6):
            for index, save in enumerate(saves):
                # Renamed over the save whole, so that each watch reads it once.
                os.replace(write_save(tmp_path / "new.tmp", rifles * 10 + index, 20), save)
            for watch in watches:
                watch.next_line()
    finally:
        for watch in watches:
            watch.close()
    assert sightings_per_reading(db) == [(3,)] * 12
    # Each reading saw new rifle counts, stored with the save of its watch.
    with sqlite3.connect(db) as connection:
        sources = sorted(os.path.basename(source) for (source,) in connection.execute(
            "SELECT c.source FROM sightings g JOIN stockpiles s USING (stockpile_id) "
            "JOIN contents c ON c.contents_id = g.contents_id WHERE s.key = ?", (SEAPORT_KEY,)))
    assert sources == ["a.sav"] * 6 + ["b.sav"] * 6


@pytest.mark.skipif(UNDER_WINE, reason="file-size limits and signals are POSIX")
def test_a_reading_that_cannot_be_recorded_is_a_watch_error_and_the_watch_goes_on(tmp_path, stockrill_command):
    db = tmp_path / "h.db"
    save = write_save(tmp_path / "war.sav", 10, 20)
    watch = Watch(stockrill_command, save, "--history", str(db), preexec_fn=full_disk)
    try:
        watch.next_line()
        time.sleep(0.3)
        save.write_bytes(fs.generate(1, map_items=300).to_bytes())
        assert len(watch.next_line()) > 3
        assert watch.next_error().decode() in ("Watch error: history %s: %s\n" % (db, message)
                                               for message in ("database or disk is full", "disk I/O error"))
        write_save(save, 11, 20)
        assert len(watch.next_line()) == 3
    finally:
        watch.close()
    readings = sightings_per_reading(db)
    # The large save never got in; the reading before it did.
    assert readings[0] == (3,) and set(readings) == {(3,)}
