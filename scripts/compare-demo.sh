#!/usr/bin/env bash
# Draws the demo at a fixed clock, time zone and locale and checks that every picture is byte for byte
# the one recorded before: scripts/compare-demo.sh REFERENCE [PELLORY]
#   REFERENCE  a demo folder drawn the same way, or a `sha256sum` listing of its pictures (run from
#              inside the folder: `cd DIR && find . -name '*.png' -o -name '*.svg' | sort | xargs sha256sum`)
#   PELLORY    the command to run (default build/default/bin/pellory)
# Record a reference with: scripts/compare-demo.sh --record DIR [PELLORY]
# Exits 0 when every picture matches and none is missing or new; otherwise lists the differences and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

record=false
if [[ ${1:-} == --record ]]; then
  record=true
  shift
fi
if (($# < 1)); then
  echo "usage: scripts/compare-demo.sh [--record] REFERENCE [PELLORY]" >&2
  exit 2
fi
reference=$1
pellory=${2:-build/default/bin/pellory}

# The demo into folder $1, its messages into $1.log (shown when it fails).
draw() {
  rm -rf "$1"
  if ! TZ=Europe/Berlin LANGUAGE= LC_ALL=en_US.UTF-8 "$pellory" demo --out "$1" \
    --now 2025-03-05T09:30:00+01:00 --time-zone Europe/Berlin --locale en_US.UTF-8 >"$1.log" 2>&1; then
    cat "$1.log" >&2
    echo "the demo failed" >&2
    exit 1
  fi
  rm -f "$1.log"
}

# The pictures of a demo folder as a sorted sha256sum listing with paths relative to it.
pictures() {
  (cd "$1" && find . \( -name '*.png' -o -name '*.svg' \) -type f | LC_ALL=C sort | xargs -r sha256sum)
}

if $record; then
  draw "$reference"
  echo "recorded $(pictures "$reference" | wc -l) pictures in $reference"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
draw "$work/demo"
if [[ -d $reference ]]; then
  pictures "$reference" >"$work/expected"
else
  LC_ALL=C sort -k2 "$reference" >"$work/expected"
fi
pictures "$work/demo" >"$work/drawn"
if ! diff -u "$work/expected" "$work/drawn" >"$work/diff"; then
  echo "the demo's pictures differ from $reference:" >&2
  grep '^[-+][0-9a-f]' "$work/diff" >&2 || true
  exit 1
fi
echo "ok: $(wc -l <"$work/drawn") pictures identical to $reference"
