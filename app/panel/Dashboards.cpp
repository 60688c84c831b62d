/*
 * Turns one JSON reply each into the three finance screens: a streamer's earnings, an agency's
 * finances and the platform's. DashboardBase owns the period, the request and the reply; the
 * classes here supply a path() and a build() that lays out figure tiles, a daily chart and lists,
 * top to bottom in the order of the returned list. Each constructor ends with start(), once its
 * own object is ready to answer those virtual calls. Data runs one way, from the reply into fresh
 * widgets, and no widget pointer is kept: none of the three overrides refill(), whose default
 * false asks for the parts to be built again.
 */
#include "panel/Dashboards.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PanelIcons.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

const QList<int> kFinanceChoices{7, 30, 90};
// One of kFinanceChoices, so the period first asked for also has its entry among the choices.
constexpr int kFinanceDays = 30;
constexpr int kFinanceWidth = 760;

using DashData::listOf;
using DashData::mapOf;
using DashData::numberOf;

// The shared object name lets a tile be found or styled whichever dashboard it stands in. The hint
// is the small extra figure that some platform tiles carry; the other callers leave it empty.
QWidget *financeTile(const QString &label, const QString &value, char16_t icon, const QString &hint = {})
{
    auto *tile = new StatTile({label, value, icon, std::nullopt, hint, {}});
    tile->setObjectName(QStringLiteral("statTile"));
    return tile;
}

// The order of the list is the order on screen. With financeColumns five tiles fall into rows of 3
// and 2 above 600 pixels, and into rows of 2, 2 and 1 at 600 or below.
QWidget *financeGrid(QList<QWidget *> tiles)
{
    return new DashTiles(std::move(tiles), &DashTiles::financeColumns);
}

// A reply without a "series" list still gives a chart, over an empty series, so the heading put
// before it never stands without a panel.
QWidget *chartPanel(const QJsonObject &data)
{
    return DashParts::panel(new BarSeries(listOf(data, QStringLiteral("series"))));
}

// A person's row of the streamer and agency lists: ringed avatar, bold name,
// an optional muted line, and a figure at the right.
QWidget *personRow(const QString &name, const QString &picture, int size, const QString &line, const QString &value,
                   const QString &under, const QString &initialsOf)
{
    // The row and its layout are made first because the views below take the row as parent; the
    // row itself has no parent until a caller stacks it or wraps it in a panel. `initialsOf` is
    // separate from `name` so that a substitute name does not lend its letters to the avatar.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("dashPerson"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The service's name as a line shows it, cut before any layout.
    layout->addWidget(new Avatar({Format::cutForShow(initialsOf, Format::nameLimit), picture, size, 2, 2}, row), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The name comes from the reply and may be of any length, so it is cut here as well as held to
    // one line. The other texts are put together by the callers from translated patterns and
    // formatted figures.
    auto *nameView = new SafeText(Format::cutForShow(name, Format::nameLimit), row);
    nameView->setObjectName(QStringLiteral("dashPersonName"));
    nameView->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    nameView->setMaxLines(1);
    texts->addWidget(nameView);
    // No view is made for an empty line; an empty one would still take its height and spacing and
    // push the name off the middle of the avatar.
    if (!line.isEmpty()) {
        auto *sub = new TextView(line, row);
        sub->setTextFont(AppTheme::body(Tokens::textSm));
        sub->setRole(ColorRole::muted);
        sub->setMaxLines(1);
        texts->addWidget(sub);
    }
    // The stretch of 1 gives the spare width to the names, which keeps the figures against the
    // right edge whatever the length of the name.
    layout->addLayout(texts, 1);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(1);
    auto *valueView = new TextView(value, row);
    valueView->setObjectName(QStringLiteral("dashPersonValue"));
    valueView->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
    valueView->setAlignment(Qt::AlignRight | Qt::AlignTop);
    valueView->setMaxLines(1);
    figures->addWidget(valueView);
    if (!under.isEmpty()) {
        auto *small = new TextView(under, row);
        small->setTextFont(AppTheme::body(Tokens::textXs, QFont::DemiBold));
        small->setRole(ColorRole::dim);
        small->setAlignment(Qt::AlignRight | Qt::AlignTop);
        figures->addWidget(small);
    }
    layout->addLayout(figures);
    return row;
}

// Rows `spacing` apart under each other.
QWidget *stacked(const QList<QWidget *> &rows, int spacing)
{
    // Adding a row to the layout makes the box its parent, so the rows passed in must not be owned
    // or deleted elsewhere. The callers put a muted line in the list when there is no data, so the
    // box is not left empty.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget *row : rows)
        column->addWidget(row);
    return box;
}

} // namespace

