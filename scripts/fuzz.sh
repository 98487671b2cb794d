#!/usr/bin/env bash
# Runs every fuzzer of the fuzz build for SECONDS each (default 20), starting from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shopt -s nullglob
status=0
for fuzzer in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds=fuzz/corpus/${name%_fuzz}
  echo "== fuzz: $name for ${seconds}s" >&2
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 "$corpus" ${seeds:+$( [[ -d $seeds ]] && echo "$seeds")} \
      >"$corpus.log" 2>&1; then
    tail -n 40 "$corpus.log" >&2
    status=1
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $status
