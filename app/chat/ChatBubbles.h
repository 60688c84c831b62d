#pragma once

#include "chat/ChatLinks.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QVariantAnimation>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

class QTextLayout;
class QTimer;

namespace tamvo::app {

// The messages of one conversation, held newest first (index 0 is the
// newest), shown oldest at the top: row 0 is a spinner while older pages
// may exist, then the messages from the oldest down to the newest.
class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The first page, as the service sent it (newest first).
    void take(const QList<QJsonObject> &messages, bool atStart);
    // Adds one message in date order; a message whose id is already held
    // is dropped (messages without an id are all different). False when dropped.
    bool add(const QJsonObject &message);
    // Older rows at the old end, skipping held ids; `atStart` as given.
    void appendOlder(const QList<QJsonObject> &rows, bool atStart);
    void setOtherReadAt(const QJsonValue &readAt);
    void setAtStart(bool atStart);

    int count() const { return int(m_held.size()); }
    const QJsonObject &at(int index) const { return m_held.at(index).message; }
    // A key of its own for each message held, never given twice.
    quint64 keyAt(int index) const { return m_held.at(index).key; }
    // Whether the message is the user's own, and its local day (invalid
    // when undated): read once when it comes, as every layout asks again.
    bool mineAt(int index) const { return m_held.at(index).mine; }
    QDate dayAt(int index) const { return m_held.at(index).day; }
    bool atStart() const { return m_atStart; }
    const std::optional<QDateTime> &otherReadAt() const { return m_otherReadAt; }
    QString oldestId() const;

    // Rows of the view and the message index behind them (-1: the spinner).
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    int messageIndexOf(int row) const;
    bool isSpinnerRow(int row) const { return !m_atStart && row == 0; }
    // Parsed dates of the messages, by index (none when unreadable).
    std::optional<QDateTime> dateAt(int index) const;

private:
    struct Held {
        QJsonObject message;
        std::optional<QDateTime> date;
        QDate day;
        bool mine = false;
        quint64 key = 0;
    };
    int spinnerRows() const { return m_atStart ? 0 : 1; }
    void rememberId(const QJsonObject &message);
    Held held(const QJsonObject &message);

    QList<Held> m_held;
    quint64 m_nextKey = 0;
    QHash<QString, int> m_ids; // held ids (values unused)
    bool m_atStart = false;
    std::optional<QDateTime> m_otherReadAt;
};

// Where the parts of one message row sit, in the row's own coordinates.
struct ChatBubbleGeometry {
    QString dayLabel;
    QRectF dayRect;
    QRectF bubble;
    QRectF text;
    QRectF link;
    QRectF time;
    QRectF receipt;
    QString receiptText;
    qreal height = 0;
};

// Paints the rows of the message list: day labels, bubbles with their link
// cards and times, the receipt under the newest own message and the gaps.
class ChatBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ChatBubbleDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // `withLabel` false leaves the day label's text out (its place stays).
    ChatBubbleGeometry geometryOf(const QModelIndex &index, bool withLabel = true) const;

    // The largest bubble for a window width: 76 % of it, at most 520.
    static qreal maxBubbleWidth(int windowWidth);

private:
    struct Laid {
        std::shared_ptr<QTextLayout> layout;
    };
    // What a bubble's size needs from its message; `inside` is its height.
    struct Measured {
        QSizeF text;
        qreal timeWidth = 0;
        qreal inside = 0;
        bool link = false;
    };
    // What a row holds around its bubble, from its neighbours.
    struct Around {
        bool dayLabel = false;
        bool receipt = false;
        bool sameAsNewer = false;
    };
    const Laid &laidText(const QString &text, qreal width) const;
    const Measured &measured(const ChatMessageModel &model, int index, qreal inner) const;
    static Around aroundOf(const ChatMessageModel &model, int index);
    // A message's row: its day label, bubble, receipt and the gap below.
    static qreal rowHeight(const Around &around, const Measured &size);
    qreal innerWidth() const;

    QListView *m_view;
    mutable QHash<QString, Laid> m_laid;
    // By message key, for one text width.
    mutable QHash<quint64, Measured> m_measured;
    mutable qreal m_measuredWidth = -1;
};

// The message list: keeps its distance from the newest message while rows
// arrive above or below, asks for older pages near the top, opens link
// cards and offers a message's options on a long press or a right click.
class ChatMessageList : public QListView {
    Q_OBJECT
public:
    explicit ChatMessageList(ChatMessageModel *model, QWidget *parent = nullptr);
    ChatMessageModel *messages() const { return m_model; }
    ChatBubbleDelegate *bubbles() const { return m_delegate; }
    // Back to the newest message.
    void toNewest(bool animated);
    // The message row at a point of the viewport (-1 for none).
    int messageAt(const QPoint &point) const;

signals:
    void nearOldest();
    void options(int messageIndex);
    void linkTapped(const tamvo::app::ChatLink &link);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ChatMessageModel *m_model;
    ChatBubbleDelegate *m_delegate;
    QTimer *m_hold;
    QPoint m_pressAt;
    bool m_held = false;
    int m_fromBottom = 0;
    bool m_anchoring = false;
    QPointer<QVariantAnimation> m_slide;
};

} // namespace tamvo::app
