#!/bin/sh
# Runs a fuzz target under CTest over a working copy of its seed corpus, with a folder of its
# own as TMPDIR; the folder must be empty again when the target ends.
# Usage: run-fuzzer.sh <target> <working corpus> <seed corpus> <temporary folder> <options>...
set -u
target=$1 work=$2 seeds=$3 scratch=$4
shift 4
mkdir -p "$work" || exit 1
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
TMPDIR=$scratch "$target" "$@" "$work" "$seeds"
status=$?
[ "$status" -eq 0 ] || exit "$status"
if [ -n "$(ls -A "$scratch")" ]; then
    echo "$target left files in its temporary folder $scratch:" >&2
    ls -lAR "$scratch" >&2
    exit 1
fi
rmdir "$scratch"
