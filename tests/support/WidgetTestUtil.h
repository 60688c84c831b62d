#pragma once

#include "ui/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QSet>
#include <QString>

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

} // namespace tamvo::test
