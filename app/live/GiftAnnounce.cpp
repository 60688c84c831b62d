/*
 * Turns gift announcements from the realtime channel into a bar that slides across the window of
 * the page attached last. One shared state holds the pages, the queue and the bar on screen. One
 * bar runs at a time; the step stored in `finish` ends it and starts the next, whether the bar is
 * done, its time limit passed or the last page detached. The bar slides in, holds, scrolls a
 * sentence that is too long, holds again, slides out and reports its end. A page must be attached
 * first: without one, payloads are dropped.
 */
#include "live/GiftAnnounce.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonValue>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr char16_t kAnnounceGiftGlyph = 0xe8f6; // card_giftcard
constexpr qreal kAnnounceFontSize = 11.5;
constexpr int kAnnouncePad = 10;
constexpr int kAnnounceEdge = 10;
constexpr qreal kAnnounceSlideWidths = 1.15;

// `owner` is the context of the subscription, the page connections and the limit timers. The maps
// are keyed by plain page addresses, so detach has to clear them: an entry left behind could be
// found by a new page at the same address.
struct AnnounceState {
    QObject owner;
    QList<QPointer<QWidget>> pages;
    QHash<QWidget *, std::function<void(const QString &)>> openers;
    QHash<QWidget *, int> tops;
    // The broadcast a page is already showing, if it has one; a bar about that one gets no open
    // action.
    QHash<QWidget *, std::optional<QString>> lives;
    QList<QJsonObject> queue;
    QPointer<AnnounceBar> entry;
    // Ends the wait for the bar on screen (its own end, the limit, a detach).
    std::function<void()> finish;
    bool busy = false;
    int subscription = -1;
};

AnnounceState &announceState()
{
    // Created on first use and never deleted, so it is still there when a page destroyed late
    // during shutdown calls detach.
    static auto *state = new AnnounceState;
    return *state;
}

// A missing key or a value of another kind gives an empty object, so lookups in the result fall
// back to their defaults.
QJsonObject announceMap(const QJsonObject &payload, const QString &key)
{
    return payload.value(key).toObject();
}

void announceNext();

// Ends the wait for the bar on screen; the step is taken out first, so it
// may start the next bar.
void announceFinish()
{
    if (auto finish = std::exchange(announceState().finish, {}))
        finish();
}

} // namespace

void GiftAnnounce::receive(const QJsonValue &payload)
{
    AnnounceState &s = announceState();
    if (!payload.isObject() || s.pages.isEmpty())
        return;
    s.queue.append(payload.toObject());
    // The oldest announcements are dropped first once the queue is over its limit.
    while (s.queue.size() > GiftAnnounce::maxQueued)
        s.queue.removeFirst();
    // While a bar is up the payload only waits; the end of that bar fetches it.
    if (!s.busy)
        announceNext();
}

namespace {

void announceNext()
{
    AnnounceState &s = announceState();
    s.pages.removeAll(QPointer<QWidget>());
    if (s.queue.isEmpty() || s.pages.isEmpty()) {
        s.busy = false;
        return;
    }
    s.busy = true;
    const QJsonObject payload = s.queue.takeFirst();
    QWidget *page = s.pages.last();
    // The payload already taken is dropped when the page is hidden. Those still queued stay there
    // until another payload arrives and starts the run again.
    if (!page || !page->isVisible()) {
        s.busy = false;
        return;
    }
    const int top = s.tops.value(page, GiftAnnounce::defaultTop);
    const QString liveId = Json::id(payload.value(QStringLiteral("liveId")));
    std::function<void()> onOpen;
    const auto opener = s.openers.value(page);
    const std::optional<QString> own = s.lives.value(page);
    // Left empty when the page gave no opener, the payload has no broadcast id or the page already
    // shows that broadcast. The bar then has no hint and ignores taps.
    if (opener && !liveId.isEmpty() && !(own && *own == liveId))
        onOpen = [opener, liveId] { opener(liveId); };
    auto done = std::make_shared<bool>(false);
    // The bar is a child of the window, not of the page, so it is positioned against the whole
    // window and can outlive the page.
    auto *bar = new AnnounceBar(page->window(), payload, top, onOpen, [] { announceFinish(); });
    s.entry = bar;
    // The limit belongs to the shared state, not to the bar: if the window is destroyed and takes
    // the bar with it, the queue still moves on.
    QTimer *limit =
        Timers::singleShot(&s.owner, std::chrono::milliseconds(GiftAnnounce::waitLimitMs), [] { announceFinish(); });
    s.finish = [bar = QPointer<AnnounceBar>(bar), limit = QPointer<QTimer>(limit), done] {
        if (std::exchange(*done, true))
            return;
        AnnounceState &st = announceState();
        // Left running, this limit would cut the next bar short, since it ends whichever step is
        // stored when it fires.
        if (limit)
            limit->deleteLater();
        // After a detach the entry is already null and the bar already released, so a living bar
        // is not touched again here.
        if (st.entry == bar) {
            if (bar)
                bar->deleteLater();
            st.entry = nullptr;
        }
        announceNext();
    };
}

} // namespace

