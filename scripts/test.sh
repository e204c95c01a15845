#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest: the suite, a short
# run of the benchmarks and fuzz targets (built and run, timings not judged), and the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== benchmarks, briefly =="
QT_QPA_PLATFORM=offscreen build/bench/qelvan-bench-micro --benchmark_min_time=0.05
build/bench/qelvan-bench-e2e --smoke

echo "== fuzz targets, 200000 executions each =="
bash scripts/fuzz.sh --runs 200000

echo "== the suite under the sanitizers =="
bash scripts/sanitize.sh
