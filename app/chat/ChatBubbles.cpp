#include "chat/ChatBubbles.h"

#include "chat/ChatTime.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr qreal kBubblePadX = 12;
constexpr qreal kBubblePadY = 8;
constexpr qreal kBubbleRadius = 18;
constexpr qreal kBubbleTail = 5;
constexpr qreal kBubbleMax = 520;
constexpr qreal kBubbleShare = 0.76;
constexpr qreal kBubbleText = 14.5;
constexpr qreal kBubbleTimeText = 10.5;
constexpr qreal kDayLabelHeight = 30;
constexpr qreal kReceiptHeight = 18;
constexpr qreal kLinkHeight = 36;
constexpr qreal kLinkMinWidth = 170;
constexpr qreal kSideMargin = 12;
constexpr int kGapSameSide = 3;
constexpr int kGapOtherSide = 10;
constexpr int kSpinnerRow = 34;
constexpr int kHoldMs = 500;
constexpr int kShownTextLimit = 4000;

QString chatMessageId(const QJsonObject &m) { return Format::plain(m.value(QStringLiteral("id"))); }
bool chatMine(const QJsonObject &m) { return m.value(QStringLiteral("mine")) == QJsonValue(true); }

// A text's lines at a width; its height and widest line.
QSizeF chatTextBox(const QString &text, const QFont &font, qreal width, QTextLayout *keep = nullptr)
{
    QTextLayout local;
    QTextLayout &layout = keep ? *keep : local;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

// Messages are typed up to 4000 characters (support answers); more is
// neither shown nor searched for a link.
QString chatRawText(const QJsonObject &m)
{
    return Format::cut(m.value(QStringLiteral("text")), kShownTextLimit);
}

// A text layout breaks lines only at the line separator.
QString chatShownText(const QJsonObject &m)
{
    QString text = Format::safeText(chatRawText(m));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QPainterPath chatBubblePath(const QRectF &r, bool mine)
{
    const qreal R = kBubbleRadius;
    const qreal bl = mine ? R : kBubbleTail;
    const qreal br = mine ? kBubbleTail : R;
    QPainterPath p;
    p.moveTo(r.left() + R, r.top());
    p.lineTo(r.right() - R, r.top());
    p.quadTo(r.topRight(), QPointF(r.right(), r.top() + R));
    p.lineTo(r.right(), r.bottom() - br);
    p.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    p.lineTo(r.left() + bl, r.bottom());
    p.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    p.lineTo(r.left(), r.top() + R);
    p.quadTo(r.topLeft(), QPointF(r.left() + R, r.top()));
    p.closeSubpath();
    return p;
}
} // namespace

// ---- the model ----------------------------------------------------------------

void ChatMessageModel::rememberId(const QJsonObject &message)
{
    const QString id = chatMessageId(message);
    if (!id.isEmpty())
        m_ids.insert(id, 0);
}

ChatMessageModel::Held ChatMessageModel::held(const QJsonObject &message)
{
    Held h{message, Format::parseDate(message.value(QStringLiteral("at"))), {}, chatMine(message), m_nextKey++};
    if (h.date)
        h.day = h.date->date();
    return h;
}

void ChatMessageModel::take(const QList<QJsonObject> &messages, bool atStart)
{
    beginResetModel();
    m_held.clear();
    m_held.reserve(messages.size());
    m_ids.clear();
    for (const QJsonObject &m : messages) {
        m_held.append(held(m));
        rememberId(m);
    }
    m_atStart = atStart;
    endResetModel();
}

bool ChatMessageModel::add(const QJsonObject &message)
{
    // Only an id makes two messages the same one.
    const QString id = chatMessageId(message);
    if (!id.isEmpty() && m_ids.contains(id))
        return false;
    Held fresh = held(message);
    int index = 0;
    while (fresh.date && index < m_held.size()) {
        const std::optional<QDateTime> &date = m_held.at(index).date;
        if (!date || !(*fresh.date < *date))
            break;
        ++index;
    }
    // Rows run oldest first: message index i sits at row count - 1 - i.
    const int row = spinnerRows() + int(m_held.size()) - index;
    beginInsertRows({}, row, row);
    m_held.insert(index, std::move(fresh));
    rememberId(message);
    endInsertRows();
    // The neighbours' gaps, day label and receipt may change.
    const int first = qMax(spinnerRows(), row - 1);
    const int last = qMin(rowCount() - 1, row + 1);
    emit dataChanged(this->index(first), this->index(last));
    return true;
}

void ChatMessageModel::appendOlder(const QList<QJsonObject> &rows, bool atStart)
{
    QList<QJsonObject> fresh;
    for (const QJsonObject &m : rows) {
        const QString id = chatMessageId(m);
        if (id.isEmpty() || !m_ids.contains(id)) {
            fresh.append(m);
            rememberId(m);
        }
    }
    if (!fresh.isEmpty()) {
        // The old end is the top: the rows go right under the spinner.
        beginInsertRows({}, spinnerRows(), spinnerRows() + int(fresh.size()) - 1);
        for (const QJsonObject &m : std::as_const(fresh))
            m_held.append(held(m));
        endInsertRows();
    }
    setAtStart(atStart);
}

void ChatMessageModel::setAtStart(bool atStart)
{
    if (atStart == m_atStart)
        return;
    if (atStart) {
        beginRemoveRows({}, 0, 0);
        m_atStart = true;
        endRemoveRows();
    } else {
        beginInsertRows({}, 0, 0);
        m_atStart = false;
        endInsertRows();
    }
}

void ChatMessageModel::setOtherReadAt(const QJsonValue &readAt)
{
    m_otherReadAt = Format::parseDate(readAt);
    if (!m_held.isEmpty())
        emit dataChanged(index(rowCount() - 1), index(rowCount() - 1));
}

QString ChatMessageModel::oldestId() const
{
    return m_held.isEmpty() ? QString() : chatMessageId(m_held.constLast().message);
}

int ChatMessageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_held.size()) + spinnerRows();
}

