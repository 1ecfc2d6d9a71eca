#!/bin/bash
# Builds the Debian package of the three programs with CPack and prints its path.
#   bash scripts/package.sh              a Release build of its own in build/package
#   bash scripts/package.sh BUILD        an existing build folder (CI packages its test build)
# Install it with: apt install ./<the .deb>
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
build="${1:-build/package}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVOREL_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/vorel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/vorel_*.deb