// ---- StreamerDashboard -----------------------------------------------------------------

StreamerDashboard::StreamerDashboard(QWidget *parent)
    : DashboardBase(kFinanceChoices, kFinanceDays, kFinanceWidth, {}, parent)
{
    setObjectName(QStringLiteral("streamerDashboard"));
    // This has to run in the derived constructor: while the base constructor runs, path() and
    // build() are still pure virtual and cannot reach this class.
    start();
}

// Reads the money and counts from the top level of the reply and the people from "topSupporters".
// A missing list shows as an empty one, with the muted line instead of rows.
QList<QWidget *> StreamerDashboard::build(const QJsonObject &d)
{
    QList<QWidget *> out;
    out << financeGrid({
        financeTile(t(QStringLiteral("Ganhos no período")), DashData::money(d, QStringLiteral("earningCentavos")), PanelIcons::savings),
        financeTile(t(QStringLiteral("Disponível para saque")), DashData::money(d, QStringLiteral("balanceCentavos")), PanelIcons::wallet),
        financeTile(t(QStringLiteral("Presentes")), DashData::count(d, QStringLiteral("gifts")), PanelIcons::giftCard),
        financeTile(t(QStringLiteral("Moedas recebidas")), DashData::count(d, QStringLiteral("coins")), PanelIcons::toll),
        financeTile(t(QStringLiteral("Apoiadores")), DashData::count(d, QStringLiteral("supporters")), PanelIcons::favorite),
    });
    out << DashParts::heading(t(QStringLiteral("Ganhos por dia"))) << chartPanel(d);
    out << DashParts::heading(t(QStringLiteral("Quem mais apoia")));
    const QJsonArray supporters = listOf(d, QStringLiteral("topSupporters"));
    QList<QWidget *> rows;
    if (supporters.isEmpty())
        rows << DashParts::muted(QStringLiteral("dashEmpty"), t(QStringLiteral("Ainda sem presentes no período.")));
    // The person sits one level down, under "user", while the coins stand on the entry itself. An
    // entry without a usable "user" map gives an empty nickname and takes the same path as a
    // deleted account.
    for (const QJsonValue &entry : supporters) {
        const QJsonObject s = entry.toObject();
        const QJsonObject user = s.value(QStringLiteral("user")).toObject();
        // A deleted account: its name says so, its avatar shows "?".
        const QString nickname = user.value(QStringLiteral("nickname")).toString();
        // The shown name may be the substitute, but the last argument stays the raw nickname, so a
        // deleted account does not get the initials of "Conta excluída".
        rows << personRow(nickname.isEmpty() ? t(QStringLiteral("Conta excluída")) : nickname,
                          user.value(QStringLiteral("pictureUrl")).toString(), 36, {},
                          t(QStringLiteral("{0} moedas"), {DashData::count(s, QStringLiteral("coins"))}), {}, nickname);
    }
    out << stacked(rows, 8);
    return out;
}

// ---- AgencyDashboard ---------------------------------------------------------------------

AgencyDashboard::AgencyDashboard(const QString &agencyId, bool embedded, QWidget *parent)
    : DashboardBase(kFinanceChoices, kFinanceDays, kFinanceWidth,
                    embedded ? QString() : t(QStringLiteral("Painel da agência")), parent),
      m_agencyId(agencyId)
{
    setObjectName(QStringLiteral("agencyDashboard"));
    // The member initialisers have run by now, so path() already has the agency's id. Starting any
    // earlier would build the address from an empty one.
    start();
}

QString AgencyDashboard::path() const
{
    return Api::path(QStringLiteral("/dashboard/agency/{}"), {m_agencyId});
}

