#!/usr/bin/env bash
# Adds to the committed corpus of one target the inputs of a fuzz run that
# reach code the corpus does not reach yet, the smallest for each. Only code
# reached counts, not how often, which keeps the committed corpus small (the
# match-start inputs are whole data directories).
#
#   fuzz/merge_corpus.sh <fuzz build directory> <target> [corpus folder...]
#
# The corpus folders default to the run's working corpus,
# <fuzz build directory>/corpus-<target>.
set -euo pipefail
build=$1 target=$2
shift 2
[ $# -gt 0 ] || set -- "$build/corpus-$target"
committed=$(cd "$(dirname "$0")" && pwd)/corpus/$target
mkdir -p "$committed"
"$build/$target" -merge=1 -use_counters=0 -max_len=70000 -artifact_prefix="$build/$target-" \
    "$committed" "$@"
echo "$target: $(ls "$committed" | wc -l) inputs, $(cat "$committed"/* | wc -c) bytes"
