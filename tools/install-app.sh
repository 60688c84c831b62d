#!/usr/bin/env bash
# Installs the program built in BUILD as one folder, with its desktop entry,
# icon and metainfo for this user; or removes them again:
#   tools/install-app.sh install BUILD FOLDER
#   tools/install-app.sh uninstall FOLDER
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() { echo "usage: install-app.sh install BUILD FOLDER | uninstall FOLDER" >&2; exit 2; }

case "${1:-}" in
install)
  build="${2:-}" folder="${3:-}"
  [[ -n "$build" && -n "$folder" ]] || usage
  folder="$(realpath -m "$folder")"
  # The self-update replaces the folder whole, so it must hold Tamvo alone.
  if [[ -e "$folder" && ! -f "$folder/.tamvo-install" ]] && [[ ! -d "$folder" || -n "$(ls -A "$folder")" ]]; then
    echo "$folder is not empty and not a Tamvo install: not installing there" >&2
    exit 1
  fi
  # An earlier install goes first, so nothing of an older build stays.
  rm -rf "$folder"
  cmake --install "$build" --prefix "$folder" --strip >/dev/null
  "$ROOT/host/linux/desktop-entry.sh" install "$folder"
  echo "Tamvo is installed in $folder"
  ;;
uninstall)
  folder="${2:-}"
  [[ -n "$folder" ]] || usage
  folder="$(realpath -m "$folder")"
  "$ROOT/host/linux/desktop-entry.sh" uninstall
  if [[ -f "$folder/.tamvo-install" ]]; then
    rm -rf "$folder"
    echo "Tamvo is removed from $folder"
  elif [[ -e "$folder" ]]; then
    echo "$folder is not a Tamvo install: left as it is" >&2
  fi
  ;;
*) usage ;;
esac
