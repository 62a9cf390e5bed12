"""`stockrill report`: the page it writes carries the document of `parse -c` for the same options,
safely inside its script element, and replaces the page file only when it is complete. What the
page shows in a browser is tested in tests/browser."""

import datetime
import json
import re

import pytest

import foxhole_save as fs
from cli_cases import (SAMPLE, SAMPLE_BYTES, UNDER_WINE, assert_command_line_error, full_disk,
                       run)

CATALOG = SAMPLE.parent / "catalog.json"
DATA = re.compile(rb'<script type="application/json" id="stockpile-data">(.*?)</script>', re.S)
HOSTILE = '</script><script>alert(1)</script><!--<script>'


def page_data(page: bytes):
    """The JSON document inside the page; the data element must be the only one of its kind."""
    found = DATA.findall(page)
    assert len(found) == 1
    return json.loads(found[0])


@pytest.mark.parametrize("options", [
    [],
    ["--catalog", str(CATALOG)],
    ["--faction", "w", "--with-items"],
    ["--reserves", "--hex", "TheFingersHex", "--catalog", str(CATALOG)],
    ["--type", "nonesuch"],
], ids=lambda options: " ".join(options) or "no options")
def test_the_page_holds_the_document_of_parse(stockrill_command, tmp_path, options):
    page = tmp_path / "page.html"
    parsed = run(stockrill_command, "parse", "-c", *options, str(SAMPLE))
    assert parsed.returncode == 0
    result = run(stockrill_command, "report", *options, "-o", str(page), str(SAMPLE))
    assert (result.returncode, result.stdout, result.stderr) == (0, b"", parsed.stderr)
    text = page.read_bytes()
    assert page_data(text) == json.loads(parsed.stdout)
    # A page of `report` stays as it is in the browser; only the watch's page reloads.
    assert b'<meta name="stockrill-reload"' not in text


SETTINGS = re.compile(rb'<script type="application/json" id="page-settings">(.*?)</script>', re.S)


def test_the_page_holds_the_time_its_ages_count_from_and_the_stale_threshold(
        stockrill_command, tmp_path):
    page = tmp_path / "page.html"
    before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    assert run(stockrill_command, "report", "-o", str(page), str(SAMPLE)).returncode == 0
    after = datetime.datetime.now(datetime.timezone.utc)
    settings = json.loads(SETTINGS.search(page.read_bytes()).group(1))
    assert before <= datetime.datetime.fromisoformat(settings["now"].replace("Z", "+00:00")) <= after
    assert settings["stale_after_hours"] == 48

    options = ["--now", "2025-03-14T18:42:07.5Z", "--stale-after", "12.5"]
    assert run(stockrill_command, "report", *options, "-o", str(page), str(SAMPLE)).returncode == 0
    assert json.loads(SETTINGS.search(page.read_bytes()).group(1)) == {
        "now": "2025-03-14T18:42:07.500Z", "stale_after_hours": 12.5}


def test_the_save_may_come_on_standard_input(stockrill_command, tmp_path):
    page = tmp_path / "page.html"
    result = run(stockrill_command, "report", "-o", str(page), stdin=SAMPLE_BYTES)
    assert result.returncode == 0
    assert page_data(page.read_bytes()) == json.loads(run(stockrill_command, "parse", str(SAMPLE)).stdout)


def test_texts_from_the_save_cannot_leave_the_data_element(stockrill_command, tmp_path):
    reserves = [fs.Reserve(HOSTILE, fs.Stockpile(items=[("Cloth", 5)]))]
    colonial = [fs.MapItem("Seaport", "</SCRIPT>Hex", (0.5, 0.5),
                           datetime.datetime(2025, 3, 14, 18, 42, 7), reserves=reserves)]
    save = tmp_path / "hostile.sav"
    save.write_bytes(fs.build(colonial, []).to_bytes())
    page = tmp_path / "page.html"
    assert run(stockrill_command, "report", "-o", str(page), str(save)).returncode == 0
    text = page.read_bytes()
    data = page_data(text)
    assert {s["name"] for s in data} == {"", HOSTILE}
    assert data[0]["hex"] == "</SCRIPT>Hex"
    assert b"alert" in text and b"<script>alert" not in text and b"</SCRIPT>" not in text


