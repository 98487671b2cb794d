#!/usr/bin/env bash
# Builds pellory and the programs beside it and installs them, stripped, with their resources and the bash
# completion:
#   scripts/install.sh [PREFIX]     (default ~/.local: PREFIX/bin/pellory, PREFIX/share/pellory/resources,
#                                    PREFIX/share/bash-completion/completions/pellory)
# Writes the list of every file it installed to PREFIX/share/pellory/installed-files.txt, which
# scripts/uninstall.sh PREFIX removes again. Says how to put PREFIX/bin on the PATH when it is not there yet.
# PELLORY_INSTALL_FROM=BUILD_DIR installs what that build folder holds, without building (for tests).
set -euo pipefail
prefix=$(realpath -m "${1:-$HOME/.local}")
cd "$(dirname "$0")/.."
build=${PELLORY_INSTALL_FROM:-build/default}
if [[ -z ${PELLORY_INSTALL_FROM:-} ]]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh default pellory_programs >&2
fi
# Stripped: the build keeps its debug information, which is half of what the programs weigh.
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
list="$prefix/share/pellory/installed-files.txt"
# Everything an install into PREFIX put there: this one's files, and those of an earlier one still there.
{
  cat "$build/install_manifest.txt"
  echo
  if [[ -f $list ]]; then
    while IFS= read -r file; do [[ -e $file || -L $file ]] && echo "$file"; done <"$list"
  fi
  echo "$list"
} | grep -v '^$' | sort -u >"$list.new"
mv "$list.new" "$list"
echo "installed: $prefix/bin/pellory ($(wc -l <"$list") files, listed in $list)" >&2
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH; add it with: export PATH=\"$prefix/bin:\$PATH\"" >&2 ;;
esac