// Unlike a supporter, a streamer's nickname and picture stand directly on the entry, with no
// "user" map between. The figure at the right is the agency's share from that streamer, not the
// streamer's own earnings.
QList<QWidget *> AgencyDashboard::build(const QJsonObject &d)
{
    QList<QWidget *> out;
    out << financeGrid({
        financeTile(t(QStringLiteral("Ganhos da agência")), DashData::money(d, QStringLiteral("agencyEarningCentavos")), PanelIcons::savings),
        financeTile(t(QStringLiteral("Disponível para saque")), DashData::money(d, QStringLiteral("balanceCentavos")), PanelIcons::wallet),
        financeTile(t(QStringLiteral("Ganhos dos streamers")), DashData::money(d, QStringLiteral("streamersEarningCentavos")), PanelIcons::sensors),
        financeTile(t(QStringLiteral("Presentes")), DashData::count(d, QStringLiteral("gifts")), PanelIcons::giftCard),
    });
    out << DashParts::heading(t(QStringLiteral("Ganhos da agência por dia"))) << chartPanel(d);
    out << DashParts::heading(t(QStringLiteral("Desempenho dos streamers")));
    const QJsonArray streamers = listOf(d, QStringLiteral("streamers"));
    QList<QWidget *> rows;
    if (streamers.isEmpty())
        rows << DashParts::muted(QStringLiteral("dashEmpty"), t(QStringLiteral("Nenhum streamer associado ainda.")));
    for (const QJsonValue &entry : streamers) {
        const QJsonObject s = entry.toObject();
        rows << DashParts::panel(personRow(
            s.value(QStringLiteral("nickname")).toString(), s.value(QStringLiteral("pictureUrl")).toString(), 38,
            t(QStringLiteral("{0} presentes · {1} moedas"), {DashData::count(s, QStringLiteral("gifts")), DashData::count(s, QStringLiteral("coins"))}),
            DashData::money(s, QStringLiteral("agencyCentavos")), t(QStringLiteral("para a agência")),
            s.value(QStringLiteral("nickname")).toString()));
    }
    out << stacked(rows, 10);
    return out;
}

// ---- PlatformDashboard ----------------------------------------------------------------------

PlatformDashboard::PlatformDashboard(QWidget *parent)
    : DashboardBase(kFinanceChoices, kFinanceDays, kFinanceWidth, {}, parent)
{
    setObjectName(QStringLiteral("platformDashboard"));
    start();
}

// Adds up only the rows whose status is exactly PAID; a refunded row, or one with no status, adds
// nothing. Rows of PAID 1990, REFUNDED 500 and PAID 2500 give 4490 centavos, that is 44.90 in
// whole money.
qint64 PlatformDashboard::paidCentavos(const QJsonArray &purchases)
{
    double sum = 0;
    for (const QJsonValue &row : purchases)
        if (row.toObject().value(QStringLiteral("status")).toString() == QLatin1String("PAID"))
            sum += numberOf(row.toObject().value(QStringLiteral("priceCentavos")));
    // The sum stays a double, as JSON numbers are, and is rounded once at the end; rounding each
    // row could add up small errors.
    return qint64(std::llround(sum));
}

// Turns a provider code into the name shown. A code not listed is shown as it came, so a new
// provider still gets a readable row before it is named here.
QString PlatformDashboard::providerName(const QJsonObject &row)
{
    const QString provider = Format::plain(row.value(QStringLiteral("provider")));
    QString name = provider;
    if (provider == QLatin1String("GOOGLE"))
        name = QStringLiteral("Google");
    else if (provider == QLatin1String("APPLE"))
        name = QStringLiteral("Apple");
    else if (provider == QLatin1String("EFI"))
        name = t(QStringLiteral("Site (Efí)"));
    else if (provider == QLatin1String("STRIPE"))
        name = t(QStringLiteral("Google Pay/Apple Pay (Stripe)"));
    // Added after the name is chosen, since the comparisons above need the bare code. It tells a
    // provider's refunded row from its paid one: GOOGLE with REFUNDED reads "Google
    // (reembolsadas)".
    if (row.value(QStringLiteral("status")).toString() == QLatin1String("REFUNDED"))
        name += QStringLiteral(" (reembolsadas)");
    return name;
}

