"""Headless Chromium, driven through chromedriver by Selenium, for the tests of the report page.
Every page a test opens is checked afterwards for errors in the browser's console."""

import os
import shutil
from pathlib import Path

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WINDOW = (1100, 900)


def chromium_options() -> webdriver.ChromeOptions:
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--disable-gpu", "--window-size=%d,%d" % WINDOW]:
        options.add_argument(argument)
    # The console's messages of every level, read back with get_log("browser").
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return options


def chromium() -> webdriver.Chrome:
    """A new headless Chromium; the caller quits it."""
    return webdriver.Chrome(options=chromium_options(),
                            service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"))


@pytest.fixture(scope="session")
def browser():
    driver = chromium()
    yield driver
    driver.quit()


@pytest.fixture
def open_page(browser):
    """Opens a page file and waits for its script; after the test, the console must hold no error
    or warning."""
    browser.get_log("browser")  # what earlier tests left

    def opened(path: Path):
        browser.get(path.resolve().as_uri())
        browser.find_element("id", "stockpiles")
        return browser

    yield opened
    problems = [entry for entry in browser.get_log("browser")
                if entry["level"] in ("SEVERE", "WARNING")]
    assert problems == []


@pytest.fixture(scope="session")
def artifacts() -> Path:
    """build/ of the repository, where CI keeps what the tests leave for people to look at."""
    directory = Path(os.environ.get("STOCKRILL_BUILD_DIR", "build")).parent
    directory.mkdir(parents=True, exist_ok=True)
    return directory
