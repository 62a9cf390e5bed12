#!/usr/bin/env bash
# Builds the C++ tests and the fuzzers with clang, all under AddressSanitizer and
# UndefinedBehaviorSanitizer and with warnings as errors, and runs the tests (which replay the
# kept findings through the fuzzers). Then runs each fuzzer for SECONDS (default 60): first the
# save reader alone, then the whole parse pipeline with its JSON output, then the scan of the parse
# operations against the whole tree, all three over a corpus seeded with example saves in both
# tag forms and, when the shared folder is there, the small real saves; then the item-catalogue
# reader over a corpus seeded with the example catalogue, with a dictionary of its member names
# and JSON tokens; then the targets reader the same way, seeded with the example targets file;
# then the command line over argument vectors seeded with its kept findings; then the table
# writer over cells seeded with its kept inputs. Fails on any finding; the input that caused it
# is left in build/fuzz/findings/; once fixed, it is kept in fuzz/regressions/ (README there).
#
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
source scripts/common.sh
bash scripts/setup.sh fuzz

# clang 16 cannot compile std::expected from GCC 12's libstdc++, so the fuzz
# build uses libc++ (scripts/setup.sh fuzz installs both), and GoogleTest is compiled
# from Debian's source with the tests. Debian's libFuzzer runtime
# itself is built against libstdc++, which is therefore linked as well; the two
# share no types across libFuzzer's C entry point.
export CC=${CC:-clang-16} CXX=${CXX:-clang++-16}

# Optimised a little and with line tables only, as sanitizer reports need no more, and with the
# assertions kept.
build=build/fuzz
step "configuring $build"
quietly build/logs/fuzz-configure.log \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS="-stdlib=libc++ -l:libstdc++.so.6" \
  -DSTOCKRILL_FUZZ=ON -DSTOCKRILL_TESTS=ON -DSTOCKRILL_GTEST_SOURCE=/usr/src/googletest \
  -DSTOCKRILL_WERROR=ON
step "building the C++ tests and the fuzzers with the sanitizers"
quietly build/logs/fuzz-build.log cmake --build "$build" -j"$(nproc)"
step "running the C++ tests with the sanitizers"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

corpus=$build/corpus
mkdir -p "$corpus" "$build/findings"
if [[ ! -f $corpus/seed-older.sav ]]; then
  step "seeding the corpus"
  .venv/bin/python tools/make_sample.py --out "$corpus/seed-older.sav" >/dev/null
  .venv/bin/python tools/make_sample.py --newer-tags --out "$corpus/seed-newer.sav" >/dev/null
  for seed in 1 2; do
    .venv/bin/python tools/make_sample.py --generate --seed "$seed" --map-items 2 \
      --out "$corpus/seed-generated-$seed.sav" >/dev/null
  done
  shared=../shared/ue-saves
  if [[ -d $shared ]]; then
    find "$shared" -name '*.sav' -size -65537c -print0 |
      while IFS= read -r -d '' file; do
        cp --no-preserve=mode "$file" "$corpus/seed-real-$(basename "$file")"
      done
  fi
fi

catalog_corpus=$build/corpus-catalog
mkdir -p "$catalog_corpus"
cp examples/catalog.json "$catalog_corpus/seed-example.json"
targets_corpus=$build/corpus-targets
mkdir -p "$targets_corpus"
cp examples/regiment/targets.json "$targets_corpus/seed-example.json"

command_line_corpus=$build/corpus-command-line
mkdir -p "$command_line_corpus"
cp fuzz/regressions/command_line/* "$command_line_corpus/"
table_writer_corpus=$build/corpus-table-writer
mkdir -p "$table_writer_corpus"
cp fuzz/regressions/table_writer/* "$table_writer_corpus/"

fuzz() {  # NAME CORPUS [LIBFUZZER OPTIONS...]
  local name=$1 corpus=$2
  shift 2
  step "fuzzing $name for $seconds seconds"
  "$build/fuzz/${name}_fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$@"
}
fuzz read_save "$corpus" -max_len=65536
fuzz parse_bytes "$corpus" -max_len=65536
fuzz scan_matches_tree "$corpus" -max_len=65536
fuzz catalog "$catalog_corpus" -max_len=8192 -dict=fuzz/catalog.dict
fuzz targets "$targets_corpus" -max_len=8192 -dict=fuzz/targets.dict
fuzz command_line "$command_line_corpus" -max_len=512
fuzz table_writer "$table_writer_corpus" -max_len=4096
