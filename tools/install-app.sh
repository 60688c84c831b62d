#!/usr/bin/env bash
# Installs the program built in BUILD as one folder, with its desktop entry,
# icon and metainfo for this user; or removes them again:
#   tools/install-app.sh install BUILD FOLDER
#   tools/install-app.sh uninstall FOLDER
# The folder is Tamvo's alone: an install, an update and an uninstall each
# replace or remove it whole, with anything put in it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
usage() { echo "usage: install-app.sh install BUILD FOLDER | uninstall FOLDER" >&2; exit 2; }

# The folder as an absolute path. A name holding a line break or another
# control character is refused as it stands: a desktop entry cannot name
# it, and a trailing line break would be dropped on the way (another folder).
folder_of() {
  if [[ "$1" == *[[:cntrl:]]* ]]; then
    echo "a folder name with a line break or another control character is not taken: $(printf '%q' "$1")" >&2
    exit 1
  fi
  FOLDER="$(realpath -m -- "$1")"
}

case "${1:-}" in
install)
  build="${2:-}"
  [[ -n "$build" && -n "${3:-}" ]] || usage
  folder_of "$3"
  folder="$FOLDER"
  # The self-update replaces the folder whole, so it must hold Tamvo alone.
  if [[ -e "$folder" && ! -f "$folder/.tamvo-install" ]] && [[ ! -d "$folder" || -n "$(ls -A "$folder")" ]]; then
    echo "$folder is not empty and not a Tamvo install: not installing there" >&2
    exit 1
  fi
  # An earlier install goes first, so nothing of an older build stays.
  if [[ -e "$folder" ]]; then
    echo "The earlier install in $folder is replaced whole, with anything put in it"
  fi
  rm -rf "$folder"
  cmake --install "$build" --prefix "$folder" --strip >/dev/null
  "$ROOT/host/linux/desktop-entry.sh" install "$folder"
  echo "Tamvo is installed in $folder"
  ;;
uninstall)
  [[ -n "${2:-}" ]] || usage
  folder_of "$2"
  folder="$FOLDER"
  "$ROOT/host/linux/desktop-entry.sh" uninstall "$folder"
  if [[ -f "$folder/.tamvo-install" ]]; then
    rm -rf "$folder"
    echo "Tamvo is removed from $folder, with everything in it"
  elif [[ -e "$folder" ]]; then
    echo "$folder is not a Tamvo install: left as it is" >&2
  fi
  ;;
*) usage ;;
esac
