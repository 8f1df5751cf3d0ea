#!/usr/bin/env bash
# "scripts/ostrelva-dev fuzz" installs clang and its libFuzzer runtime when
# missing and builds the fuzz targets with clang, in a folder of their own.
#   tests/scripts/test_dev_fuzz.sh <source root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# shellcheck source=/dev/null
source "$root/scripts/ostrelva-dev"
# apt and cmake stand in as functions that write down what they were asked.
cmd_deps() { echo "deps" >>"$work/calls"; }
install_missing() { echo "install $*" >>"$work/calls"; }
cmake() { echo "cmake $*" >>"$work/calls"; }
BUILD_DIR="$work/build"
FUZZ_BUILD_DIR="$work/build-fuzz"

cmd_fuzz 2>/dev/null
mapfile -t calls <"$work/calls"
[ "${#calls[@]}" -eq 4 ] || fail "calls: ${calls[*]}"
[ "${calls[0]}" = "deps" ] || fail "first call: ${calls[0]}"
[[ "${calls[1]}" == "install "*clang* ]] || fail "clang is not asked for: ${calls[1]}"
[[ "${calls[1]}" == *libclang-rt-dev* ]] || fail "libFuzzer's runtime is not asked for: ${calls[1]}"
configure="${calls[2]}"
for word in "-B $FUZZ_BUILD_DIR" "-DCMAKE_C_COMPILER=clang" "-DCMAKE_CXX_COMPILER=clang++" "-DOSTRELVA_FUZZ=ON" \
  "-DOSTRELVA_SANITIZE=ON"; do
  [[ "$configure" == *"$word"* ]] || fail "configure lacks '$word': $configure"
done
[[ "$configure" != *"$BUILD_DIR "* ]] || fail "configure touches the ordinary build: $configure"
[[ "${calls[3]}" == "cmake --build $FUZZ_BUILD_DIR "* ]] || fail "build: ${calls[3]}"
# clang is a developer's tool: CI's packages do not have it.
for pkg in "${PACKAGES[@]}"; do
  [ "$pkg" != clang ] || fail "clang is among CI's packages"
done
echo "passed"
