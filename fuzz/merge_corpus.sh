#!/usr/bin/env bash
# Minimises what a fuzz run found into the committed corpus of one target:
# the committed inputs and the run's working corpus are merged into a fresh
# folder that keeps only the inputs adding coverage (the smallest for each),
# which then replaces fuzz/corpus/<target>/.
#
#   fuzz/merge_corpus.sh <fuzz build directory> <target> [more corpus folders...]
set -euo pipefail
build=$1 target=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
committed=$here/corpus/$target
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/$target" -merge=1 -max_len=70000 -artifact_prefix="$build/$target-" "$fresh" \
    "$committed" "$build/corpus-$target" "$@"
rm -rf "$committed"
mkdir -p "$committed"
cp "$fresh"/* "$committed"/
echo "$target: $(ls "$committed" | wc -l) inputs, $(du -sk "$committed" | cut -f1) KB"
