#!/usr/bin/env bash
# Cross-compiles the stand-alone tool for 64-bit Windows with MinGW-w64 into
# build/windows/src/cli/stockrill.exe: one self-contained executable, with the C++ runtime and
# libuv linked in.
#
#   scripts/windows.sh          build
#   scripts/windows.sh --test   build, then run the command-line tests against it under Wine
#
# libuv and SQLite are built for Windows once, from Debian's source packages, into
# build/windows-libuv and build/windows-sqlite; to fetch those sources, the machine's Debian
# entries are copied as "deb-src" entries into /etc/apt/sources.list.d/stockrill-deb-src.sources
# (scripts/common.sh).
# With --test, STOCKRILL_BUILD_DIR may name a Linux build (scripts/test.sh makes build/release)
# whose output the Windows build's must match byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=false
case "${1-}" in
  --test) run_tests=true ;;
  "") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

source scripts/common.sh
bash scripts/setup.sh windows

toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
build=build/windows
libuv=build/windows-libuv
libuv_prefix=$PWD/$libuv/prefix
# The machine's two cores are shared.
jobs=2

if [[ ! -f $libuv_prefix/lib/libuv_a.a ]]; then
  step "building libuv for Windows from Debian's source package"
  source_dir=$(debian_source libuv1 "$libuv")
  # libuv 1.44 asks for CMake 3.4, which CMake 4 no longer emulates.
  quietly "$libuv/build.log" \
    cmake -S "$source_dir" -B "$libuv/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_POLICY_VERSION_MINIMUM=3.5 \
    -DCMAKE_INSTALL_PREFIX="$libuv_prefix"
  quietly "$libuv/build.log" cmake --build "$libuv/build" -j"$jobs"
  quietly "$libuv/build.log" cmake --install "$libuv/build"
fi

sqlite=build/windows-sqlite
if [[ ! -f $sqlite/prefix/lib/libsqlite3.a ]]; then
  step "building SQLite for Windows from Debian's source package"
  static_sqlite x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-ar "$sqlite"
fi

# CLI11 is header-only and serves as it is, but its package lies under /usr, next to the build
# machine's C headers, which must stay out of a cross build. A root of its own holds links to
# just its headers and its CMake package.
cli11_root=$PWD/$build/cli11
mkdir -p "$cli11_root/include" "$cli11_root/share/cmake"
ln -sfn /usr/include/CLI "$cli11_root/include/CLI"
ln -sfn /usr/share/cmake/CLI11 "$cli11_root/share/cmake/CLI11"

# Optimised as the Linux build (RelWithDebInfo) is, at -O2: at -O3 GCC 12 warns of overlapping
# copies inside std::string that cannot happen (-Wrestrict), which warnings as errors would stop.
# The executable is stripped.
step "configuring $build"
quietly build/logs/windows-configure.log \
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s \
  -DSTOCKRILL_TESTS=OFF -DSTOCKRILL_WERROR=ON "-DCMAKE_FIND_ROOT_PATH=$libuv_prefix;$PWD/$sqlite/prefix;$cli11_root"
step "building stockrill.exe"
quietly build/logs/windows-build.log cmake --build "$build" -j"$jobs" --target stockrill
exe=$PWD/$build/src/cli/stockrill.exe

# Self-contained: the executable imports Windows' own DLLs only.
foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -Eiv '^(kernel32|user32|advapi32|shell32|ws2_32|iphlpapi|psapi|userenv|msvcrt)\.dll$' ||
  true)
if [[ -n $foreign ]]; then
  echo "stockrill.exe needs DLLs that do not come with Windows: $foreign" >&2
  exit 1
fi
step "built $exe"

$run_tests || exit 0

# A Wine prefix of the project's own; the tests keep one Wine server running for their session.
export WINEPREFIX=$PWD/$build/wine
export WINEDEBUG=-all
export STOCKRILL_WINDOWS_EXE=$exe
step "running the command-line tests against stockrill.exe under Wine"
.venv/bin/python -m pytest tests/python/test_cli.py tests/python/test_quartermaster.py \
  tests/python/test_report.py tests/python/test_watch.py tests/python/test_history.py \
  tests/hostile/test_hostile_files.py -q
