#!/usr/bin/env bash
# Prints Quillbox's figures against their floors in one table (see floor_bench.cpp).
# Usage: bench/floors.sh [--accounts N] [--runs N] [--cpu]; the build folder is $BUILD_DIR or build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" -j2 --target floor_bench >/dev/null
if [[ -n "${DISPLAY:-}" ]]; then
    exec "$build/bench/floor_bench" "$@"
fi
# The start-up rows need a display: a private virtual one.
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/floor_bench" "$@"
