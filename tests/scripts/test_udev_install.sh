#!/usr/bin/env bash
# "cmake --install" puts the USB boards' udev rule into the prefix's udev
# rules folder, and only there: nothing is activated.
#   tests/scripts/test_udev_install.sh <build folder>
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" --component udev >/dev/null
rule="$work/prefix/lib/udev/rules.d/70-ostrelva.rules"
[ -f "$rule" ] || fail "no rule at $rule"
grep -q '^SUBSYSTEM=="usb".*ATTR{idVendor}=="2408".*GROUP="plugdev"' "$rule" || fail "the rule does not open the boards to plugdev"
others="$(cd "$work/prefix" && find . -type f ! -path ./lib/udev/rules.d/70-ostrelva.rules)"
[ -z "$others" ] || fail "the udev part installed more: $others"
echo "passed"
