#!/usr/bin/env bash
# Builds the stockrill command and prints the stockpiles of the bundled example save, passing
# its arguments on to `stockrill parse`. Installs what the build needs first (scripts/setup.sh
# build); the compiler's output is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
bash scripts/setup.sh build

build=build/release
step "configuring $build"
quietly build/logs/release-configure.log \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCKRILL_TESTS=OFF
step "building the command (release; a few minutes the first time)"
quietly build/logs/release-build.log cmake --build "$build" -j"$(nproc)" --target stockrill
step "stockrill parse examples/sample.sav $*"
"$build/src/cli/stockrill" parse examples/sample.sav "$@"
