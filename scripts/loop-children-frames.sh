#!/usr/bin/env bash
# Plays the game whose enemy makes children of itself in a loop with no wait through the headless
# runner of a build, and says how long each of the 150 frames from the enemy's first took: the
# slowest, the mean and how many took more than half a second. Frame times come from when each
# frame's line reaches this script.
#   scripts/loop-children-frames.sh BUILD_DIR [FRAMES]
set -euo pipefail
build=$(cd "${1:?usage: loop-children-frames.sh BUILD_DIR [FRAMES]}" && pwd)
frames=${2:-150}
work=$(mktemp -d /tmp/zd_loop_children_XXXXXX)
trap 'rm -rf "$work"' EXIT
first=$("$build/bin/make_loop_children_game" "$work" | grep -o '[0-9]*$')
cd "$work"
# stdbuf preloads its own library, which the sanitized build must be told is fine.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy stdbuf -oL "$build/bin/headless" . $((first + frames)) --input input.txt --dir . |
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done |
    awk -v first="$first" '
        { split($2, f, "="); frame = f[2] + 0 }
        frame >= first && have { ms = ($1 - last) * 1000; n++; sum += ms; if (ms > worst) worst = ms; if (ms > 500) slow++
                                 if (match($0, /objects=[0-9]+/)) { o = substr($0, RSTART + 8, RLENGTH - 8) + 0; if (o > objects) objects = o } }
        { last = $1; have = 1 }
        END { printf "frames %d from frame %d: slowest %.1f ms, mean %.1f ms, over 500 ms: %d, most objects %d\n", n, first, worst, n ? sum / n : 0, slow, objects }'
