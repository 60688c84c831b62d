#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace tamvo::test {

// Why the user does not see the whole of `w`, or an empty text when they do:
// it is shown, lies inside its window and every ancestor (a scroll area's
// viewport, a panel that clips its children), and a press at its middle
// reaches it rather than something laid over it. isVisible() alone is true
// for a button scrolled out of its viewport or cut by its parent.
inline QString unseenWhy(const QWidget *w)
{
    if (!w)
        return QStringLiteral("no widget");
    // What is already queued (a layout pass, a child's show) runs before the
    // next frame is drawn: the user never sees the state before it. It may
    // also build a page again, and delete `w` with the old one.
    const QPointer<const QWidget> alive(w);
    for (int pass = 0; pass < 3 && alive; ++pass)
        QCoreApplication::sendPostedEvents();
    if (!alive)
        return QStringLiteral("the widget was deleted as its page was built again");
    const QString name = QStringLiteral("'%1'").arg(w->objectName());
    if (!w->isVisible())
        return name + QStringLiteral(" is hidden");
    if (w->width() <= 0 || w->height() <= 0)
        return name + QStringLiteral(" has no size");
    const QWidget *top = w->window();
    const QRect box(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect clip(p == top ? QPoint(0, 0) : p->mapTo(top, QPoint(0, 0)), p->size());
        if (!clip.contains(box))
            return QStringLiteral("%1 at (%2,%3 %4x%5) lies outside '%6' (%7,%8 %9x%10)")
                .arg(name).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                .arg(p->objectName()).arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height());
        if (p == top)
            break;
    }
    const QWidget *hit = w == top ? nullptr : top->childAt(box.center());
    if (hit && hit != w && !w->isAncestorOf(hit) && !hit->isAncestorOf(w))
        return QStringLiteral("%1 is covered by '%2' (%3)").arg(name, hit->objectName(), QString::fromLatin1(hit->metaObject()->className()));
    return {};
}

inline bool seenByUser(const QWidget *w)
{
    return unseenWhy(w).isEmpty();
}

// Scrolls every scroll area around `w` to it, as a user does before looking
// for something further down a page.
inline void scrollIntoView(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(w, 0, 0);
}

} // namespace tamvo::test

// Asserts that the user sees a widget, saying why not.
#define TAMVO_VERIFY_SEEN(w) QVERIFY2(tamvo::test::seenByUser(w), qPrintable(tamvo::test::unseenWhy(w)))
#define TAMVO_TRY_VERIFY_SEEN(w)                                                                     \
    QTRY_VERIFY2(tamvo::test::seenByUser(w), qPrintable(tamvo::test::unseenWhy(w)))
