#!/usr/bin/env bash
# Removes what scripts/install.sh installed into PREFIX, and nothing else:
#   scripts/uninstall.sh PREFIX     (such as ~/.local)
# Every file in PREFIX/share/pellory/installed-files.txt goes, then the list, then the folders that are
# empty after that (the resources' and those the files were in). What the commands stored (the devices, by default in
# ~/.local/share/pellory/devices) is left as it is.
set -euo pipefail
if (($# != 1)); then
  echo "usage: scripts/uninstall.sh PREFIX" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
list="$prefix/share/pellory/installed-files.txt"
if [[ ! -f $list ]]; then
  echo "uninstall: $list is not there: scripts/install.sh installed nothing into $prefix" >&2
  exit 1
fi
removed=0
folders=()
while IFS= read -r file; do
  [[ -z $file || $file == "$list" ]] && continue
  case $file in
    "$prefix"/*) ;;
    *)
      echo "uninstall: leaves $file alone: it is not in $prefix" >&2
      continue
      ;;
  esac
  if [[ -f $file || -L $file ]]; then
    rm -f -- "$file"
    removed=$((removed + 1))
    folders+=("$(dirname -- "$file")")
  fi
done <"$list"
rm -f -- "$list"
# The resources' folders, deepest first, as far as they are empty now; then the folders the files were
# in, and theirs, up to PREFIX, while they are empty. The devices' folders are never among them.
if [[ -d $prefix/share/pellory/resources ]]; then
  find "$prefix/share/pellory/resources" -depth -type d -empty -delete
fi
folders+=("$prefix/share/pellory")
for folder in "${folders[@]}"; do
  while [[ $folder == "$prefix"/* ]] && rmdir -- "$folder" 2>/dev/null; do folder=$(dirname -- "$folder"); done
done
echo "uninstall: removed $removed files from $prefix" >&2
