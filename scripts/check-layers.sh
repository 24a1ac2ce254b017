#!/usr/bin/env bash
# The layers stay strict: the core library includes only itself, and the platform layer includes
# only itself and the core library, never the definitions or the runtime above them.
#   scripts/check-layers.sh [source dir]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# The core is what lies in core: a file joins it by being put there.
is_core() { [ -f "core/$1" ]; }

bad=0
# One grep over a whole file set gives "file:#include "name"" lines; the rest is bash's own tests,
# so the check costs a few processes however many lines the sources have.
check() {  # own: 1 when a file's own directory may hold its includes, 0 when not; then dirs; files on stdin
    local own=$1 hit file name dir found
    shift
    while IFS= read -r hit; do
        file=${hit%%:*}
        name=${hit#*:}
        name=${name#*\"}
        name=${name%\"}
        is_core "$name" && continue
        found=0
        if [ "$own" = 1 ] && [ -f "${file%/*}/$name" ]; then found=1; fi
        for dir in "$@"; do [ -f "$dir/$name" ] && found=1; done
        if [ $found = 0 ]; then
            echo "$file includes \"$name\", which is above its layer"
            bad=1
        fi
    done < <(xargs -r -d '\n' grep -H -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' --)
}

check 0 < <(find core -name '*.cpp' -o -name '*.h' | sort)  # core headers only
check 1 platform < <(find platform -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)

[ $bad = 0 ] && echo "layers: platform and core include nothing above them"
exit $bad
