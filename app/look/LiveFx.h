#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace tamvo::app {

// One face found in the streamer's camera picture: the box's top-left corner
// and size as fractions of the frame (origin top left), the head's tilt in
// degrees; yaw is read when present and never written.
struct FaceBox {
    double x = 0, y = 0, w = 0, h = 0, roll = 0, yaw = 0;

    // None when a present value is not a number; missing values read 0.
    // Values are kept to what a face in the frame can have: position within
    // a frame around the picture, size up to twice it, angles to a turn.
    static std::optional<FaceBox> fromMap(const QVariantMap &map);
    // x, y, w, h rounded to 4 places and roll to 1; no yaw.
    QVariantMap toMap() const;
    bool operator==(const FaceBox &) const = default;
};

// The effects that viewers draw over the streamer's video when the host's
// renderer is not attached; also the payload of "live:fx".
struct LiveFxState {
    // A tracker sends at most three faces; more are not drawn.
    static constexpr int maxFaces = 3;
    QString filter = QStringLiteral("none");
    QString sticker = QStringLiteral("none");
    QString fit = QStringLiteral("cover");
    QList<FaceBox> faces;

    // None (or null) gives the neutral state. A malformed payload ("faces"
    // present but not a list, a face value that is not a number) gives none,
    // so a bad message from another client is dropped rather than drawn.
    // The first maxFaces faces are kept.
    static std::optional<LiveFxState> fromMap(const QVariant &map);
    static std::optional<LiveFxState> fromJson(const QJsonValue &value);
    QVariantMap toMap() const;
    QJsonObject toJson() const;

    bool contain() const { return fit == QLatin1String("contain"); }
    bool operator==(const LiveFxState &) const = default;
};

using FxMatrix = std::array<double, 20>;

// The colour filters: 4 × 5 colour matrices in rows (red, green, blue, alpha
// out; red, green, blue, alpha in, offset), offsets in 0..255 units.
namespace LiveFilters {
// Filter ids in display order, "none" first.
const QStringList &ids();
// The matrix of a filter; none for "none" and unknown ids.
std::optional<FxMatrix> matrix(const QString &id);
// The matrix moved from identity by `amount` (each entry's blend clamped to
// 0..1); none without a matrix or for an amount of 0 or less.
std::optional<QList<double>> withAmount(const QString &id, double amount);
QString label(const QString &id);
// The picture drawn through the filter's matrix (unchanged without one).
QImage apply(const QString &id, const QImage &picture);
QImage applyMatrix(const FxMatrix &matrix, const QImage &picture);
} // namespace LiveFilters

// The emoji stickers viewers can draw over faces.
struct FxEmoji {
    QString emoji;
    double dx, dy, size;
};
namespace LiveEmoji {
// The emoji entries of a sticker; empty for stickers without an emoji form.
QList<FxEmoji> of(const QString &sticker);
// Sticker ids that have an emoji form, in the order of the look's stickers.
const QStringList &stickers();
} // namespace LiveEmoji

} // namespace tamvo::app
