#!/usr/bin/env bash
# Installs the face-effects models into DEST (the host's tamvo_fx_resources folder):
#   face_landmark.tflite, face_landmark_with_attention.tflite  (npm @mediapipe/face_mesh, Apache-2.0)
#   selfie_segmentation.tflite                                 (npm @mediapipe/selfie_segmentation, Apache-2.0)
#   shape_predictor_68_face_landmarks.dat                      (Debian libdlib-data)
# Idempotent: files already in place with the right size are left alone.
# Usage: tools/install-fx-models.sh DEST [CACHE]   (CACHE defaults to DEST/../npm-fx)
set -euo pipefail

dest=${1:?usage: install-fx-models.sh DEST [CACHE]}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
cache=${2:-$dest/../npm-fx}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

mesh_pkg="$cache/node_modules/@mediapipe/face_mesh"
seg_pkg="$cache/node_modules/@mediapipe/selfie_segmentation"

if [[ ! -f "$mesh_pkg/face_mesh_solution_packed_assets.data" || ! -f "$seg_pkg/selfie_segmentation.tflite" ]]; then
    echo "install-fx-models: npm install into $cache"
    (cd "$cache" && npm install --no-save --ignore-scripts --no-audit --no-fund --prefix "$cache" \
        @mediapipe/face_mesh@0.4.1657299874 @mediapipe/selfie_segmentation@0.1.1675465747 >/dev/null)
fi

loader="$mesh_pkg/face_mesh_solution_packed_assets_loader.js"
packed="$mesh_pkg/face_mesh_solution_packed_assets.data"

# Copies bytes [start, end) of the packed asset file to DEST/NAME, reading the
# offsets the loader script lists for that file name.
extract() {
    local name=$1 entry start end size
    entry=$(grep -o "\"filename\": *\"[^\"]*/$name\", *\"start\": *[0-9]*, *\"end\": *[0-9]*" "$loader" | head -n1)
    if [[ -z "$entry" ]]; then
        echo "install-fx-models: $name is not listed in $loader" >&2
        return 1
    fi
    start=$(sed -E 's/.*"start": *([0-9]+).*/\1/' <<<"$entry")
    end=$(sed -E 's/.*"end": *([0-9]+).*/\1/' <<<"$entry")
    size=$((end - start))
    if [[ -f "$dest/$name" && $(stat -c %s "$dest/$name") -eq $size ]]; then
        return 0
    fi
    dd if="$packed" of="$dest/$name.part" bs=64K iflag=skip_bytes,count_bytes skip="$start" count="$size" status=none
    mv "$dest/$name.part" "$dest/$name"
    echo "install-fx-models: $name ($size bytes)"
}

extract face_landmark.tflite
extract face_landmark_with_attention.tflite

if ! cmp -s "$seg_pkg/selfie_segmentation.tflite" "$dest/selfie_segmentation.tflite"; then
    cp "$seg_pkg/selfie_segmentation.tflite" "$dest/selfie_segmentation.tflite"
    echo "install-fx-models: selfie_segmentation.tflite"
fi

# dlib's 68-point predictor: Debian ships it uncompressed; older packagings had .bz2.
predictor=shape_predictor_68_face_landmarks.dat
if [[ ! -e "$dest/$predictor" ]]; then
    if [[ -f /usr/share/dlib/$predictor ]]; then
        ln -s /usr/share/dlib/$predictor "$dest/$predictor"
    elif [[ -f /usr/share/dlib/$predictor.bz2 ]]; then
        bzip2 -dc /usr/share/dlib/$predictor.bz2 >"$dest/$predictor.part"
        mv "$dest/$predictor.part" "$dest/$predictor"
    else
        echo "install-fx-models: $predictor not found (install libdlib-data)" >&2
        exit 1
    fi
    echo "install-fx-models: $predictor"
fi

# OpenCV's cascades stay where opencv-data puts them; nothing reads them from DEST.
if [[ ! -d /usr/share/opencv4/haarcascades ]]; then
    echo "install-fx-models: note: /usr/share/opencv4/haarcascades missing (opencv-data)" >&2
fi
exit 0
