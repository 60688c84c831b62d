/*
 * Draws the shared pieces of the discovery screens: a pill button that fades between two looks, a
 * spinner, and helpers around a scroll area. A list screen makes its area once with scroll(),
 * hands each newly built content widget to replace(), and registers nearEnd() to hear when more
 * rows are due. The chip paints from one number, m_lit, which the fade moves between 0 and 1,
 * while m_selected holds the logical state and flips at once.
 */
#include "discover/DiscoverParts.h"

#include "core/Format.h"
#include "room/LivePage.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr int kChipFadeMs = 180;

// A turning arc in the brand colour; it turns only while shown.
class DiscoverSpinner : public QWidget {
public:
    explicit DiscoverSpinner(QWidget *parent) : QWidget(parent), m_turn(new QTimer(this))
    {
        setMinimumHeight(56);
        m_turn->setInterval(33);
        connect(m_turn, &QTimer::timeout, this, [this] {
            // Twelve degrees every 33 ms is 30 steps a turn, so about one turn a second.
            m_angle = (m_angle + 12) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_turn->start(); }
    void hideEvent(QHideEvent *) override { m_turn->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TamvoPalette::brandRed(), 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        // drawArc counts sixteenths of a degree, counterclockwise; the negated start angle makes
        // the arc turn clockwise, and a span of 270 degrees leaves a quarter open.
        p.drawArc(QRectF(c.x() - 14, c.y() - 14, 28, 28), -m_angle * 16, 270 * 16);
    }

private:
    QTimer *m_turn;
    int m_angle = 0;
};

} // namespace

DiscoverChip::DiscoverChip(const QString &label, Action onTap, Fill fill, qreal textSize, QWidget *parent)
    : QAbstractButton(parent), m_fill(fill), m_textSize(textSize)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kChipFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_lit = v.toReal();
        update();
    });
    // The action is moved into the handler, so the chip owns it; an empty one makes a chip that
    // does nothing on a tap.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void DiscoverChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fade->stop();
    // A hidden chip jumps straight to its final look, so a choice set before the page appears does
    // not fade in later.
    if (!isVisible()) {
        m_lit = selected ? 1 : 0;
        update();
        return;
    }
    // Starting from the present m_lit keeps a change in mid-fade smooth: deselected at 0.4, it
    // runs from 0.4 back to 0.
    m_fade->setStartValue(m_lit);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

QSize DiscoverChip::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(m_textSize, QFont::ExtraBold));
    // At this width the label is not elided: the 28 extra, less one for the border inset, covers
    // the 16 that paintEvent reserves.
    return {int(std::ceil(fm.horizontalAdvance(text()) + 28)), int(std::ceil(fm.height() + 18))};
}

QSize DiscoverChip::minimumSizeHint() const { return {40, sizeHint().height()}; }

void DiscoverChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &palette = TamvoPalette::of(this);
    // The half pixel inset centres the 1 px border on whole pixels, so it is neither blurred nor
    // cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (m_lit < 1) {
        p.setPen(QPen(palette.border, 1));
        p.setBrush(m_fill == Fill::surface ? palette.surface : palette.surface2);
        p.drawRoundedRect(box, radius, radius);
    }
    if (m_lit > 0) {
        p.setOpacity(m_lit);
        p.setPen(Qt::NoPen);
        p.setBrush(TamvoPalette::brandGradient().over(box));
        p.drawRoundedRect(box, radius, radius);
        p.setOpacity(1);
    }
    QColor ink = palette.muted;
    const QColor white = TamvoPalette::white();
    ink = QColor::fromRgbF(ink.redF() + (white.redF() - ink.redF()) * m_lit, ink.greenF() + (white.greenF() - ink.greenF()) * m_lit,
                           ink.blueF() + (white.blueF() - ink.blueF()) * m_lit);
    p.setPen(ink);
    const QFont font = AppTheme::body(m_textSize, QFont::ExtraBold);
    p.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width() - 16);
    p.drawText(box, Qt::AlignCenter, shown);
}

namespace DiscoverParts {

QScrollArea *scroll(QWidget *parent, const QString &name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

void replace(QScrollArea *scroll, QWidget *content)
{
    // Read this first, because setWidget sends the bar back to the top.
    const int value = scroll->verticalScrollBar()->value();
    // takeWidget gives the old content back to the caller; left in place, it would be deleted by
    // setWidget on the spot.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(content);
    scroll->verticalScrollBar()->setValue(value);
}

QWidget *spinner(const QString &name, QWidget *parent)
{
    auto *s = new DiscoverSpinner(parent);
    s->setObjectName(name);
    return s;
}

void nearEnd(QScrollArea *scroll, int reach, std::function<void()> more)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    auto check = [bar, reach, more] {
        // With a maximum of 1000 and a reach of 400 this holds from 601 on. Content too short to
        // scroll has a maximum of 0 and passes too, so `more` must cope with being called again
        // and again.
        if (bar->value() > bar->maximum() - reach)
            more();
    };
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, check);
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, check);
}

void openLive(QWidget *context, const QJsonObject &live, std::function<void()> closed)
{
    LivePage::open(context, Format::plain(live.value(QStringLiteral("id"))), live, false, std::move(closed));
}

} // namespace DiscoverParts

} // namespace tamvo::app
