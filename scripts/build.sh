#!/usr/bin/env bash
# Configures and builds Quillbox into build/ (or the folder given as $BUILD_DIR).
# Extra CMake options may follow, e.g. scripts/build.sh -DQUILLBOX_SANITIZE=ON
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j2
