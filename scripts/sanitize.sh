#!/bin/bash
# Builds everything from scratch with sanitizers and runs every test under them.
#   bash scripts/sanitize.sh address   AddressSanitizer + LeakSanitizer + UndefinedBehaviorSanitizer
#   bash scripts/sanitize.sh thread    ThreadSanitizer
# Any report fails the run. The build goes to build/sanitize-<kind>; the
# benchmarks are left out. SOAK_SECONDS sets the soak's length a side
# (default here 10: the soak is about timing, the rest is about memory and threads).
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-}"
case "$kind" in
  address|thread) ;;
  *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac
bash scripts/install-packages.sh
build="build/sanitize-$kind"
rm -rf "$build"
# -O1 with line tables only (-g1): reports keep their files and lines, and
# the build takes about half as long as with -O2 -g.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DVOREL_SANITIZE="$kind" -DVOREL_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

# A report ends the process with an error, so the test fails and ctest
# prints it with the test's output. No report needs suppressing: were one
# inside Qt, FFmpeg or libpulse, its suppression file would go in
# scripts/sanitizers/ and be named here (LSAN_OPTIONS=suppressions=...).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt, FFmpeg, libpulse and glib are not built with ThreadSanitizer: it sees
# neither their memory accesses nor the futexes Qt's own mutexes wait on, and
# reported the memory their code frees or copies as races with itself
# (QWaitCondition, QThreadPool, QImage::copy). ignore_noninstrumented_modules
# drops reports made inside those libraries and keeps every access made by our
# code and every pthread lock they take, which is how the handovers between
# our threads are seen. die_after_fork=0: QProcess (ffmpeg for the fixtures,
# the sound server's tools) forks from a process with threads and the child
# only calls exec, which is safe.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0"
# The sanitized program answers the sound server later than a release
# build does; timing limits in the sound tests get this much more (what is
# heard is still checked sample for sample).
export VOREL_TIMING_SLACK_MS="${VOREL_TIMING_SLACK_MS:-10}"
export SOAK_SECONDS="${SOAK_SECONDS:-10}"

cd "$build"
# Several times slower under the sanitizers: a hang still fails, after five minutes.
# The package is built and installed once, by the release run (label "package").
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -LE package