int ChatMessageModel::messageIndexOf(int row) const
{
    if (isSpinnerRow(row))
        return -1;
    return int(m_held.size()) - 1 - (row - spinnerRows());
}

std::optional<QDateTime> ChatMessageModel::dateAt(int index) const
{
    if (index < 0 || index >= m_held.size())
        return std::nullopt;
    return m_held.at(index).date;
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const int i = messageIndexOf(index.row());
    return i < 0 ? QVariant() : QVariant(m_held.at(i).message.value(QStringLiteral("text")).toString());
}

// ---- the delegate --------------------------------------------------------------

ChatBubbleDelegate::ChatBubbleDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view) {}

const ChatBubbleDelegate::Laid &ChatBubbleDelegate::laidText(const QString &text, qreal width) const
{
    // Every visible row is measured and painted each frame: lay each text
    // out once per width.
    const QString key = QString::number(width) + QLatin1Char('|') + text;
    auto found = m_laid.find(key);
    if (found != m_laid.end())
        return *found;
    if (m_laid.size() > 4000)
        m_laid.clear();
    Laid laid;
    laid.layout = std::make_shared<QTextLayout>();
    chatTextBox(text, AppTheme::body(kBubbleText), width, laid.layout.get());
    return *m_laid.insert(key, laid);
}

