#!/usr/bin/env bash
# Soak: N simultaneous widget taps (default 200) on a heavy user's snapshot (300 goals with 1,000 days of
# history each and 2,000 tasks, about 6 MB), each tap its own `pellory widget perform` process on its own
# task. Every tap must be applied, or reported by a non-zero exit with a line on stderr: none silent.
#   scripts/tap_soak.sh [TAPS] [PELLORY]   (PELLORY defaults to build/default/bin/pellory)
set -euo pipefail
cd "$(dirname "$0")/.."
taps=${1:-200}
pellory=${2:-build/default/bin/pellory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/large.json" <<'PY'
import datetime, json, sys
start = datetime.date(2022, 6, 1)
goals = [{"title": "Goal %d" % g, "color": "Color-%d" % (g % 12 + 1),
          "doneDays": {(start + datetime.timedelta(days=d)).isoformat(): d % 3 != 0 for d in range(1000)},
          "objectIDString": "G%d" % g} for g in range(300)]
tasks = [{"title": "Task %d" % t, "color": "Color-%d" % (t % 12 + 1), "completionDayString": "2025-03-05",
          "isDone": False, "objectIDString": "T%d" % t} for t in range(2000)]
json.dump({"tasks": tasks, "goals": goals, "needUpdateCoredata": False}, open(sys.argv[1], "w"))
PY
"$pellory" snapshot put "$work/large.json" --data-dir "$work/data" >/dev/null
started=$(date +%s.%N)
for ((i = 0; i < taps; i++)); do
  ("$pellory" widget perform UpdateTaskIntent --id "T$i" --data-dir "$work/data" --now 2025-03-05T10:00:00Z \
    >/dev/null 2>"$work/err.$i"; echo $? >"$work/status.$i") &
done
wait
finished=$(date +%s.%N)
applied=$("$pellory" snapshot get --data-dir "$work/data" | python3 -c '
import json, sys
tasks = json.load(sys.stdin)["tasks"]
print(sum(1 for t in tasks[:'"$taps"'] if t["isDone"]))')
ok=0 failed=0 silent=0
for ((i = 0; i < taps; i++)); do
  if [[ $(cat "$work/status.$i") == 0 ]]; then
    ok=$((ok + 1))
  else
    failed=$((failed + 1))
    # A failure must say something beyond the haptic tap's own line.
    [[ $(grep -cv '^tap$' "$work/err.$i" || true) -gt 0 ]] || silent=$((silent + 1))
  fi
done
printf '%d taps in %.1f s: %d exited 0, %d applied, %d reported failures, %d silent failures\n' \
  "$taps" "$(echo "$finished - $started" | bc)" "$ok" "$applied" "$failed" "$silent"
wal="$work/data/phone/AppGroups/group.app.pellory.shared/values.sqlite-wal"
echo "log after the soak: $( [[ -e $wal ]] && stat -c %s "$wal" || echo 0) bytes"
[[ $applied == "$ok" && $silent == 0 ]]
