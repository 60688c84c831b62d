#include "ui/WindowBackground.h"

#include <QEvent>
#include <QTimer>

namespace tamvo::app {

WindowBackground::WindowBackground(QWidget *widget, std::function<void(bool)> changed)
    : QObject(widget), m_widget(widget), m_changed(std::move(changed))
{
    // The window is known once the widget is placed in it.
    QTimer::singleShot(0, this, [this] { watch(); });
}

WindowBackground::~WindowBackground()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowBackground::watch()
{
    QWidget *top = m_widget->window();
    if (top == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    if (m_window)
        m_window->installEventFilter(this);
}

void WindowBackground::check()
{
    if (!m_window)
        return;
    const bool background = m_window->isHidden() || m_window->isMinimized();
    if (background != m_background) {
        m_background = background;
        m_changed(background);
    }
}

bool WindowBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_window) {
        const QEvent::Type type = event->type();
        // Read a moment later: a window that hides because it is being
        // destroyed takes this watcher with it first, so a closing screen
        // never reports a trip to the background.
        if (type == QEvent::Hide || type == QEvent::Show || type == QEvent::WindowStateChange)
            QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
    }
    return false;
}

} // namespace tamvo::app