// The list measures every row again whenever rows come (each older page,
// each new message): a message is measured once per width, and a row's
// height is that and its neighbours' flags the model holds, so a long
// conversation's next page costs a lookup and a sum per row held.
const ChatBubbleDelegate::Measured &ChatBubbleDelegate::measured(const ChatMessageModel &model, int index, qreal inner) const
{
    // Keys of messages no longer held pile up only after the list is taken anew.
    if (inner != m_measuredWidth || m_measured.size() > 2 * model.count() + 256) {
        m_measured.clear();
        m_measuredWidth = inner;
    }
    const quint64 key = model.keyAt(index);
    auto found = m_measured.constFind(key);
    if (found != m_measured.constEnd())
        return *found;
    const QJsonObject &m = model.at(index);
    Measured size;
    const QString text = chatShownText(m);
    if (!text.isEmpty())
        size.text = chatTextBox(text, AppTheme::body(kBubbleText), inner);
    const QFontMetricsF small(AppTheme::body(kBubbleTimeText));
    size.timeWidth = small.horizontalAdvance(chatTime(m.value(QStringLiteral("at")), true));
    size.link = chatLinkOf(chatRawText(m)).kind != ChatLink::Kind::none;
    size.inside = kBubblePadY + size.text.height() + (size.link ? 6 + kLinkHeight : 0) + 3 + small.height() + kBubblePadY;
    return *m_measured.insert(key, size);
}

ChatBubbleDelegate::Around ChatBubbleDelegate::aroundOf(const ChatMessageModel &model, int i)
{
    Around a;
    const bool mine = model.mineAt(i);
    // A day label above the first message of each day.
    const QDate day = model.dayAt(i);
    a.dayLabel = day.isValid() && (i == model.count() - 1 || model.dayAt(i + 1) != day);
    a.receipt = i == 0 && mine;
    a.sameAsNewer = i > 0 && model.mineAt(i - 1) == mine;
    return a;
}

qreal ChatBubbleDelegate::rowHeight(const Around &around, const Measured &size)
{
    // Small gaps inside a run of one side, larger between sides and below the newest.
    return (around.dayLabel ? kDayLabelHeight : 0) + size.inside + (around.receipt ? kReceiptHeight : 0) +
           (around.sameAsNewer ? kGapSameSide : kGapOtherSide);
}

qreal ChatBubbleDelegate::innerWidth() const { return maxBubbleWidth(m_view->window()->width()) - 2 * kBubblePadX; }

qreal ChatBubbleDelegate::maxBubbleWidth(int windowWidth) { return qMin(windowWidth * kBubbleShare, kBubbleMax); }

ChatBubbleGeometry ChatBubbleDelegate::geometryOf(const QModelIndex &index, bool withLabel) const
{
    ChatBubbleGeometry g;
    auto *model = qobject_cast<const ChatMessageModel *>(index.model());
    const int width = m_view->viewport()->width();
    if (!model || model->isSpinnerRow(index.row())) {
        g.height = kSpinnerRow;
        return g;
    }
    const int i = model->messageIndexOf(index.row());
    const bool mine = model->mineAt(i);
    const Around around = aroundOf(*model, i);
    qreal y = 0;
    if (around.dayLabel) {
        if (withLabel)
            g.dayLabel = chatDayLabel(model->dayAt(i));
        g.dayRect = QRectF(0, 0, width, kDayLabelHeight);
        y += kDayLabelHeight;
    }
    const qreal maxWidth = maxBubbleWidth(m_view->window()->width());
    const qreal inner = maxWidth - 2 * kBubblePadX;
    const Measured &size = measured(*model, i, inner);
    const QSizeF textBox = size.text;
    const QFontMetricsF small(AppTheme::body(kBubbleTimeText));
    const bool link = size.link;
    qreal contentWidth = qMax(textBox.width(), size.timeWidth);
    if (link)
        contentWidth = qMax(contentWidth, qMin(inner, kLinkMinWidth));
    const qreal bubbleWidth = qMin(maxWidth, contentWidth + 2 * kBubblePadX);
    qreal inside = kBubblePadY;
    g.text = QRectF(kBubblePadX, inside, bubbleWidth - 2 * kBubblePadX, textBox.height());
    inside += textBox.height();
    if (link) {
        inside += 6;
        g.link = QRectF(kBubblePadX, inside, bubbleWidth - 2 * kBubblePadX, kLinkHeight);
        inside += kLinkHeight;
    }
    inside += 3;
    g.time = QRectF(kBubblePadX, inside, bubbleWidth - 2 * kBubblePadX, small.height());
    const qreal x = mine ? width - kSideMargin - bubbleWidth : kSideMargin;
    g.bubble = QRectF(x, y, bubbleWidth, size.inside);
    g.text.translate(x, y);
    g.link.translate(x, y);
    g.time.translate(x, y);
    y += size.inside;
    if (around.receipt) {
        const std::optional<QDateTime> &readAt = model->otherReadAt();
        const std::optional<QDateTime> date = model->dateAt(i);
        const bool seen = readAt && date && !(*readAt < *date);
        g.receiptText = seen ? t(QStringLiteral("Visto")) : t(QStringLiteral("Enviado"));
        g.receipt = QRectF(kSideMargin, y + 2, width - 2 * kSideMargin, kReceiptHeight - 2);
    }
    g.height = rowHeight(around, size);
    return g;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The height alone, summed as geometryOf stacks the parts.
    auto *model = qobject_cast<const ChatMessageModel *>(index.model());
    const int width = m_view->viewport()->width();
    if (!model || model->isSpinnerRow(index.row()))
        return QSize(width, kSpinnerRow);
    const int i = model->messageIndexOf(index.row());
    return QSize(width, int(std::ceil(rowHeight(aroundOf(*model, i), measured(*model, i, innerWidth())))));
}

void ChatBubbleDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *model = qobject_cast<const ChatMessageModel *>(index.model());
    if (!model)
        return;
    const TamvoPalette &palette = TamvoPalette::of(m_view);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(option.rect.topLeft());
    if (model->isSpinnerRow(index.row())) {
        // A small ring standing in for the spinner while older pages load.
        p->setPen(QPen(palette.muted, 2));
        p->drawArc(QRectF(option.rect.width() / 2.0 - 8, 9, 16, 16), 0, 270 * 16);
        p->restore();
        return;
    }
    const ChatBubbleGeometry g = geometryOf(index);
    const QJsonObject &m = model->at(model->messageIndexOf(index.row()));
    const bool mine = chatMine(m);
    if (!g.dayLabel.isEmpty()) {
        p->setPen(palette.muted);
        p->setFont(AppTheme::body(Tokens::textSm, QFont::Bold));
        p->drawText(g.dayRect, Qt::AlignCenter, g.dayLabel);
    }
    const QPainterPath bubble = chatBubblePath(g.bubble, mine);
    QColor ink = palette.text;
    if (mine) {
        p->fillPath(bubble, TamvoPalette::brandGradient().over(g.bubble));
        ink = TamvoPalette::white();
    } else {
        p->fillPath(bubble, palette.surface);
        p->setPen(QPen(palette.border, 1));
        p->drawPath(bubble);
    }
    const QString text = chatShownText(m);
    if (!text.isEmpty()) {
        const QTextLayout &layout =
            *laidText(text, maxBubbleWidth(m_view->window()->width()) - 2 * kBubblePadX).layout;
        p->setPen(ink);
        // Lines sit against the bubble's right edge.
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            const qreal shift = g.text.width() - line.naturalTextWidth();
            line.draw(p, g.text.topLeft() + QPointF(shift, 0));
        }
    }
    if (!g.link.isEmpty()) {
        const ChatLink link = chatLinkOf(chatRawText(m));
        QColor card = mine ? QColor(0, 0, 0, 64) : palette.surface2;
        p->setPen(Qt::NoPen);
        p->setBrush(card);
        p->drawRoundedRect(g.link, Tokens::radiusSm, Tokens::radiusSm);
        p->setPen(ink);
        p->setFont(AppTheme::icon(18));
        const QRectF iconBox(g.link.left() + 10, g.link.top(), 20, g.link.height());
        p->drawText(iconBox, Qt::AlignCenter, QString(QChar(link.icon())));
        p->setFont(AppTheme::body(Tokens::textLabel, QFont::Bold));
        const QRectF labelBox = g.link.adjusted(38, 0, -10, 0);
        p->drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(p->font()).elidedText(link.label(), Qt::ElideRight, labelBox.width()));
    }
    QColor timeInk = ink;
    timeInk.setAlphaF(0.55);
    if (mine)
        timeInk = TamvoPalette::inkOnBrand();
    p->setPen(timeInk);
    p->setFont(AppTheme::body(kBubbleTimeText));
    p->drawText(g.time, Qt::AlignRight | Qt::AlignVCenter, chatTime(m.value(QStringLiteral("at")), true));
    if (!g.receiptText.isEmpty()) {
        p->setPen(palette.muted);
        p->setFont(AppTheme::body(Tokens::textXs));
        p->drawText(g.receipt, Qt::AlignRight | Qt::AlignVCenter, g.receiptText);
    }
    p->restore();
}

