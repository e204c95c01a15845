#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel beside the virtual supply.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
QELVAN_TARGETS="qelvan qelvan-vsupply" bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "qelvan: no display available (set DISPLAY, or run under xvfb-run)" >&2
    exit 1
fi
out=$(mktemp)
./build/sim/qelvan-vsupply --load 10 >"$out" &
supply=$!
trap 'kill "$supply" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do
    [ -s "$out" ] && break
    sleep 0.1
done
port=$(head -n 1 "$out")
if [ -z "$port" ] || ! kill -0 "$supply" 2>/dev/null; then
    echo "qelvan: the virtual supply did not start" >&2
    exit 1
fi
echo "Virtual supply on $port"
./build/src/app/qelvan --port "$port"
