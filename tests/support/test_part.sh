#!/bin/sh
# test_part.sh PART COUNT PROGRAM [ARGS]: runs the test functions number PART,
# PART + COUNT, PART + 2 COUNT, ... (from 1, in the order the Qt Test program
# lists them), so that a long program runs as COUNT tests side by side and
# none of them comes near the time limit. A new function falls into one of
# the parts by itself. A program that lists no function of this part fails.
part=$1
count=$2
shift 2
functions=$("$@" -functions) || exit 1
selected=$(printf '%s\n' "$functions" | sed -n 's/()$//p' | awk -v p="$part" -v n="$count" '(NR - p) % n == 0')
if [ -z "$selected" ]; then
    echo "test_part.sh: no test function number $part of every $count in $1" >&2
    exit 1
fi
# The names are identifiers: splitting them at the line ends is safe.
# shellcheck disable=SC2086
exec "$@" $selected
