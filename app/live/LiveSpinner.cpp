/*
 * Turns a white arc by stepping an angle on a timer that runs only between show and hide events,
 * so a hidden spinner asks for no repaints.
 */
#include "live/LiveSpinner.h"

#include <QPainter>
#include <QTimer>

namespace tamvo::app {

LiveSpinner::LiveSpinner(QWidget *parent) : QWidget(parent), m_turn(new QTimer(this))
{
    setFixedSize(36, 36);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setInterval(33);
    QObject::connect(m_turn, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void LiveSpinner::showEvent(QShowEvent *) { m_turn->start(); }

void LiveSpinner::hideEvent(QHideEvent *) { m_turn->stop(); }

void LiveSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus makes it turn
    // clockwise.
    p.drawArc(QRectF(4, 4, 28, 28), -m_angle * 16, 270 * 16);
}

} // namespace tamvo::app
