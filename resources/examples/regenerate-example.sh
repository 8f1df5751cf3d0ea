#!/usr/bin/env bash
# Writes resources/examples/example.smp again: builds the program that
# scripts the example capture (tests/support/make_example_trace.cpp) and
# runs it. BUILD_DIR overrides the build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" --target make_example_trace
# A user-data folder of its own, so the user's folders are not touched.
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT
XDG_DATA_HOME="$DATA" "$BUILD_DIR/bin/make_example_trace" "$ROOT/resources/examples/example.smp"
