#!/usr/bin/env bash
# "scripts/ostrelva-dev run" without a file starts the program on a copy of
# the example trace in the user's data folder, never on the tree's file;
# the copy is made once and a copy the user changed is kept.
#   tests/scripts/test_dev_run.sh <source root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

export XDG_DATA_HOME="$work/data"
# shellcheck source=/dev/null
source "$root/scripts/ostrelva-dev"
# The program stands in as a script that prints what it was given.
cmd_deps() { :; }
cmd_build() { :; }
BUILD_DIR="$work/build"
mkdir -p "$BUILD_DIR/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@"\n' >"$BUILD_DIR/bin/ostrelva"
chmod +x "$BUILD_DIR/bin/ostrelva"

expected="$XDG_DATA_HOME/ostrelva/UserData/example.smp"
given="$(cmd_run)"
[ "$given" = "$expected" ] || fail "the program was given '$given', not '$expected'"
cmp -s "$expected" "$root/resources/examples/example.smp" || fail "the copy differs from the example"
[ -w "$expected" ] || fail "the copy is not writable"

# A copy the user saved into is not replaced.
printf 'saved' >>"$expected"
given="$(cmd_run)"
[ "$given" = "$expected" ] || fail "second run was given '$given'"
[ "$(tail -c 5 "$expected")" = "saved" ] || fail "the user's copy was overwritten"

# Files named on the command line go to the program as they are.
given="$(cmd_run /tmp/other.smp)"
[ "$given" = "/tmp/other.smp" ] || fail "a named file became '$given'"
echo "passed"
