#!/bin/sh
# Usage: exports.sh <library> <expected names>
# The library's exported functions without C++ mangling must be exactly the
# expected C functions.
set -eu
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
nm -D --defined-only "$1" | awk '$2 == "T" && $3 !~ /^_Z/ { print $3 }' | sort > "$actual"
if ! diff -u "$2" "$actual"; then
    echo "exported C functions differ from $2 (- expected, + exported)"
    exit 1
fi
