#!/usr/bin/env bash
# Runs every fuzzer of the fuzz build for SECONDS each (default 20), starting from its seed corpus.
# A crashing input is kept in build/fuzz/artifacts/ and the run fails. The last line on stderr is
# "== fuzz: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shopt -s nullglob
fuzzers=(build/fuzz/fuzz/*_fuzz)
topics=(fuzz/*.cmake)
if ((${#fuzzers[@]} == 0)); then
  if ((${#topics[@]} == 0)); then
    echo "== fuzz: no fuzzers declared yet" >&2
    exit 0
  fi
  echo "== fuzz: fuzzers are declared but none is built in build/fuzz/fuzz (build the fuzz preset)" >&2
  exit 1
fi
# The fuzzers' stores sync on every commit: their folders go to memory when the machine has it.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
# Undefined behaviour stops a fuzzer like a crash does; the suppressions name third-party code only.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan.supp"
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
passed=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer" _fuzz)
  corpus=$(mktemp -d)
  log=$(mktemp)
  corpora=("$corpus")
  if [[ -d fuzz/corpus/$name ]]; then
    corpora+=("fuzz/corpus/$name")
  fi
  echo "== fuzz: $name for ${seconds}s" >&2
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
      "${corpora[@]}" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "== fuzz: $name failed; the input is in $artifacts/" >&2
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
    # Its executions, and the coverage it reached (edges, features, corpus) as its last status line says.
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/   $name /" >&2 || true
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E "s/^#[0-9]+[[:space:]]+DONE[[:space:]]+/   $name /" >&2 || true
  fi
  rm -rf "$corpus" "$log"
done
echo "== fuzz: $passed passed, $failed failed" >&2
((failed == 0))
