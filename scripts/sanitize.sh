#!/usr/bin/env bash
# sanitize.sh [DIR]: builds the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc) into DIR (default build-asan) and runs ctest there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build-asan}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DQELVAN_SANITIZE=ON -DQELVAN_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
# Leaks are faults too; a UB report ends the test (the build sets -fno-sanitize-recover).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
