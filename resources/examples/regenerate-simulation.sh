#!/usr/bin/env bash
# Writes the files of resources/SystemData/Simulation (and the scan project
# of resources/SystemData/ScanDescriptor, the current meters' projects and
# the easy performance measurements of "SystemData/Easy Performance")
# again: builds the
# program that scripts them (tests/support/make_simulation_files.cpp) and
# runs it. BUILD_DIR overrides the build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" --target make_simulation_files
"$BUILD_DIR/bin/make_simulation_files" "$ROOT/resources/SystemData/Simulation"
