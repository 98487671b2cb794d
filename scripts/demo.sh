#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the demo: scripts/demo.sh [--out DIR] ...
# A relative DIR is taken from the folder the script is run from (default ./pellory-demo there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
(cd "$root" && bash scripts/build.sh default pellory_programs) >&2
exec "$root/build/default/bin/pellory" demo "$@"
