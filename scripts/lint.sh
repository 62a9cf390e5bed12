#!/usr/bin/env bash
# Checks every C++ file of the tree (src, tests/cpp, fuzz, bench) against the style in
# .clang-format, then runs the checks in .clang-tidy over every source file of the build.
# Fails on any formatting difference or finding, after running both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
bash scripts/setup.sh lint
export PATH="$PWD/.venv/bin:$PATH"
status=0

step "checking the formatting (clang-format 16)"
mapfile -t files < <(find src tests/cpp fuzz bench -name '*.cpp' -o -name '*.hpp' | sort)
clang-format-16 --dry-run -Werror "${files[@]}" || status=1

# clang-tidy 16 cannot parse std::expected from GCC 12's libstdc++ (clang 16 does not announce
# the level of concepts that <expected> asks for), so the compile database is configured with
# clang 16 and libc++, as the fuzz build is. Configuring writes the database; nothing is built.
# The benchmark and the Python module are configured too, so that every source file is checked.
# The tests' precompiled header is left out: it is never built here, and each file is checked
# with its own includes.
build=build/lint
step "configuring $build for clang-tidy"
CC=clang-16 CXX=clang++-16 quietly build/logs/lint-configure.log \
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DSTOCKRILL_BENCH=ON -DSTOCKRILL_PYTHON=ON -DSTOCKRILL_TESTS=ON
step "running clang-tidy 16"
run-clang-tidy-16 -p "$build" -j "$(nproc)" -quiet || status=1

exit "$status"
