#!/usr/bin/env bash
# scripts/run-fuzz-targets: its table names every fuzz target of tests/fuzz
# and seeds that exist; a target's corpus starts from its seeds (folders,
# files and what its seed program writes); the targets run for the time
# asked, each on a core of those given; what a target finds is named and
# fails the run.
#   tests/scripts/test_run_fuzz_targets.sh <source root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
runner="$root/scripts/run-fuzz-targets"

"$runner" --check || fail "the table does not match tests/fuzz"

# Fuzz targets stand in as a script that writes down its arguments and its
# cores, runs as libFuzzer does, and finds a crash in an input holding BOOM.
mkdir -p "$work/build/bin"
cat >"$work/fake_fuzz" <<'FAKE'
#!/bin/sh
name="$(basename "$0")"
echo "$@" >"$FAKE_LOGS/$name.args"
grep Cpus_allowed_list /proc/self/status | cut -f2 >"$FAKE_LOGS/$name.cores"
for word in "$@"; do
  case "$word" in
    -artifact_prefix=*) findings="${word#-artifact_prefix=}" ;;
    -*) ;;
    *) corpus="$word" ;;
  esac
done
echo "#2 INITED cov: 7 ft: 9 corp: 1/1b"
echo grown >"$corpus/grown-input"
if grep -rqs BOOM "$corpus"; then
  echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
  echo BOOM >"${findings}crash-0123"
  exit 1
fi
echo "stat::number_of_executed_units: 42"
FAKE
chmod +x "$work/fake_fuzz"
cp "$work/fake_fuzz" "$work/build/bin/timing_file_fuzz"
cp "$work/fake_fuzz" "$work/build/bin/summary_reader_fuzz"
# The record readers' seed program writes a folder per reader.
cat >"$work/build/bin/record_reader_seeds" <<'SEEDS'
#!/bin/sh
mkdir -p "$1/summary" "$1/statistics"
echo summary >"$1/summary/three-pages.bin"
echo statistics >"$1/statistics/three-pages.bin"
SEEDS
chmod +x "$work/build/bin/record_reader_seeds"
export FAKE_LOGS="$work/logs"
mkdir -p "$FAKE_LOGS"

core="$(cut -d' ' -f1 <(grep Cpus_allowed_list /proc/self/status | cut -f2 | tr ',-' '  '))"
"$runner" --build "$work/build" --minutes 0.5 --jobs 3 --cores "$core" timing_file_fuzz summary_reader_fuzz \
  >"$work/out" 2>&1 || fail "a clean run failed: $(cat "$work/out")"
grep -q '^timing_file_fuzz: .* 42 runs, coverage 7' "$work/out" || fail "timing line: $(cat "$work/out")"
grep -q '^summary_reader_fuzz: ' "$work/out" || fail "no summary line: $(cat "$work/out")"
for args in "$FAKE_LOGS"/*.args; do
  grep -q -- '-max_total_time=30 ' "$args" || fail "time not passed: $(cat "$args")"
  grep -q -- '-timeout=' "$args" || fail "no time limit per input: $(cat "$args")"
done
grep -q -- '-timeout=5 ' "$FAKE_LOGS/summary_reader_fuzz.args" || fail "the reader's own limit is not kept"
[ "$(cat "$FAKE_LOGS/timing_file_fuzz.cores")" = "$core" ] || fail "not on core $core: $(cat "$FAKE_LOGS/timing_file_fuzz.cores")"
corpus="$work/build/fuzz-runs/timing_file_fuzz/corpus"
for seed in "$root"/tests/data/timing-file-regressions/*; do
  cmp -s "$seed" "$corpus/$(basename "$seed")" || fail "seed $(basename "$seed") not in the corpus"
done
[ -f "$corpus/Timing1.tas" ] || fail "the seed file of resources is not in the corpus"
grep -q statistics "$work/build/fuzz-runs/summary_reader_fuzz/corpus/"* && fail "another reader's seed in the corpus"
[ -f "$work/build/fuzz-runs/summary_reader_fuzz/corpus/seed-three-pages.bin" ] || fail "the seed program's seed is missing"

# A second run goes on from the grown corpus; an input that crashes is named.
echo BOOM >"$corpus/boom"
if "$runner" --build "$work/build" --minutes 0.5 timing_file_fuzz >"$work/out" 2>&1; then
  fail "a run with a finding passed: $(cat "$work/out")"
fi
grep -q 'timing_file_fuzz: .*findings: crash-0123' "$work/out" || fail "the finding is not named: $(cat "$work/out")"
[ -f "$corpus/grown-input" ] || fail "the corpus was not kept"

status=0
"$runner" --build "$work/build" no_such_fuzz >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown target: exit $status"
status=0
"$runner" --build "$work/build" header_reader_fuzz >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a target not built: exit $status"
echo "passed"
