/*
 * Keeps a transparent, click-through layer lined up with the widget it decorates. The constructor,
 * both setters and the watched events all lead to place(), which asks hostOf for the widget to
 * draw over, has watch() listen along the branch up to it, then reparents, sizes and stacks the
 * layer. It leaves the owner's box in m_box, which paintEvent hands to the look's paint function.
 */
#include "ui/Overflow.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace tamvo::app {

namespace {
// A scroll area's viewport clips what it shows on purpose.
bool clipsOnPurpose(const QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}
} // namespace

OverflowLayer::OverflowLayer(QWidget *owner, Look look) : m_owner(owner), m_look(std::move(look))
{
    setObjectName(QStringLiteral("overflowLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The layer is a child of its host, not of the owner, so the owner's end has to take it down
    // explicitly.
    connect(owner, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    place();
}

// The given host when it holds the owner, else the nearest ancestor whose box
// holds the owner's box grown by the reach, the window or a viewport; `chain`
// gets the owner and the ancestors below it.
QWidget *OverflowLayer::hostOf(QList<QWidget *> &chain) const
{
    QWidget *owner = m_owner;
    chain = {owner};
    const bool given = m_host && m_host != owner && m_host->isAncestorOf(owner);
    QWidget *w = owner->isWindow() ? nullptr : owner->parentWidget();
    // Kept in the coordinates of the ancestor under test: a 40x40 owner at (10, 10) with a reach
    // of 8 asks for 56x56 at (2, 2), which a 60x60 parent holds and a 50x50 one does not.
    QRect want = owner->geometry().marginsAdded(m_look.reach);
    while (w) {
        if (given ? w == m_host : w->isWindow() || w->rect().contains(want) || clipsOnPurpose(w))
            return w;
        chain << w;
        want.translate(w->pos());
        w = w->parentWidget();
    }
    return nullptr;
}

void OverflowLayer::watch(const QList<QWidget *> &chain)
{
    // place() runs on every move, so filters are moved only when the chain changed. A destroyed
    // widget reads as null here and counts as a change.
    bool same = chain.size() == m_watched.size();
    for (qsizetype i = 0; same && i < chain.size(); ++i)
        same = chain.at(i) == m_watched.at(i);
    if (same)
        return;
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *w : chain) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

void OverflowLayer::setHost(QWidget *host)
{
    m_host = host;
    place();
}

void OverflowLayer::setWanted(bool wanted)
{
    m_wanted = wanted;
    place();
}

void OverflowLayer::place()
{
    QWidget *owner = m_owner;
    if (!owner)
        return;
    QList<QWidget *> chain;
    QWidget *host = hostOf(chain);
    // The host too: it may itself move into a larger tree.
    watch(host ? chain + QList<QWidget *>{host} : chain);
    if (host != parentWidget()) {
        setParent(host);
        hide();
    }
    if (!host || !m_wanted || owner->size().isEmpty() || !owner->isVisibleTo(host)) {
        hide();
        return;
    }
    // With a reach of 8, a 40x40 owner at (4, 20) grows to start at (-4, 12); the host's edge cuts
    // that to (0, 12), 52x56, and m_box becomes (4, 8), 40x40.
    const QRect box(owner->mapTo(host, QPoint(0, 0)), owner->size());
    const QRect area = box.marginsAdded(m_look.reach) & host->rect();
    setGeometry(area);
    m_box = QRectF(box.translated(-area.topLeft()));
    QWidget *holder = chain.last();
    if (m_look.under) {
        stackUnder(holder);
    } else {
        // Just over the host's child that holds the owner.
        const QObjectList &children = host->children();
        QWidget *next = nullptr;
        // children() runs from back to front, so the first widget after the holder is the one the
        // layer must stay below.
        for (qsizetype i = children.indexOf(holder) + 1; i < children.size() && !next; ++i)
            if (auto *w = qobject_cast<QWidget *>(children.at(i)); w && w != this)
                next = w;
        if (next) {
            if (children.indexOf(this) != children.indexOf(next) - 1)
                stackUnder(next);
        } else if (children.last() != this) {
            raise();
        }
    }
    show();
    update();
}

bool OverflowLayer::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        place();
        break;
    default:
        break;
    }
    return false;
}

void OverflowLayer::paintEvent(QPaintEvent *)
{
    if (!m_owner || !m_look.paint)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_look.paint(p, m_box);
}

} // namespace tamvo::app