// ---- the list ----------------------------------------------------------------------

ChatMessageList::ChatMessageList(ChatMessageModel *model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new ChatBubbleDelegate(this)), m_hold(new QTimer(this))
{
    setObjectName(QStringLiteral("chatMessages"));
    setModel(model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        const int row = messageAt(m_pressAt);
        if (row < 0)
            return;
        m_held = true;
        emit options(m_model->messageIndexOf(row));
    });
    // Like a list drawn from its bottom: the distance to the newest message
    // stays put while rows come and go.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        m_anchoring = true;
        bar->setValue(max - m_fromBottom);
        m_anchoring = false;
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!m_anchoring) {
            // The user's own scroll ends a slide to the newest.
            if (m_slide)
                m_slide->stop();
            m_fromBottom = bar->maximum() - value;
        }
        if (value < 300)
            emit nearOldest();
    });
}

void ChatMessageList::toNewest(bool animated)
{
    // A row just added is measured first, so the end is the real newest.
    executeDelayedItemsLayout();
    QScrollBar *bar = verticalScrollBar();
    m_fromBottom = 0;
    if (m_slide)
        m_slide->stop();
    const auto anchorAt = [this, bar](int value) {
        m_anchoring = true;
        bar->setValue(value);
        m_anchoring = false;
    };
    if (!animated) {
        anchorAt(bar->maximum());
        return;
    }
    // The slide aims at the end as it is at each step: rows measured late,
    // a receipt or a taller field move it while it runs.
    auto *slide = new QVariantAnimation(this);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    connect(slide, &QVariantAnimation::valueChanged, this, [bar, anchorAt, from = bar->value()](const QVariant &v) {
        anchorAt(from + qRound((bar->maximum() - from) * v.toReal()));
    });
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

int ChatMessageList::messageAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || m_model->isSpinnerRow(index.row()))
        return -1;
    const ChatBubbleGeometry g = m_delegate->geometryOf(index);
    const QPointF local = point - visualRect(index).topLeft();
    return g.bubble.contains(local) ? index.row() : -1;
}

void ChatMessageList::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    m_held = false;
    if (event->button() == Qt::LeftButton)
        m_hold->start();
    QListView::mousePressEvent(event);
}

void ChatMessageList::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->position().toPoint() - m_pressAt).manhattanLength() > 8)
        m_hold->stop();
    QListView::mouseMoveEvent(event);
}

void ChatMessageList::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->stop();
    QListView::mouseReleaseEvent(event);
    if (m_held || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || m_model->isSpinnerRow(index.row()))
        return;
    const ChatBubbleGeometry g = m_delegate->geometryOf(index);
    if (!g.link.contains(at - visualRect(index).topLeft()))
        return;
    const QJsonObject &m = m_model->at(m_model->messageIndexOf(index.row()));
    emit linkTapped(chatLinkOf(chatRawText(m)));
}

void ChatMessageList::contextMenuEvent(QContextMenuEvent *event)
{
    const int row = messageAt(event->pos());
    if (row >= 0)
        emit options(m_model->messageIndexOf(row));
}

void ChatMessageList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Bubble widths follow the window: every row is measured again.
    scheduleDelayedItemsLayout();
}

} // namespace tamvo::app
