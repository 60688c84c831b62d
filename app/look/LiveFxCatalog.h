#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace tamvo::app {

// One makeup part's colour (index into its palette; −1: off) and strength.
struct LookPart {
    int index = -1;
    double amount = 0.6;
    bool operator==(const LookPart &) const = default;
};

// Beauty keys, their labels and ranges.
namespace LiveBeauty {
// smooth, whiten, sharpen, slim, nose, eyes.
const QStringList &keys();
// The GPU beauty keys of the switched-off path: smooth, whiten, sharpen, slim, eyes, lip, blush.
const QStringList &gpxKeys();
bool isSigned(const QString &key);
QString label(const QString &key);
// The panel's "Automático" values.
QMap<QString, double> automatic();
} // namespace LiveBeauty

namespace LiveMakeup {
// The 11 parts in their fixed order.
const QStringList &parts();
const QList<QColor> &palette(const QString &part);
double weight(const QString &part);
QString partLabel(const QString &part);

struct Look {
    QString id;
    QMap<QString, LookPart> parts;
    bool gloss = false;
};
// The 12 looks in display order.
const QList<Look> &looks();
const Look *look(const QString &id);
QString label(const QString &id);
// The colours of a look's lip, blush and shadow, in that order.
QList<QColor> swatch(const QString &id);
} // namespace LiveMakeup

namespace LiveBackgrounds {
const QStringList &ids();
QString label(const QString &id);
int mode(const QString &id);
// The two colours of a gradient background.
std::optional<std::pair<QColor, QColor>> colours(const QString &id);
} // namespace LiveBackgrounds

namespace LiveStickers {
const QStringList &ids();
QString label(const QString &id);
QString icon(const QString &id);
// The placements sent to the renderer (without "a"); empty for "none" and
// unknown ids.
QVariantList placements(const QString &id);
// The sprite ids a sticker draws, in placement order.
QStringList sprites(const QString &id);
bool animated(const QString &id);
} // namespace LiveStickers

// The brow shapes in the renderer's numbering.
namespace LiveBrows {
const QStringList &shapes();
} // namespace LiveBrows

} // namespace tamvo::app