void GiftAnnounce::attach(QWidget *page, const std::optional<QString> &liveId,
                          std::function<void(const QString &)> onOpen, int top)
{
    AnnounceState &s = announceState();
    s.pages.removeAll(QPointer<QWidget>());
    // The first page takes the subscription and the last detach gives it back.
    if (s.pages.isEmpty() && s.subscription < 0)
        s.subscription = Realtime::instance()->on(QStringLiteral("live:announce"), &s.owner, &GiftAnnounce::receive);
    if (!s.pages.contains(page)) {
        s.pages.append(page);
        // A page that goes away unregisters itself.
        QObject::connect(page, &QObject::destroyed, &s.owner, [page] { detach(page); });
    }
    // Attaching a page again replaces its opener, offset and broadcast but keeps its place in the
    // order, so it does not move in front of pages attached later.
    s.openers.insert(page, std::move(onOpen));
    s.tops.insert(page, top);
    s.lives.insert(page, liveId);
}

void GiftAnnounce::detach(QWidget *page)
{
    AnnounceState &s = announceState();
    s.pages.removeAll(QPointer<QWidget>(page));
    // Weak pointers to a destroyed page read as null, so this pass removes the page when the call
    // comes from its destroyed signal.
    s.pages.removeAll(QPointer<QWidget>());
    s.openers.remove(page);
    s.tops.remove(page);
    s.lives.remove(page);
    // While other pages remain, the bar on screen and the queue carry on.
    if (!s.pages.isEmpty())
        return;
    if (s.subscription >= 0)
        Realtime::instance()->off(std::exchange(s.subscription, -1));
    // The queue and the entry are cleared before the wait ends, because the finishing step goes
    // straight on to look for the next bar.
    s.queue.clear();
    if (s.entry)
        s.entry->deleteLater();
    s.entry = nullptr;
    // Ends the wait too, so a page attached later shows the next bar at once.
    announceFinish();
    s.busy = false;
}

int GiftAnnounce::queued()
{
    return int(announceState().queue.size());
}

bool GiftAnnounce::busy()
{
    return announceState().busy;
}

bool GiftAnnounce::listening()
{
    return announceState().subscription >= 0;
}

AnnounceBar *GiftAnnounce::bar()
{
    return announceState().entry;
}

QString AnnounceBar::giftText(const QJsonObject &payload)
{
    const QJsonObject gift = announceMap(payload, QStringLiteral("gift"));
    QString text = GiftCatalog::nameOf(gift);
    const int count = Json::wholeInt(payload.value(QStringLiteral("quantity")), 1);
    // A quantity of 5 adds " x5"; a single gift is named without a number.
    if (count >= 2)
        text += QStringLiteral(" x") + QString::number(count);
    return text;
}

// Cuts the translated sentence at its placeholders, so a translation may put the values in any
// order. "{0} enviou {1} para {2}" gives value 0, " enviou ", value 1, " para ", value 2 and the
// trailing blanks. Each value keeps its index for its font and colour; fixed text has -1.
QList<AnnounceBar::Piece> AnnounceBar::pieces(const QJsonObject &payload)
{
    const QString values[3] = {
        Format::safeText(announceMap(payload, QStringLiteral("user")).value(QStringLiteral("nickname"))),
        Format::safeText(giftText(payload)),
        Format::safeText(announceMap(payload, QStringLiteral("streamer")).value(QStringLiteral("nickname"))),
    };
    const QString sentence = t(QStringLiteral("{0} enviou {1} para {2}"));
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    QList<Piece> out;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(sentence); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at)
            out.append({sentence.mid(at, m.capturedStart() - at), -1});
        const int index = m.captured(1).toInt();
        // A number outside 0 to 2 becomes an empty piece instead of reading past the three values.
        out.append({index >= 0 && index < 3 ? values[index] : QString(), index});
        at = m.capturedEnd();
    }
    if (at < sentence.size())
        out.append({sentence.mid(at), -1});
    // Counted in the sentence's width, these blanks bring the last letters away from the faded end
    // of the strip once the text has scrolled through.
    out.append({QStringLiteral("    "), -1});
    return out;
}

