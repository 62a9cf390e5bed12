#!/usr/bin/env bash
# Installs what the named parts of the project need, from Debian's packages and PyPI:
#
#   scripts/setup.sh PART...
#
#   build     the command: a C++23 compiler, CMake, Ninja, CLI11, libuv and SQLite
#   test      the tests of scripts/test.sh: GoogleTest, and pytest in the project's .venv
#   wheel     the wheel and source distribution (scripts/python-tests.sh, scripts/release.sh)
#   lint      clang-format and clang-tidy 16 (scripts/lint.sh)
#   fuzz      clang 16 with libFuzzer and libc++ (fuzz/run.sh)
#   windows   MinGW-w64 and Wine (scripts/windows.sh)
#   bench     Google Benchmark (bench/run.sh)
#   browser   headless Chromium, its driver and Java for the HTML validator
#             (scripts/browser-tests.sh)
#
# Every part but build includes build, and every part but build and wheel sets up .venv from
# requirements-dev.txt. Idempotent: packages already present are not fetched again, and .venv is
# created once and updated when requirements-dev.txt changes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

if (($# == 0)); then
  echo "usage: $0 PART... (build test wheel lint fuzz windows bench browser)" >&2
  exit 2
fi

debian_packages=(g++ cmake ninja-build pkg-config libcli11-dev libuv1-dev libsqlite3-dev)
venv=false
for part in "$@"; do
  case $part in
    build) ;;
    test) debian_packages+=(libgtest-dev libgmock-dev) venv=true ;;
    # Debian's sources of libuv and SQLite, built for the wheel's older glibc; SQLite's own build
    # writes its one-file source with tclsh.
    wheel) debian_packages+=(dpkg-dev make tcl) ;;
    # The lint build configures the tests, the benchmark and the Python module too.
    lint)
      debian_packages+=(libgtest-dev libgmock-dev libbenchmark-dev
        clang-16 libc++-16-dev libc++abi-16-dev clang-format-16 clang-tidy-16)
      venv=true
      ;;
    fuzz) debian_packages+=(clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev googletest) venv=true ;;
    windows) debian_packages+=(g++-mingw-w64-x86-64-posix dpkg-dev make tcl wine wine64) venv=true ;;
    bench) debian_packages+=(libbenchmark-dev) venv=true ;;
    # The Nu HTML validator runs on Java; any Java the machine has will do.
    browser)
      debian_packages+=(chromium chromium-driver)
      command -v java >/dev/null || debian_packages+=(default-jre-headless)
      venv=true
      ;;
    *)
      echo "$0: unknown part '$part'" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  step "installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  quietly build/logs/apt-get.log apt-get update -qq
  quietly build/logs/apt-get.log apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

$venv || exit 0
python=${PYTHON:-python3}
if [[ ! -x .venv/bin/python ]]; then
  step "creating the virtual environment .venv"
  quietly build/logs/venv.log "$python" -m venv .venv
fi
stamp=.venv/.requirements-installed
if [[ ! -f $stamp || requirements-dev.txt -nt $stamp ]]; then
  step "installing requirements-dev.txt into .venv"
  quietly build/logs/venv.log .venv/bin/python -m pip install -q --disable-pip-version-check \
    -r requirements-dev.txt
  touch "$stamp"
fi
