/*
 * Keeps a stack of pages and moves the keyboard focus along with it. push() notes which control
 * had the focus before the new page covers it, and pop() uses that note to hand the focus back.
 * Escape reaches back(), which asks the top page first and pops only if the page declines.
 */
#include "ui/Navigator.h"

#include "ui/FocusRing.h"
#include "ui/Relabel.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace tamvo::app {

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    // Every page on it follows a new language or theme.
    Relabel::install();
}

void Navigator::push(QWidget *page)
{
    // Drops notes whose page was destroyed without going through pop().
    m_openers.removeIf([](const Opener &o) { return !o.page; });
    // Must run before the page switch, which moves the focus. Focus outside this navigator is not
    // noted, so pop() then leaves it alone.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        const QWidget *ring = FocusRing::shown();
        m_openers.append({page, focus, focus->objectName(), ring && ring->parentWidget() == focus});
    }
    addWidget(page);
    setCurrentWidget(page);
    // Keys go to the new page (Escape comes back here through it), unless it
    // already chose where they go.
    if (!page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus();
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    QWidget *top = widget(count() - 1);
    Opener opener;
    const auto mine = std::find_if(m_openers.begin(), m_openers.end(), [top](const Opener &o) { return o.page == top; });
    if (mine != m_openers.end()) {
        opener = *mine;
        m_openers.erase(mine);
    }
    removeWidget(top);
    // Deferred, as the page may itself have asked to be closed and still be running.
    top->deleteLater();
    setCurrentIndex(count() - 1);
    QWidget *control = opener.control;
    // Searched from the current page, because the removed one stays a child of the navigator until
    // it is deleted.
    if (!control && !opener.name.isEmpty())
        control = currentWidget()->findChild<QWidget *>(opener.name);
    if (control && currentWidget()->isAncestorOf(control) && control->isVisible())
        control->setFocus(opener.byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool Navigator::back()
{
    if (auto *handler = dynamic_cast<BackHandler *>(currentWidget()); handler && handler->handleBack())
        return true;
    if (count() <= 1)
        return false;
    pop();
    return true;
}

// On the last page back() returns false and the key goes on to the base class, so an outer
// navigator can still get it.
void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Escape that nothing on the page took goes back, as on a desktop.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && back())
        return;
    QStackedWidget::keyPressEvent(event);
}

Navigator *Navigator::nearest(const QWidget *place)
{
    for (const QWidget *w = place; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    return nullptr;
}

void Navigator::replaceAll(QWidget *page)
{
    m_openers.clear();
    while (count() > 0) {
        QWidget *w = widget(0);
        removeWidget(w);
        w->deleteLater();
    }
    push(page);
}

} // namespace tamvo::app