// An overflow of up to 4 pixels is left unscrolled. Beyond that the time is distance over speed,
// kept within 2 to 30 seconds: a distance covered in one second gives 1000 ms and is raised to
// 2000.
int AnnounceBar::scrollMsFor(qreal overflow)
{
    if (overflow <= 4)
        return 0;
    return std::clamp(int(std::lround(overflow / pixelsPerSecond * 1000)), 2000, 30000);
}

AnnounceBar::AnnounceBar(QWidget *window, const QJsonObject &payload, int top, std::function<void()> onOpen,
                         std::function<void()> onDone)
    : QWidget(window), m_payload(payload), m_pieces(pieces(payload)), m_top(top), m_onOpen(std::move(onOpen)),
      m_onDone(std::move(onDone)), m_slide(new QVariantAnimation(this)), m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("announceBar"));
    setCursor(m_onOpen ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The gift's picture usually arrives after the bar shows.
    connect(GiftPictures::instance(), &GiftPictures::changed, this, qOverload<>(&QWidget::update));
    setToolTip(sentence());
    m_slide->setDuration(int(Timers::scaled(std::chrono::milliseconds(slideMs)).count()));
    m_slide->setStartValue(-kAnnounceSlideWidths);
    m_slide->setEndValue(0.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // Both slides end here, and m_leaving tells them apart: the way in starts the hold, the way
    // out reports the end.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_leaving) {
            if (m_onDone)
                std::exchange(m_onDone, {})();
            return;
        }
        Timers::singleShot(this, std::chrono::milliseconds(holdMs), [this] { afterHold(); });
    });
    m_scroll->setStartValue(0.0);
    m_scroll->setEndValue(1.0);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The bar is not in a layout, so it has to watch the window's resizes to stay centred.
    window->installEventFilter(this);
    place();
    show();
    raise();
    m_slide->start();
}

QString AnnounceBar::sentence() const
{
    QString out;
    for (const Piece &piece : m_pieces)
        out += piece.text;
    return out.trimmed();
}

// Uses the same two fonts as the painting; if they differed, the overflow and the scroll distance
// would be wrong.
qreal AnnounceBar::sentenceWidth() const
{
    const QFont base = AppTheme::body(kAnnounceFontSize);
    const QFont bold = AppTheme::body(kAnnounceFontSize, QFont::ExtraBold);
    qreal width = 0;
    for (const Piece &piece : m_pieces)
        width += QFontMetricsF(piece.placeholder < 0 ? base : bold).horizontalAdvance(piece.text);
    return width;
}

// The room between the glyph and the picture. A bar 360 wide has 30 to 324, so 294; a hint 90 wide
// takes another 98 and leaves 196. A very narrow bar gives 0, not a negative width.
QRectF AnnounceBar::stripRect() const
{
    qreal right = width() - kAnnouncePad - 20 - 6;
    if (m_onOpen)
        right -= QFontMetricsF(AppTheme::body(10, QFont::Bold)).horizontalAdvance(t(QStringLiteral("Toque para assistir"))) + 8;
    const qreal left = kAnnouncePad + 14 + 6;
    return QRectF(left, 0, std::max<qreal>(0, right - left), height());
}

qreal AnnounceBar::overflow() const
{
    return std::max<qreal>(0, sentenceWidth() - stripRect().width());
}

void AnnounceBar::afterHold()
{
    // A tap during the hold has already started the way out.
    if (m_leaving)
        return;
    const int scroll = scrollMsFor(overflow());
    if (scroll > 0) {
        m_scroll->setDuration(int(Timers::scaled(std::chrono::milliseconds(scroll)).count()));
        connect(m_scroll, &QVariantAnimation::finished, this, [this] {
            Timers::singleShot(this, std::chrono::milliseconds(scrollEndHoldMs), [this] { leave(); });
        });
        m_scroll->start();
    } else {
        Timers::singleShot(this, std::chrono::milliseconds(shortHoldMs), [this] { leave(); });
    }
}

void AnnounceBar::leave()
{
    // A tap and the hold timers can both lead here; the first one counts.
    if (m_leaving)
        return;
    m_leaving = true;
    m_slide->stop();
    // Leaves from where the bar is now: tapped at -0.3 on its way in, it moves on from there to
    // 1.15 without jumping to the centre first.
    m_slide->setStartValue(m_slide->currentValue().isValid() ? m_slide->currentValue() : QVariant(0.0));
    m_slide->setEndValue(kAnnounceSlideWidths);
    m_slide->setEasingCurve(QEasingCurve::InCubic);
    m_slide->start();
}

void AnnounceBar::tap()
{
    if (!m_onOpen || m_tapped)
        return;
    // Set before the opener runs, so a second tap while the bar slides out does not open the
    // broadcast again.
    m_tapped = true;
    // The opener may detach the page. That releases this bar only later, so leave() can still use
    // it.
    m_onOpen();
    leave();
}

