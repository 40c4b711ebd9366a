#!/bin/sh
# Each folder library sees its own headers and those of the folders below it, and nothing
# else: an include that runs against the layers must not even preprocess.
# The engine's internal calls (platform/engine_internal.h) are the engine's own business:
# no source outside src/platform includes that header.
#   check.sh SOURCE_DIR COMPILER FOLDER=DIR:DIR... ...
# The table below is the layering of docs/architecture.md; CMakeLists.txt must give each
# library exactly these include roots.
set -u
src=$1/src
cxx=$2
shift 2

allowed() {
    case $1 in
    platform) echo "platform" ;;
    core) echo "platform core" ;;
    weapons) echo "platform core weapons" ;;
    targets) echo "platform core weapons targets" ;;
    armory) echo "platform core armory" ;;
    menus) echo "platform core menus" ;;
    presentation) echo "platform core presentation" ;;
    app) echo "platform core weapons targets armory menus presentation app" ;;
    esac
}

probe_header() {
    case $1 in
    platform) echo "platform/engine.h" ;;
    core) echo "core/god.h" ;;
    weapons) echo "weapons/play_rules.h" ;;
    targets) echo "targets/register.h" ;;
    armory) echo "armory/register.h" ;;
    menus) echo "menus/screens_register.h" ;;
    presentation) echo "presentation/register.h" ;;
    app) echo "app/registration.h" ;;
    esac
}

folders="platform core weapons targets armory menus presentation app"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
checked=0
for entry in "$@"; do
    lib=${entry%%=*}
    flags=$(echo "${entry#*=}" | tr ':' '\n' | sed -n 's/^./-I&/p' | tr '\n' ' ')
    for folder in $folders; do
        header=$(probe_header "$folder")
        echo "#include \"$header\"" > "$work/probe.cpp"
        # shellcheck disable=SC2086
        if "$cxx" -std=c++20 -E $flags "$work/probe.cpp" -o /dev/null 2> "$work/err"; then seen=yes; else seen=no; fi
        case " $(allowed "$lib") " in *" $folder "*) want=yes ;; *) want=no ;; esac
        checked=$((checked + 1))
        if [ "$seen" != "$want" ]; then
            failed=$((failed + 1))
            if [ "$want" = yes ]; then
                echo "$lib cannot include $header, which it may use:"
                head -3 "$work/err"
            else
                echo "$lib can include $header, which lies outside its layers"
            fi
        fi
    done
done
checked=$((checked + 1))
outside=$(grep -rl --include='*.h' --include='*.cpp' 'platform/engine_internal\.h' "$src" | grep -v "^$src/platform/")
if [ -n "$outside" ]; then
    failed=$((failed + 1))
    echo "outside the engine, these include platform/engine_internal.h:"
    echo "$outside"
fi
echo "$((checked - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
