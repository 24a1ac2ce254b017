#!/usr/bin/env bash
# Installs the Debian packages that playing needs (`install-deps.sh play`) or that the build, the
# tests and the fuzzers need (no argument); skipped when present. While another package tool holds
# a lock of apt or dpkg (an unattended upgrade on a fresh desktop, a software centre), it waits,
# saying for which lock and whom, up to ZD_LOCK_WAIT seconds (600) in all. On a system without
# apt it says what to install by hand and leaves the rest to the build.
set -euo pipefail
play_packages="build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri \
libstb-dev libvorbis-dev"
test_packages="clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libpixman-1-dev xvfb xauth"
case "${1:-}" in
    play) packages=$play_packages ;;
    "") packages="$play_packages $test_packages" ;;
    *) echo "usage: install-deps.sh [play]" >&2; exit 2 ;;
esac
lock_wait=${ZD_LOCK_WAIT:-600}
poll=${ZD_LOCK_POLL:-5}
case $lock_wait in
    '' | *[!0-9]*) echo "install-deps: ZD_LOCK_WAIT is a whole number of seconds, not '$lock_wait'" >&2; exit 2 ;;
esac

# Microseconds from bash's clock: $SECONDS counts whole seconds from wherever the second fell when
# the script started, so a wait measured in it could end after a fraction of its bound.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# apt-get with the given arguments, tried again every few seconds while it fails on a lock that
# another process holds, until the wait runs out. apt's messages are read in English.
apt_get() {
    local log status lock holder said="" start
    start=$(now_us)
    log=$(mktemp)
    while :; do
        status=0
        $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1 || status=$?
        lock=$(sed -nE 's/.*Could not get lock ([^ ]*[^ .]).*/\1/p' "$log" | head -n 1)
        if [ "$status" = 0 ] || [ -z "$lock" ]; then
            cat "$log"
            rm -f "$log"
            return "$status"
        fi
        holder=$(sed -nE 's/.*It is held by (.*)$/\1/p' "$log" | head -n 1)
        holder=${holder:-another process}
        if [ $(($(now_us) - start)) -ge $((lock_wait * 1000000)) ]; then
            echo "install-deps: gave up after ${lock_wait} s waiting for the package lock $lock (held by $holder)" >&2
            cat "$log" >&2
            rm -f "$log"
            return "$status"
        fi
        if [ "$said" != "$lock $holder" ]; then
            echo "install-deps: waiting for the package lock $lock, held by $holder (apt-get $1; up to ${lock_wait} s in all)" >&2
            said="$lock $holder"
        fi
        sleep "$poll"
    done
}

if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
    # What each package holds, for systems that name their packages otherwise.
    {
        echo "install-deps: this system has no apt, so nothing was installed and the build goes on with what is here."
        echo "If it stops for want of one of these, install it (Debian's names, then what they hold):"
        echo "  build-essential cmake ninja-build pkg-config  a C++20 compiler (g++ 12 or clang 14), CMake 3.20 or later, Ninja, pkg-config"
        echo "  libsdl2-dev                                   SDL 2 (window, input, sound)"
        echo "  libepoxy-dev libgl-dev libgl1-mesa-dri        libepoxy and OpenGL"
        echo "  libstb-dev                                    the stb_image and stb_image_write headers"
        echo "  libvorbis-dev                                 libvorbis, libvorbisfile, libvorbisenc and libogg"
        if [ "$packages" != "$play_packages" ]; then
            echo "and for the tests:"
            echo "  libgtest-dev libbenchmark-dev libpixman-1-dev GoogleTest, Google Benchmark, pixman (optional)"
            echo "  clang libclang-rt-14-dev                      clang with libFuzzer and the sanitizers"
            echo "  xvfb xauth                                    a virtual X display for the OpenGL tests"
        fi
    } >&2
    exit 0
fi

missing=""
for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    echo "installing:$missing"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends $missing
fi
