#!/usr/bin/env bash
# Records the runs in tests/runs anew: builds the headless runner and the sample game, plays each
# NAME.input (its "# frames N" line gives the length) on a fresh copy of the sample game and
# writes NAME.digests. Commit the new digests with a message that says why they changed.
#   scripts/record-runs.sh [NAME...]     (default: every run; BUILD=dir picks the build, default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
runs=$root/tests/runs

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target headless sample_game -j "${JOBS:-6}" >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for input in "$runs"/*.input; do names+=("$(basename "$input" .input)"); done
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for name in "${names[@]}"; do
    input=$runs/$name.input
    frames=$(sed -n 's/^# frames \([0-9][0-9]*\)$/\1/p' "$input" | head -n 1)
    if [ -z "$frames" ]; then
        echo "record-runs: $input has no '# frames N' line" >&2
        exit 1
    fi
    # A fresh folder each time: no score table or configuration of an earlier play leaks in.
    game=$scratch/$name
    mkdir -p "$game"
    cp "$build/game/game.dat" "$game/"
    "$build/bin/headless" "$game" "$frames" --input "$input" --record "$runs" "$name" >/dev/null
    echo "recorded $name: $frames frames"
done
