#!/usr/bin/env bash
# Builds the stockrill command and prints the stockpiles of the bundled example
# save. Installs what it needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export PATH="$PWD/.venv/bin:$PATH"

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target stockrill >/dev/null
"$build/src/cli/stockrill" parse examples/sample.sav "$@"
