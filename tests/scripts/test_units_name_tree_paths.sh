#!/usr/bin/env bash
# The units of a build name the sources they include by their paths under
# the tree, never by where the clone lies: the file batches and the
# precompiled headers' units are then the same text in every clone, and a
# second clone's build finds the first one's in the compiler cache. A file
# a batch names exists, and is in one batch of its target only.
#   tests/scripts/test_units_name_tree_paths.sh <build folder> <source root>
set -euo pipefail
build="$1"
root="$2"
fail() { echo "FAILED: $*" >&2; exit 1; }

mapfile -t batches < <(find "$build" -path '*/ost_unity/*' -name 'unity_*.cxx' | sort)
# A build folder made before keeps CMake's old batch files: what counts is
# whether the build still compiles one.
cmake_batch="$(grep -o -m1 '[^ ]*/Unity/unity_[0-9]*_cxx\.cxx' "$build/build.ninja" || true)"
[ -z "$cmake_batch" ] || fail "CMake's own batches (absolute paths) are compiled: $cmake_batch"
if [ "${#batches[@]}" -eq 0 ]; then
  echo "skipped: no batches (OSTRELVA_UNITY and OSTRELVA_TEST_UNITY off)"
  exit 77
fi
included="$(mktemp)"
trap 'rm -f "$included"' EXIT
for batch in "${batches[@]}"; do
  while IFS= read -r line; do
    case "$line" in
      '#include "/'*) fail "$batch includes by an absolute path: $line" ;;
      '#include "'*)
        path="${line#\#include \"}"
        path="${path%\"}"
        [ -f "$root/$path" ] || fail "$batch includes $path, which is not in the tree"
        echo "$(basename "$(dirname "$batch")") $path" >>"$included"
        ;;
    esac
  done <"$batch"
done
twice="$(sort "$included" | uniq -d | head -1)"
[ -z "$twice" ] || fail "in two batches of one target: $twice"

mapfile -t headers < <(find "$build" -name 'cmake_pch.hxx' | sort)
for header in "${headers[@]}"; do
  if grep -q '^#include "/' "$header"; then
    fail "$header includes by an absolute path: $(grep '^#include' "$header")"
  fi
done
echo "passed: ${#batches[@]} batches, ${#headers[@]} precompiled headers"
