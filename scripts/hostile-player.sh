#!/usr/bin/env bash
# Makes a game built to hurt with one of the tools' makers (make_*_game DIR) and plays it with the
# player of a build on SDL's dummy video and audio drivers for FRAMES frames, then says what it
# cost: the time from the start to the first game frame (the start-up and game start, every sound
# built), the slowest and mean frame in the main thread's CPU time, how many took over half a
# second, and the peak resident size. The player takes no arguments: a small library loaded
# before it (LD_PRELOAD) notes the main thread's CPU time at each present of the game window
# (not the 320 by 240 loading window) and asks the player to quit after FRAMES of them.
#   scripts/hostile-player.sh BUILD_DIR MAKER [FRAMES [MAKER_ARGUMENTS...]]
set -euo pipefail
usage="usage: hostile-player.sh BUILD_DIR MAKER [FRAMES [MAKER_ARGUMENTS...]]"
build=$(cd "${1:?$usage}" && pwd)
maker=${2:?$usage}
frames=${3:-300}
shift $(($# < 3 ? $# : 3))
work=$(mktemp -d /tmp/zd_hostile_player_XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/$maker" "$work/game" "$@" >/dev/null
cat >"$work/frames.c" <<'SHIM'
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static FILE* out;
static long frames, wanted;
static double started;

static double now(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

__attribute__((constructor)) static void begin(void)
{
    started = now(CLOCK_MONOTONIC);
    out = fopen(getenv("ZD_FRAMES_LOG"), "w");
    wanted = atol(getenv("ZD_FRAMES"));
}

__attribute__((destructor)) static void end(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    if (out) fprintf(out, "peak_rss_kb=%ld\n", usage.ru_maxrss), fclose(out);
}

static void presented(SDL_Window* window)
{
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    if (w == 320 && h == 240) return;  /* the loading window */
    if (out) fprintf(out, "frame=%ld wall_ms=%.1f cpu_ms=%.3f\n", frames, now(CLOCK_MONOTONIC) - started, now(CLOCK_THREAD_CPUTIME_ID));
    if (++frames == wanted) {
        SDL_Event quit;
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static void (*real)(SDL_Renderer*);
    if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    presented(SDL_RenderGetWindow(renderer));
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    presented(window);
}
SHIM
cc -shared -fPIC -O2 -o "$work/frames.so" "$work/frames.c" $(pkg-config --cflags sdl2) -ldl
cd "$work/game"
set +e
# A sanitized player lets the library come before its sanitizer's runtime.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
ZD_FRAMES_LOG="$work/frames.txt" ZD_FRAMES="$frames" LD_PRELOAD="$work/frames.so" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 600 "$build/bin/player" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
set -e
awk -v status="$status" -v maker="$maker" '
    /^peak_rss_kb=/ { split($0, r, "="); rss = r[2] / 1024 }
    /^frame=/ { split($2, w, "="); split($3, c, "="); cpu = c[2] + 0
                if (n == 0) first = w[2]
                else { ms = cpu - last; sum += ms; if (ms > worst) worst = ms; if (ms > 500) slow++ }
                last = cpu; n++ }
    END { printf "%s in the player: exit %d; first frame at %.1f ms wall; %d frames: slowest %.1f ms CPU, mean %.1f ms, over 500 ms: %d; peak RSS %.0f MB\n",
                 maker, status, first, n, worst, (n > 1 ? sum / (n - 1) : 0), slow, rss }' "$work/frames.txt"
tail -n 5 "$work/stderr.txt" >&2
exit "$status"
