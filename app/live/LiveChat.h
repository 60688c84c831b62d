#pragma once

#include "live/LiveEvent.h"
#include "live/LiveFlow.h"
#include "ui/Theme.h"

#include <QHash>
#include <QJsonObject>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace tamvo::app {

// Colours of the chat over video.
namespace ChatColors {
inline const QColor &gold = LiveColors::gold;
inline const QColor &green = LiveColors::green;
inline const QColor &grey = LiveColors::grey;
inline constexpr qreal textSize = 13.5;
inline constexpr qreal shadowAlpha = 0.54;
inline constexpr qreal shadowBlur = 4;
// The contour that keeps the light chat text apart from white or yellow video.
inline constexpr qreal contourAlpha = 0.6;
} // namespace ChatColors

namespace LiveParts {
// The base chat text: white, 13.5, with a dark shadow.
LiveFlow::TextStyle chatBase(int weight = QFont::Normal, const QColor &color = Qt::white);
// The author's name style: streamer gold, then the level's colour from 40,
// then moderator green, else grey.
LiveFlow::TextStyle nickStyle(const LiveEvent &event);
} // namespace LiveParts

namespace LiveExtras {
struct MentionSpan {
    QString text;
    bool mention = false;
    bool operator==(const MentionSpan &o) const { return text == o.text && mention == o.mention; }
};
QList<MentionSpan> mentionSpans(const QString &text);
// Adds the spans to a line: mentions in gold, weight 800.
void addMentionSpans(LiveFlow &flow, const QString &text, const LiveFlow::TextStyle &base);
bool mentionsMe(const QString &text);
} // namespace LiveExtras

// The chat over the video: newest line at the bottom, older ones scrolling
// up and fading out in the top quarter. It only draws; the screen owns the
// lines and acts on taps (author) and long presses (message).
class LiveChatList : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;
    struct Callbacks {
        std::function<void(const LiveEvent &)> onLongPress;
        std::function<void(const LiveEvent &)> onTapUser;
    };
    LiveChatList(Callbacks callbacks, const QString &streamerId, const QString &streamerName, QWidget *parent = nullptr);
    void setEvents(const QList<LiveEvent> &events);
    void setStreamer(const QString &id, const QString &name);
    const QList<LiveEvent> &events() const { return m_events; }

    // The line under a point, and where a line sits (empty when off view).
    std::optional<int> lineAt(const QPoint &pos);
    QRect rowRect(int index);
    // Whether a line is set on the highlight box of a mention of me.
    bool highlighted(int index);
    // The words of a line as drawn (tests).
    QString lineText(int index);
    // Lines scrolled up from the newest, in pixels.
    int scrollOffset() const { return m_scroll; }

    // The flow of one line at a width (the benchmark lays these out).
    static LiveFlow flowOf(const LiveEvent &event, const QString &streamerId, const QString &streamerName, qreal width);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct Row {
        LiveFlow flow;
        int height = 0;
        bool highlight = false;
        bool avatar = false;
        QImage image;        // the drawn line, made when first shown
        int inked = 0;       // how far from the left the line is drawn
        quint64 shownAt = 0; // the paint that last showed it
    };
    Row &rowOf(int index);
    void drawRow(Row &row, const LiveEvent &event);
    // What shows changed: the lines are put together again at the next paint.
    void changed();
    void compose(QImage &target);
    void forgetImages();
    QString keyOf(const LiveEvent &event) const;
    int lineWidth() const;
    void forgetRows();
    Callbacks m_callbacks;
    QString m_streamerId;
    QString m_streamerName;
    QList<LiveEvent> m_events;
    QHash<QString, Row> m_rows;
    int m_rowsWidth = -1;
    int m_scroll = 0;
    QImage m_buffer;
    QImage m_composed; // the list as shown; null when it must be put together
    QRegion m_inked;   // where the lines in it are drawn
    quint64 m_paints = 0;
    QTimer *m_longPress;
    std::optional<int> m_pressed;
    bool m_longFired = false;
    QPoint m_pressPos;
};

// The pinned message: gold-rimmed box with a pin, the author and the text;
// a close button only with `onUnpin`.
class PinnedBar : public QWidget {
    Q_OBJECT
public:
    explicit PinnedBar(QWidget *parent = nullptr);
    void setPinned(const std::optional<QJsonObject> &pinned, std::function<void()> onUnpin);
    const std::optional<QJsonObject> &pinned() const { return m_pinned; }
    QString text() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // The text laid out at a width, kept per width until the pin changes.
    const LiveFlow &flowFor(qreal width) const;
    qreal textWidth(int width) const;
    std::optional<QJsonObject> m_pinned;
    mutable QList<std::pair<qreal, LiveFlow>> m_laid;
    std::function<void()> m_onUnpin;
    QWidget *m_close;
};

} // namespace tamvo::app
