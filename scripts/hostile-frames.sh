#!/usr/bin/env bash
# Makes a game built to hurt with one of the tools' makers (make_*_game DIR [ARG]: game.dat and
# input.txt, printing the frame where the hurt starts as the last number of its output; MAKER may
# carry the maker's argument after a space, "make_sprite_field_game 20000x32") and plays
# it through the headless runner of a build for FRAMES frames from there, then says what it cost:
# the first frame's CPU and wall time (start-up included), the slowest and mean frame from the
# start of the hurt in the main thread's CPU time, how many took over half a second, the peak
# resident size, and the runner's exit status.
#   scripts/hostile-frames.sh BUILD_DIR MAKER [FRAMES] [-- HEADLESS_OPTIONS...]
set -euo pipefail
usage="usage: hostile-frames.sh BUILD_DIR MAKER [FRAMES] [-- HEADLESS_OPTIONS...]"
build=$(cd "${1:?$usage}" && pwd)
maker=${2:?$usage}
shift 2
frames=300
if [ $# -gt 0 ] && [ "$1" != "--" ]; then frames=$1; shift; fi
[ "${1:-}" = "--" ] && shift
work=$(mktemp -d /tmp/zd_hostile_XXXXXX)
trap 'rm -rf "$work"' EXIT
read -ra made <<<"$maker"
first=$("$build/bin/${made[0]}" "$work" "${made[@]:1}" | grep -o '[0-9]*' | tail -n 1)
first=${first:-0}
cd "$work"
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/bin/headless" . $((first + frames)) --input input.txt --dir . --cpu "$@" \
    >"$work/frames.txt" 2>"$work/stderr.txt"
status=$?
set -e
awk -v first="$first" -v status="$status" -v maker="$maker" '
    /^first_frame_wall_ms=/ { split($0, w, "="); wall = w[2] }
    /^peak_rss_kb=/ { split($0, r, "="); rss = r[2] / 1024 }
    /^emitters_max=/ { emitters = $0 }
    /^F=/ { split($1, f, "="); frame = f[2] + 0
            if (match($0, /cpu_ms=[0-9.]+/)) ms = substr($0, RSTART + 7, RLENGTH - 7) + 0
            if (!seen) { firstms = ms; seen = 1 }
            if (frame >= first) { n++; sum += ms; if (ms > worst) worst = ms; if (ms > 500) slow++ }
            if (match($0, /objects=[0-9]+/)) { o = substr($0, RSTART + 8, RLENGTH - 8) + 0; if (o > objects) objects = o } }
    END { printf "%s: exit %d; first frame %.1f ms CPU, %.1f ms wall; %d frames from frame %d: slowest %.1f ms CPU, mean %.1f ms, over 500 ms: %d; most objects %d; peak RSS %.0f MB\n",
                 maker, status, firstms, wall, n, first, worst, n ? sum / n : 0, slow, objects, rss
          if (emitters != "") print emitters }' "$work/frames.txt"
tail -n 5 "$work/stderr.txt" >&2
exit "$status"
