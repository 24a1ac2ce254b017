#!/usr/bin/env bash
# Installs what the build needs (skipped when present), builds the player, makes the sample game
# and plays it in a window; `./play.sh GAME_FOLDER` plays the game in that folder instead (its
# game.dat, with CONFIG.INI and GAME.BMP if it has them). Keys: arrows move, Z X C V A S Space
# are buttons 0 to 6, Shift and Ctrl 8 and 9 (button 7 has a key only when CONFIG.INI gives it
# one), Enter toggles full screen, Esc quits.
set -euo pipefail
game=""
if [ $# -gt 0 ]; then
    if [ ! -d "$1" ]; then
        echo "play.sh: $1 is not a folder; give the folder that holds the game's game.dat" >&2
        exit 1
    fi
    game=$(cd "$1" && pwd)
fi
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ -z "$game" ]; then
    cmake --build build/release -j "$(nproc)" --target player wuvorbis sample_game
    game=$PWD/build/release/game
else
    cmake --build build/release -j "$(nproc)" --target player wuvorbis
fi
# The player plays the game of its working folder and finds libwuvorbis.so beside itself.
bin=$PWD/build/release/bin
cd "$game"
exec "$bin/player"
