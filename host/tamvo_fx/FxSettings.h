#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>
#include <vector>

// One sticker placement of the camera look.
struct FxSticker {
    QString img;
    float x = 0.5f;
    float y = 0.5f;
    float size = 0.5f;
    float aspect = 1.f;
    bool screen = false; // anchored to the frame rather than to the faces
    QString anim;
    int count = 1;
    float w = 1.f;
    float h = 1.f;
    float period = 3.f;
};

// The camera look as the renderer uses it, decoded leniently from the "set"
// message's map: missing or mistyped values take their defaults.
struct FxSettings {
    using Colour = std::array<float, 4>;

    float smooth = 0, whiten = 0, sharpen = 0, slim = 0, eyes = 0, nose = 0;
    Colour lip{}, blush{}, shadow{}, liner{}, brow{}, contour{}, highlight{}, lash{}, flush{}, freckles{}, iris{};
    int browShape = 0;
    float gloss = 0;
    std::optional<std::array<float, 20>> filter;
    int bg = 0;
    std::array<float, 3> bgA{}, bgB{};
    QString bgImg;
    float bgImgA = 0.5625f;
    std::vector<FxSticker> stickers;
    float budget = 22.f;

    static FxSettings neutral() { return {}; }

    bool hasMakeup() const;
    // The stored images the look draws: stickers, the photo, the makeup atlas.
    QStringList spriteIds() const;
    // Whether the look needs face analysis.
    bool needsFace() const;
};

FxSettings parseSettings(const QVariant &map);
FxSticker parseSticker(const QVariantMap &map);
