#!/usr/bin/env bash
# What the checked (sanitized) build costs, an old build against a new one, run back to back:
#   scripts/time-checked.sh OLD_BUILD NEW_BUILD [GAME_DIR]
# Both are sanitized builds with their tests (-DZD_SANITIZE=ON -DZD_BENCH=OFF -DZD_TESTS=ON).
# (a) The playthrough: each build's headless runner plays GAME_DIR (default NEW_BUILD/game) for
#     5300 frames with tests/data/inputs/playthrough.txt of this tree, its scores in a fresh folder;
#     the user+sys CPU of the process (the median of three, old and new in turn).
# (b) The whole test suite of each build, as test.sh runs it (ctest -j from scripts/jobs.sh, so
#     ZD_JOBS sets it, under xvfb-run when there is no display); its wall time.
# Prints each figure and new/old. The machine's load is printed before each run: on a shared
# machine say it with the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: scripts/time-checked.sh OLD_BUILD NEW_BUILD [GAME_DIR]" >&2
    exit 2
fi
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
game=$(cd "${3:-$new/game}" && pwd)
for b in "$old" "$new"; do
    grep -q '^ZD_SANITIZE:BOOL=ON' "$b/CMakeCache.txt" || { echo "time-checked: $b is not a sanitized build" >&2; exit 2; }
done
input=$here/tests/data/inputs/playthrough.txt
source "$here/scripts/jobs.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/time-checked.XXXXXX")
trap 'rm -rf "$work"' EXIT
wrap=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then wrap=(xvfb-run -a -s "-screen 0 1024x768x24"); fi

# The sanitizers' settings of test.sh, with the suppressions of the build's own tree.
sanitized() {  # build, command...
    local src
    src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")
    shift
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=$src/cmake/lsan.supp:print_suppressions=0 "$@"
}

play() {  # build, label: prints the CPU seconds
    rm -rf "${work:?}/$2" && mkdir -p "$work/$2"
    echo "$2 playthrough, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
    sanitized "$1" /usr/bin/time -f "%U %S" -o "$work/$2.time" \
        "$1/bin/headless" "$game" 5300 --input "$input" --dir "$work/$2" >"$work/$2.log" 2>&1 ||
        { echo "$2: the playthrough failed (last lines below)" >&2; tail -n 20 "$work/$2.log" >&2; exit 1; }
    awk '{ printf "%.2f", $1 + $2 }' "$work/$2.time"
}

suite() {  # build, label: prints the wall seconds
    echo "$2 suite (ctest -j $jobs), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
    local t0 t1 status=0
    t0=$(date +%s.%N)
    (cd "$1" && sanitized "$1" "${wrap[@]}" ctest -j "$jobs" --timeout 600 >"$work/$2.suite" 2>&1) || status=$?
    t1=$(date +%s.%N)
    # A failed suite still has its time, but say so: it may have stopped early.
    [ $status = 0 ] || { echo "$2: the suite failed: $(grep -m1 'tests passed' "$work/$2.suite")" >&2; grep -A30 'tests failed out of' "$work/$2.suite" >&2; }
    echo "$2 suite's slowest: $(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*Passed *\([0-9.]*\) sec/\2 s \1/p' "$work/$2.suite" | sort -nr | head -n 1)" >&2
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }'
}

# The playthrough takes about a second of CPU: three of each, taken in turn, and the median.
p=()
for round in 1 2 3; do p+=("$(play "$old" old) $(play "$new" new)"); done
median() { printf '%s\n' "${p[@]}" | awk -v c="$1" '{ print $c }' | sort -n | sed -n 2p; }
printf 'playthrough CPU, old and new in turn: %s\n' "${p[*]}" >&2
p_old=$(median 1)
p_new=$(median 2)
s_old=$(suite "$old" old)
s_new=$(suite "$new" new)
awk -v po="$p_old" -v pn="$p_new" -v so="$s_old" -v sn="$s_new" -v j="$jobs" 'BEGIN {
    printf "checked playthrough CPU (user+sys): old %.2f s, new %.2f s, new/old %.3f\n", po, pn, pn / po
    printf "sanitized suite wall (ctest -j %d): old %.1f s, new %.1f s, new/old %.3f\n", j, so, sn, sn / so
}'
