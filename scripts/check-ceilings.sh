#!/usr/bin/env bash
# The list of ceilings (core/zd_ceilings.h) is the only place each ceiling's value is written, and
# what tells of the ceilings agrees with it:
#   - no declaration named like a ceiling (_MAX, MAX_, _LIMIT, _BUDGET, CEILING) outside the list
#     but an alias of a row (NAME = ZD_CEILING::ROW) or a format constant of the allow-list below;
#   - no gate (a file that reads a row) writes the row's value again as a number;
#   - docs/ARCHITECTURE.md's table of ceilings has one row for each, in the list's order, with its
#     value, unit and what happens past it, a gate file that reads it, unit tests that exist and the
#     games of the registry (tools/hostile_games.tsv) that reach it;
#   - the README's limits table gives each ceiling it names its value;
#   - the registry's rows name ceilings of the list, runs the script knows, makers and tests that exist.
#   scripts/check-ceilings.sh [source dir]
#   scripts/check-ceilings.sh --self-test [source dir]   plants faults in a copy and wants each found
set -uo pipefail

# Declarations named like ceilings that are none: the format's own sizes and slots, ranges of an
# enum, fixed tables of the platform, and bounds of a fuzz target's input. FILE:NAME, then why.
ALLOWED=(
    core/zd_bin.h:ROWS_MAX                  # keys of a reader's static key set: code, not data
    platform/audio/zd_audio.cpp:RATE_MAX    # a wave's rate range, the format record's validity
    platform/audio/zd_audio.h:AUDIO_VOLUME_MAX  # a volume level, not a bound
    platform/zd_soundbuffer.cpp:FORMAT_RECORD_MAX  # the wave format record's longest form
    platform/gfx/zd_gfx.h:GFX_BLENDOP_MAX   # an enum's range
    platform/gfx/zd_gfx_image.cpp:STBI_MAX_DIMENSIONS  # stb's own bound, set to GFX_MAX_SIDE
    platform/zd_system.h:MAX_PADS           # pads the platform reads: a fixed table
    platform/zd_system.h:MAX_ADAPTERS       # displays the platform lists: a fixed table
    platform/os/zd_input.h:MAX_SCANCODES    # keys one virtual-key code stands for: a fixed table
    lib/zd_script.cpp:CELL_MAX              # a sheet's grid: the format
    lib/zd_script.h:GRID_MAX                # a sheet's grid: the format
    lib/zd_script.h:ENTRY_MAX               # a script's entry sheets: the format
    lib/zd_object.h:PARAM_MAX               # slots of a record: the format
    lib/zd_object.h:ITEM_MAX                # slots of a record: the format
    lib/zd_project.h:CATEGORY_MAX           # slots of a record: the format
    lib/zd_project.h:PARAM_MAX              # slots of a record: the format
    lib/zd_project.h:KIND_MAX               # the definition kinds: the format
    lib/zd_player.h:MOVEDELAY_MAX           # a field's range: the format
    lib/zd_player.h:MAXSPEED_MAX            # the speed levels: the format
    lib/zr_cmd_vars.cpp:PROP_LIFE_MAX       # a property's number
    lib/zr_replay.h:RUN_MAX                 # the longest run one replay entry encodes: the format
    lib/zr_object_update.cpp:OFFSCREEN_LIMIT  # a rule of play: frames off the screen
    lib/zr_replay.cpp:MAX_CAPACITY          # an int32 array's range, not a choice
    bench/objects_bench.cpp:CEILING_BULLETS  # a benchmark's field, from LIVE_OBJECTS_MAX
    fuzz/play_fuzz.cpp:MAX_EDITS            # the fuzz target's input, not the player's
    fuzz/play_fuzz.cpp:HASHES_MAX           # the fuzz target's input, not the player's
)
# Numbers at a gate that equal a row's value and mean something else: FILE|NUMBER|TEXT OF THE LINE.
LITERALS_ALLOWED=(
    'lib/zr_object.cpp|65536|Zoom = 65536'  # a zoom of 1 in 16.16
)
SOURCES=(core platform lib app tools bench fuzz)
NAMED='[A-Z0-9_]*(_MAX|MAX_|_LIMIT|_BUDGET|CEILING)[A-Z0-9_]*'

