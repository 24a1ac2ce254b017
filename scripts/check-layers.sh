#!/usr/bin/env bash
# The layers stay strict: the core library includes only itself, and the platform layer includes
# only itself and the core library, never the definitions or the runtime above them.
#   scripts/check-layers.sh [source dir]
set -uo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# The core is what lies in LIB/core: a file joins it by being put there.
is_core() { [ -f "LIB/core/$1" ]; }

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

while IFS= read -r f; do
    check "$f"  # core headers only
done < <(find LIB/core -name '*.cpp' -o -name '*.h' | sort)
while IFS= read -r f; do
    check "$f" "$(dirname "$f")" platform
done < <(find platform -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)

[ $bad = 0 ] && echo "layers: platform and core include nothing above them"
exit $bad
