#!/bin/bash
# Installs what is missing, builds from scratch and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
rm -rf build/test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Release
cmake --build build/test -j"$(nproc)"
cd build/test
# A test that hangs (a sound server gone wrong, say) fails after three minutes
# instead of holding up the whole run.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 180 -E '^main\.soak$'
# The soak holds a minute of key presses a side to timing goals through a
# real sound server; on a machine busy with other work a late server reply
# can miss one, so it gets up to three runs before it counts as failed.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -R '^main\.soak$' --repeat until-pass:3
# Then every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# (a build of its own; about 6 minutes on a 2-core machine).
cd ../..
bash scripts/sanitize.sh address
