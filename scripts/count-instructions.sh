#!/usr/bin/env bash
# Counts with callgrind the instructions of a frame, which stay the same on a loaded machine where
# times do not: compare builds (old commits too) by these counts.
#   scripts/count-instructions.sh BUILD_DIR [GAME_DIR]
# BUILD_DIR: an optimised build with the benchmarks (-DZD_TESTS=OFF -DZD_BENCH=ON).
# GAME_DIR: the sample game the stage frames play (default BUILD_DIR/game). Its maker changes from
#   commit to commit, so give every build you compare the same one.
# Prints one line a case: its name, the instructions of one frame, how many frames were counted.
#   BM_ObjectFrame/N: ZR_GAME::Update alone, the one measured frame after the three warm-up frames
#     (one iteration: this benchmark library reads --benchmark_min_time as seconds only, and a tiny
#     one stops after the first iteration).
#   BM_StageFrameReference/N: RunFrame alone, the mean of the benchmark's 60 measured frames, which
#     are the last 60 RunFrame calls of the process that plays the game (the bullets' top-up between
#     frames and the way to the stage are not counted). The case for 40,000 bullets must be in the
#     build: on an old commit, add ->Arg(40000) to BM_StageFrameReference and rebuild stage_bench.
#     The line says beside it the part of ZR_GAME::Update (the simulation, without the drawing).
# Every RunFrame or Update call is dumped on its own (--dump-before), then the frames are picked.
# The cases run side by side, one process each.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/count-instructions.sh BUILD_DIR [GAME_DIR]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
game=$(cd "${2:-$build/game}" && pwd)
[ -f "$game/game.dat" ] || { echo "count-instructions: no game.dat in $game" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "count-instructions: valgrind is not installed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/count-instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stage benchmark finds its game beside itself (bin/../game): a copy of it beside GAME_DIR.
mkdir -p "$work/stage/bin"
cp "$build/bin/stage_bench" "$work/stage/bin/"
ln -s "$game" "$work/stage/game"

# The simulation's part of a frame, said beside the stage frame's whole.
part='ZR_GAME::Update()'

# case name, binary, function counted and dumped, frames to take (the last ones), output folder
count() {
    local name=$1 exe=$2 fn=$3 frames=$4 out=$work/$5
    mkdir -p "$out"
    if ! grep -Eq "^$name(/|$)" <<<"$("$exe" --benchmark_list_tests)"; then
        echo "$name: no such case in this build"
        return
    fi
    valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" --collect-atstart=no --toggle-collect="$fn" \
        --dump-before="$fn" --dump-instr=no --dump-line=no \
        "$exe" --benchmark_filter="^$name(/.*)?$" --benchmark_min_time=0.000000001 >"$out/log" 2>&1 || true
    if grep -q "ERROR OCCURRED" "$out/log"; then
        echo "$name: the benchmark stopped: $(grep -m1 'ERROR OCCURRED' "$out/log")"
        return
    fi
    # The process with the most dumps ran the frames (the stage benchmark plays in a child).
    local pid
    pid=$(ls "$out" | sed -n 's/^cg\.\([0-9]*\)\.[0-9]*$/\1/p' | sort | uniq -c | sort -n | tail -n 1 | awk '{print $2}')
    if [ -z "$pid" ]; then
        echo "$name: callgrind made no dumps of $fn"
        return
    fi
    # Dump n holds the call before it; the last call is in the dump made at exit (no number).
    ls "$out" | grep "^cg\.$pid\.[0-9]*$" | sort -t. -k3,3n | sed "s|^|$out/|" >"$out/order"
    echo "$out/cg.$pid" >>"$out/order"
    local have
    have=$(wc -l <"$out/order")
    if [ "$have" -le "$frames" ]; then
        echo "$name: only $((have - 1)) calls of $fn, fewer than the $frames frames asked"
        return
    fi
    tail -n "$frames" "$out/order" >"$out/frames"
    local sim=""
    if [ "$fn" != "$part" ]; then
        # The drawing budget may leave draws out in one build and not in another; the simulation
        # alone is the same work in both.
        sim=$(while read -r f; do callgrind_annotate --inclusive=yes --threshold=100 "$f"; done <"$out/frames" |
            awk -v fn="???:$part [" -v n="$frames" -v part="$part" \
                'index($0, fn) { gsub(",", "", $1); s += $1 } END { printf ", of which %.0f in %s", s / n, part }')
    fi
    xargs grep -h '^summary:' <"$out/frames" | awk -v name="$name" -v n="$frames" -v sim="$sim" \
        '{ s += $2; c++ } END { if (c != n) { print name ": a dump without a summary"; exit } printf "%s %.0f instructions a frame%s (%d frame%s)\n", name, s / n, sim, n, n == 1 ? "" : "s" }'
}

object=$build/bin/objects_bench
stage=$work/stage/bin/stage_bench
count BM_ObjectFrame/10000 "$object" 'ZR_GAME::Update()' 1 o10k >"$work/1.txt" &
count BM_ObjectFrame/20000 "$object" 'ZR_GAME::Update()' 1 o20k >"$work/2.txt" &
count BM_StageFrameReference/1000 "$stage" 'RunFrame(bool)' 60 s1k >"$work/3.txt" &
count BM_StageFrameReference/10000 "$stage" 'RunFrame(bool)' 60 s10k >"$work/4.txt" &
count BM_StageFrameReference/40000 "$stage" 'RunFrame(bool)' 60 s40k >"$work/5.txt" &
wait
cat "$work"/[1-5].txt
