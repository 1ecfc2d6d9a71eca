#!/bin/bash
# Installs what is missing, builds from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
rm -rf build/test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release
cmake --build build/test -j"$(nproc)"
# The Debian package, from the same build; desktop.deb installs it.
bash scripts/package.sh build/test
cd build/test
# A test that hangs (a sound server gone wrong, say) fails after three minutes
# instead of holding up the whole run.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 180 -E '^main\.soak\.'
# The soak: a minute of key presses a side through each sound server, once.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -R '^main\.soak\.'
# Then every test again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and under ThreadSanitizer (builds of their own; about 6 minutes each on a
# 2-core machine).
cd ../..
bash scripts/sanitize.sh address
bash scripts/sanitize.sh thread
