/*
 * Shows the agencies to an administrator as cards that can be searched, filtered by status,
 * switched on or off and opened. Everything goes through load(): the first display, a search,
 * another chip, a successful switch and the return from a detail page all fetch the list again,
 * and showRows() builds new cards from the reply. m_status holds the chosen filter, while the
 * number on the pending chip comes from a shared notifier that can change independently of the
 * list.
 */
#include "panel/AdminAgencies.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PanelLinks.h"
#include "panel/Panels.h"
#include "panel/PanelSession.h"
#include "panel/PanelUi.h"
#include "ui/Message.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kAgenciesSearchGlyph = 0xe8b6;
constexpr char16_t kAgenciesGroupsGlyph = 0xf233;
// Serves as chip key, as the status sent to the API and as the test for the empty text, so the
// three have to stay equal.
const QString kAgenciesPending = QStringLiteral("PENDING");

// With 3 waiting the chip reads "Aguardando análise (3)"; at zero the brackets are left out.
QString pendingChipLabel()
{
    const int waiting = pendingAgencies()->value();
    const QString label = t(QStringLiteral("Aguardando análise"));
    return waiting > 0 ? label + QStringLiteral(" (") + QString::number(waiting) + QStringLiteral(")") : label;
}
} // namespace

// Pairs of status key and label. The pending entry has to stay first, because the constructor
// takes the first chip as the one that carries the count. The empty key stands for all agencies:
// load() then sends no status.
QList<std::pair<QString, QString>> AdminAgencies::filters()
{
    return {{kAgenciesPending, t(QStringLiteral("Aguardando análise"))},
            {QStringLiteral("APPROVED"), t(QStringLiteral("Aprovadas"))},
            {QStringLiteral("REJECTED"), t(QStringLiteral("Recusadas"))},
            {QString(), t(QStringLiteral("Todas"))}};
}

