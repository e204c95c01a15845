#!/usr/bin/env bash
# soak.sh [REPLIES [SEED]]: the soak against a faulty line, longer than the one ctest runs
# (default 50000 replies, about 15 minutes). Builds into build-rel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
replies=${1:-50000}
seed=${2:-7}
[[ $replies =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ ]] || { echo "usage: soak.sh [REPLIES [SEED]]" >&2; exit 2; }
bash scripts/build.sh build-rel -DQELVAN_BENCH=OFF
cmake --build build-rel --target tst_soak qelvan-vsupply -j"$(nproc)" >/dev/null
# The test watchdog would end a long run; give it room.
export QTEST_FUNCTION_TIMEOUT=$((replies * 100 + 600000))
SOAK_REPLIES=$replies SOAK_SEED=$seed QT_QPA_PLATFORM=offscreen \
    build-rel/tests/reliability/tst_soak -maxwarnings 0
