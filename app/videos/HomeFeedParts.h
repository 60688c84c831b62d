#pragma once

#include "videos/HomeFeedState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QVariantAnimation;

namespace tamvo::app {

class LiveRoom;

// One text tab of the narrow feed's top bar: full white with a short
// gradient underline when selected, else faded.
class FeedTopTab : public QAbstractButton {
    Q_OBJECT
public:
    FeedTopTab(const QString &name, QWidget *parent);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected = false;
};

// The wide stage's two tabs in a pill; the highlight slides in 200 ms.
class FeedTabsPill : public QWidget {
    Q_OBJECT
public:
    FeedTabsPill(std::function<void(const QString &tab)> select, QWidget *parent);
    void setTab(const QString &tab);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF entryRect(int i) const;
    std::function<void(const QString &)> m_select;
    QString m_tab;
    double m_at = 1; // the highlight's place: 0 "Seguindo", 1 "Para você"
    QVariantAnimation *m_slide;
};

// A round previous or next button, 44 across, faded and inert without an
// action.
class FeedPagerButton : public QAbstractButton {
    Q_OBJECT
public:
    FeedPagerButton(const QString &name, char16_t glyph, QWidget *parent);
    void setLive(bool live);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    char16_t m_glyph;
};

// One line of key caps and their meanings; takes no pointer events and
// shrinks to fit.
class FeedKeysHint : public QWidget {
    Q_OBJECT
public:
    explicit FeedKeysHint(QWidget *parent);
    // The words as shown, with the caps written in brackets (tests read it).
    QString plainText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A broadcast preview framed for the wide stage: a 9:16 picture over the
// blurred picture of its streamer.
class FeedWideLive : public QWidget {
    Q_OBJECT
public:
    FeedWideLive(const QJsonObject &live, LiveRoom *room, QWidget *parent = nullptr);
    LiveRoom *room() const;
    // Where the room sits inside an area of the given size.
    static QRectF frame(const QSizeF &area);

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_picture;
    QPointer<LiveRoom> m_room;
};

// The panel about the current item beside the wide stage: its subject, text,
// counts and either the way into the broadcast or the video's comments.
class FeedSidePanel : public QWidget {
    Q_OBJECT
public:
    FeedSidePanel(const FeedItemRef &item, std::function<void(const QJsonObject &live)> onEnter,
                  QWidget *parent = nullptr);
    const FeedItemRef &item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refreshCounts();
    FeedItemRef m_item;
    QLabel *m_sub = nullptr;
    QLabel *m_counts = nullptr;
};

} // namespace tamvo::app
