#!/usr/bin/env bash
# The whole test suite: the unit tests in the default and asan builds, the simulator's page in a browser,
# then a short run of every fuzzer. Every stage runs even when an earlier one failed; the last line is
# "N passed, N failed" over all of them (each unit test, the browser test and each fuzzer counts once; a
# build that fails counts as one failure), and the exit status is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || { echo "test.sh: the Debian packages could not be installed" >&2; exit 1; }

passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Adds the counts of ctest's closing line ("97% tests passed, 3 tests failed out of 100") to the totals.
count_ctest() {
  local line total bad
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z $line ]]; then
    failed=$((failed + 1))
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

for preset in default asan; do
  echo "== $preset: build" >&2
  if ! bash scripts/build.sh "$preset"; then
    echo "== $preset: the build failed" >&2
    failed=$((failed + 1))
    continue
  fi
  echo "== $preset: test" >&2
  ctest --preset "$preset" 2>&1 | tee "$log"
  count_ctest
  if [[ $preset == default ]]; then
    echo "== default: the simulator's page in a browser" >&2
    if bash scripts/browser-test.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  fi
done

echo "== fuzz: build" >&2
if bash scripts/build.sh fuzz pellory_fuzzers; then
  # fuzz.sh ends with "== fuzz: N passed, N failed" on stderr.
  bash scripts/fuzz.sh 20 2>&1 | tee "$log" >&2
  line=$(grep -E '^== fuzz: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [[ -n $line ]]; then
    read -r fuzz_passed fuzz_failed < <(sed -E 's/== fuzz: ([0-9]+) passed, ([0-9]+) failed/\1 \2/' <<<"$line")
    passed=$((passed + fuzz_passed))
    failed=$((failed + fuzz_failed))
  elif ! grep -q '^== fuzz: no fuzzers declared yet' "$log"; then
    failed=$((failed + 1))
  fi
else
  echo "== fuzz: the build failed" >&2
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
((failed == 0))
