#!/usr/bin/env bash
# Installs what playing needs (skipped when present), builds the player, makes the sample game
# and plays it in a window; `./play.sh GAME_FOLDER` plays the game in that folder instead (its
# game.dat, with CONFIG.INI and GAME.BMP if it has them). Keys: arrows move, Z X C V A S Space
# are buttons 0 to 6, Shift and Ctrl 8 and 9 (button 7 has a key only when CONFIG.INI gives it
# one), Enter toggles full screen, Esc quits. ZD_JOBS sets the build's jobs (default: one a
# processor).
set -euo pipefail
usage() {
    echo "usage: ./play.sh [GAME_FOLDER]"
    echo "  builds the player and plays the sample game, or the game.dat of GAME_FOLDER"
    echo "  ZD_JOBS=N builds with N jobs (default: $(nproc), one a processor)"
}
game=""
case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    -*) echo "play.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
    echo "play.sh: one game folder at most" >&2
    usage >&2
    exit 2
fi
if [ $# -gt 0 ]; then
    if [ ! -d "$1" ]; then
        echo "play.sh: $1 is not a folder; give the folder that holds the game's game.dat" >&2
        exit 1
    fi
    game=$(cd "$1" && pwd)
fi
cd "$(dirname "$0")"
source scripts/jobs.sh
./scripts/install-deps.sh play
# Playing needs neither GoogleTest nor Google Benchmark; ./test.sh turns them on again.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_TESTS=OFF -DZD_BENCH=OFF >/dev/null
if [ -z "$game" ]; then
    cmake --build build/release -j "$jobs" --target player wuvorbis sample_game
    game=$PWD/build/release/game
else
    cmake --build build/release -j "$jobs" --target player wuvorbis
fi
# The player plays the game of its working folder and finds libwuvorbis.so beside itself.
bin=$PWD/build/release/bin
cd "$game"
exec "$bin/player"
