#pragma once

#include "ui/UiButtons.h"

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPixmap>
#include <QWidget>

namespace tamvo::app {

// The distance label of the nearby lists: empty when `km` is not a number,
// "Menos de 1 km" below one, else whole kilometres, halves away from zero.
QString distanceText(const QJsonValue &km);

// The small dark capsule on a broadcast tile: an icon and a short text.
class LivePill : public QWidget {
    Q_OBJECT
public:
    LivePill(char16_t icon, const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    char16_t m_icon;
    QString m_text;
};

// One broadcast as a tile: the streamer's picture as the cover (the live
// gradient with initials without one), the live badge, the viewers, the
// distance when known, the streamer and the title.
class LiveCard : public QWidget {
    Q_OBJECT
public:
    LiveCard(const QJsonObject &live, Action onTap, QWidget *parent = nullptr);
    bool showsPicture() const { return !m_picture.isNull(); }
    QString pictureAddress() const { return m_address; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void loadPicture();
    void place();
    QString m_address;
    QString m_initials;
    Action m_tap;
    QImage m_picture;
    QPixmap m_cover; // the picture or the fallback at the tile's size
    bool m_asked = false;
    bool m_hover = false;
    QWidget *m_top = nullptr;
    QWidget *m_bottom = nullptr;
};

// Broadcast tiles in rows: tiles at most 240 wide, 10 apart both ways, at a
// width to height ratio of 0.72; its height follows its width.
class LiveGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxTile = 240;
    static constexpr int gap = 10;
    static constexpr double ratio = 0.72;
    explicit LiveGrid(QWidget *parent = nullptr);
    void add(LiveCard *card);
    int count() const { return int(m_cards.size()); }
    int columnsFor(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QList<LiveCard *> m_cards;
};

} // namespace tamvo::app
