#!/usr/bin/env bash
# Builds everything and runs every test: the C++ unit tests through CTest, then
# the Python tests with pytest. Installs what it needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PATH="$PWD/.venv/bin:$PATH"

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

export STOCKRILL_BUILD_DIR="$PWD/$build"
.venv/bin/python -m pytest tests/python -q

# The Python module: one wheel, tested under every CPython from 3.9 to 3.13 here.
bash scripts/python-tests.sh
