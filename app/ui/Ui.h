#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace tamvo::app {

// A boolean value that tells its listeners when it changes.
class BoolNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool value() const { return m_value; }
    void set(bool value);

signals:
    void changed(bool value);

private:
    bool m_value = false;
};

// An integer that tells its listeners when it changes.
class IntNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int value() const { return m_value; }
    void set(int value);

signals:
    void changed(int value);

private:
    int m_value = 0;
};

namespace Ui {
// Up to two capital letters of a name for an avatar without a picture; "?"
// when there is nothing to take.
QString initialsOf(const QString &name);

// Set by the admin panel's settings pages while they hold unsaved edits.
BoolNotifier *panelDirty();

// Whether the current page may be left: at once when nothing is unsaved,
// else after the user confirms leaving (which clears the flag).
void leaveDirty(QWidget *context, std::function<void(bool)> done);
} // namespace Ui

} // namespace tamvo::app
