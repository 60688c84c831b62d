#pragma once

#include "FxFaceTypes.h"
#include "FxSettings.h"

#include <array>
#include <optional>
#include <vector>

// One animated sticker instance at one moment.
struct FxSprite {
    float x = 0, y = 0, scale = 1, alpha = 1, rotation = 0, scaleX = 1;
};

namespace fx {

std::vector<FxSprite> spritesAt(const FxSticker &sticker, float t);

// A layout box in pixels of the upright frame: centre x, centre y, width, height, angle.
using FxBox = std::array<float, 5>;

// Boxes of face-anchored stickers: each face box, the first one following
// the eyes when the landmarks have them.
std::vector<FxBox> faceBoxes(const FxFaces &faces, const std::optional<FxLandmarks> &landmarks, float W, float H);

// Clip x, clip y, u, v of the four corners in strip order. Clip y grows
// downward with the image rows (row 0 is drawn at clip y = -1).
std::array<float, 16> spriteQuad(const FxBox &box, const FxSprite &sprite, const FxSticker &sticker, float W,
                                 float H);

} // namespace fx
