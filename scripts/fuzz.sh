#!/usr/bin/env bash
# fuzz.sh [SECONDS]    runs every fuzz target for SECONDS each (default 60)
# fuzz.sh --runs N     runs every fuzz target for N executions each (CI: 200000)
# Builds the targets with clang++-14 into build-fuzz. New inputs go to
# fuzz/corpus-work/<target> (not in the tree); the seeds in fuzz/corpus/<target> stay as
# they are. A crash leaves its input in build-fuzz/artifacts/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

limit=(-max_total_time=60)
if [[ ${1:-} == --runs ]]; then
    [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "fuzz.sh: --runs needs a number" >&2; exit 2; }
    limit=(-runs="$2")
elif [[ -n ${1:-} ]]; then
    [[ $1 =~ ^[0-9]+$ ]] || { echo "usage: fuzz.sh [SECONDS] | --runs N" >&2; exit 2; }
    limit=(-max_total_time="$1")
fi

cxx=${CXX_FUZZ:-clang++-14}
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in replyparser numbertext supplyengine; do
    work=fuzz/corpus-work/$target
    log=build-fuzz/fuzz_$target.log
    mkdir -p "$work"
    rc=0
    build-fuzz/fuzz_$target "${limit[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$target- \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    crashes=0
    if [[ $rc -ne 0 ]]; then
        crashes=1
        status=1
        grep -E 'ERROR|invariant broken|runtime error|Test unit written' "$log" | head -5 >&2 || true
    fi
    printf 'fuzz_%-13s executions %-10s crashes %s\n' "$target" "${runs:-?}" "$crashes"
done
exit $status
