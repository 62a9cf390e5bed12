"""The newest entry of CHANGELOG.md is the version the tool reports."""

import re
import subprocess
from pathlib import Path

CHANGELOG = Path(__file__).resolve().parents[2] / "CHANGELOG.md"


def test_newest_changelog_entry_is_the_version_of_the_tool(stockrill_exe):
    headings = re.findall(r"^## (\S+)", CHANGELOG.read_text(encoding="utf-8"), flags=re.M)
    assert headings, "CHANGELOG.md has no version headings"
    reported = subprocess.run([str(stockrill_exe), "--version"], capture_output=True, text=True,
                              timeout=60, check=True).stdout
    assert reported == "stockrill %s\n" % headings[0]