def test_an_existing_page_is_replaced_whole(stockrill_command, tmp_path):
    page = tmp_path / "page.html"
    page.write_bytes(b"old page " * 100_000)
    assert run(stockrill_command, "report", "-o", str(page), str(SAMPLE)).returncode == 0
    assert page.read_bytes().startswith(b"<!doctype html>")
    assert page.read_bytes().rstrip().endswith(b"</html>")
    assert [p.name for p in tmp_path.iterdir()] == ["page.html"]


@pytest.mark.parametrize("arguments, message", [
    (["missing.sav"], b"Error: File not found"),
    (["--catalog", "missing.json", str(SAMPLE)], b"Error: Catalog missing.json"),
])
def test_a_failed_read_writes_no_page(stockrill_command, tmp_path, arguments, message):
    result = run(stockrill_command, "report", "-o", "page.html", *arguments, cwd=tmp_path)
    assert result.returncode == 1 and result.stdout == b""
    assert result.stderr.startswith(message)
    assert list(tmp_path.iterdir()) == []


def test_a_page_that_cannot_be_written_is_an_error(stockrill_command, tmp_path):
    result = run(stockrill_command, "report", "-o", str(tmp_path / "no" / "page.html"), str(SAMPLE))
    assert result.returncode == 1
    assert result.stderr.startswith(b"Error: Cannot write ")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.skipif(UNDER_WINE, reason="file-size limits and signals are POSIX")
def test_a_full_disk_keeps_the_old_page_and_leaves_no_temporary_file(stockrill_command, tmp_path):
    # The page is written in chunks as it is produced; the first that does not fit ends it.
    page = tmp_path / "page.html"
    page.write_bytes(b"old page")
    save = tmp_path / "big.sav"
    save.write_bytes(fs.generate(1, map_items=300).to_bytes())
    result = run(stockrill_command, "report", "-o", str(page), str(save), preexec_fn=full_disk)
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.decode() == "Error: Cannot write %s: File too large\n" % page
    assert page.read_bytes() == b"old page"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["big.sav", "page.html"]


@pytest.mark.parametrize("args, report", [
    (["report", "sample.sav"], "--output is required"),
    (["report", "-o", "page.html", "-c"], "-c"),
    (["report", "-o", "page.html", "--format", "csv"], "--format"),
    (["report", "-o", "page.html", "--public", "--reserves"], "excludes"),
    (["report", "-o", "page.html", "--now", "2025-03-14"], "--now: invalid time '2025-03-14'"),
    (["report", "-o", "page.html", "--now", "2025-03-14T18:42:07"], "--now: invalid time"),
    (["report", "-o", "page.html", "--stale-after", "1e7"], "--stale-after: expected hours"),
    (["report", "-o", "page.html", "--stale-after=-3"], "--stale-after: expected hours"),
    (["report", "-o", "page.html", "--history", "h.db"], "--history requires --targets"),
    (["report", "-o", "page.html", "--targets", "t.json", "--window", "12"], "--window requires --history"),
    (["needs", "--targets", "t.json", "--history", "h.db", "--window", "0"], "--window: Value 0 not in range"),
])
def test_command_line_errors(stockrill_command, tmp_path, args, report):
    assert_command_line_error(stockrill_command, args, report, tmp_path)
    assert list(tmp_path.iterdir()) == []


REGIMENT = SAMPLE.parent / "regiment"
TARGETS = REGIMENT / "targets.json"
NEEDS = re.compile(rb'<script type="application/json" id="needs-data">(.*?)</script>', re.S)


def page_needs(page: bytes):
    found = NEEDS.findall(page)
    assert len(found) == 1
    return json.loads(found[0])


