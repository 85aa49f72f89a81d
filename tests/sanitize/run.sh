#!/usr/bin/env bash
# The program under AddressSanitizer and UndefinedBehaviorSanitizer: one clang
# build with both (any finding stops the process), in which ctest runs the
# tests that run our code itself (the unit tests, the terminal property test,
# the fuzz targets' corpora and the tmux scenarios, which then run the
# sanitized program), and then each fuzz target fuzzes for a bounded time.
# Any finding fails the run. Leaks are checked as each program exits; the
# program built so leaves its terminal's session first, since a terminal that
# goes away could otherwise hang the check (leak_check_apart.cpp says how).
# The browser tests run the page's WebAssembly, which no sanitizer sees, and
# the X emulator tests check the emulators' pixels, which the native build's
# tests already do: they are left out.
#
#   tests/sanitize/run.sh [BUILD_DIR]      (default build-asan)
#
# SUDBINKA_FUZZ_SECONDS sets each fuzz target's time (default 30).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-asan}
fuzz_seconds=${SUDBINKA_FUZZ_SECONDS:-30}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "FAIL: clang++ not found; the sanitizer run needs clang and its runtimes" \
        "(apt-get install clang libclang-rt-14-dev)"
    exit 1
fi

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DSUDBINKA_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"

asan_options=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
ubsan_options=print_stacktrace=1:halt_on_error=1

echo "== the unit, property, fuzz corpus and tmux tests under the sanitizers"
# Reports go to files as well as failing the test, so one from a program run
# inside tmux or a pseudo-terminal is not lost with its screen.
reports="$(cd "$build" && pwd)/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
tests_status=0
ASAN_OPTIONS="$asan_options:log_path=$reports/asan" \
UBSAN_OPTIONS="$ubsan_options:log_path=$reports/ubsan" \
    ctest --test-dir "$build" --output-on-failure -j2 --no-tests=error \
        -L '^(unit|property|fuzz|terminal)$' ||
    tests_status=1
if [ -n "$(ls -A "$reports")" ]; then
    echo "FAIL: sanitizer reports:"
    for f in "$reports"/*; do
        echo "--- $f"
        cat "$f"
    done
    tests_status=1
fi
if [ $tests_status -ne 0 ]; then
    echo "FAIL: tests under the sanitizers"
    exit 1
fi

export ASAN_OPTIONS="$asan_options"
export UBSAN_OPTIONS="$ubsan_options"

echo "== fuzzing, ${fuzz_seconds}s a target"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for target in key_decoder console program; do
    fuzzer="$build/tests/sudbinka_fuzz_$target"
    # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    log="$artifacts/$target.log"
    if "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
        echo "$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no findings"
    else
        echo "FAIL: $target fuzzer found a fault; its input is in $artifacts/$target-*"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
