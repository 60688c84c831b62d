#include "studio/StudioControlsScroll.h"

#include "live/Level.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tamvo::app {

namespace {

// The chevron over the column's top edge: a small dark pill with an upward
// arrow, like the round buttons below it.
class ControlsMore : public QAbstractButton {
public:
    explicit ControlsMore(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("studioControlsMore"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // As wide as a round button, half as high, its arrow the buttons' glyph size.
        const qreal h = height() - 4;
        const qreal w = std::min<qreal>(width(), 2 * h);
        const QRectF pill((width() - w) / 2, 0, w, h);
        p.setPen(QPen(LiveColors::rim, 1));
        p.setBrush(LiveColors::pill);
        p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
        BadgePaint::icon(p, QRectF(pill.center().x() - h / 2, pill.top(), h, h), Icons::expandLess, Qt::white);
    }
};

} // namespace

StudioControlsScroll::StudioControlsScroll(QWidget *controls, QWidget *parent) : QScrollArea(parent), m_more(new ControlsMore(this))
{
    setObjectName(QStringLiteral("studioControlsScroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(controls);
    // Over the video: the scroll area fills what it holds unless told after.
    controls->setAutoFillBackground(false);
    m_more->hide();
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
    connect(bar, &QScrollBar::valueChanged, this, [this] { refreshMore(); });
    // Up by most of a view: what was at its top stays in sight below.
    connect(m_more, &QAbstractButton::clicked, this, [this, bar] { bar->setValue(bar->value() - viewport()->height() * 3 / 4); });
}

void StudioControlsScroll::fit(int width, int shown, bool cut)
{
    m_cut = cut;
    setViewportMargins(0, cut ? moreHeight : 0, 0, 0);
    m_more->setGeometry(0, 0, width, moreHeight);
    setFixedSize(width, shown + (cut ? moreHeight : 0));
    refreshMore();
}

void StudioControlsScroll::keepInView(QWidget *button)
{
    m_keep = button;
    follow();
}

void StudioControlsScroll::follow()
{
    QScrollBar *bar = verticalScrollBar();
    if (m_keep)
        ensureWidgetVisible(m_keep, 0, 0);
    else
        bar->setValue(bar->maximum());
    refreshMore();
}

void StudioControlsScroll::refreshMore()
{
    const QScrollBar *bar = verticalScrollBar();
    m_more->setVisible(m_cut && bar->value() > bar->minimum());
}

} // namespace tamvo::app
