#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages and PyPI.
# Idempotent: packages already present are not fetched again, and the project's
# virtual environment (.venv) is created only once.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libcli11-dev libuv1-dev
  clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev libbenchmark-dev
  clang-format-16 clang-tidy-16
  g++-mingw-w64-x86-64-posix dpkg-dev wine wine64
)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

python=${PYTHON:-python3}
if [[ ! -x .venv/bin/python ]]; then
  "$python" -m venv .venv
fi
stamp=.venv/.requirements-installed
if [[ ! -f $stamp || requirements-dev.txt -nt $stamp ]]; then
  .venv/bin/python -m pip install -q --disable-pip-version-check -r requirements-dev.txt
  touch "$stamp"
fi
