#!/usr/bin/env bash
# Soak: N watch-side commands (default 8) started at once on a fresh data folder, for R rounds (default
# 50): each is the first to open the watch's link store, and each queues one tick (no phone serves). Every
# command must exit 0 and every tick must be queued, once.
#   scripts/first_open_soak.sh [COMMANDS] [ROUNDS] [PELLORY]   (PELLORY defaults to build/default/bin/pellory)
set -euo pipefail
cd "$(dirname "$0")/.."
commands=${1:-8}
rounds=${2:-50}
pellory=${3:-build/default/bin/pellory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 lost=0
for ((r = 0; r < rounds; r++)); do
  data="$work/round-$r"
  for ((i = 0; i < commands; i++)); do
    ("$pellory" link send-action toggleTask --object-id "T$i" --wait 0.001 --data-dir "$data" \
      >/dev/null 2>"$work/err.$r.$i"; echo $? >"$work/status.$r.$i") &
  done
  wait
  for ((i = 0; i < commands; i++)); do
    if [[ $(cat "$work/status.$r.$i") != 0 ]]; then
      failed=$((failed + 1))
      echo "round $r, command $i: $(head -c 300 "$work/err.$r.$i")"
    fi
  done
  queued=$("$pellory" link status --wait 0.001 --data-dir "$data" 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["queuedUserInfo"])')
  [[ $queued == "$commands" ]] || lost=$((lost + commands - queued))
done
printf '%d rounds of %d first commands at once: %d failed, %d ticks not queued\n' \
  "$rounds" "$commands" "$failed" "$lost"
[[ $failed == 0 && $lost == 0 ]]
