#!/usr/bin/env bash
# "scripts/ostrelva-dev build" configures the compiler cache into the build
# folder: a later "cmake --build" by hand caches the units of a precompiled
# header and shares entries between clones as the script's own build does.
#   tests/scripts/test_dev_build.sh <source root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# shellcheck source=/dev/null
source "$root/scripts/ostrelva-dev"
# cmake and ccache stand in as a function and a script that do nothing.
cmake() { printf '%s\n' "$@" >>"$work/calls"; }
mkdir -p "$work/bin"
printf '#!/bin/sh\n' >"$work/bin/ccache"
chmod +x "$work/bin/ccache"
PATH="$work/bin:$PATH"
BUILD_DIR="$work/build"
unset CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS OSTRELVA_NO_CCACHE

cmd_build OFF
launcher="$(grep '^-DCMAKE_CXX_COMPILER_LAUNCHER=' "$work/calls")" || fail "no launcher: $(cat "$work/calls")"
IFS=';' read -r -a words <<<"${launcher#*=}"
[ "${words[0]}" = env ] && [ "${words[-1]}" = ccache ] || fail "the launcher is not ccache under env: $launcher"
[[ " ${words[*]} " == *" CCACHE_BASEDIR=$ROOT "* ]] || fail "paths are not taken relative to the clone: $launcher"
[[ "$launcher" == *CCACHE_SLOPPINESS=*pch_defines*time_macros* ]] || fail "the precompiled header's units are not cached: $launcher"
grep -q '^-DCMAKE_C_COMPILER_LAUNCHER=env;' "$work/calls" || fail "C units are not cached alike"
[ -z "${CCACHE_SLOPPINESS:-}" ] || fail "the settings leak into the shell"

# Without the cache (or with it turned off) the launcher is taken away.
: >"$work/calls"
OSTRELVA_NO_CCACHE=1 cmd_build OFF
grep -qx -- '-UCMAKE_CXX_COMPILER_LAUNCHER' "$work/calls" || fail "the launcher stays: $(cat "$work/calls")"
echo "passed"
