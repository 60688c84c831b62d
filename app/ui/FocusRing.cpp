/*
 * An application-wide filter remembers whether the keyboard or the pointer was used last. On a
 * widget's focus change it removes the old ring, then adds a new one if keys moved the focus to a
 * button or tab bar. The ring is a child of that control, so it is destroyed with it, and it
 * follows the control's size through an event filter of its own. One shared pointer variable holds
 * the current ring for both the filter and shown().
 */
#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>

#include <algorithm>

namespace tamvo::app {

namespace {

constexpr qreal kRingWidth = 2;

// Drawn inside its widget, over the widget's own painting, so it moves,
// scrolls and clips with it.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget *target) : QWidget(target)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        // On a tab bar the ring marks the current tab, so it has to move when another is chosen.
        if (auto *tabs = qobject_cast<QTabBar *>(target))
            connect(tabs, &QTabBar::currentChanged, this, [this] { place(); });
        place();
        show();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
            place();
        else if (e->type() == QEvent::ChildAdded)
            raise();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TamvoPalette::of(this).orange, kRingWidth));
        p.setBrush(Qt::NoBrush);
        // The pen straddles its path, so insetting by half its width, here 1 on each side, keeps
        // the whole stroke inside the widget.
        const QRectF box = QRectF(rect()).adjusted(kRingWidth / 2, kRingWidth / 2, -kRingWidth / 2, -kRingWidth / 2);
        // A 40 by 20 control leaves a box of 38 by 18, so its radius is at most 9, half the
        // shorter side.
        const qreal radius = std::min<qreal>(std::min(box.width(), box.height()) / 2, Tokens::radiusLg);
        p.drawRoundedRect(box, radius, radius);
    }

private:
    void place()
    {
        QWidget *target = parentWidget();
        auto *tabs = qobject_cast<QTabBar *>(target);
        // With no current tab the ring goes round the whole bar.
        setGeometry(tabs && tabs->currentIndex() >= 0 ? tabs->tabRect(tabs->currentIndex()) : target->rect());
        raise();
    }
};

// Becomes null by itself when the control, and the ring with it, is deleted.
QPointer<RingOverlay> s_ring;

bool wantsRing(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QTabBar *>(w);
}

class FocusWatcher : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        // Qt hands the focus on with a Tab reason when the focused control
        // is hidden or deleted (a click that rebuilds its page): only a
        // focus moved while the keyboard is in use is the keyboard's.
        case QEvent::KeyPress:
            m_keyboard = true;
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            m_keyboard = false;
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w == s_ring)
            return false;
        // FocusOut gets here too, so the ring goes even when no other control takes the focus.
        delete s_ring;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        const bool byKeys = m_keyboard
                            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason);
        if (e->type() == QEvent::FocusIn && byKeys && wantsRing(w))
            s_ring = new RingOverlay(w);
        return false;
    }

private:
    // False at the start, so focus given before the first key press draws no ring.
    bool m_keyboard = false;
};

} // namespace

void FocusRing::install()
{
    static FocusWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new FocusWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

QWidget *FocusRing::shown()
{
    return s_ring;
}

} // namespace tamvo::app
