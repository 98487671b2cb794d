#!/usr/bin/env bash
# The whole test suite: the unit tests in the default and asan builds, then a short run of every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

for preset in default asan; do
  echo "== $preset: build" >&2
  bash scripts/build.sh "$preset"
  echo "== $preset: test" >&2
  ctest --preset "$preset"
  if [[ $preset == default ]]; then
    echo "== default: the simulator's page in a browser" >&2
    bash scripts/browser-test.sh
  fi
done

echo "== fuzz: build" >&2
bash scripts/build.sh fuzz pellory_fuzzers
bash scripts/fuzz.sh 20
