#pragma once

#include "SeenByUser.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>
#include <QDialog>
#include <QEvent>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QWindow>
#include <QtTest>

namespace tamvo::test {

// The shown top-level dialog with this object name, if any.
inline QDialog *openDialog(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == name && d->isVisible())
            return d;
    }
    return nullptr;
}

// Answers the confirmation dialog once it shows, top-level or inside
// `around`; false when none came within five seconds.
inline bool answerConfirm(QWidget *around, bool yes)
{
    QDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            dialog = openDialog(QStringLiteral("confirmDialog"));
            if (!dialog && around)
                dialog = around->findChild<QDialog *>(QStringLiteral("confirmDialog"));
            return dialog != nullptr;
        }, 5000))
        return false;
    auto *button = dialog->findChild<QAbstractButton *>(yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"));
    if (!button)
        return false;
    button->click();
    return true;
}

// Every text a label or text view showed since the last clear: notices under
// shortened timers can come and go between two polls of a test.
class ShownTexts : public QObject {
public:
    QSet<QString> texts;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *l = qobject_cast<QLabel *>(watched))
                texts.insert(l->text());
            else if (auto *v = qobject_cast<app::TextView *>(watched))
                texts.insert(v->text());
        }
        return false;
    }

    // The one recorder, watching the application from its first use.
    static ShownTexts *instance()
    {
        static auto *shown = [] {
            auto *s = new ShownTexts;
            qApp->installEventFilter(s);
            return s;
        }();
        return shown;
    }
};

// Whether a text on screen (a line of a page, a notice) reads exactly `text`.
inline bool showsNow(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *v : top->findChildren<app::TextView *>())
            if (v->text() == text && v->isVisible())
                return true;
        for (auto *l : top->findChildren<QLabel *>())
            if (l->text() == text)
                return true;
    }
    return false;
}

// The same, or whether it did since the recorder was last cleared.
inline bool shown(const QString &text)
{
    return ShownTexts::instance()->texts.contains(text) || showsNow(text);
}

// The newest sheet of a type under `within` that is still open.
template <typename T> T *openSheet(QWidget *within)
{
    const auto all = within ? within->findChildren<T *>() : QList<T *>();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->isClosed())
            return *it;
    return nullptr;
}

// A button's click, or a click in the middle of any other widget.
inline void press(QWidget *w)
{
    QVERIFY(w);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A click at a point of a widget sent through its window, so whatever lies
// on top there takes it, as with a user's click.
inline void clickThrough(QWidget *w, QPoint at)
{
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
}

// A drag with the left button through the window, in a few steps.
inline void dragThrough(QWidget *w, QPoint from, QPoint to, int steps = 6)
{
    QWidget *top = w->window();
    QWindow *window = top->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, w->mapTo(top, from));
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, w->mapTo(top, from + (to - from) * i / steps));
    QTest::mouseRelease(window, Qt::LeftButton, {}, w->mapTo(top, to));
}

// Types text into an editor key by key, as a user would.
inline void type(QWidget *editor, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The body and query the stand-in service recorded for a request.
inline QJsonObject bodyOf(const QJsonValue &request) { return request.toObject().value("body").toObject(); }
inline QJsonObject queryOf(const QJsonValue &request) { return request.toObject().value("query").toObject(); }

} // namespace tamvo::test
