#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the player need; skipped when present.
set -euo pipefail
packages="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libsdl2-dev libepoxy-dev \
libgl-dev libgl1-mesa-dri libstb-dev libvorbis-dev libgtest-dev libbenchmark-dev libpixman-1-dev xvfb xauth"
missing=""
for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    echo "installing:$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

