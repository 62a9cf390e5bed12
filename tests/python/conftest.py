import sys
from pathlib import Path

# The save builders live in tools/, which is not a package.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