void AnnounceBar::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // In a window 380 wide, with maxWidth no smaller than 360, the bar is 360 wide. Offset 0 puts
    // it at x = 10, and the starting offset of -1.15 at 10 - 414 = -404, fully outside on the
    // left.
    const int w = std::min(maxWidth, window->width() - 2 * kAnnounceEdge);
    const qreal offset = m_slide->currentValue().isValid() ? m_slide->currentValue().toReal() : -kAnnounceSlideWidths;
    const int x = (window->width() - w) / 2 + int(offset * w);
    setGeometry(x, m_top, w, barHeight);
}

bool AnnounceBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void AnnounceBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        tap();
}

void AnnounceBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, TamvoPalette::liveGradient().over(box));

    QFont icons = AppTheme::icon(14);
    p.setFont(icons);
    p.setPen(LiveColors::gold);
    p.drawText(QRectF(kAnnouncePad, 0, 14, box.height()), Qt::AlignCenter, QString(kAnnounceGiftGlyph));

    // The sentence in its strip, scrolled, its last tenth fading out.
    const QRectF strip = stripRect();
    // Drawn in a layer of its own, at device resolution, because the fade erases what lies under
    // it and would otherwise take the pill's gradient too.
    QImage layer(strip.size().toSize() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter s(&layer);
        s.setRenderHint(QPainter::Antialiasing);
        const QFont base = AppTheme::body(kAnnounceFontSize);
        const QFont bold = AppTheme::body(kAnnounceFontSize, QFont::ExtraBold);
        // A sentence 400 wide in a strip of 294 overflows by 106: halfway through the scroll it
        // starts at -53, and at the end its right edge meets the strip's.
        qreal x = -overflow() * m_scroll->currentValue().toReal();
        for (const Piece &piece : m_pieces) {
            const bool value = piece.placeholder >= 0;
            const QFont font = value ? bold : base;
            QColor color = value ? (piece.placeholder == 1 ? LiveColors::gold : Qt::white) : LiveColors::inkSoft;
            s.setFont(font);
            s.setPen(color);
            const QFontMetricsF metrics(font);
            // Centres ascent and descent together: 12 and 4 in a height of 34 give a baseline of
            // 21, so the text spans 9 to 25.
            const qreal baseline = (strip.height() + metrics.ascent() - metrics.descent()) / 2;
            // The inserted values are split into spans, where a mark is painted as a shape and
            // moves x by the shape's width. The sentence's own words are drawn as they are.
            const QList<SafeSpan> spans = value ? SafeText::safeSpans(piece.text) : QList<SafeSpan>{{piece.text, {}}};
            for (const SafeSpan &span : spans) {
                if (span.mark) {
                    const QSizeF mark = SafeText::enclosingSize(kAnnounceFontSize);
                    SafeText::paintShape(s, *span.mark, QRectF(QPointF(x, (strip.height() - mark.height()) / 2), mark),
                                         kAnnounceFontSize, color);
                    x += mark.width();
                } else {
                    s.drawText(QPointF(x, baseline), span.text);
                    x += metrics.horizontalAdvance(span.text);
                }
            }
        }
        // Keeps the layer only as far as the fade is opaque: in a strip of 294, fully up to about
        // 265 and then down to nothing at the right edge.
        s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(strip.width() * 0.9, 0, strip.width(), 0);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        s.fillRect(QRectF(QPointF(0, 0), strip.size()), fade);
    }
    p.drawImage(strip.topLeft(), layer);

    qreal right = box.width() - kAnnouncePad;
    const QRectF picture(right - 20, (box.height() - 20) / 2, 20, 20);
    const QJsonObject gift = announceMap(m_payload, QStringLiteral("gift"));
    QJsonObject shown = gift;
    // The catalogue's picture replaces the payload's, but only when the catalogue has one.
    if (const auto entry = GiftCatalog::byId(gift.value(QStringLiteral("id"))))
        if (!entry->value(QStringLiteral("imageUrl")).toString().isEmpty())
            shown.insert(QStringLiteral("imageUrl"), entry->value(QStringLiteral("imageUrl")));
    GiftImage::paint(p, picture.adjusted(1, 1, -1, -1), shown);
    right = picture.left() - 6;
    if (m_onOpen) {
        QFont font = AppTheme::body(10, QFont::Bold);
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, 191));
        const QString hint = t(QStringLiteral("Toque para assistir"));
        const qreal w = QFontMetricsF(font).horizontalAdvance(hint);
        p.drawText(QRectF(right - w, 0, w, box.height()), Qt::AlignVCenter | Qt::AlignRight, hint);
    }
}

} // namespace tamvo::app
