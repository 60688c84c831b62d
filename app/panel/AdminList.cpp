/*
 * Gives the administrators' list pages their shared parts: a guard against late replies, a
 * scrolling body, and small helpers that read rows and build chips, switches and text. A page
 * fills the body's head once. For each load it sets the body loading and hands its call to
 * NewestLoad::run. When the reply passes the guard, the page clears the bar, reads the rows with
 * rowsOf and gives one widget per row to setCards. The guard rests on a counter that belongs to
 * the page, so a page needs one NewestLoad for loads that replace each other.
 */
#include "panel/AdminList.h"

#include "core/Api.h"
#include "core/Format.h"
#include "panel/PanelUi.h"
#include "ui/Message.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace tamvo::app {

void NewestLoad::run(QWidget *page, ApiCall *call, Done done)
{
    // Each load keeps its own number. With loads 1 and 2 sent, m_sent is 2, so reply 1 fails the
    // comparison below whether it arrives before or after reply 2.
    const quint64 mine = ++m_sent;
    // `then` runs only while the page (which owns this) exists. A stale reply
    // is dropped whole, its failure included: the newer load speaks for the page.
    QPointer<QWidget> screen(page);
    call->then(page, [this, screen, mine, done](const ApiResult &r) {
        if (!screen || mine != m_sent)
            return;
        if (!r.ok())
            Message::error(screen, r.error());
        // Runs after a failure too, with a null value, so the page can still take its busy bar
        // down.
        if (done)
            done(r.ok(), r.ok() ? r.value() : QJsonValue());
    });
}

AdminListBody::AdminListBody(const QString &name, int maxWidth, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *column = new QWidget;
    m_column = column;
    m_scroll = scroll;
    // The column sits in a centring box without a layout: its new size must
    // reach the scroll area by hand when the cards change.
    column->installEventFilter(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd);
    layout->setSpacing(Tokens::spaceSm);
    m_head = new QVBoxLayout;
    m_head->setSpacing(Tokens::spaceSm);
    layout->addLayout(m_head);
    m_busy = new QProgressBar(column);
    m_busy->setObjectName(name + QStringLiteral("Busy"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    layout->addWidget(m_busy);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Tokens::spaceSm);
    layout->addLayout(m_cards);
    layout->addStretch(1);
    QWidget *shown = column;
    if (maxWidth > 0) {
        shown = new Contained(column, maxWidth);
        shown->setObjectName(name + QStringLiteral("Column"));
    }
    scroll->setWidget(shown);
    outer->addWidget(scroll);
}

bool AdminListBody::eventFilter(QObject *watched, QEvent *event)
{
    // The request is posted to the scroll area rather than handled here, and the event itself goes
    // on to the base class, so the column still lays itself out as usual.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        QCoreApplication::postEvent(m_scroll, new QEvent(QEvent::LayoutRequest));
    return QWidget::eventFilter(watched, event);
}

void AdminListBody::setCards(const QList<QWidget *> &cards, QWidget *empty)
{
    // The layout item is not a QObject and is deleted at once. The widget goes through
    // deleteLater, so a card whose own click led here is not destroyed while its handler is still
    // running.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (QWidget *card : cards)
        m_cards->addWidget(card);
    // The body takes over `empty` in both cases: it is shown when there are no cards, otherwise
    // deleted here. The caller must not use the pointer afterwards unless it passed no cards.
    if (cards.isEmpty() && empty)
        m_cards->addWidget(empty);
    else
        delete empty;
}

void AdminListBody::setLoading(bool loading)
{
    m_busy->setVisible(loading);
}

bool AdminListBody::isLoading() const
{
    // Asks for the explicit hidden flag, not isVisible(), which would be false during a load
    // whenever the page itself is not on screen.
    return !m_busy->isHidden();
}

QList<QWidget *> AdminListBody::cards() const
{
    QList<QWidget *> out;
    // The empty-state widget lives in the same layout as the cards, so it is left out by type. A
    // list without rows therefore reports no cards.
    for (int i = 0; i < m_cards->count(); ++i)
        if (QWidget *w = m_cards->itemAt(i)->widget(); w && !qobject_cast<EmptyState *>(w))
            out.append(w);
    return out;
}

namespace AdminList {

QJsonArray rowsOf(const QJsonValue &reply, const QString &key)
{
    const QJsonValue list = key.isEmpty() ? reply : reply.toObject().value(key);
    QJsonArray out;
    // Only maps are rows; anything else in the list is skipped.
    for (const QJsonValue &v : list.toArray())
        if (v.isObject())
            out.append(v);
    return out;
}

QString field(const QJsonObject &row, const QString &key)
{
    const QJsonValue v = row.value(key);
    return v.isNull() || v.isUndefined() ? QString() : Format::plain(v);
}

QString shown(const QJsonObject &row, const char *key, int limit)
{
    return Format::shown(row.value(QLatin1String(key)), limit);
}

TextView *text(const QString &name, const QString &text, const QFont &font, ColorRole role, const QColor &custom)
{
    auto *v = new TextView(text);
    v->setObjectName(name);
    v->setTextFont(font);
    v->setRole(role, custom);
    return v;
}

QWidget *chips(const QString &name, const QList<std::pair<QString, QString>> &entries, const QString &selected,
               std::function<void(const QString &key)> tap, QList<PanelChip *> *made)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *flow = new PanelFlowLayout(row, Tokens::spaceSm);
    // The click handlers share this list through the pointer. The first chip is connected before
    // the later ones exist, yet its handler sees them all, because the list is complete by the
    // time a click can come.
    auto all = std::make_shared<QList<std::pair<QString, PanelChip *>>>();
    for (const auto &[key, label] : entries) {
        auto *chip = new PanelChip(label, key == selected, 0, row);
        chip->setObjectName(name + QStringLiteral("_") + (key.isEmpty() ? QStringLiteral("ALL") : key));
        QObject::connect(chip, &QPushButton::clicked, row, [all, key, tap] {
            // The tapped chip is the one selected, whatever the click toggled.
            for (const auto &[k, c] : *all)
                c->setSelected(k == key);
            tap(key);
        });
        flow->addWidget(chip);
        all->append({key, chip});
        if (made)
            made->append(chip);
    }
    return row;
}

QWidget *onOffSwitch(const QString &name, bool on, QObject *owner, std::function<void()> toggle)
{
    auto *box = new QCheckBox;
    box->setObjectName(name);
    box->setChecked(on);
    // The box has already flipped itself when clicked arrives, so flipping it again restores the
    // old state: on, clicked to off, set back to on. setChecked does not emit clicked, so this
    // does not call itself.
    QObject::connect(box, &QCheckBox::clicked, owner, [box, toggle] {
        box->setChecked(!box->isChecked());
        toggle();
    });
    return box;
}

QString labelOf(const QList<std::pair<QString, QString>> &table, const QString &key, const QString &fallback)
{
    for (const auto &[k, label] : table)
        if (k == key)
            return label;
    return fallback;
}

} // namespace AdminList

} // namespace tamvo::app
