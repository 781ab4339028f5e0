#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/, once) and runs each one briefly over
# its corpus in fuzz/corpus/<name>/: first every stored input, then a few seconds of new ones.
# Fails on the first crash, sanitizer report or broken invariant; the input that caused it is
# kept in fuzz/crashes/ (not committed).
#
#   fuzz/run.sh                  all targets, FUZZ_SECONDS (default 5) of fuzzing each
#   fuzz/run.sh jet ini          only these targets
#   FUZZ_SECONDS=180 fuzz/run.sh a longer search; new inputs land in build-fuzz/fuzz-found/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-5}
targets=(script version ddl jet ini integer request csv)
if (($#)); then targets=("$@"); fi

if ! command -v clang++ >/dev/null; then
    echo "fuzz/run.sh: clang++ is missing (scripts/deps.sh installs it)" >&2
    exit 1
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUILLBOX_FUZZ=ON -DQUILLBOX_TESTS=OFF -DQUILLBOX_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p "$root/fuzz/crashes" "$build/fuzz-logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for target in "${targets[@]}"; do
    corpus="$root/fuzz/corpus/$target"
    found="$build/fuzz-found/$target"  # new inputs go here, never into the stored corpus
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$found"
    if "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$root/fuzz/crashes/$target-" "$found" "$corpus" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs, no finding"
    else
        echo "fuzz $target: FAILED (log $log)" >&2
        grep -E "invariant broken|ERROR:|runtime error|SUMMARY|Test unit written" "$log" >&2 || tail -20 "$log" >&2
        failed=1
    fi
done
exit "$failed"
