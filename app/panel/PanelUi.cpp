/*
 * Draws a chip's glyph into a pixmap icon, and again on each toggle, because its colour follows
 * the checked state.
 */
#include "panel/PanelUi.h"

#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QPainter>
#include <QPixmap>

namespace tamvo::app {

PanelChip::PanelChip(const QString &label, bool selected, char16_t glyph, QWidget *parent)
    : Chip(label, parent), m_glyph(glyph)
{
    // Set before the connection exists, so the first drawing comes from the direct paintGlyph
    // call, which also covers a chip that starts unselected and emits no toggled.
    setChecked(selected);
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
    // At a ratio of 2 this is 32x32 device pixels, while painting below stays in 16x16 logical
    // units.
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

} // namespace tamvo::app
