#!/usr/bin/env bash
# No code outside the doors can write what they hold: each case of tests/doors/door_writes.cpp
# writes past one and must be refused by the compiler with the text its line names; its first
# case, the same fields read and written through the doors, must compile.
#   scripts/check-doors.sh COMPILER [source dir]
set -uo pipefail
cxx=${1:?the C++ compiler}
root=${2:-$(dirname "$0")/..}
cd "$root" || exit 2
snippet=tests/doors/door_writes.cpp
export LC_ALL=C

cases=$(sed -n 's/^#\(el\)\{0,1\}if DOOR_CASE == \([0-9]*\)[[:space:]]*\/\/[[:space:]]*\(.*\)$/\2 \3/p' "$snippet")
[ -n "$cases" ] || { echo "$snippet holds no cases"; exit 2; }
bad=0
compiled=0
while read -r n what; do
    out=$("$cxx" -std=c++20 -fsyntax-only -DDOOR_CASE="$n" -Icore -Ilib -Iplatform "$snippet" 2>&1)
    rc=$?
    if [ "$what" = compiles ]; then
        if [ $rc -ne 0 ]; then
            echo "case $n must compile, but:"
            printf '%s\n' "$out" | head -20
            bad=1
        else
            compiled=1
        fi
        continue
    fi
    want=${what#refused: }
    if [ $rc -eq 0 ]; then
        echo "case $n writes past a door and compiles"
        bad=1
    elif ! grep -Eq "error: .*($want)" <<<"$out"; then
        echo "case $n is refused, but not with an error that says \"$want\":"
        printf '%s\n' "$out" | grep error | head -5
        bad=1
    fi
done <<<"$cases"
[ $compiled = 1 ] || { echo "no case compiled: the others prove nothing"; bad=1; }
exit $bad
