#!/usr/bin/env bash
# Builds stockrill for speed, generates Foxhole saves of about 1 MB and 64 MB in
# both tag forms, and prints per save the median throughput and peak memory of
# every stage against the floors of reading the file and walking its tags.
#
#   bench/run.sh [--sizes 1,64] [--runs 5] [--hostile] [--hostile-scales 1,4]
#                [--baseline REV]
#
# --hostile adds saves shaped to cost a reader time or memory out of proportion
# to their size. --baseline REV also builds the git revision REV in a temporary
# worktree and prints its figures beside this build's, measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
bash scripts/setup.sh bench
export PATH="$PWD/.venv/bin:$PATH"

build_for_speed() {  # SOURCE_DIR BUILD_DIR
  step "building $2 for speed"
  quietly build/logs/bench-configure.log \
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTOCKRILL_BENCH=ON \
    -DSTOCKRILL_TESTS=OFF -DSTOCKRILL_PYTHON=ON -DPython_EXECUTABLE="$PWD/.venv/bin/python"
  quietly build/logs/bench-build.log cmake --build "$2" -j"$(nproc)"
}

arguments=()
baseline=""
while (($#)); do
  if [[ $1 == --baseline ]]; then
    baseline=${2:?--baseline needs a revision}
    shift 2
  else
    arguments+=("$1")
    shift
  fi
done

build=build/bench
build_for_speed . "$build"

if [[ -n $baseline ]]; then
  baseline_tree=build/bench-baseline
  git worktree remove --force "$baseline_tree" 2>/dev/null || true
  git worktree add --detach "$baseline_tree" "$baseline" >/dev/null
  trap 'git worktree remove --force "$baseline_tree"' EXIT
  build_for_speed "$baseline_tree" "$baseline_tree/build"
  arguments+=(--baseline-build "$baseline_tree/build" --baseline-name "$baseline")
fi

.venv/bin/python bench/run.py --build "$build" --python "$PWD/.venv/bin/python" \
  ${arguments[@]+"${arguments[@]}"}
