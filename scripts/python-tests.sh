#!/usr/bin/env bash
# Builds the wheel once and runs the Python module tests under every CPython from 3.9 to 3.13
# that pyenv has on this machine, each in its own virtual environment with the wheel installed.
#
#   scripts/python-tests.sh [pytest arguments...]
#
# The wheel is compiled by zig for glibc 2.17 (cmake/zig/zig-cc), with libuv and SQLite built the
# same way from Debian's source packages and linked in, into build/wheel/raw; auditwheel checks it and
# tags it manylinux_2_17 into build/wheel, the one that is installed. The build tools live in
# build/venvs/tools (requirements-wheel.txt). Re-runs reuse the CMake build directory
# (build/wheel-build), libuv (build/wheel-libuv), SQLite (build/wheel-sqlite) and the virtual environments (build/venvs/pyXY).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
bash scripts/setup.sh wheel

pyenv_versions=${PYENV_ROOT:-/root/.pyenv}/versions
wheel_dir=build/wheel
venvs=build/venvs
platform=manylinux_2_17_x86_64
# The machine's two cores are shared.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

# The newest installed patch release of each minor version; free-threaded builds (3.13.0t) have
# no stable ABI and are left out.
interpreters=()
for minor in 9 10 11 12 13; do
  newest=$(find "$pyenv_versions" -maxdepth 1 -regex ".*/3\.$minor\.[0-9]+" -printf '%f\n' 2>/dev/null |
    sort -V | tail -n 1)
  if [[ -n $newest && -x $pyenv_versions/$newest/bin/python ]]; then
    interpreters+=("$pyenv_versions/$newest/bin/python")
  fi
done
if ((${#interpreters[@]} == 0)); then
  echo "no CPython from 3.9 to 3.13 under $pyenv_versions" >&2
  exit 1
fi

# A virtual environment with the packages that pip's arguments after its path name. It is made
# once and only touched again when those arguments or the files they name change; one whose
# interpreter is gone is made anew.
ensure_venv() {
  local python=$1 venv=$2
  shift 2
  local wanted=$* argument
  for argument in "$@"; do
    if [[ -f $argument ]]; then wanted+=" $(cat "$argument")"; fi
  done
  if ! "$venv/bin/python" -c '' 2>/dev/null; then
    rm -rf "$venv"
    quietly "$venv.log" "$python" -m venv "$venv"
  fi
  if [[ $(cat "$venv/.installed" 2>/dev/null) != "$wanted" ]]; then
    step "installing $* into $venv"
    quietly "$venv.log" "$venv/bin/python" -m pip install -q --disable-pip-version-check "$@"
    echo "$wanted" >"$venv/.installed"
  fi
}

# The build tools live in their own environment, so the build needs no isolation and reuses
# its build directory.
tools=$venvs/tools
ensure_venv "${interpreters[-1]}" "$tools" -r requirements-wheel.txt
export PATH=$PWD/$tools/bin:$PATH
export STOCKRILL_ZIG
STOCKRILL_ZIG=$("$tools/bin/python" -c 'import ziglang, os; print(os.path.dirname(ziglang.__file__))')/zig

# libuv for glibc 2.17, static only, so that the module links it in.
libuv=build/wheel-libuv
libuv_prefix=$PWD/$libuv/prefix
if [[ ! -f $libuv_prefix/lib/libuv.a ]]; then
  step "building libuv for the wheel from Debian's source package"
  source_dir=$(debian_source libuv1 "$libuv")
  CC=$PWD/cmake/zig/zig-cc quietly "$libuv/build.log" \
    cmake -S "$source_dir" -B "$libuv/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCMAKE_POLICY_VERSION_MINIMUM=3.5 -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DCMAKE_INSTALL_PREFIX="$libuv_prefix"
  quietly "$libuv/build.log" cmake --build "$libuv/build" -j"$CMAKE_BUILD_PARALLEL_LEVEL"
  quietly "$libuv/build.log" cmake --install "$libuv/build"
  # pkg-config names it -luv: with the shared library gone, that is the static one.
  rm "$libuv_prefix"/lib/libuv.so*
  ln -s libuv_a.a "$libuv_prefix/lib/libuv.a"
fi

# SQLite for glibc 2.17, static, from the source of Debian's own libsqlite3.
sqlite=build/wheel-sqlite
if [[ ! -f $sqlite/prefix/lib/libsqlite3.a ]]; then
  step "building SQLite for the wheel from Debian's source package"
  static_sqlite "$PWD/cmake/zig/zig-cc" ar "$sqlite"
fi

# CLI11 is header-only, but its package lies under /usr, next to the build machine's C headers,
# which must stay out of a build for another glibc: a root of its own holds links to just its
# headers and its CMake package. pkg-config looks at the libuv above only.
cli11_root=$PWD/$libuv/cli11
mkdir -p "$cli11_root/include" "$cli11_root/share/cmake"
ln -sfn /usr/include/CLI "$cli11_root/include/CLI"
ln -sfn /usr/share/cmake/CLI11 "$cli11_root/share/cmake/CLI11"

step "building the wheel (zig, glibc 2.17)"
rm -rf "$wheel_dir"
CC=$PWD/cmake/zig/zig-cc CXX=$PWD/cmake/zig/zig-c++ \
  CMAKE_PREFIX_PATH="$cli11_root:$PWD/$sqlite/prefix" PKG_CONFIG_LIBDIR=$libuv_prefix/lib/pkgconfig \
  quietly build/logs/wheel-build.log "$tools/bin/python" -m pip wheel . -q --no-deps \
  --no-build-isolation --disable-pip-version-check -w "$wheel_dir/raw" -C build-dir=build/wheel-build
step "checking the wheel with auditwheel and tagging it $platform"
quietly build/logs/wheel-repair.log "$tools/bin/auditwheel" repair --plat "$platform" \
  -w "$wheel_dir" "$wheel_dir"/raw/*.whl
wheel=$(ls "$wheel_dir"/*.whl)
"$tools/bin/auditwheel" show "$wheel" >build/logs/wheel-show.log
if ! tr -s ' \n' ' ' <build/logs/wheel-show.log | grep -q "platform tag: \"$platform\""; then
  cat build/logs/wheel-show.log >&2
  echo "auditwheel show does not name $platform" >&2
  exit 1
fi
step "auditwheel show names $platform: $wheel"

step "checking the stub against the module (mypy stubtest)"
"$tools/bin/python" -m pip install -q --disable-pip-version-check --force-reinstall --no-deps "$wheel"
"$tools/bin/python" -m mypy.stubtest stockrill

# The command-line tests run again through the installed command take most of a minute; the
# command is the same few lines over cli_main under every interpreter, so they run under the
# oldest only.
through_the_command=tests/python/test_module.py::test_the_command_line_tests_pass_through_the_installed_command
failed=()
for python in "${interpreters[@]}"; do
  only_once=()
  [[ $python == "${interpreters[0]}" ]] || only_once=(--deselect "$through_the_command")
  venv=$venvs/py$("$python" -c 'import sys; print("%d%d" % sys.version_info[:2])')
  ensure_venv "$python" "$venv" pytest numpy
  "$venv/bin/python" -m pip install -q --disable-pip-version-check --force-reinstall --no-deps "$wheel"
  step "running the module tests under $("$venv/bin/python" --version)"
  "$venv/bin/python" -m pytest tests/python/test_module.py tests/python/test_regiment.py \
    tests/python/test_readme.py::test_python_example_runs -q "${only_once[@]}" "$@" ||
    failed+=("$venv")
done

if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
