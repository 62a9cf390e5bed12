#!/usr/bin/env bash
# Builds everything and runs every test: the C++ unit tests through CTest, then
# the Python tests with pytest. Installs what it needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

export STOCKRILL_BUILD_DIR="$PWD/$build"
.venv/bin/python -m pytest tests/python -q