@pytest.mark.parametrize("options", [
    ["--catalog", str(CATALOG), "--now", "2025-03-15T12:00:00Z"],
    ["--catalog", str(CATALOG), "--faction", "warden", "--hex", "DeadLandsHex", "--stale-after", "100",
     "--now", "2025-03-15T12:00:00Z"],
], ids=["catalog", "filtered"])
def test_the_page_holds_the_needs_of_its_stockpiles_and_where_each_item_lies(
        stockrill_command, tmp_path, options):
    page = tmp_path / "page.html"
    saves = [str(REGIMENT)]
    needs = run(stockrill_command, "needs", "-c", "--targets", str(TARGETS), *options, *saves)
    assert needs.returncode == 0
    result = run(stockrill_command, "report", "-o", str(page), "--targets", str(TARGETS), *options,
                 *saves)
    assert result.returncode == 0, result.stderr
    text = page.read_bytes()
    embedded = page_needs(text)
    assert embedded["needs"] == json.loads(needs.stdout)
    # Each place of a target is the stockpile of the page at that position.
    stockpiles = page_data(text)
    targets = embedded["needs"]["targets"]
    assert len(embedded["stockpiles"]) == len(targets)
    assert any(target["stockpiles"] for target in targets)
    for target, positions in zip(targets, embedded["stockpiles"]):
        assert len(positions) == len(target["stockpiles"])
        for place, position in zip(target["stockpiles"], positions):
            s = stockpiles[position]
            assert (s["name"], s["type"], s.get("hex"), s["is_reserve"], s["source"]) == (
                place["name"], place["type"], place.get("hex"), place["is_reserve"], place["source"])
            held = [i["quantity"] for i in s["items"] if i["code"] == target["code"]]
            assert held


def test_a_page_without_targets_holds_no_needs(stockrill_command, tmp_path):
    page = tmp_path / "page.html"
    assert run(stockrill_command, "report", "-o", str(page), str(SAMPLE)).returncode == 0
    assert page_needs(page.read_bytes()) is None


def test_texts_of_the_targets_cannot_leave_the_needs_element(stockrill_command, tmp_path):
    targets = tmp_path / "targets.json"
    targets.write_text(json.dumps({"format": 1, "targets": [
        {"code": "Cloth", "min": 1, "scope": {"hex": HOSTILE, "type": "<!--", "reserve": "</script"}}]}))
    page = tmp_path / "page.html"
    assert run(stockrill_command, "report", "-o", str(page), "--targets", str(targets),
               str(SAMPLE)).returncode == 0
    text = page.read_bytes()
    assert page_needs(text)["needs"]["targets"][0]["scope"] == {
        "hex": HOSTILE, "type": "<!--", "reserve": "</script"}
    assert b"<script>alert" not in text and text.count(b"<!--") == text.count(b"<!-- ")


def test_the_page_never_replaces_its_targets_file(stockrill_command, tmp_path):
    targets = tmp_path / "targets.json"
    targets.write_bytes(TARGETS.read_bytes())
    result = run(stockrill_command, "report", "-o", str(targets), "--targets", str(targets),
                 "--catalog", str(CATALOG), str(SAMPLE))
    assert result.returncode == 1
    assert result.stderr.startswith(b"Error: Cannot write ")
    assert targets.read_bytes() == TARGETS.read_bytes()


def test_targets_that_cannot_be_read_write_no_page(stockrill_command, tmp_path):
    (tmp_path / "targets.json").write_text('{"format": 1, "targets": [{"code": "Cloth"}]}')
    for targets, message in [("missing.json", b"Error: Targets missing.json: "),
                             ("targets.json", b"Error: Targets targets.json: line 1 column ")]:
        result = run(stockrill_command, "report", "-o", "page.html", "--targets", targets,
                     str(SAMPLE), cwd=tmp_path)
        assert result.returncode == 1 and result.stderr.startswith(message), result.stderr
    assert not (tmp_path / "page.html").exists()
