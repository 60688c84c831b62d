#!/usr/bin/env bash
# Makes the stand-in's gift effect files in DIR: animated WebP animations
# drawn by a small tool on libwebp's animation encoder, and M4A sounds from
# GStreamer. Does nothing when they are already there; a lock keeps parallel
# callers apart. The service serves what it finds (see routes/gifts.js).
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

exec 9>"$dir/.lock"
flock 9

[ -s "$dir/.done" ] && exit 0

work=$(mktemp -d "$dir/.make.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2046
cc -O2 -o "$work/gift-webp" "$here/tools/gift-webp.c" $(pkg-config --cflags --libs libwebpmux libwebp) -lm

# name width height frames frame-ms colour (bench-600: the decode benchmark's file)
while read -r name w h frames ms colour; do
  "$work/gift-webp" "$work/$name.webp" "$w" "$h" "$frames" "$ms" "$colour"
done <<'LIST'
1 360 360 24 60 FF2E93
2 360 360 30 50 FFC24A
3 360 360 36 40 38D6F5
bench-600 600 600 72 42 FFC24A
LIST

# name frequency buffers (1024 samples each at 44.1 kHz)
while read -r name freq buffers; do
  gst-launch-1.0 -q audiotestsrc num-buffers="$buffers" wave=sine freq="$freq" volume=0.3 ! audioconvert ! \
    avenc_aac ! mp4mux ! filesink location="$work/$name.m4a"
done <<'LIST'
1 660 60
2 880 90
LIST

mv "$work"/*.webp "$work"/*.m4a "$dir/"
echo ok >"$dir/.done"
