#!/bin/sh
# The desktop's view of an installed Tamvo, for this user: the menu entry,
# which also opens tamvo:// links, the icon in the hicolor theme and the
# AppStream metainfo, all under the XDG data home.
#   host/linux/desktop-entry.sh install FOLDER    (FOLDER holds the program)
#   host/linux/desktop-entry.sh uninstall FOLDER  (only when the entry starts FOLDER's program)
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
metainfo="$data/metainfo/app.tamvo.Tamvo.metainfo.xml"
mimeapps="${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list"

# The entry's Exec line for the program of a folder. Inside a quoted
# argument " ` $ \ take a backslash, then every backslash is doubled as in
# any value, and % is written %% (field codes).
exec_line() {
  quoted=$(printf '%s' "$1/tamvo" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
  printf 'Exec="%s" %%u' "$quoted"
}

case "${1:-}" in
install)
  folder="${2:?usage: desktop-entry.sh install FOLDER}"
  folder="$(cd "$folder" && pwd)"
  program="$folder/tamvo"
  [ -x "$program" ] || { echo "not an executable: $program" >&2; exit 1; }
  case "$program" in *'
'*) echo "a line break in the path cannot go into a desktop entry: $program" >&2; exit 1 ;; esac
  mkdir -p "$apps" "$(dirname "$metainfo")"
  EXEC="$(exec_line "$folder")" awk '/^Exec=/ { print ENVIRON["EXEC"]; next } { print }' \
    "$here/tamvo.desktop" >"$apps/tamvo.desktop"
  for icon in "$here"/icons/hicolor/*/apps/tamvo.png; do
    size="$(basename "$(dirname "$(dirname "$icon")")")"
    mkdir -p "$data/icons/hicolor/$size/apps"
    cp "$icon" "$data/icons/hicolor/$size/apps/tamvo.png"
  done
  cp "$here/app.tamvo.Tamvo.metainfo.xml" "$metainfo"
  if command -v update-desktop-database >/dev/null; then update-desktop-database "$apps" 2>/dev/null || true; fi
  if command -v xdg-mime >/dev/null; then xdg-mime default tamvo.desktop x-scheme-handler/tamvo || true; fi
  echo "Tamvo is in the desktop's menu; tamvo:// opens $program"
  ;;
uninstall)
  folder="${2:?usage: desktop-entry.sh uninstall FOLDER}"
  if [ -d "$folder" ]; then folder="$(cd "$folder" && pwd)"; fi
  # The entry, its icon and metainfo belong to the install it starts; another
  # install's are left to it.
  [ -f "$apps/tamvo.desktop" ] || exit 0
  if ! grep -qxF -- "$(exec_line "$folder")" "$apps/tamvo.desktop"; then
    echo "the desktop's Tamvo entry starts another install: left as it is" >&2
    exit 0
  fi
  rm -f "$apps/tamvo.desktop" "$metainfo" "$data"/icons/hicolor/*/apps/tamvo.png
  if [ -f "$mimeapps" ]; then sed -i '/^x-scheme-handler\/tamvo=tamvo\.desktop;\{0,1\}$/d' "$mimeapps"; fi
  if command -v update-desktop-database >/dev/null && [ -d "$apps" ]; then update-desktop-database "$apps" 2>/dev/null || true; fi
  ;;
*)
  echo "usage: desktop-entry.sh install FOLDER | uninstall FOLDER" >&2
  exit 2
  ;;
esac
