#!/usr/bin/env bash
# bench.sh [--quick]: builds with optimisation into build-bench and prints one table of the
# performance figures, each beside its floor. Exits non-zero when a goal is missed.
# Takes about four minutes (the poll cadence alone needs 200 ticks of 500 ms); --quick
# takes under one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

quick=()
micro_time=0.5
case "${1:-}" in
--quick) quick=(--quick); micro_time=0.1 ;;
"") ;;
*) echo "usage: scripts/bench.sh [--quick]" >&2; exit 2 ;;
esac

dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQELVAN_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target qelvan-bench-micro qelvan-bench-e2e >/dev/null

export QT_QPA_PLATFORM=offscreen
rows=$(mktemp)
micro_csv=$(mktemp)
trap 'rm -f "$rows" "$micro_csv"' EXIT
log="$dir/bench-e2e.log"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')" >&2
echo "micro benchmarks..." >&2
"$dir/bench/qelvan-bench-micro" --benchmark_min_time="$micro_time" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$micro_csv" 2>/dev/null

# Median of the repetitions, real time, in the benchmark's own unit.
median() { awk -F, -v n="\"$1_median\"" '$1 == n { print $3, $5 }' "$micro_csv"; }
read -r whole whole_unit < <(median BM_ParseWhole)
read -r bytewise bytewise_unit < <(median BM_ParseBytewise)
read -r empty empty_unit < <(median BM_LogAppend/0)
read -r full full_unit < <(median BM_LogAppend/3900)
read -r panel panel_unit < <(median BM_PanelReceive)
burst=$(awk -F, '$1 == "\"BM_PanelReceiveBurst_median\"" { print $7 }' "$micro_csv")
awk -v w="$whole" -v wu="$whole_unit" -v b="$bytewise" -v bu="$bytewise_unit" \
    -v e="$empty" -v eu="$empty_unit" -v f="$full" -v fu="$full_unit" \
    -v p="$panel" -v pu="$panel_unit" -v lps="$burst" '
function us(t, u) { return u == "ns" ? t / 1000 : (u == "ms" ? t * 1000 : t) }
function row(fig, m, fl, r, g, ok) { printf "ROW|%s|%s|%s|%s|%s|%s\n", fig, m, fl, r, g, ok ? "yes" : "NO" }
BEGIN {
    w = us(w, wu); b = us(b, bu); e = us(e, eu); f = us(f, fu); p = us(p, pu)
    row("parse cost, whole reply", sprintf("%.3f µs", w), "", "", "≤ 1 µs per reply", w <= 1)
    row("parse cost, 1-byte chunks", sprintf("%.3f µs", b), "", "", "≤ 1 µs per reply", b <= 1)
    row("log append, 3,900-char log vs empty", sprintf("%.1f µs", f), sprintf("%.1f µs (empty)", e),
        sprintf("%.2f", f / e), "ratio ≤ 2", f / e <= 2)
    printf "ROW|window handling of one reply (no goal)|%.1f µs||||-\n", p
    if (lps > 0)
        printf "ROW|window handling of a 4 KiB burst, per line (no goal)|%.2f µs||||-\n", 1e6 / lps
}' >>"$rows"

echo "end-to-end benchmarks (progress and messages in $log)..." >&2
set +e
"$dir/bench/qelvan-bench-e2e" "${quick[@]}" >>"$rows" 2>"$log"
e2e=$?
set -e
grep '^e2e:' "$log" >&2 || true

echo
{
    echo "figure|measured|floor|ratio|goal|ok"
    echo "---|---|---|---|---|---"
    grep '^ROW|' "$rows" | cut -d'|' -f2-
} | column -t -s '|' -o ' | '

missed=$(grep -c '^ROW|.*|NO$' "$rows" || true)
if [ "$e2e" -ge 2 ]; then
    echo "an end-to-end run failed (exit $e2e); see $log" >&2
    exit 2
fi
if [ "$missed" -gt 0 ]; then
    echo "$missed goal(s) missed" >&2
    exit 1
fi
echo "all goals met" >&2
