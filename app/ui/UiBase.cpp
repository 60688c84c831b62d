/*
 * Holds the base pieces other widgets build on: colours resolved by role, the icon widget, the
 * wide-layout test and layout clearing. Colours are looked up at paint time from the widget's
 * place, so a theme change needs just the repaint that followTheme() triggers.
 */
#include "ui/UiBase.h"

#include <QLayout>
#include <QMainWindow>
#include <QPainter>

namespace tamvo::app {

QColor colorOf(const QWidget *place, ColorRole role, const QColor &custom)
{
    const TamvoPalette &p = TamvoPalette::of(place);
    switch (role) {
    case ColorRole::text:
        return p.text;
    case ColorRole::muted:
        return p.muted;
    case ColorRole::dim:
        return p.dim;
    case ColorRole::orange:
        return p.orange;
    case ColorRole::yellow:
        return p.yellow;
    case ColorRole::green:
        return p.green;
    case ColorRole::white:
        return TamvoPalette::white();
    case ColorRole::custom:
        break;
    }
    // Reached by the custom role; an unset custom colour falls back to the text colour.
    return custom.isValid() ? custom : p.text;
}

IconView::IconView(char16_t glyph, int size, ColorRole role, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_role(role)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget beneath, so an icon can sit on a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void IconView::setGlyph(char16_t glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void IconView::setRole(ColorRole role, const QColor &custom)
{
    m_role = role;
    m_custom = custom;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(AppTheme::icon(m_size));
    p.setPen(colorOf(this, m_role, m_custom));
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
}

QSize layoutSizeOf(const QWidget *place)
{
    if (!place)
        return {};
    const QWidget *window = place->window();
    if (const auto *main = qobject_cast<const QMainWindow *>(window); main && main->centralWidget())
        return main->centralWidget()->size();
    return window->size();
}

bool isWideLayout(const QSize &size)
{
    // Both limits count: 1200x480 is wide enough but fails on its short side of 480.
    return size.width() >= Tokens::wideMinWidth && std::min(size.width(), size.height()) >= Tokens::wideMinShortSide;
}

bool isWideLayout(const QWidget *place)
{
    return isWideLayout(layoutSizeOf(place));
}

// takeAt() hands over the item, so it is deleted here; a nested layout is itself the item and goes
// with it. Widgets wait for deleteLater(), since one of them may have triggered the rebuild.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

void followTheme(QWidget *widget)
{
    // The widget is also the connection's context, so the link ends when it is destroyed.
    QObject::connect(AppTheme::instance(), &AppTheme::changed, widget, [widget] { widget->update(); });
}

} // namespace tamvo::app
