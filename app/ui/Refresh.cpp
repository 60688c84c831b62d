#include "ui/Refresh.h"

#include "core/I18n.h"
#include "ui/UiButtons.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace tamvo::app {

void Refresh::bind(QWidget *page, std::function<void()> load)
{
    // A window-wide key, but only the shown page answers: hidden pages of a
    // stack or a tab set do not match.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, page);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, load);
    }
}

QWidget *Refresh::retryButton(QWidget *page, std::function<void()> load)
{
    QPointer<QWidget> owner(page);
    auto *button = new GhostButton(t(QStringLiteral("Tentar de novo")), [owner, load] {
        if (owner)
            QMetaObject::invokeMethod(owner, load, Qt::QueuedConnection);
    });
    button->setObjectName(QStringLiteral("retryButton"));
    return button;
}

} // namespace tamvo::app
