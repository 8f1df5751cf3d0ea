#!/usr/bin/env bash
# "scripts/ostrelva-dev screenshots" runs the ManualPictures tests of the GUI
# test programs, each on a display of its own, with the pictures' folder in
# OSTRELVA_MANUAL_PICTURES, cuts the pictures they save down to 256 colours
# and fails when a program failed.
#   tests/scripts/test_dev_screenshots.sh <source root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# shellcheck source=/dev/null
source "$root/scripts/ostrelva-dev"
# Nothing is installed or built; the programs stand in as scripts that note
# how they were started and save a picture of many colours.
cmd_deps() { :; }
configure_build() { :; }
cmake() { :; }
run_on_own_display() { "$@"; }
BUILD_DIR="$work/build"
mkdir -p "$BUILD_DIR/bin"
for program in shell_tests hardware_gui_tests haltest_gui_tests; do
  cat >"$BUILD_DIR/bin/$program" <<EOF
#!/bin/sh
echo "\$0 \$*" >>"$work/started"
/usr/bin/python3 -c '
import sys
from PIL import Image
picture = Image.new("RGB", (64, 64))
picture.putdata([(x * 4, y * 4, (x * y) % 256) for y in range(64) for x in range(64)])
picture.save(sys.argv[1])
' "\$OSTRELVA_MANUAL_PICTURES/$program.png"
[ "$program" != haltest_gui_tests ] || [ ! -e "$work/fail" ]
EOF
  chmod +x "$BUILD_DIR/bin/$program"
done

export MANUAL_PICTURES="$work/pictures"
cmd_screenshots 2>/dev/null || fail "the command failed"
expected="$BUILD_DIR/bin/shell_tests --gtest_filter=ManualPictures* --gtest_brief=1
$BUILD_DIR/bin/hardware_gui_tests --gtest_filter=ManualPictures* --gtest_brief=1
$BUILD_DIR/bin/haltest_gui_tests --gtest_filter=ManualPictures* --gtest_brief=1"
[ "$(cat "$work/started")" = "$expected" ] || fail "the programs were started as: $(cat "$work/started")"
for program in shell_tests hardware_gui_tests haltest_gui_tests; do
  mode="$(/usr/bin/python3 -c 'import sys; from PIL import Image; print(Image.open(sys.argv[1]).mode)' \
    "$MANUAL_PICTURES/$program.png")"
  [ "$mode" = P ] || fail "$program.png was left in mode $mode, not 256 colours"
done

# A program that fails makes the command fail, after the other ran.
rm "$work/started"
touch "$work/fail"
if cmd_screenshots 2>/dev/null; then
  fail "a failing program went unnoticed"
fi
[ "$(wc -l <"$work/started")" -eq 3 ] || fail "not every program ran"
echo "passed"
