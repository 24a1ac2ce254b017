#!/usr/bin/env bash
# Records the runs in tests/runs anew: builds the headless runner and the sample game, plays each
# NAME.input (its "# frames N" line gives the length) on a fresh copy of the sample game and
# writes NAME.digests. A run whose input has a "# files from INPUT" line starts from the working
# folder NAME.dir: INPUT (a path from the repository root) is played first on a scratch folder,
# saving what it writes, and its score.bin and replay files become NAME.dir. Commit the new
# digests and files with a message that says why they changed.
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

    from=$(sed -n 's/^# files from \(.*\)$/\1/p' "$input" | head -n 1)
    if [ -n "$from" ]; then
        # The play that makes the starting files, on a sample game and working folder of its own.
        maker=$scratch/$name.maker
        mkdir -p "$maker/game" "$maker/work"
        cp "$build/game/game.dat" "$maker/game/"
        made=$(grep -c '^[0-9A-Fa-f]' "$root/$from")
        "$build/bin/headless" "$maker/game" "$made" --input "$root/$from" --dir "$maker/work" --save >/dev/null
        if ! ls "$maker/work"/replay[0-9][0-9].bin >/dev/null 2>&1; then
            echo "record-runs: $from left no replay" >&2
            exit 1
        fi
        rm -rf "$runs/$name.dir"
        mkdir -p "$runs/$name.dir"
        cp "$maker/work"/score.bin "$maker/work"/replay[0-9][0-9].bin "$runs/$name.dir/"
        echo "made $name.dir from $from: $made frames"
    fi

    dir=()
    if [ -d "$runs/$name.dir" ]; then
        # The run's own copy of its starting files: the play may write there.
        mkdir -p "$game/work"
        cp -R "$runs/$name.dir/." "$game/work/"
        dir=(--dir "$game/work")
    fi
    "$build/bin/headless" "$game" "$frames" --input "$input" "${dir[@]}" --record "$runs" "$name" >/dev/null
    echo "recorded $name: $frames frames"
done
