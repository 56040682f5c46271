#!/usr/bin/env bash
# Checks that includes under src/ run one way, lowest layer first:
#   core, catalogue, kernel, files, the engines (fixedn, fixedk), run, services, control, main.cpp
# A file may include its own folder or a lower one; the two engines never include
# each other; a header and its source count as one unit, and no chain of
# includes between units comes back to where it started; and no file declares
# ahead (`struct X;`, `class X;`) a type that a higher layer defines.
# Prints every offending include and declaration and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
    case "$1" in
        core) echo 0 ;;
        catalogue) echo 1 ;;
        kernel) echo 2 ;;
        files) echo 3 ;;
        fixedn | fixedk) echo 4 ;;
        run) echo 5 ;;
        services) echo 6 ;;
        control) echo 7 ;;
        main.cpp) echo 8 ;;
        *) echo unknown ;;
    esac
}

# A file's unit: its path without the extension, so that Progress.h and
# Progress.cpp are one unit.
unit() { echo "${1%.*}"; }

status=0
edges=$(mktemp)
trap 'rm -f "$edges" "$edges.loops"' EXIT

while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    rest=${rest#*:}
    target=$(sed -E 's/^[[:space:]]*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$rest")
    from=${file%%/*}
    to=${target%%/*}
    [[ "$target" == */* ]] || to=$from
    from_rank=$(rank "$from")
    to_rank=$(rank "$to")
    if [[ $from_rank == unknown || $to_rank == unknown ]]; then
        echo "$file: includes $target from a folder outside the layers"
        status=1
    elif ((to_rank > from_rank)) || { ((to_rank == from_rank)) && [[ $from != "$to" ]]; }; then
        echo "$file: includes $target, which lies above or beside it"
        status=1
    fi
    [[ "$target" == */* ]] || target="$from/$target"
    [[ "$(unit "$file")" == "$(unit "$target")" ]] || echo "$(unit "$file") $(unit "$target")" >>"$edges"
done < <(grep -rn '^[[:space:]]*#include[[:space:]]*"' --include='*.h' --include='*.cpp' . | sed 's#^\./##')

# A unit that reaches itself through others shows as a loop of tsort.
if ! tsort "$edges" >/dev/null 2>"$edges.loops"; then
    sed 's/^tsort: //' "$edges.loops"
    status=1
fi

# Declarations ahead of types that a higher layer defines.
while IFS= read -r line; do
    file=${line%%:*}
    name=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*(struct|class)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*);.*/\2/' <<<"$line")
    from_rank=$(rank "${file%%/*}")
    while IFS= read -r definer; do
        [[ -n "$definer" ]] || continue
        if (($(rank "${definer%%/*}") > from_rank)); then
            echo "$file: declares $name ahead, a type of $definer above it"
            status=1
        fi
    done < <(grep -rlE "^[[:space:]]*(struct|class)[[:space:]]+$name([[:space:]]+final)?([[:space:]]*:[^;{]*)?[[:space:]]*\{" \
        --include='*.h' --include='*.cpp' . | sed 's#^\./##')
done < <(grep -rnE '^[[:space:]]*(struct|class)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*;' --include='*.h' --include='*.cpp' . |
    sed 's#^\./##')

if ((status == 0)); then echo "includes run one way"; fi
exit $status
