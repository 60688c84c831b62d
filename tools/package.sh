#!/usr/bin/env bash
# Packs an installed Tamvo folder for the downloads host:
#   tools/package.sh FOLDER DIST [NOTES]
# writes into DIST
#   tamvo-VERSION-linux-x86_64.tar.gz   the folder, as the one top folder "tamvo"
#   tamvo-VERSION-linux-x86_64.tar.gz.sha256
#   latest-macos.json                   the manifest the app's self-update reads
# VERSION and the build number come from the folder's .tamvo-install marker.
set -euo pipefail

folder=${1:?usage: package.sh FOLDER DIST [NOTES]}
dist=${2:?usage: package.sh FOLDER DIST [NOTES]}
notes=${3:-}
marker="$folder/.tamvo-install"
[[ -f "$marker" ]] || { echo "package: $folder is not an installed copy (no .tamvo-install)" >&2; exit 1; }
version=$(sed -n 's/^version=//p' "$marker")
build=$(sed -n 's/^build=//p' "$marker")
[[ "$version" =~ ^[0-9A-Za-z.+~-]+$ ]] || { echo "package: bad version '$version' in $marker" >&2; exit 1; }
[[ "$build" =~ ^[0-9]+$ ]] || { echo "package: bad build '$build' in $marker" >&2; exit 1; }

mkdir -p "$dist"
file="tamvo-$version-linux-x86_64.tar.gz"
# Owners, order and times fixed (SOURCE_DATE_EPOCH, else the install's), so
# the same folder packs to the same bytes; symbolic links keep their targets
# (the dlib predictor is the system's).
stamp=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$marker")}
tar -C "$folder" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
    --transform 's,^\.,tamvo,S' -cf - . | gzip -n >"$dist/$file.part"
mv "$dist/$file.part" "$dist/$file"
sha=$(sha256sum "$dist/$file" | cut -d' ' -f1)
printf '%s  %s\n' "$sha" "$file" >"$dist/$file.sha256"
python3 - "$dist/latest-macos.json" "$build" "$version" "$notes" "$file" "$sha" <<'PY'
import json, sys
out, build, version, notes, file, sha = sys.argv[1:]
with open(out, "w", encoding="utf-8") as f:
    json.dump({"build": int(build), "version": version, "notes": notes, "file": file, "sha256": sha},
              f, ensure_ascii=False, indent=2)
    f.write("\n")
PY
echo "$dist/$file"
