/*
 * Builds and draws the notice cards: the shared dark panel, the round mark, and the bottom notice,
 * top toast and live notice made from them. Each concrete card fills its panel in the constructor,
 * then watches its window and places itself; every resize of that window places it again. Cards
 * position themselves by hand, outside any layout of the window. They only report taps and swipes
 * through signals, and whoever created a card removes it.
 */
#include "ui/Notice.h"

#include "ui/SafeText.h"
#include "ui/SwipeAway.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Colours that carry meaning, whatever the theme.
const QColor kSuccess(0x2E, 0xE5, 0x9D);
const QColor kError(0xFF, 0x2D, 0x3D);
const QColor kAction(0xFF, 0x7A, 0x1A);

// Widths are upper limits; narrower windows shrink the cards. The toast and the live notice share
// the same distance from the top.
constexpr int kNoticeMaxWidth = 380;
constexpr int kToastTop = 104;
constexpr int kLiveNoticeMaxWidth = 420;

// Titles and bodies may carry a user's text: the safe-text element draws
// its enclosing marks as shapes. `lines` 0 wraps freely.
SafeText *noticeText(const QString &text, const QFont &font, const QColor &color, const char *name, int lines,
                     QWidget *parent)
{
    auto *l = new SafeText(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFont(font);
    // The custom role makes the text use the given colour, which has to suit the dark panel and
    // not the current theme.
    l->setRole(ColorRole::custom, color);
    l->setMaxLines(lines);
    return l;
}
} // namespace

// ---- NoticeCard ---------------------------------------------------------------

namespace {
// The rounded dark panel the notice's content sits on.
class NoticePanel : public QWidget {
public:
    explicit NoticePanel(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("noticePanel"));
    }
    int radius = 16;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the 1 pixel outline, which is centred on the path, inside the
        // widget; on the bare rectangle its outer half would be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(path, NoticeCard::fill());
        p.setPen(QPen(TamvoPalette::dark().border2, 1));
        p.drawPath(path);
    }
};
} // namespace

NoticeCard::NoticeCard(QWidget *parent) : QWidget(parent)
{
    // The panel goes inside the swipe element, and that alone sits in the card's layout without
    // margins, so the card's size hint comes from the panel's contents. The two callbacks only
    // pass the gesture on as signals.
    m_panel = new NoticePanel;
    m_swipe = new SwipeAway(m_panel, [this] { emit swiped(); }, [this] { emit tapped(); }, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_swipe);
}

void NoticeCard::setRadius(int radius)
{
    // The cast holds because the constructor always makes m_panel a NoticePanel. No repaint is
    // requested, so set the radius before the card is shown, as TopToast does.
    static_cast<NoticePanel *>(m_panel)->radius = std::min(radius, 999);
}

QColor NoticeCard::fill() { return TamvoPalette::dark().bg2; }
QColor NoticeCard::textColor() { return TamvoPalette::dark().text; }
QColor NoticeCard::mutedColor() { return TamvoPalette::dark().muted; }

// ---- NoticeGlyph -------------------------------------------------------------

NoticeGlyph::NoticeGlyph(NoticeIcon icon, int size, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    setFixedSize(size, size);
    setObjectName(icon == NoticeIcon::Error ? QStringLiteral("noticeErrorIcon")
                                            : icon == NoticeIcon::Success ? QStringLiteral("noticeSuccessIcon")
                                                                          : QStringLiteral("noticeInfoIcon"));
}

QColor NoticeGlyph::colorOf(NoticeIcon icon)
{
    switch (icon) {
    case NoticeIcon::Success:
        return kSuccess;
    case NoticeIcon::Error:
        return kError;
    case NoticeIcon::Info:
        return kAction;
    }
    // Reached only by a value outside the enumeration; it falls back to the Info colour.
    return kAction;
}

void NoticeGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    // The stroke grows with the glyph but stays at least 1.5: size 22 gives 2, while size 16 would
    // give about 1.45 and is raised to 1.5.
    const qreal pen = std::max<qreal>(1.5, s / 11);
    p.setPen(QPen(colorOf(m_icon), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the ring is not clipped: at size 22 the ellipse is 20 wide and
    // starts at 1.
    p.drawEllipse(QRectF(pen / 2, pen / 2, s - pen, s - pen));
    if (m_icon == NoticeIcon::Success) {
        // Points are fractions of the size, so the check scales with it; at size 22 it runs from
        // (6.6, 11.44) down to (9.9, 14.52) and up to (15.62, 8.36).
        QPainterPath check;
        check.moveTo(s * 0.30, s * 0.52);
        check.lineTo(s * 0.45, s * 0.66);
        check.lineTo(s * 0.71, s * 0.38);
        p.drawPath(check);
    } else {
        // Error and Info share the exclamation mark and differ only in colour. The single point
        // shows as a dot because the pen has round caps.
        p.drawLine(QPointF(s / 2, s * 0.28), QPointF(s / 2, s * 0.56));
        p.drawPoint(QPointF(s / 2, s * 0.71));
    }
}

// ---- BottomNotice -------------------------------------------------------------

BottomNotice::BottomNotice(const Content &content, QWidget *window) : NoticeCard(window)
{
    setObjectName(QStringLiteral("bottomNotice"));
    QWidget *box = panel();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd - 4, Tokens::spaceMd, Tokens::spaceMd - 4);
    row->setSpacing(Tokens::spaceSm + 4);
    // A glyph takes precedence; content.icon is then ignored.
    if (content.glyph) {
        auto *glyph = new IconView(content.glyph, 22, ColorRole::custom, box);
        glyph->setRole(ColorRole::custom, kAction);
        glyph->setObjectName(QStringLiteral("noticeGlyph"));
        row->addWidget(glyph, 0, Qt::AlignVCenter);
    } else {
        row->addWidget(new NoticeGlyph(content.icon, 22, box), 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title wraps freely while the body is held to 2 lines, so a long title makes the card
    // taller.
    texts->addWidget(noticeText(content.title, AppTheme::body(Tokens::textMd, content.strong ? 800 : 600),
                                textColor(), "noticeTitle", 0, box));
    if (!content.body.isEmpty())
        texts->addWidget(noticeText(content.body, AppTheme::body(13), mutedColor(), "noticeBody", 2, box));
    row->addLayout(texts, 1);
    if (!content.action.isEmpty())
        row->addWidget(noticeText(content.action, AppTheme::body(Tokens::textMd, 800), kAction, "noticeAction", 1, box),
                       0, Qt::AlignVCenter);
    // The filter tells the card about window resizes. Placing comes last because the height is
    // computed from the finished contents.
    window->installEventFilter(this);
    place();
}

void BottomNotice::place()
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    int left = 12;
    int right = 12;
    int bottom = 10;
    if (isWideLayout(w)) {
        left = Tokens::spaceMd;
        bottom = Tokens::spaceMd;
        // The right margin takes up what is left beyond 380, so the card is 380 wide as soon as
        // the window holds that plus both side margins; below that it fills the space between
        // them.
        right = std::max(Tokens::spaceMd, w->width() - (kNoticeMaxWidth + Tokens::spaceMd));
    }
    // A narrow window 400 wide leaves 400 - 12 - 12 = 376. The lower bound keeps the width from
    // going negative in a tiny window.
    const int width = std::max(0, w->width() - left - right);
    // The text wraps, so the height must be asked for at the final width; the plain size hint
    // could be too short.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry(left, w->height() - bottom - height, width, height);
}

bool BottomNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Only observes: the window still has to handle its own resize.
    return false;
}

// ---- TopToast -----------------------------------------------------------------

TopToast::TopToast(const QString &text, bool error, QWidget *window) : NoticeCard(window)
{
    setObjectName(QStringLiteral("topToast"));
    setRadius(999);
    QWidget *box = panel();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(Tokens::spaceMd - 2, Tokens::spaceSm + 2, Tokens::spaceMd, Tokens::spaceSm + 2);
    row->setSpacing(Tokens::spaceSm);
    row->addWidget(new NoticeGlyph(error ? NoticeIcon::Error : NoticeIcon::Success, 16, box));
    auto *l = noticeText(text, AppTheme::body(13, QFont::Bold), textColor(), "toastText", 0, box);
    l->setAlignment(Qt::AlignCenter);
    row->addWidget(l, 1);
    window->installEventFilter(this);
    place();
}

void TopToast::place()
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    // The toast is as wide as its text needs, up to 86% of the window. In a window 400 wide the
    // limit is 344: a hint of 200 stays 200 and starts at x = 100, a hint of 500 becomes 344 and
    // starts at x = 28.
    const int maxWidth = int(w->width() * 0.86);
    const int width = std::min(maxWidth, sizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((w->width() - width) / 2, kToastTop, width, height);
}

bool TopToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

// ---- LiveNotice ----------------------------------------------------------------

LiveNotice::LiveNotice(const QString &title, const QString &body, const QString &action,
                       QWidget *picture, QWidget *window)
    : NoticeCard(window)
{
    setObjectName(QStringLiteral("liveNotice"));
    QWidget *box = panel();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(Tokens::spaceSm + 4, Tokens::spaceSm + 2, Tokens::spaceMd, Tokens::spaceSm + 2);
    row->setSpacing(Tokens::spaceSm + 2);
    if (picture) {
        // Makes the panel the picture's owner, so it is deleted with the notice.
        picture->setParent(box);
        picture->setObjectName(QStringLiteral("liveNoticePicture"));
        row->addWidget(picture, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(noticeText(title, AppTheme::body(Tokens::textMd, 800), textColor(), "liveNoticeTitle", 1, box));
    if (!body.isEmpty())
        texts->addWidget(noticeText(body, AppTheme::body(13), mutedColor(), "liveNoticeBody", 2, box));
    row->addLayout(texts, 1);
    if (!action.isEmpty())
        row->addWidget(noticeText(action, AppTheme::body(Tokens::textMd, 800), kAction, "liveNoticeAction", 1, box));
    window->installEventFilter(this);
    place();
}

void LiveNotice::place()
{
    QWidget *w = parentWidget();
    if (!w)
        return;
    // Unlike the toast, the width ignores the text. A window 1000 wide gives 420 at x = 290; one
    // 400 wide gives 376, which leaves 12 on each side.
    const int width = std::min(kLiveNoticeMaxWidth, w->width() - 24);
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((w->width() - width) / 2, kToastTop, width, height);
}

bool LiveNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

} // namespace tamvo::app
