#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the player need; skipped when present.
# While another package tool holds a lock of apt or dpkg (an unattended upgrade on a fresh
# desktop, a software centre), it waits, saying for which lock and whom, up to ZD_LOCK_WAIT
# seconds (600) in all.
set -euo pipefail
packages="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libsdl2-dev libepoxy-dev \
libgl-dev libgl1-mesa-dri libstb-dev libvorbis-dev libgtest-dev libbenchmark-dev libpixman-1-dev xvfb xauth"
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

missing=""
for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    echo "installing:$missing"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends $missing
fi
