#!/usr/bin/env bash
# Plays every game built to hurt of the registry (tools/hostile_games.tsv) through a build, 300
# frames each from where its hurt starts, and prints one line of what each cost: its run column
# says how (frames and draw-all: scripts/hostile-frames.sh, the latter drawing every frame; player:
# scripts/hostile-player.sh, the player on SDL's dummy drivers). Exits non-zero where a run did not
# end well, or where a row is not one the registry's header describes.
#   scripts/hostile-games.sh BUILD_DIR [FRAMES]
set -uo pipefail
build=${1:?usage: hostile-games.sh BUILD_DIR [FRAMES]}
frames=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
registry=$here/../tools/hostile_games.tsv
status=0
while IFS=$'\t' read -r maker run arguments _; do
    case $maker in '' | '#'*) continue ;; esac
    args=()
    [ "$arguments" != - ] && read -r -a args <<<"$arguments"
    case $run in
    frames | draw-all)
        options=()
        [ "$run" = draw-all ] && options=(-- --draw-all)
        "$here/hostile-frames.sh" "$build" "$maker" "$frames" ${args[@]+"${args[@]}"} ${options[@]+"${options[@]}"} 2>/dev/null </dev/null || status=1 ;;
    player)
        "$here/hostile-player.sh" "$build" "$maker" "$frames" "${args[@]}" 2>/dev/null </dev/null || status=1 ;;
    *)
        echo "$maker: no such run as '$run' in $registry" >&2
        status=1 ;;
    esac
done <"$registry"
exit $status