QList<QWidget *> PlatformDashboard::build(const QJsonObject &d)
{
    // The nested maps are read once here; a missing one counts as empty, so its tiles are still
    // built and the grid keeps its eight places.
    const QJsonArray purchases = listOf(d, QStringLiteral("purchases"));
    const QJsonObject gifts = mapOf(d, QStringLiteral("gifts"));
    const QJsonObject pending = mapOf(d, QStringLiteral("withdrawalsPending"));
    const QJsonObject users = mapOf(d, QStringLiteral("users"));
    const QJsonObject owed = mapOf(d, QStringLiteral("liabilities"));
    QList<QWidget *> out;
    // The first tile is the only one summed on this side, from the purchase rows; the others show
    // figures the reply already holds.
    out << financeGrid({
        financeTile(t(QStringLiteral("Compras de crédito")), Format::money(paidCentavos(purchases)), PanelIcons::shoppingBag),
        financeTile(t(QStringLiteral("Presentes enviados")), DashData::money(gifts, QStringLiteral("valueCentavos")), PanelIcons::giftCard,
                    t(QStringLiteral("{0} presentes"), {DashData::count(gifts, QStringLiteral("count"))})),
        financeTile(t(QStringLiteral("Parte da plataforma")), DashData::money(gifts, QStringLiteral("platformCentavos")), PanelIcons::bolt),
        financeTile(t(QStringLiteral("Saldo da plataforma")), DashData::money(d, QStringLiteral("platformBalanceCentavos")), PanelIcons::bank),
        financeTile(t(QStringLiteral("Saques aguardando")), DashData::money(pending, QStringLiteral("amountCentavos")), PanelIcons::hourglass,
                    t(QStringLiteral("{0} pedidos"), {DashData::count(pending, QStringLiteral("count"))})),
        financeTile(t(QStringLiteral("Usuários")), DashData::count(users, QStringLiteral("total")), PanelIcons::peopleAlt,
                    t(QStringLiteral("+{0} no período"), {DashData::count(users, QStringLiteral("new"))})),
        financeTile(t(QStringLiteral("Streamers")), DashData::count(users, QStringLiteral("streamers")), PanelIcons::sensors),
        financeTile(t(QStringLiteral("Agências ativas")), DashData::count(users, QStringLiteral("agencies")), PanelIcons::groups),
    });
    out << DashParts::heading(t(QStringLiteral("Parte da plataforma por dia"))) << chartPanel(d);
    out << DashParts::heading(t(QStringLiteral("Compras por forma de pagamento")));
    QList<QWidget *> rows;
    if (purchases.isEmpty())
        rows << DashParts::muted(QStringLiteral("dashEmpty"), t(QStringLiteral("Nenhuma compra no período.")));
    // Every row is listed whatever its status, while the first tile counts only the paid ones. The
    // amounts here can therefore add up to more than that tile, for instance by the price of the
    // refunded rows.
    for (const QJsonValue &entry : purchases) {
        const QJsonObject row = entry.toObject();
        rows << DashParts::pair(providerName(row), DashData::count(row, QStringLiteral("count")) + QStringLiteral(" · ")
                                                       + DashData::money(row, QStringLiteral("priceCentavos")));
    }
    out << stacked(rows, 8);
    out << DashParts::heading(t(QStringLiteral("A pagar (saldos em aberto)")));
    // These are balances still owed, read from "liabilities"; they share one panel, unlike the
    // purchase rows above, which stand free.
    out << DashParts::panel(stacked({
        DashParts::pair(t(QStringLiteral("Moedas dos usuários")), DashData::money(owed, QStringLiteral("coinsCentavos"))),
        DashParts::pair(t(QStringLiteral("Ganhos dos streamers")), DashData::money(owed, QStringLiteral("streamerEarningCentavos"))),
        DashParts::pair(t(QStringLiteral("Ganhos das agências")), DashData::money(owed, QStringLiteral("agencyEarningCentavos"))),
    }, 0));
    return out;
}

QWidget *streamerDashboardPage()
{
    // The dashboard itself is made without a page title, because the app bar comes from the
    // DashboardPage around it; giving both a title would show two bars. The page returned has no
    // parent, so the caller has to place it.
    return new DashboardPage(t(QStringLiteral("Meus ganhos")), new StreamerDashboard);
}

} // namespace tamvo::app
