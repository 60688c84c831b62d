/*
 * An event filter on the application sees dialogs show and hide. When a modal dialog with a parent
 * appears, the filter lays a translucent child widget over the parent's window; when that dialog
 * hides or is destroyed, the widget is removed. The scrim's link to its dialog is the only record
 * kept, so lookups search the window's children.
 */
#include "ui/DialogScrim.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace tamvo::app {

namespace {

// Black at 54 %, the usual modal barrier.
constexpr QRgb kScrim = 0x8A000000;

class Scrim : public QWidget {
public:
    Scrim(QWidget *window, QDialog *dialog) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogScrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        setGeometry(window->rect());
        raise();
        show();
    }
    QPointer<QDialog> m_dialog;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The scrim follows the window's size, and since new children are stacked on top, it
        // raises itself again after each one.
        if (e->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (e->type() == QEvent::ChildAdded)
            raise();
        return false;
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(kScrim)); }
};

Scrim *scrimOf(const QWidget *window)
{
    if (!window)
        return nullptr;
    // A scrim whose dialog is cleared is awaiting deletion and does not count, so a dialog shown
    // meanwhile gets a fresh one.
    for (QObject *child : window->children())
        if (auto *s = dynamic_cast<Scrim *>(child); s && s->m_dialog)
            return s;
    return nullptr;
}

class Watcher : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->isModal() || !dialog->parentWidget())
            return false;
        QWidget *window = dialog->parentWidget()->window();
        if (e->type() == QEvent::Show) {
            // A second dialog on the same window shares the scrim already there, so the dimming
            // does not double.
            if (!scrimOf(window)) {
                auto *scrim = new Scrim(window, dialog);
                // The scrim goes with its dialog, whichever way it ends.
                connect(dialog, &QObject::destroyed, scrim, &QObject::deleteLater);
            }
        } else if (Scrim *scrim = scrimOf(window); scrim && scrim->m_dialog == dialog) {
            scrim->deleteLater();
            // deleteLater() leaves the scrim among the children until the event loop runs;
            // clearing the link retires it at once.
            scrim->m_dialog = nullptr;
        }
        return false;
    }
};

} // namespace

void DialogScrim::install()
{
    static Watcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new Watcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

QWidget *DialogScrim::of(const QWidget *window)
{
    return scrimOf(window);
}

} // namespace tamvo::app
