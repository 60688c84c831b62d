/*
 * Tracks whether a widget can be seen by filtering the events of the widget, its top-level widget
 * and the native window behind it. Relevant events queue a recheck, which follows any change of
 * these and emits changed() only when the result differs.
 */
#include "ui/OnScreen.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tamvo::app {

OnScreen::OnScreen(QWidget *widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
    // Nobody can be connected yet, so users must read visible() once for the starting state.
    recheck();
}

bool OnScreen::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
        // After the event, when the window's state has followed it.
        QTimer::singleShot(0, this, &OnScreen::recheck);
        break;
    default:
        break;
    }
    return false;
}

void OnScreen::recheck()
{
    QWidget *top = m_widget->window();
    if (top != m_top) {
        // The widget may be its own top level; its filter from the constructor must then stay.
        if (m_top && m_top != m_widget)
            m_top->removeEventFilter(this);
        m_top = top;
        if (top != m_widget)
            top->installEventFilter(this);
    }
    QWindow *window = top->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }
    // Before a native window exists, exposure is not held against the widget.
    const bool visible = m_widget->isVisible() && !(top->windowState() & Qt::WindowMinimized)
                      && (!window || window->isExposed());
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit changed(visible);
}

} // namespace tamvo::app
