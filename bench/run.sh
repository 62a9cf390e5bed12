#!/usr/bin/env bash
# Builds stockrill for speed, generates Foxhole saves of about 1 MB and 64 MB in
# both tag forms, and prints per save the median throughput and peak memory of
# every stage against the floor of reading the file.
#
#   bench/run.sh [--sizes 1,64] [--runs 5]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PATH="$PWD/.venv/bin:$PATH"

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTOCKRILL_BENCH=ON \
  -DSTOCKRILL_TESTS=OFF -DSTOCKRILL_PYTHON=ON -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The module is imported straight from the build.
PYTHONPATH="$PWD/$build/src/python" .venv/bin/python bench/run.py --build "$build" \
  --python "$PWD/.venv/bin/python" "$@"
