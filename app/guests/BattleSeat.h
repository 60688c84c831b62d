#pragma once

// The pieces the battle stage places: one broadcast's seat with its result,
// the two-sided and the many-sided score bars with the clock, and a row of
// three best gifters. They keep no state of the battle: the stage hands them
// every value again at each redraw.

#include "ui/Theme.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace tamvo::app {

class PresenceNotice;

namespace BattleColors {
inline const QColor &red = LiveColors::sideRed;
inline const QColor &blue = LiveColors::sideBlue;
inline const QColor &green = LiveColors::green;
inline const QColor purple = QColor::fromRgba(0xFF8B5CFF);
inline const QColor &gold = LiveColors::gold;
inline const QColor silver = QColor::fromRgba(0xFFD5DCE8);
inline const QColor &bronze = LiveColors::bronze;
inline const QColor &dark = LiveColors::seat;
// Red, blue, green, purple by stage position, repeating after four.
QColor palette(int index);
} // namespace BattleColors

using BattleTap = std::function<void(const QJsonObject &user)>;

// Three gifter slots for places 1 to 3; empty slots are dim and answer no tap.
class BattleMvps : public QWidget {
    Q_OBJECT
public:
    BattleMvps(int size, bool withCoins, QWidget *parent = nullptr);
    void set(const QList<QJsonObject> &entries, const QColor &color, BattleTap onTap);
    QSize sizeHint() const override;
    const QList<QJsonObject> &entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF slotRect(int i) const;
    int m_size;
    bool m_withCoins;
    QList<QJsonObject> m_entries;
    QColor m_color;
    BattleTap m_onTap;
};

// The dark pill with the clock in the middle of a bar.
void battleClockPill(QPainter &p, const QRectF &bar, const QString &clock, bool gold, bool ended);

struct BattleClock {
    QString text;
    bool gold = false;
    bool ended = false;
};

// Red (mine, on the left) against blue; the border slides to a new share.
class BattleScoreBar : public QWidget {
    Q_OBJECT
public:
    explicit BattleScoreBar(QWidget *parent = nullptr);
    void set(qint64 mine, qint64 theirs, const BattleClock &clock);
    double share() const { return m_share; }
    double targetShare() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qint64 m_mine = 0;
    qint64 m_theirs = 0;
    BattleClock m_clock;
    double m_share = 0.5;
    double m_target = 0.5;
    QVariantAnimation m_anim;
};

// One segment per broadcast, in stage order, each as wide as its share.
class BattleMultiScoreBar : public QWidget {
    Q_OBJECT
public:
    explicit BattleMultiScoreBar(QWidget *parent = nullptr);
    void set(const QList<qint64> &scores, const QList<QColor> &colors, const BattleClock &clock);
    QList<double> shares() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<qint64> m_scores;
    QList<QColor> m_colors;
    BattleClock m_clock;
    QList<double> m_from;
    QList<double> m_to;
    QList<double> m_shown;
    QVariantAnimation m_anim;
};

// One broadcast's seat: its video, the side's colour along the bottom, the
// name and score pills, the gifters, a presence notice, and the result.
class BattleSeat : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QJsonObject streamer;
        std::optional<QColor> color;
        QString outcome; // "win", "tie", "lose" or empty
        std::optional<int> place;
        std::optional<QJsonObject> mvp;
        std::optional<qint64> score;
        std::optional<QList<QJsonObject>> mvps;
        QString status; // "away", "trouble" or empty
        qreal nameSize = 11.5;
    };
    explicit BattleSeat(QWidget *parent = nullptr);
    ~BattleSeat() override;
    // The seat shows `video` under its marks, as a child while it shows it;
    // a video with the property "battleSeatOwned" set dies with the seat.
    void setVideo(QWidget *video);
    QWidget *video() const { return m_video; }
    void set(const Look &look, BattleTap onTapAvatar);
    const Look &look() const { return m_look; }
    QString resultText() const;
    // The result's spring, 0.3 to 1 while it grows.
    qreal resultScale() const { return m_scale; }

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Marks;
    void place();
    void giveBack();
    QPointer<QWidget> m_video;
    QPointer<QWidget> m_videoHome;
    Marks *m_marks;
    BattleMvps *m_mvps;
    PresenceNotice *m_notice;
    QWidget *m_mvpAvatar = nullptr;
    QString m_mvpKey;
    Look m_look;
    BattleTap m_onTap;
    qreal m_scale = 1.0;
    QVariantAnimation m_spring;
};

} // namespace tamvo::app
