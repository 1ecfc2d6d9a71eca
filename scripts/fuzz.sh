#!/bin/bash
# Builds the fuzz targets (fuzz/, clang and libFuzzer) and runs each in turn,
# then prints per target the executions, the coverage and the findings.
#
#   bash scripts/fuzz.sh             each target up to a million executions or 15 minutes
#   bash scripts/fuzz.sh 3600        each target for an hour
#   bash scripts/fuzz.sh 60 ram list only the named targets
#
# Inputs that found something are kept in build/fuzz/findings/<target>/, the
# grown corpora in build/fuzz/corpus/<target>/ (a later run goes on from
# them), each run's output in build/fuzz/logs/<target>.log. Exits non-zero
# when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-900}
# The million-run cap applies to the standard run only; a run asked for by
# time goes on for that time. FUZZ_RUNS sets the cap either way.
if [ $# -ge 1 ]; then runs=${FUZZ_RUNS:--1}; shift; else runs=${FUZZ_RUNS:-1000000}; fi
all=(recording ram gblines list exam_ini reminder_ini study_ini datetext)
targets=("${@:-${all[@]}}")

cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz

# Two of ASan's own stores would pass the 256 MB limit on the whole process
# by themselves: freed memory held back (256 MB by default; 16 MB still
# catches a use after free in inputs of this size), and the call stack of
# every allocation, which through FFmpeg's frames yields ever new stacks and
# grows by about 100 bytes an execution. A finding is run again below with
# full stacks for its report.
export ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=0:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
full_stacks=quarantine_size_mb=16:detect_leaks=1
# The inputs go to files in memory where possible (see fuzz/FuzzFile.h).
TMPDIR=$(mktemp -d /dev/shm/vorel-fuzz.XXXXXX 2>/dev/null || mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

printf '%-12s %10s %8s %6s %7s  %s\n' target executions seconds cov ft findings
failed=0
for t in "${targets[@]}"; do
    work=build/fuzz/corpus/$t findings=build/fuzz/findings/$t log=build/fuzz/logs/$t.log
    mkdir -p "$work" "$findings" build/fuzz/logs
    before=$(ls "$findings" | wc -l)
    start=$(date +%s)
    rc=0
    build/fuzz/fuzz_$t -rss_limit_mb=256 -malloc_limit_mb=256 -timeout=1 \
        -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
    elapsed=$(( $(date +%s) - start ))
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    found=$(( $(ls "$findings" | wc -l) - before ))
    note=$found
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
        failed=1
        note="$found: $(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|ERROR: libFuzzer: [a-z-]+|check failed: .*|runtime error: .*' "$log" || echo "exit $rc") (see $log)"
        # The newest finding once more, with the allocation stacks left out above.
        newest=$(ls -t "$findings" | head -1)
        if [ -n "$newest" ]; then
            ASAN_OPTIONS=$full_stacks build/fuzz/fuzz_$t "$findings/$newest" >"$log.repro" 2>&1 || true
            note="$note, again with full stacks in $log.repro"
        fi
    fi
    printf '%-12s %10s %8s %6s %7s  %s\n' "$t" "${execs:-?}" "$elapsed" "${cov:-?}" "${ft:-?}" "$note"
done
exit $failed
