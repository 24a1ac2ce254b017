#!/usr/bin/env bash
# Installs what the build needs (skipped when present), builds the player, makes the sample game
# and plays it in a window. Keys: arrows move, Z X C V A S Space Shift Ctrl are buttons 0 to 9
# (CONFIG.INI changes them), Enter toggles full screen, Esc quits.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target player wuvorbis sample_game
cd build/release/game
exec ../bin/player
