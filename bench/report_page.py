"""Times the page of `stockrill report` in headless Chromium: how long it takes to open and to
answer a search, for the 64 MB benchmark save (15 600 stockpiles) and for a save whose one
stockpile holds 1 000 000 items.

    python bench/report_page.py [--stockrill PATH] [--runs N]

PATH is the executable (default build/release/src/cli/stockrill). The saves are generated once
into build/bench-saves. Opening counts from the browser's request of the page to the first frame
after its script built it; a search, from submitting the query to the first frame that shows its
answer. Each figure is the median of N runs (default 3), each in a new browser.
"""

from __future__ import annotations

import argparse
import datetime
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

REPOSITORY = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPOSITORY / "tools"))

import foxhole_save  # noqa: E402

MB = 1_000_000
ITEMS = 1_000_000
# One query that most items match and one that few do.
QUERIES = ("a", "rifle")

NEXT_FRAME = """
  const done = arguments[arguments.length - 1];
  requestAnimationFrame(() => setTimeout(done, 0));"""

SEARCH = """
  const done = arguments[arguments.length - 1];
  const box = document.getElementById("search");
  box.value = arguments[0];
  const start = performance.now();
  document.getElementById("search-form").requestSubmit();
  requestAnimationFrame(() => setTimeout(() => done([performance.now() - start,
    document.getElementById("search-status").textContent]), 0));"""


def benchmark_save(directory: Path) -> Path:
    """The 64 MB save of bench/run.py."""
    path = directory / "generated-64mb-older.sav"
    if not path.exists():
        path.write_bytes(foxhole_save.generate(seed=64, target_bytes=64 * MB).to_bytes())
    return path


def large_stockpile_save(directory: Path) -> Path:
    """One seaport whose public stockpile holds ITEMS items of the game's item codes."""
    path = directory / "one-stockpile-1m-items.sav"
    if not path.exists():
        codes = [code for kind in foxhole_save.Names.load().items.values() for code in
                 (entry["code"] for entry in kind)]
        items = [(codes[n % len(codes)], 1 + n % 9973) for n in range(ITEMS)]
        stockpile = foxhole_save.Stockpile(items=items)
        path.write_bytes(foxhole_save.build([foxhole_save.MapItem(
            "Seaport", "DeadLandsHex", (0.5, 0.5), datetime.datetime(2025, 3, 14),
            stockpile=stockpile)], []).to_bytes())
    return path


def browser() -> webdriver.Chrome:
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--disable-gpu", "--window-size=1100,900"]:
        options.add_argument(argument)
    return webdriver.Chrome(options=options,
                            service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"))


def time_page(page: Path) -> tuple[float, dict[str, float]]:
    """Seconds to open the page and to answer each of QUERIES, in one new browser."""
    driver = browser()
    try:
        driver.set_script_timeout(300)
        driver.set_page_load_timeout(300)
        start = time.perf_counter()
        driver.get(page.resolve().as_uri())
        driver.execute_async_script(NEXT_FRAME)
        opened = time.perf_counter() - start
        searches = {}
        for query in QUERIES:
            milliseconds, status = driver.execute_async_script(SEARCH, query)
            if "matching item" not in status:
                raise RuntimeError("the search for %r answered %r" % (query, status))
            searches[query] = milliseconds / 1000
        return opened, searches
    finally:
        driver.quit()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--stockrill", type=Path,
                        default=REPOSITORY / "build" / "release" / "src" / "cli" / "stockrill")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    directory = REPOSITORY / "build" / "bench-saves"
    directory.mkdir(parents=True, exist_ok=True)
    print("%-34s %8s %10s %9s %s" % ("save", "page MB", "write s", "open s",
                                      "  ".join("search %r s" % q for q in QUERIES)))
    for label, save in (("64 MB benchmark save", benchmark_save(directory)),
                        ("1 stockpile of 1 000 000 items", large_stockpile_save(directory))):
        page = directory / (save.stem + ".html")
        start = time.perf_counter()
        subprocess.run([str(args.stockrill), "report", "-o", str(page), str(save)], check=True)
        written = time.perf_counter() - start
        runs = [time_page(page) for _ in range(args.runs)]
        opened = statistics.median(run[0] for run in runs)
        searched = [statistics.median(run[1][q] for run in runs) for q in QUERIES]
        print("%-34s %8.1f %10.2f %9.2f %s" % (label, page.stat().st_size / MB, written, opened,
                                               "  ".join("%14.2f" % s for s in searched)))


if __name__ == "__main__":
    main()
