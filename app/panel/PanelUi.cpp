#include "panel/PanelUi.h"

#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QPainter>
#include <QPixmap>

namespace tamvo::app {

PanelChip::PanelChip(const QString &label, bool selected, char16_t glyph, QWidget *parent)
    : QPushButton(label, parent), m_glyph(glyph)
{
    setProperty("tamvoChip", true);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::body(Tokens::textChip, QFont::DemiBold));
    // The owner moves the selection; a click on the selected chip keeps it.
    connect(this, &QPushButton::toggled, this, [this](bool) { paintGlyph(); });
    paintGlyph();
}

void PanelChip::setSelected(bool selected)
{
    setChecked(selected);
}

void PanelChip::paintGlyph()
{
    if (!m_glyph)
        return;
    constexpr int size = 16;
    const qreal ratio = devicePixelRatioF();
    QPixmap art(QSize(size, size) * ratio);
    art.setDevicePixelRatio(ratio);
    art.fill(Qt::transparent);
    QPainter p(&art);
    p.setFont(AppTheme::icon(size));
    p.setPen(colorOf(this, isChecked() ? ColorRole::text : ColorRole::muted));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(QChar(m_glyph)));
    p.end();
    setIcon(QIcon(art));
    setIconSize({size, size});
}

PanelFlowLayout::PanelFlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

PanelFlowLayout::~PanelFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void PanelFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *PanelFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize PanelFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void PanelFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int PanelFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line + m_gap;
            line = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        line = qMax(line, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + line - rect.y() + m.bottom();
}

} // namespace tamvo::app
