#!/usr/bin/env bash
# Builds the release artifacts into dist/ and tests them:
#
#   stockrill-VERSION.tar.gz                      the source distribution; pip install builds it
#   stockrill-VERSION-cp39-abi3-manylinux_...whl  the wheel (scripts/python-tests.sh builds it
#                                                 and runs the module tests under CPython 3.9
#                                                 to 3.13)
#   stockrill-VERSION-windows-x86_64.zip          stockrill.exe (scripts/windows.sh), README.md
#                                                 and LICENSE
#   SHA256SUMS                                    the checksums of the three
#
# The source distribution is tested by installing it with pip into a virtual environment of its
# own (build/venvs/sdist), which compiles it with the machine's compiler and libraries, and
# running the command and the module from there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

version=$(sed -n 's/^project(stockrill VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
tools=build/venvs/tools
dist=dist
# The machine's two cores are shared.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

rm -rf "$dist"
mkdir -p "$dist"

bash scripts/python-tests.sh
cp build/wheel/stockrill-"$version"-*.whl "$dist/"

# From the committed tree, exported: the working tree's build directories hold a Wine prefix
# whose drive Z: links to /, which the source distribution's file walk would follow.
step "building the source distribution of $(git rev-parse --short HEAD)"
sdist_tree=build/sdist-tree
rm -rf "$sdist_tree"
mkdir -p "$sdist_tree"
git archive --format=tar HEAD | tar -x -C "$sdist_tree"
quietly build/logs/sdist.log "$tools/bin/python" -m build --sdist --no-isolation -o "$dist" \
  "$sdist_tree"
sdist=$dist/stockrill-$version.tar.gz

step "testing the source distribution: pip install $sdist (compiles the module)"
sdist_venv=build/venvs/sdist
rm -rf "$sdist_venv"
quietly build/logs/sdist-install.log "$tools/bin/python" -m venv "$sdist_venv"
quietly build/logs/sdist-install.log "$sdist_venv/bin/python" -m pip install \
  --disable-pip-version-check "$sdist"
expected_version="stockrill $version"
actual_version=$("$sdist_venv/bin/stockrill" --version)
if [[ $actual_version != "$expected_version" ]]; then
  echo "the installed command says '$actual_version', not '$expected_version'" >&2
  exit 1
fi
"$sdist_venv/bin/stockrill" parse -c examples/sample.sav | grep -q '"type":"Seaport"'
"$sdist_venv/bin/python" -c 'import stockrill, sys
sys.exit(0 if stockrill.parse_save("examples/sample.sav") else "no stockpiles")'

bash scripts/windows.sh
step "packing the Windows executable"
zip_name=stockrill-$version-windows-x86_64
staging=build/release-zip/$zip_name
rm -rf "$staging"
mkdir -p "$staging"
cp build/windows/src/cli/stockrill.exe README.md LICENSE "$staging/"
root=$PWD
(cd "$staging/.." && "$root/$tools/bin/python" -m zipfile -c "$root/$dist/$zip_name.zip" "$zip_name")

step "writing SHA256SUMS"
(cd "$dist" && sha256sum -- *.tar.gz *.whl *.zip >SHA256SUMS)
ls -l "$dist"
