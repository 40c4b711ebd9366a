#!/usr/bin/env bash
# The window program in a real (virtual) X window, asked to quit as a desktop would ask it:
# it must exit 0, and a sanitizer build must report nothing, leaks included.
#   window_exit.sh NAGEKIRI
set -uo pipefail
game=$1
if ! command -v xvfb-run > /dev/null; then
    echo "window_exit: no xvfb-run; skipped"
    exit 77
fi
log=$(mktemp)
data=$(mktemp -d)
trap 'rm -rf "$log" "$data"' EXIT
xvfb-run -a bash -c '"$1" --mute --data-dir "$2" & pid=$!; sleep 3; kill -TERM $pid; wait $pid' _ "$game" "$data" \
    > "$log" 2>&1
status=$?
if [ $status -ne 0 ] || grep -q "Sanitizer" "$log"; then
    cat "$log"
    echo "window_exit: exit status $status"
    exit 1
fi
