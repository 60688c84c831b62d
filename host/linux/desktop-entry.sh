#!/bin/sh
# Registers the tamvo:// scheme for this user: installs tamvo.desktop with the
# program's path and makes it the scheme's handler.
#   host/linux/register-app-links.sh /path/to/bin/tamvo
set -eu
program="${1:?usage: register-app-links.sh /path/to/tamvo}"
case "$program" in /*) ;; *) program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")" ;; esac
[ -x "$program" ] || { echo "not an executable: $program" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
# The path goes in quoted, as the desktop entry format asks.
escaped=$(printf '%s' "$program" | sed 's/[\\"`$]/\\\\&/g')
sed "s|^Exec=.*|Exec=\"$escaped\" %u|" "$here/tamvo.desktop" > "$apps/tamvo.desktop"
update-desktop-database "$apps" 2>/dev/null || true
xdg-mime default tamvo.desktop x-scheme-handler/tamvo
echo "tamvo:// now opens $program"
