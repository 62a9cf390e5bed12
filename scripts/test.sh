#!/usr/bin/env bash
# Builds everything and runs the tests of the build: the C++ unit tests through CTest, then the
# Python tests of the command with pytest. Installs what it needs first (scripts/setup.sh test);
# the compiler's output is shown only when the build fails. The wheel and its module tests
# under every CPython from 3.9 to 3.13 are scripts/python-tests.sh's, which
# scripts/release.sh runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
bash scripts/setup.sh test
export PATH="$PWD/.venv/bin:$PATH"

# Optimised, with line tables only for debug information (-g1): backtraces and profiles keep
# their file and line, and the build takes a quarter less time than with full debug information.
build=build/release
step "configuring $build with the tests"
quietly build/logs/release-configure.log \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DSTOCKRILL_TESTS=ON
step "building everything (release)"
quietly build/logs/release-build.log cmake --build "$build" -j"$(nproc)"
step "running the C++ tests"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

step "running the Python tests of the command"
export STOCKRILL_BUILD_DIR="$PWD/$build"
.venv/bin/python -m pytest tests/python -q
