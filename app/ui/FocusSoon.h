#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tamvo::app {

// Gives a control the keys once the events queued now have run (its page is
// laid out and shown), unless the user has left the page by then: a page
// popped before that tick must not pull the focus back into itself.
inline void focusSoon(QWidget *control, Qt::FocusReason reason = Qt::OtherFocusReason)
{
    QTimer::singleShot(0, control, [control, reason] {
        if (control->isVisible())
            control->setFocus(reason);
    });
}

} // namespace tamvo::app
