#!/usr/bin/env bash
# Builds pellory and the programs beside it and installs them with their resources:
#   scripts/install.sh [PREFIX]     (default ~/.local: PREFIX/bin/pellory, PREFIX/share/pellory/resources)
# Says how to put PREFIX/bin on the PATH when it is not there yet.
set -euo pipefail
prefix=${1:-$HOME/.local}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default pellory_programs >&2
cmake --install build/default --prefix "$prefix" >/dev/null
echo "installed: $prefix/bin/pellory" >&2
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH; add it with: export PATH=\"$prefix/bin:\$PATH\"" >&2 ;;
esac
