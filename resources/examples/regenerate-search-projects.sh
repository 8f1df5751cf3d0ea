#!/usr/bin/env bash
# Writes the prepared projects of the board's memory search again
# (resources/SystemData/Filtering, resources/SystemData/ULD Search and
# resources/SystemData/Search.acp): builds the program that writes them
# (tests/support/make_search_projects.cpp) and runs it. BUILD_DIR overrides
# the build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cmake --build "$BUILD_DIR" --target make_search_projects
"$BUILD_DIR/bin/make_search_projects" "$ROOT/resources/SystemData"
