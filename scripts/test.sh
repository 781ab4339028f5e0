#!/usr/bin/env bash
# Installs what is missing, builds Quillbox and runs every test:
# the suite, the suite again under AddressSanitizer + UndefinedBehaviorSanitizer,
# and each fuzz target briefly over its corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"

echo "== layers include only layers below them"
"$root/scripts/check-layers.sh"

echo "== build and test"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2 --timeout 600

echo "== install rules and the Debian package"
"$root/scripts/check-package.sh"

if [[ "${QUILLBOX_SKIP_SANITIZERS:-0}" != 1 ]]; then
    echo "== build and test under ASan + UBSan"
    # Benchmarks are not run here; leaving them out saves building them a second time.
    BUILD_DIR="$root/build-asan" BUILD_TYPE=Debug "$root/scripts/build.sh" -DQUILLBOX_SANITIZE=ON \
        -DQUILLBOX_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$root/build-asan" --output-on-failure -j2 --timeout 900 -LE nosan
fi

if [[ -x "$root/fuzz/run.sh" && "${QUILLBOX_SKIP_FUZZ:-0}" != 1 ]]; then
    echo "== fuzz targets over their corpora"
    "$root/fuzz/run.sh"
fi
