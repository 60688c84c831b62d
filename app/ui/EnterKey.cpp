/*
 * A single application-wide event filter turns a plain Enter on the focused button into an
 * animated click and consumes the key; whatever it turns down goes on to Qt's usual handling.
 */
#include "ui/EnterKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace tamvo::app {

namespace {

bool pressesOnEnter(const QAbstractButton *b)
{
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b))
        return false;
    if (auto *push = qobject_cast<const QPushButton *>(b); push && (push->autoDefault() || push->isDefault()))
        return false;
    return b->isEnabled() && b->isVisible();
}

class EnterWatcher : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries KeypadModifier, so that one is masked out; Ctrl+Enter
        // and Shift+Enter pass through.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // An application filter also sees the key at other receivers, so only the widget that has
        // the focus counts.
        if (!button || button != QApplication::focusWidget() || !pressesOnEnter(button))
            return false;
        // Repeats of a held key are consumed too, but do not click again.
        if (!key->isAutoRepeat())
            button->animateClick();
        return true;
    }
};

} // namespace

void EnterKey::install()
{
    static EnterWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new EnterWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace tamvo::app
