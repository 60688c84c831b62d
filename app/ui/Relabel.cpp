/*
 * Swaps the texts of open widgets from one language to another and repaints everything on a theme
 * change. install() hooks both signals once; on a language change it runs retext over each
 * top-level widget, which passes every text it finds through relabelText. Screens that build their
 * own texts join through onChange.
 */
#include "ui/Relabel.h"

#include "core/I18n.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tamvo::app {

namespace {

// Asks I18n which source text and arguments `shown` was made from, then translates that source
// again with the same arguments. A text I18n does not recognise comes back unchanged.
QString relabelText(const QString &shown, const QString &from, const QString &to)
{
    if (shown.isEmpty() || from == to)
        return shown;
    const I18n *i18n = I18n::instance();
    // Already in the new language (made after the change): leave it.
    if (i18n->madeFrom(shown, to))
        return shown;
    const auto made = i18n->madeFrom(shown, from);
    return made ? i18n->translate(made->text, made->args, made->context) : shown;
}

void retextOne(QWidget *w, const QString &from, const QString &to)
{
    auto carry = [&](const QString &s) { return relabelText(s, from, to); };
    // This test must come first: SafeText is also a TextView, and the next branch would carry what
    // a user wrote. Its tooltip and actions are still carried below.
    if (qobject_cast<SafeText *>(w)) {
        // user-written
    } else if (auto *view = qobject_cast<TextView *>(w)) {
        view->setText(carry(view->text()));
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setText(carry(button->text()));
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        // setText would clear a label's picture.
        if (label->pixmap().isNull())
            label->setText(carry(label->text()));
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // In input fields only the placeholder is carried; the typed value stays.
        line->setPlaceholderText(carry(line->placeholderText()));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->setPlaceholderText(carry(plain->placeholderText()));
    } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
        rich->setPlaceholderText(carry(rich->placeholderText()));
    }
    if (!w->toolTip().isEmpty())
        w->setToolTip(carry(w->toolTip()));
    if (w->isWindow() && !w->windowTitle().isEmpty())
        w->setWindowTitle(carry(w->windowTitle()));
    for (QAction *action : w->actions()) {
        action->setText(carry(action->text()));
        if (!action->toolTip().isEmpty())
            action->setToolTip(carry(action->toolTip()));
    }
}

void redrawAll()
{
    for (QWidget *w : QApplication::allWidgets())
        w->update();
}

} // namespace

QString Relabel::carry(const QString &shown, const QString &from)
{
    return relabelText(shown, from, I18n::instance()->code());
}

void Relabel::retext(QWidget *root, const QString &from)
{
    if (!root)
        return;
    const QString to = I18n::instance()->code();
    retextOne(root, from, to);
    // findChildren also reaches dialogs that have a parent, and install() visits those again as
    // top-level widgets. The second visit finds the text already in the new language and leaves
    // it.
    for (QWidget *w : root->findChildren<QWidget *>())
        retextOne(w, from, to);
}

void Relabel::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Connected before any screen's own listener, so those run after the
    // texts were carried.
    QObject::connect(I18n::instance(), &I18n::changed, I18n::instance(), [] {
        const QString from = I18n::instance()->previous();
        for (QWidget *top : QApplication::topLevelWidgets())
            retext(top, from);
    });
    QObject::connect(AppTheme::instance(), &AppTheme::changed, AppTheme::instance(), &redrawAll);
}

void Relabel::onChange(QWidget *owner, std::function<void()> rebuild)
{
    // Qt calls slots in the order they were connected, so the carrying has to be hooked up before
    // `rebuild`.
    install();
    QObject::connect(I18n::instance(), &I18n::changed, owner, rebuild);
    QObject::connect(AppTheme::instance(), &AppTheme::changed, owner, rebuild);
}

} // namespace tamvo::app