self_test() {
    local src work out status=0
    src=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
    work=$(mktemp -d "${TMPDIR:-/tmp}/zd_check_ceilings_XXXXXX") || exit 2
    trap 'rm -rf "$work"' EXIT
    plant() {  # what, then the edit in the copy; the check must fail and say `what`
        local what=$1
        shift
        rm -rf "$work/tree" && mkdir "$work/tree"
        (cd "$src" && tar -cf - "${SOURCES[@]}" scripts tests/*.cpp docs README.md) | tar -xf - -C "$work/tree" || exit 2
        (cd "$work/tree" && eval "$*") || { echo "self-test: could not plant: $what"; status=1; return; }
        if out=$(bash "$work/tree/scripts/check-ceilings.sh" "$work/tree" 2>&1); then
            echo "self-test: the check passed with $what planted"
            status=1
        elif [ -n "${ZD_CHECK_VERBOSE:-}" ]; then
            printf '%s:\n%s\n' "$what" "$out"
        fi
        if [ -n "$out" ] && ! grep -qF -- "$what" <<<"$out"; then
            echo "self-test: with $what planted the check failed without naming it:"
            echo "$out"
            status=1
        fi
    }
    out=$(bash "$src/scripts/check-ceilings.sh" "$src" 2>&1) || { echo "self-test: the unplanted tree fails:"; echo "$out"; exit 1; }
    plant "VOLLEY_MAX = 1000" "sed -i 's/= ZD_CEILING::VOLLEY_BULLETS_MAX;/= 1000;/' lib/zr_danmak.cpp"
    plant "SPARE_MAX = 12" "echo 'constexpr int SPARE_MAX = 12;' >>lib/zr_danmak.cpp"
    plant "writes 4194304" "echo '// 4194304' >>lib/zr_game.h"
    plant "TRACE_LENGTH_MAX: the page gives 65,535" \
        "sed -i 's/^| \`TRACE_LENGTH_MAX\` | 65,536 |/| \`TRACE_LENGTH_MAX\` | 65,535 |/' docs/ARCHITECTURE.md"
    plant "no row on the page for VORBIS_LINKS_MAX" "sed -i '/^| \`VORBIS_LINKS_MAX\` |/d' docs/ARCHITECTURE.md"
    plant "the README's row naming VORBIS_LINKS_MAX" "sed -i '/VORBIS_LINKS_MAX/s/256 chained links/255 chained links/' README.md"
    plant "names GFX_MAX_PIXELS, which is no row" "sed -i 's/(\`TEXTURE_PIXELS_MAX\`,/(\`GFX_MAX_PIXELS\`,/' README.md"
    plant "make_reach_joints_game" "sed -i 's/^\(make_reach_joints_game\t[^\t]*\t[^\t]*\t\)[^\t]*/\1-/' tools/hostile_games.tsv"
    [ $status = 0 ] && echo "ceilings self-test: every planted fault was found"
    exit $status
}
[ "${1:-}" = --self-test ] && self_test "${2:-}"

root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2
list=core/zd_ceilings.h page=docs/ARCHITECTURE.md readme=README.md registry=tools/hostile_games.tsv
bad=0
fail() { echo "$*"; bad=1; }

# "1,234,567"
commas() { local n=$1 out=""; while [ ${#n} -gt 3 ]; do out=",${n: -3}$out"; n=${n:0:${#n}-3}; done; echo "$n$out"; }

# The list's rows.
declare -A VALUE UNIT PAST EXPR ALIASES
NAMES=()
in_rows=0
while IFS= read -r line; do
    if [ $in_rows = 0 ]; then
        [[ $line == '#define ZD_CEILING_ROWS(X)'* ]] && in_rows=1
        continue
    fi
    if [[ $line =~ ^[[:space:]]*X\(([A-Z0-9_]+),\ ([0-9\ \<\*]+),\ \"([^\"]*)\",\ \"([^\"]*)\"\)[[:space:]]*(\\?)$ ]]; then
        name=${BASH_REMATCH[1]}
        [[ $name == *_MAX ]] || fail "$list: $name is not spelled as a ceiling (NAME_MAX)"
        [ -n "${VALUE[$name]:-}" ] && fail "$list: $name has two rows"
        VALUE[$name]=$((BASH_REMATCH[2]))
        UNIT[$name]=${BASH_REMATCH[3]}
        PAST[$name]=${BASH_REMATCH[4]}
        EXPR[$name]=${BASH_REMATCH[2]}
        NAMES+=("$name")
        [ -z "${BASH_REMATCH[5]}" ] && break
    else
        fail "$list: a row the check cannot read: $line"
        [[ $line == *\\ ]] || break
    fi
done <"$list"
[ ${#NAMES[@]} -gt 0 ] || { echo "$list: no rows"; exit 1; }

is_allowed() { local a; for a in "${ALLOWED[@]}"; do [ "$a" = "$1" ] && return 0; done; return 1; }

# Declarations named like ceilings, and the aliases of the rows.
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    decl=${rest#*:}
    [ "$file" = "$list" ] && continue
    if [[ $decl =~ ^#[[:space:]]*define[[:space:]]+([A-Z0-9_]+)[[:space:]]*(.*)$ ]]; then
        name=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    else
        name=${decl%%[ =]*} value=${decl#*=}
        value=${value#"${value%%[! ]*}"}
    fi
    if [[ $value =~ ^ZD_CEILING::([A-Z0-9_]+)[[:space:]]*$ ]]; then
        row=${BASH_REMATCH[1]}
        if [ -n "${VALUE[$row]:-}" ]; then ALIASES[$row]+=" $name"; else fail "$file:$lineno: $name names no row of the list ($row)"; fi
    elif ! is_allowed "$file:$name"; then
        fail "$file:$lineno: $name = $value is declared outside the list of ceilings ($list); read it from there, or allow it in scripts/check-ceilings.sh as a format constant"
    fi
done < <({
    grep -rnoE "\\b$NAMED\\b[[:space:]]*=[^=][^,;}]*" "${SOURCES[@]}" --include='*.h' --include='*.cpp' --include='*.c'
    grep -rnoE "^[[:space:]]*#[[:space:]]*define[[:space:]]+$NAMED\\b.*" "${SOURCES[@]}" --include='*.h' --include='*.cpp' --include='*.c' |
        sed -E 's/:[[:space:]]*#/:#/'
    # Aliases whose own name does not look like a ceiling's.
    grep -rnoE "\\b[A-Z][A-Z0-9_]*[[:space:]]*=[[:space:]]*ZD_CEILING::[A-Z0-9_]+" "${SOURCES[@]}" --include='*.h' --include='*.cpp' |
        grep -vE ":$NAMED[[:space:]]*="
} | sed -E 's/[[:space:]]+$//' | sort -u)

# The gates write no row's value again.
for name in "${NAMES[@]}"; do
    v=${VALUE[$name]}
    pattern="(^|[^0-9A-Za-z_.])$v([^0-9.]|$)"
    [ "$v" -lt 1000 ] && pattern=""
    e=${EXPR[$name]}
    if [[ $e =~ ^([0-9]+)\ \<\<\ ([0-9]+)$ ]]; then
        shift_pattern="(^|[^0-9])${BASH_REMATCH[1]}[uUlL]*[)}]?[[:space:]]*<<[[:space:]]*${BASH_REMATCH[2]}([^0-9]|$)"
        pattern=${pattern:+$pattern|}$shift_pattern
    fi
    [ -z "$pattern" ] && continue
    while IFS= read -r file; do
        [ "$file" = "$list" ] && continue
        while IFS= read -r hit; do
            for a in "${LITERALS_ALLOWED[@]}"; do
                IFS='|' read -r afile avalue atext <<<"$a"
                [ "$afile" = "$file" ] && [ "$avalue" = "$v" ] && [[ $hit == *"$atext"* ]] && continue 2
            done
            fail "$file:${hit%%:*}: writes ${v} again (${name}, a gate of the list): ${hit#*:}"
        done < <(grep -nE "$pattern" "$file")
    done < <(grep -rlE "ZD_CEILING::$name\\b" "${SOURCES[@]}")
done

# The registry.
declare -A REACHED_BY
while IFS=$'\t' read -r maker run arguments reaches e2e what extra; do
    case $maker in '' | '#'*) continue ;; esac
    [ -n "$what" ] && [ -z "${extra:-}" ] || fail "$registry: $maker: a row has six fields separated by tabs"
    [ -f "tools/$maker.cpp" ] || fail "$registry: $maker: no such maker (tools/$maker.cpp)"
    case $run in frames | draw-all | player) ;; *) fail "$registry: $maker: no such run as '$run'" ;; esac
    if [ "$reaches" != - ]; then
        IFS=, read -r -a ceilings <<<"$reaches"
        for c in "${ceilings[@]}"; do
            if [ -z "${VALUE[$c]:-}" ]; then fail "$registry: $maker reaches $c, which is no ceiling of the list"; continue; fi
            [[ " ${REACHED_BY[$c]:-} " == *" $maker "* ]] || REACHED_BY[$c]+=" $maker"
        done
    fi
    if [ "$e2e" != - ]; then
        grep -qE "^TEST(_F|_P)?\\(${e2e%%.*}, ${e2e#*.}\\)" tests/*.cpp || fail "$registry: $maker: no test $e2e"
    fi
done <"$registry"

# The architecture page's table.
declare -A ONPAGE
order=()
while IFS= read -r line; do
    IFS='|' read -r -a cells <<<"$line"
    [ ${#cells[@]} = 8 ] || { fail "$page: a row of the table of ceilings without its seven cells: $line"; continue; }
    trim() { local s=$1; s=${s#"${s%%[! ]*}"}; echo "${s%"${s##*[! ]}"}"; }
    name=$(trim "${cells[1]}") name=${name//\`/}
    value=$(trim "${cells[2]}") unit=$(trim "${cells[3]}") past=$(trim "${cells[4]}")
    gate=$(trim "${cells[5]}") tests=$(trim "${cells[6]}") games=$(trim "${cells[7]}")
    if [ -z "${VALUE[$name]:-}" ]; then fail "$page: the table of ceilings has $name, which is no row of the list"; continue; fi
    ONPAGE[$name]=1
    order+=("$name")
    [ "$value" = "$(commas "${VALUE[$name]}")" ] || fail "$name: the page gives $value, the list $(commas "${VALUE[$name]}")"
    [ "$unit" = "${UNIT[$name]}" ] || fail "$name: the page's unit is '$unit', the list's '${UNIT[$name]}'"
    [ "$past" = "${PAST[$name]}" ] || fail "$name: the page says past it '$past', the list '${PAST[$name]}'"
    files=$(grep -oE '`[a-z]+/[A-Za-z0-9_/]+\.(h|cpp)`' <<<"$gate" | tr -d '`')
    [ -n "$files" ] || fail "$name: the page names no gate file"
    for f in $files; do
        [ -f "$f" ] || { fail "$name: the page's gate $f is no file"; continue; }
        found=0
        for n in "ZD_CEILING::$name" ${ALIASES[$name]:-}; do grep -qE "\\b${n}\\b" "$f" && found=1; done
        [ $found = 1 ] || fail "$name: the page's gate $f reads neither ZD_CEILING::$name nor an alias of it (${ALIASES[$name]:-none})"
    done
    if [ "$tests" != — ]; then
        for t in $(grep -oE '`[A-Za-z0-9_]+\.[A-Za-z0-9_]+`' <<<"$tests" | tr -d '`'); do
            grep -qE "^TEST(_F|_P)?\\(${t%%.*}, ${t#*.}\\)" tests/*.cpp || fail "$name: the page's unit test $t is no test"
        done
    fi
    want=$(tr ' ' '\n' <<<"${REACHED_BY[$name]:-}" | sed '/^$/d' | sort | tr '\n' ' ')
    have=$(grep -oE '`make_[a-z_]+`' <<<"$games" | tr -d '`' | sort -u | tr '\n' ' ')
    [ "$want" = "$have" ] || fail "$name: the page's games built to hurt are '${have% }', the registry's that reach it '${want% }'"
done < <(awk '/^## Ceilings/ { on = 1; next } on && /^## / { on = 0 } on && /^\| `/' "$page")
[ ${#order[@]} -gt 0 ] || fail "$page: no table of ceilings under '## Ceilings'"
for name in "${NAMES[@]}"; do
    [ -n "${ONPAGE[$name]:-}" ] ||
        fail "$page: no row on the page for $name: | \`$name\` | $(commas "${VALUE[$name]}") | ${UNIT[$name]} | ${PAST[$name]} | gate | unit test | games |"
done
[ "${order[*]}" = "${NAMES[*]}" ] || [ ${#order[@]} != ${#NAMES[@]} ] || fail "$page: the table of ceilings is not in the list's order"

# The README's limits table: each row naming a ceiling gives its value (with commas or without, or
# in MiB or KiB where it is a whole number of them).
while IFS= read -r line; do
    for named in $(grep -oE "\`[A-Za-z_:]*$NAMED\`" <<<"$line" | tr -d '\`'); do
        [ -n "${VALUE[$named]:-}" ] || fail "$readme: the limits table names $named, which is no row of the list"
    done
    for name in "${NAMES[@]}"; do
        [[ $line == *"\`$name\`"* ]] || continue
        v=${VALUE[$name]}
        forms=("$(commas "$v")" "$v")
        [ $((v % 1048576)) = 0 ] && forms+=("$((v / 1048576)) MiB")
        [ $((v % 1024)) = 0 ] && forms+=("$((v / 1024)) KiB")
        ok=0
        for f in "${forms[@]}"; do grep -qE "(^|[^0-9,])$f([^0-9,]|$)" <<<"$line" && ok=1; done
        [ $ok = 1 ] || fail "$readme: the README's row naming $name does not give its value (${forms[*]})"
    done
done < <(awk '/^## What the system does not do on this platform/ { on = 1; next } on && /^## / { on = 0 } on && /^\|/' "$readme")

[ $bad = 0 ] && echo "ceilings: ${#NAMES[@]} in the list, each written there only, and the page and the README agree"
exit $bad
