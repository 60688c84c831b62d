#pragma once

#include "look/LiveFxCatalog.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tamvo::app {

// One of the built-in one-tap presets of the camera look.
struct FxEffect {
    QString id;
    QString emoji;
    QStringList categories;
    QMap<QString, LookPart> parts;
    bool gloss = false;
    QString brow = QStringLiteral("natural");
    QString filter;  // empty: none
    QString sticker; // empty: none
    QMap<QString, double> beauty;
};

namespace LiveEffects {
// The 31 presets in table order.
const QList<FxEffect> &all();
const FxEffect *byId(const QString &id);
// popular, new, beauty, vibe, fun.
const QStringList &categories();
QString label(const QString &id);
QString catLabel(const QString &category);
// By ids (in their order, unknown ids skipped), else by the trimmed
// lower-cased query against the translated labels, else by category.
QList<FxEffect> list(const QString &category = QStringLiteral("popular"),
                     const std::optional<QStringList> &ids = std::nullopt, const QString &query = {});
// The two colours of a preset's tile.
std::pair<QColor, QColor> colors(const FxEffect &effect);
} // namespace LiveEffects

} // namespace tamvo::app
