#pragma once

#include <QApplication>
#include <QDialog>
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

} // namespace tamvo::test
