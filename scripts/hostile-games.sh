#!/usr/bin/env bash
# Plays every game built to hurt that the tools make through a build, 300 frames each from where
# its hurt starts (the drawing ones, and the dearest sprite fields a real game draws, drawing every
# frame), and prints one line of what each cost (scripts/hostile-frames.sh, and for the
# slow sounds scripts/hostile-player.sh, which plays them in the player on SDL's dummy drivers).
# Exits non-zero where a run did not end well.
#   scripts/hostile-games.sh BUILD_DIR [FRAMES]
set -uo pipefail
build=${1:?usage: hostile-games.sh BUILD_DIR [FRAMES]}
frames=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for maker in make_loop_children_game make_emitter_loop_game make_trace_chain_game make_reach_joints_game \
    make_stop_shoot_game make_placements_game make_huge_counts_game make_empty_points_game \
    make_entry_hashes_game make_child_hashes_game \
    make_draw_orders_game make_formation_leaving_game make_next_stage_game make_on_wall_game; do
    "$here/hostile-frames.sh" "$build" "$maker" "$frames" 2>/dev/null || status=1
done
for maker in make_many_layers_game make_joint_fanout_game "make_sprite_field_game 65536x16" \
    "make_sprite_field_game 20000x32" "make_sprite_field_game 20000x32-linear"; do
    "$here/hostile-frames.sh" "$build" "$maker" "$frames" -- --draw-all 2>/dev/null || status=1
done
"$here/hostile-player.sh" "$build" make_slow_sounds_game "$frames" 2>/dev/null || status=1
for maker in make_long_sounds_game make_huge_book_game make_chained_music_game make_music_every_step_game; do
    "$here/hostile-player.sh" "$build" "$maker" "$frames" 2>/dev/null || status=1
done
"$here/hostile-player.sh" "$build" make_music_every_step_game "$frames" two 2>/dev/null || status=1
exit $status