AdminAgencies::AdminAgencies(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminAgencies"));
    // Decided once, from the count known now.
    m_status = pendingAgencies()->value() > 0 ? kAgenciesPending : QString();
    m_body = new AdminListBody(QStringLiteral("adminAgenciesList"), Tokens::containedWidth);
    m_search = new Field({.label = t(QStringLiteral("Buscar por nome ou CNPJ")), .prefixIcon = kAgenciesSearchGlyph, .submit = [this] { load(); }});
    m_search->setObjectName(QStringLiteral("adminAgenciesSearch"));
    m_body->head()->addWidget(m_search);
    QList<PanelChip *> chips;
    m_body->head()->addWidget(
        AdminList::chips(QStringLiteral("agencyChips"), filters(), m_status, [this](const QString &key) { filter(key); }, &chips));
    // value(0) gives null for an empty list, which relabelPending() checks for.
    m_pendingChip = chips.value(0);
    // The chip was built with the plain label from filters(), so the count has to be added once
    // here; later changes come through the notifier.
    relabelPending();
    connect(pendingAgencies(), &IntNotifier::changed, this, [this] { relabelPending(); });
    auto *frame = new PageFrame(t(QStringLiteral("Agências")), {}, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Comes last because load() already uses m_body, m_search and m_status.
    load();
}

// Changes only the label; the chosen filter stays as it is, even when the count falls to zero.
void AdminAgencies::relabelPending()
{
    if (m_pendingChip)
        m_pendingChip->setText(pendingChipLabel());
}

bool AdminAgencies::isLoading() const
{
    return m_body->isLoading();
}

// Choosing the current status again sends no request.
void AdminAgencies::filter(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    load();
}

void AdminAgencies::load()
{
    m_body->setLoading(true);
    // Asked for with each load, so the chip's count can follow a decision made on a detail page.
    refreshPendingAgencies();
    // The search text is sent even when empty, the status only when one is chosen. Searching "abc"
    // under approved sends search=abc and status=APPROVED.
    ApiQuery query{{QStringLiteral("search"), m_search->text()}};
    if (!m_status.isEmpty())
        query.append({QStringLiteral("status"), m_status});
    m_load.run(this, Api::get(QStringLiteral("/agency"), query), [this](bool ok, const QJsonValue &reply) {
        m_body->setLoading(false);
        // A failed request passes an empty array, so m_rows does not keep the rows of an earlier
        // filter.
        showRows(ok ? AdminList::rowsOf(reply, {}) : QJsonArray());
    });
}

// The empty state is built on each call and handed over along with the cards; its text depends on
// whether the pending filter is chosen.
void AdminAgencies::showRows(const QJsonArray &rows)
{
    m_rows = rows;
    QList<QWidget *> cards;
    for (const QJsonValue &r : rows)
        cards.append(card(r.toObject()));
    auto *empty = new EmptyState(kAgenciesGroupsGlyph, m_status == kAgenciesPending ? t(QStringLiteral("Nenhuma agência aguardando análise"))
                                                                                  : t(QStringLiteral("Nenhuma agência")));
    empty->setObjectName(QStringLiteral("adminAgenciesEmpty"));
    m_body->setCards(cards, empty);
}

// An approved agency gets its percentage split and an on/off switch. Any other status, or a
// missing one, gets the submission date if there is one and a status chip if that link is set.
QWidget *AdminAgencies::card(const QJsonObject &row)
{
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(AdminList::text(QStringLiteral("agencyName"), AdminList::shown(row, "tradeName", Format::nameLimit), AppTheme::body(Tokens::textMd, QFont::Bold)));
    column->addWidget(AdminList::text(QStringLiteral("agencyCnpj"),
                                      t(QStringLiteral("CNPJ {0} · {1} streamers"), {AdminList::shown(row, "cnpj", Format::keyLimit), AdminList::shown(row, "streamers", Format::nameLimit)}),
                                      AppTheme::body(Tokens::textSm), ColorRole::muted));
    const bool approved = row.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("APPROVED"));
    // Only a JSON true counts; a missing value, 1 or the text "true" leaves the split without its
    // mark and in the dim colour.
    const bool custom = row.value(QStringLiteral("customSplit")) == QJsonValue(true);
    if (approved) {
        column->addWidget(AdminList::text(QStringLiteral("agencySplit"),
                                          t(QStringLiteral("Streamer {0} · Agência {1}{2}"),
                                            {Format::percent(row.value(QStringLiteral("streamerPercent"))),
                                             Format::percent(row.value(QStringLiteral("agencyPercent"))),
                                             custom ? t(QStringLiteral(" (próprio)")) : QString()}),
                                          AppTheme::body(Tokens::textSm), custom ? ColorRole::yellow : ColorRole::dim));
    } else if (!AdminList::field(row, "submittedAt").isEmpty()) {
        column->addWidget(AdminList::text(QStringLiteral("agencySubmitted"),
                                          t(QStringLiteral("Enviado em {0}"), {Format::dateTime(row.value(QStringLiteral("submittedAt")))}),
                                          AppTheme::body(Tokens::textSm), ColorRole::dim));
    }
    line->addLayout(column, 1);
    QPointer<AdminAgencies> self(this);
    if (approved) {
        // The callback holds its own copy of the row, so toggle() works from the state that was
        // loaded with this card.
        line->addWidget(AdminList::onOffSwitch(QStringLiteral("agencyActive"), row.value(QStringLiteral("isActive")) == QJsonValue(true), this,
                                               [self, row] {
                                                   if (self)
                                                       self->toggle(row);
                                               }),
                        0, Qt::AlignVCenter);
    } else if (PanelLinks::get().agencyStatusChip) {
        QWidget *chip = PanelLinks::get().agencyStatusChip(row.value(QStringLiteral("status")));
        chip->setObjectName(QStringLiteral("agencyStatus"));
        line->addWidget(chip, 0, Qt::AlignVCenter);
    }
    auto *panel = new Panel(content);
    panel->setObjectName(QStringLiteral("agencyCard"));
    panel->setPadding(Tokens::spaceMd - 2);
    const QString id = AdminList::field(row, "id");
    // The link is looked up at the tap, not when the card is built; while it is unset, a tap does
    // nothing.
    panel->setTapAction([self, id] {
        if (!self || !PanelLinks::get().agencyDetail)
            return;
        QWidget *page = PanelLinks::get().agencyDetail(id, {});
        // Back from the agency's page, the list shows what changed there.
        QObject::connect(page, &QObject::destroyed, self, [self] {
            if (self)
                self->load();
        });
        pushPanelPage(self, page);
    });
    return panel;
}

// Sends the opposite of the row's isActive, so true is put as false, and a missing value as true.
// The reload after success matters: it builds a card with the new state, whereas the old row would
// send the same value again on the next tap.
void AdminAgencies::toggle(const QJsonObject &row)
{
    const bool on = row.value(QStringLiteral("isActive")) == QJsonValue(true);
    // The reply can arrive after the page is gone, so the callback checks this pointer before
    // reloading.
    QPointer<AdminAgencies> self(this);
    Message::guard(this, Api::put(Api::path(QStringLiteral("/agency/{}/active"), {AdminList::field(row, "id")}), {{QStringLiteral("isActive"), !on}}),
                   [self](bool ok, const QJsonValue &) {
                       if (ok && self)
                           self->load();
                   });
}

} // namespace tamvo::app
