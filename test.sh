#!/usr/bin/env bash
# Installs what the build needs (skipped when present), builds optimised and with
# AddressSanitizer + UndefinedBehaviorSanitizer, runs every test in both with CTest, then builds
# the fuzz targets with clang and runs each for a short fixed time on its seed corpus.
#   ./test.sh           everything (what CI runs)
#   ./test.sh --quick   the optimised build and its tests only
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    echo "usage: ./test.sh [--quick]"
    echo "  installs what the build needs, builds optimised and sanitized, runs every test in both, then the fuzzers"
    echo "  --quick   the optimised build and its tests only"
    echo "  ZD_JOBS=N builds and tests with N jobs (default: $(nproc), one a processor)"
    echo "  ZD_FUZZ_SECONDS=N runs each fuzzer N seconds (default: 30)"
}
quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
    echo "test.sh: one argument at most" >&2
    usage >&2
    exit 2
fi
source scripts/jobs.sh
fuzz_seconds=${ZD_FUZZ_SECONDS:-30}

./scripts/install-deps.sh

build_and_test() {  # dir, cmake options...
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    # A virtual display lets the OpenGL device be compared with the reference device.
    local wrap=""
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then wrap="xvfb-run -a -s -screen\ 0\ 1024x768x24"; fi
    (cd "$dir" && eval $wrap ctest -j "$jobs" --output-on-failure --timeout 600)
}

build_and_test build/release -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=ON -DZD_BENCH=ON
[ $quick = 1 ] && exit 0

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp:print_suppressions=0 \
    build_and_test build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_SANITIZE=ON -DZD_TESTS=ON -DZD_BENCH=OFF

# Fuzz targets: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZD_FUZZ=ON -DZD_SANITIZE=ON -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
status=0
pids=""
for exe in build/fuzz/bin/*_fuzz; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe" _fuzz)
    work=build/fuzz/corpus-$name
    rm -rf "$work" && mkdir -p "$work"
    log=build/fuzz/$name.log
    # One input of the play target starts and plays a whole game. It bounds each frame's CPU time
    # itself; libFuzzer's limit is wall-clock time, which a loaded machine stretches, and is there
    # for a run that hangs.
    timeout=10
    [ "$name" = play ] && timeout=180
    # New inputs go to the scratch corpus; the committed seeds are only read.
    "$exe" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout="$timeout" -print_final_stats=1 \
        "$work" "fuzz/corpus/$name" >"$log" 2>&1 &
    pids="$pids $!:$name"
done
for entry in $pids; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
        echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' build/fuzz/$name.log | grep -o '[0-9]*$') runs)"
    else
        echo "fuzz $name: FAILED"
        tail -n 60 "build/fuzz/$name.log"
        status=1
    fi
done
exit $status
