#!/usr/bin/env bash
# The layers stay strict: the core library includes only itself, and the platform layer includes
# only itself and the core library, never the definitions or the runtime above them.
#   scripts/check-layers.sh [source dir]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

core_headers="zd_bin.h zd_bytes.h zd_debug.h zd_filesys.h zd_list.h zd_math.h zd_random.h"
core_files="zd_bin.cpp zd_debug.cpp zd_filesys.cpp zd_random.cpp $core_headers"

is_core() {
    local h
    for h in $core_headers; do [ "$1" = "$h" ] && return 0; done
    return 1
}

bad=0
check() {  # file, the directories its own includes may come from
    local file=$1 line name dir found
    shift
    while IFS= read -r line; do
        name=$(printf '%s\n' "$line" | sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p')
        [ -n "$name" ] || continue
        is_core "$name" && continue
        found=0
        for dir in "$@"; do [ -f "$dir/$name" ] && found=1; done
        if [ $found = 0 ]; then
            echo "$file includes \"$name\", which is above its layer"
            bad=1
        fi
    done <"$file"
}

for f in $core_files; do
    [ -f "LIB/src/$f" ] || { echo "core file LIB/src/$f is missing"; bad=1; continue; }
    check "LIB/src/$f"  # core headers only
done
while IFS= read -r f; do
    check "$f" "$(dirname "$f")" platform
done < <(find platform -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)

[ $bad = 0 ] && echo "layers: platform and core include nothing above them"
exit $bad
