/*
 * Draws a plain first page: a centred logo over two coloured glows. The constructor places the
 * label once, and paintEvent fills everything behind it from the current size, so the glows follow
 * a resize without stored state.
 */
#include "StartPage.h"

#include "util/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tamvo::app {

StartPage::StartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startPage"));
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto *logo = new QLabel(QStringLiteral("tamvo"), this);
    logo->setObjectName(QStringLiteral("startLogo"));
    logo->setFont(AppTheme::display(Tokens::displayLg * 2));
    logo->setAlignment(Qt::AlignCenter);
    // The transparent background lets the painted glows show through behind the letters.
    logo->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::text().name()));
    column->addWidget(logo);
}

void StartPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::background());
    // Two soft glows behind the logo.
    const qreal r = qMax(width(), height()) * 0.6;
    // Each glow fades from 28% opacity at its centre to nothing at radius r. In a 1000 x 600 page
    // r is 600, with pink centred at (200, 90) and violet at (850, 540).
    QRadialGradient pink(QPointF(width() * 0.2, height() * 0.15), r);
    QColor c = AppTheme::brand();
    c.setAlphaF(0.28);
    pink.setColorAt(0, c);
    pink.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), pink);
    QRadialGradient violet(QPointF(width() * 0.85, height() * 0.9), r);
    c = AppTheme::brandEnd();
    c.setAlphaF(0.28);
    violet.setColorAt(0, c);
    violet.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), violet);
}

} // namespace tamvo::app
