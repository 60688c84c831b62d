/*
 * Builds and paints white sign-in buttons that carry a brand mark and a label. The two factories
 * pair a label with a logo widget, which the button adopts and keeps hidden, using its geometry
 * for placement and its paintMark() for drawing. Layout and painting both start from contentBox(),
 * so mark and label stay together as one centred group. The stored action drives the enabled
 * state, the opacity and what a click runs.
 */
#include "ui/SocialButtons.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tamvo::app {

namespace {
constexpr int kHeight = 50;
constexpr int kIconBox = 24;
constexpr int kIconGap = 12;
constexpr int kSidePadding = 20;
constexpr QRgb kLabelColor = 0xFF1F1F1F;
} // namespace

MarkWidget::MarkWidget(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    // A press on a visible mark passes through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MarkWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintMark(p, rect());
}

GoogleLogo::GoogleLogo(int size, QWidget *parent) : MarkWidget(size, parent)
{
    setObjectName(QStringLiteral("googleLogo"));
}

// Colour and path data share one entry, and paintMark() pairs them again by index, so the order
// here is also the painting order.
const QList<std::pair<QRgb, QString>> &GoogleLogo::pieces()
{
    static const QList<std::pair<QRgb, QString>> all{
        {0xFFEA4335, QStringLiteral("M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 "
                                    "14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z")},
        {0xFF4285F4, QStringLiteral("M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 "
                                    "5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z")},
        {0xFFFBBC05, QStringLiteral("M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 "
                                    "16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z")},
        {0xFF34A853, QStringLiteral("M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 "
                                    "2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z")},
    };
    return all;
}

void GoogleLogo::paintMark(QPainter &p, const QRectF &box) const
{
    // Parsed on the first paint and reused by later ones, since the path data never changes. The
    // list has the same order as pieces().
    static const QList<QPainterPath> paths = [] {
        QList<QPainterPath> parsed;
        for (const auto &piece : pieces())
            parsed.append(svgPath(piece.second));
        return parsed;
    }();
    // The painter may belong to another widget that goes on drawing with it, so the transform and
    // pen must not leak out.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Path units become pixels: in a 20 pixel box one unit is 20 / 48, about 0.42 pixels.
    p.scale(box.width() / 48.0, box.height() / 48.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < paths.size(); ++i)
        p.fillPath(paths.at(i), QColor::fromRgba(pieces().at(i).first));
    p.restore();
}

namespace {
// The Apple mark in a 24 x 24 box.
class AppleLogo : public MarkWidget {
public:
    explicit AppleLogo(int size, QWidget *parent = nullptr) : MarkWidget(size, parent)
    {
        setObjectName(QStringLiteral("appleLogo"));
    }

    void paintMark(QPainter &p, const QRectF &box) const override
    {
        static const QPainterPath mark = svgPath(QStringLiteral(
            "M16.4 12.6c0-2.3 1.9-3.4 2-3.5-1.1-1.6-2.8-1.8-3.4-1.8-1.4-.1-2.8.9-3.5.9-.7 0-1.8-.8-3-.8"
            "-1.5 0-3 .9-3.8 2.3-1.6 2.8-.4 7 1.2 9.3.8 1.1 1.7 2.4 2.9 2.3 1.2 0 1.6-.7 3-.7s1.8.7 3 .7"
            "c1.3 0 2.1-1.1 2.8-2.3.9-1.3 1.3-2.6 1.3-2.6s-2.5-1-2.5-3.8z"
            "M14.1 5.8c.6-.8 1.1-1.8 1-2.9-.9 0-2.1.6-2.7 1.4-.6.7-1.1 1.8-1 2.8 1 .1 2.1-.5 2.7-1.3z"));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(box.topLeft());
        p.scale(box.width() / 24.0, box.height() / 24.0);
        p.fillPath(mark, Qt::black);
        p.restore();
    }
};
} // namespace

SocialButton *SocialButton::google(const QString &label, Action action, QWidget *parent)
{
    // The logo starts without a parent; the button's constructor takes it over and with it the
    // duty to delete it.
    auto *button = new SocialButton(label, new GoogleLogo(20), std::move(action), parent);
    button->setObjectName(QStringLiteral("googleButton"));
    return button;
}

SocialButton *SocialButton::apple(const QString &label, Action action, QWidget *parent)
{
    auto *button = new SocialButton(label, new AppleLogo(23), std::move(action), parent);
    button->setObjectName(QStringLiteral("appleButton"));
    return button;
}

SocialButton::SocialButton(const QString &label, MarkWidget *icon, Action action, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    // Drawn by the button itself, so it fades with it.
    m_icon->setParent(this);
    // A hidden child gets no paint events, so the mark is not drawn twice. Its geometry stays
    // valid and paintEvent() reads it.
    m_icon->hide();
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected once; the lambda looks at m_action when the click comes, so setAction() can swap
    // the action without reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    followTheme(this);
    // Set through setAction() and not in the initialiser list, so a button built without an action
    // starts disabled.
    setAction(std::move(action));
}

void SocialButton::setAction(Action action)
{
    m_action = std::move(action);
    setEnabled(bool(m_action));
    update();
}

QSize SocialButton::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(Tokens::textButton, QFont::DemiBold));
    // The cast drops the fraction and the 1 makes up for it: a label 100.4 wide gives int(176.4) +
    // 1 = 177, which leaves 101 for the text.
    return {int(2 * kSidePadding + kIconBox + kIconGap + fm.horizontalAdvance(text())) + 1, kHeight};
}

QRectF SocialButton::contentBox() const
{
    const QFont font = AppTheme::body(Tokens::textButton, QFont::DemiBold);
    const QFontMetricsF fm(font);
    // What is left for the label after padding, icon and gap. It turns negative on a very narrow
    // button, hence the clamp to 0 below. At width 300 a label of 100 gives a group of 136 that
    // starts at 82.
    const qreal room = width() - 2 * kSidePadding - kIconBox - kIconGap;
    const qreal label = qMin(fm.horizontalAdvance(text()), qMax<qreal>(0, room));
    const qreal w = kIconBox + kIconGap + label;
    return QRectF((width() - w) / 2, 0, w, height());
}

void SocialButton::resizeEvent(QResizeEvent *)
{
    const QRectF box = contentBox();
    // Centres the mark in its 24 pixel slot: a 20 pixel mark is inset by 2 and sits 15 from the
    // top of the 50 pixel button.
    m_icon->move(int(box.left() + (kIconBox - m_icon->width()) / 2.0), (height() - m_icon->height()) / 2);
}

void SocialButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(drawnOpacity());
    // Inset by half a pixel so the 1 pixel outline covers whole pixels and is not cut off at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath stadium;
    stadium.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(stadium, Qt::white);
    if (isDown())
        p.fillPath(stadium, QColor(0, 0, 0, 18));
    // The outline is left out in the dark theme, so the light palette can be named directly here.
    if (!TamvoPalette::of(this).isDark()) {
        p.setPen(QPen(TamvoPalette::light().border2, 1));
        p.drawPath(stadium);
    }
    const QFont font = AppTheme::body(Tokens::textButton, QFont::DemiBold);
    const QFontMetricsF fm(font);
    const QRectF box = contentBox();
    const QRectF labelBox(box.left() + kIconBox + kIconGap, 0, box.width() - kIconBox - kIconGap, height());
    p.setFont(font);
    p.setPen(QColor::fromRgba(kLabelColor));
    // The spare pixel keeps rounding from eliding a label that just fits.
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, labelBox.width() + 1));
    m_icon->paintMark(p, QRectF(m_icon->geometry()));
}

} // namespace tamvo::app
