#pragma once

#include "ui/Theme.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

namespace tamvo::app {

// Gifter levels as the service sends them in user records.
namespace Level {
// `level` truncated toward zero; 0 when the map or the value is missing.
int levelOf(const QJsonObject &user);
// A level value held to ±1e9, so a level plus a step stays in range;
// `absent` when it is no number.
int levelIn(const QJsonValue &value, int absent);
// Takes the record's `top` list into `rows` and reports the total (its
// `count`, else the list's length); nothing when `top` is not a list.
void setTop(QList<QJsonObject> &rows, const QJsonObject &record, const std::function<void(int)> &total);
} // namespace Level

// The gifter level's colour tiers: every five levels, 50 and above the top.
namespace GifterLevel {
int tierOf(int level);
QString rangeOf(int tier);
std::pair<QColor, QColor> colorsOf(int level);
TamvoGradient gradientOf(int level);
std::optional<QColor> nameColor(int level);
struct Perk {
    char16_t icon;
    QString text;
    bool operator==(const Perk &o) const { return icon == o.icon && text == o.text; }
};
QList<Perk> perksOf(int tier, int entryLevel);
} // namespace GifterLevel

// The fan-club level's colour tiers: every ten levels, 50 the top.
namespace MemberLevel {
int tierOf(int level);
std::pair<QColor, QColor> colorsOf(int level);
TamvoGradient gradientOf(int level, bool lit);
// The four colours of level 50 and above, left to right.
const TamvoGradient &topGradient();
const TamvoGradient &unlitGradient();
} // namespace MemberLevel

// The gifter level pill; nothing below level 1.
class LevelBadge : public QWidget {
    Q_OBJECT
public:
    LevelBadge(int level, qreal size, QWidget *parent = nullptr);
    int level() const { return m_level; }
    QSize sizeHint() const override;
    // The pill's width at a height, and its painting at a place (for lines
    // that draw badges inline).
    static qreal widthOf(int level, qreal size);
    static void paint(QPainter &p, const QPointF &topLeft, int level, qreal size);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_level;
    qreal m_size;
};

// A user's avatar, framed by the level's gradient with a glow from level 45.
class LevelAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameFrom = 45;
    LevelAvatar(const QJsonObject &user, int size, QWidget *parent = nullptr);
    bool framed() const { return m_level >= frameFrom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_level;
    int m_size;
    int m_pad;
};

// Shared drawing of the small badges and text over video.
namespace BadgePaint {
// The text over a soft black shadow of `shadowAlpha` (0: none) and blur
// radius `blur`, and with `contourAlpha` above 0 a tight dark contour that
// parts light letters from a light picture.
void shadowedText(QPainter &p, const QPointF &baseline, const QString &text, const QFont &font, const QColor &color,
                  qreal shadowAlpha, qreal blur = 2, qreal contourAlpha = 0);
void icon(QPainter &p, const QRectF &box, char16_t glyph, const QColor &color);
// A round user picture (initials until it is in memory) with an optional
// brand ring; a picture that arrives is announced by GiftPictures::changed.
void avatar(QPainter &p, const QWidget *place, const QRectF &box, const QString &name, const QString &pictureUrl,
            qreal ring, qreal gap);
} // namespace BadgePaint

} // namespace tamvo::app
