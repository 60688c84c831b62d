/*
 * Assembles the sections of the platform and agency panels and puts the finished panel on a
 * navigator. Each section pairs its key, icon and label with a builder that runs when the page is
 * shown, so making a panel creates no section page. Builders outlive the function that makes them
 * and therefore hold their strings by value. The open functions choose what to show, and
 * pushPanelPage hands it to a navigator.
 */
#include "panel/Panels.h"

#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "panel/Dashboards.h"
#include "panel/Overview.h"
#include "panel/PanelIcons.h"
#include "panel/PanelLinks.h"
#include "panel/PanelSession.h"
#include "panel/PanelShell.h"
#include "panel/SettingsPage.h"
#include "panel/AdminPages.h"
#include "panel/Params.h"
#include "ui/Navigator.h"
#include "wallet/Statement.h"
#include "wallet/Withdraw.h"

namespace tamvo::app {

namespace {

// A parameter page wins: adminListPage is tried only when paramsPageOf returns null for the key.
// The lambda keeps its own copy of the key because it runs after the caller's string is gone.
std::function<QWidget *()> adminPageOf(const QString &key)
{
    return [key]() -> QWidget * {
        if (QWidget *page = paramsPageOf(key))
            return page;
        return adminListPage(key);
    };
}

// Each view is passed to TwoViews as a label and a builder, not as a finished page. The "catalog"
// section, for example, pairs "Presentes" with the page of "gifts" and "Pacotes de moedas" with
// that of "packages".
std::function<QWidget *()> twoViewsOf(const QString &first, const QString &firstKey, const QString &second,
                                      const QString &secondKey)
{
    // The labels are translated when the tab's page is built.
    return [=] {
        return new TwoViews({{t(first), adminPageOf(firstKey)}, {t(second), adminPageOf(secondKey)}});
    };
}

} // namespace

// The caller gives the page away: it goes to the navigator nearest to `context`, else to the
// app's, and with neither it is deleted. The pointer must not be used afterwards, as it may
// already be dangling.
void pushPanelPage(QWidget *context, QWidget *page)
{
    Navigator *nav = Navigator::nearest(context);
    if (!nav)
        nav = App::navigator();
    if (nav)
        nav->push(page);
    else
        delete page;
}

PanelShell *platformPanel()
{
    PanelShell::Config c;
    c.title = t(QStringLiteral("Painel administrativo"));
    const auto &links = PanelLinks::get();
    // Config::initial stays at its default "home", so an item with that key has to exist, and it
    // has to come first because the narrow layout takes the first section as its body. The inbox
    // badge is read from PanelLinks now, while the inbox page is looked up on each build.
    c.items = {
        {QStringLiteral("home"), PanelIcons::dashboard, t(QStringLiteral("Início")), [] { return new Overview({}); },
         true},
        {QStringLiteral("finance"), PanelIcons::insights, t(QStringLiteral("Financeiro")),
         [] { return new PlatformDashboard; }, true},
        {QStringLiteral("users"), PanelIcons::peopleAlt, t(QStringLiteral("Usuários")),
         adminPageOf(QStringLiteral("users"))},
        {QStringLiteral("agencies"), PanelIcons::groups, t(QStringLiteral("Agências")),
         adminPageOf(QStringLiteral("agencies")), false, pendingAgencies()},
        {QStringLiteral("withdrawals"), PanelIcons::verifiedUser, t(QStringLiteral("Saques")),
         adminPageOf(QStringLiteral("withdrawals"))},
        {QStringLiteral("reports"), PanelIcons::flag, t(QStringLiteral("Denúncias")),
         adminPageOf(QStringLiteral("reports"))},
        {QStringLiteral("inbox"), PanelIcons::inbox, t(QStringLiteral("Caixa de entrada")),
         [] { return PanelLinks::get().inboxPage(); }, false, links.inboxUnread},
        {QStringLiteral("statement"), PanelIcons::receipt, t(QStringLiteral("Extrato")),
         [] {
             return new Statement(t(QStringLiteral("Extrato da plataforma")),
                                  QStringLiteral("/wallet/platform/statement"), {}, false);
         }},
        {QStringLiteral("withdraw"), PanelIcons::northEast, t(QStringLiteral("Sacar")),
         [] { return new Withdraw(QStringLiteral("PLATFORM"), {}, t(QStringLiteral("Saque da plataforma"))); }},
    };
    // Settings are reached through go() with a prefix, as in "settings:catalog", so their keys are
    // separate from those of the items above.
    c.settings = {
        {QStringLiteral("general"), PanelIcons::tune, t(QStringLiteral("Geral")), adminPageOf(QStringLiteral("general"))},
        {QStringLiteral("payments"), PanelIcons::payments, t(QStringLiteral("Pagamentos")),
         adminPageOf(QStringLiteral("payments"))},
        {QStringLiteral("integrations"), PanelIcons::hub, t(QStringLiteral("Integrações")),
         adminPageOf(QStringLiteral("integrations"))},
        {QStringLiteral("comms"), PanelIcons::forum, t(QStringLiteral("Comunicação")),
         adminPageOf(QStringLiteral("comms"))},
        {QStringLiteral("videos"), PanelIcons::movieFilter, t(QStringLiteral("Vídeos curtos")),
         [] { return PanelLinks::get().videoSettings(); }},
        {QStringLiteral("catalog"), PanelIcons::giftCard, t(QStringLiteral("Catálogo")),
         twoViewsOf(QStringLiteral("Presentes"), QStringLiteral("gifts"), QStringLiteral("Pacotes de moedas"),
                    QStringLiteral("packages"))},
        {QStringLiteral("history"), PanelIcons::history, t(QStringLiteral("Histórico")),
         twoViewsOf(QStringLiteral("Alterações"), QStringLiteral("paramHistory"), QStringLiteral("Acessos invisíveis"),
                    QStringLiteral("ghostHistory"))},
    };
    return new PanelShell(std::move(c));
}

PanelShell *agencyPanel(const QJsonObject &access)
{
    const QString id = Format::plain(access.value(QStringLiteral("id")));
    // Read once: a change of rights shows in a panel opened afterwards.
    const bool full = Session::instance()->isAdmin() || access.value(QStringLiteral("role")).toString() == QLatin1String("OWNER");
    // Only a JSON true grants a right: a missing key, null, 1 or the string "true" all compare
    // unequal. This lambda captures by reference, so it may be called here but not stored in a
    // builder.
    const auto can = [&](const char *right) { return full || access.value(QLatin1String(right)) == QJsonValue(true); };
    // Makes a builder that owns copies of the id and the section, and looks up agencyDetail only
    // when it runs.
    const auto detail = [id](const QString &section) {
        return [id, section] { return PanelLinks::get().agencyDetail(id, section); };
    };
    PanelShell::Config c;
    c.title = t(QStringLiteral("Painel da agência"));
    const QJsonValue tradeName = access.value(QStringLiteral("tradeName"));
    // Without a trade name the subtitle is still set, to a null string, unlike the platform panel,
    // which leaves the optional empty.
    c.subtitle = tradeName.isNull() || tradeName.isUndefined() ? QString() : Format::shown(tradeName, Format::nameLimit);
    c.items.append({QStringLiteral("home"), PanelIcons::dashboard, t(QStringLiteral("Início")),
                    [id] { return new Overview(id); }, true});
    // One right covers both finance and statement, and the checks sit between the appends to keep
    // the order. A member who is neither admin nor owner and has only canFinance gets home,
    // finance, streamers and statement.
    if (can("canFinance"))
        c.items.append({QStringLiteral("finance"), PanelIcons::insights, t(QStringLiteral("Financeiro")),
                        [id] { return new AgencyDashboard(id, true); }, true});
    c.items.append({QStringLiteral("streamers"), PanelIcons::micExternal, t(QStringLiteral("Streamers")),
                    detail(QStringLiteral("streamers"))});
    if (can("canFinance"))
        c.items.append({QStringLiteral("statement"), PanelIcons::receipt, t(QStringLiteral("Extrato")), [id] {
                            return new Statement(t(QStringLiteral("Extrato da agência")),
                                                 Api::path(QStringLiteral("/wallet/agency/{}/statement"), {id}),
                                                 {}, false);
                        }});
    if (can("canWithdraw"))
        c.items.append({QStringLiteral("withdraw"), PanelIcons::northEast, t(QStringLiteral("Sacar")),
                        [id] { return new Withdraw(QStringLiteral("AGENCY"), id, t(QStringLiteral("Saque da agência"))); }});
    c.settings = {
        {QStringLiteral("data"), PanelIcons::apartment, t(QStringLiteral("Dados da agência")), detail(QStringLiteral("data"))},
        {QStringLiteral("team"), PanelIcons::badge, t(QStringLiteral("Equipe")), detail(QStringLiteral("team"))},
    };
    return new PanelShell(std::move(c));
}

// The refresh is called on every opening, before the panel is built with pendingAgencies() as the
// badge of its agencies item.
void openPlatformPanel(QWidget *context)
{
    refreshPendingAgencies();
    pushPanelPage(context, platformPanel());
}

void openAgencyPanel(QWidget *context, const QJsonObject &access)
{
    const QJsonValue status = access.value(QStringLiteral("status"));
    const bool hasStatus = !status.isUndefined() && !status.isNull();
    // The signup page replaces the panel for a non-admin whose status is present and not
    // "APPROVED". A missing or null status opens the panel, but a status of another type, such as
    // a number, reads as an empty string and leads to signup. Admins get the panel whatever the
    // status.
    if (!Session::instance()->isAdmin() && hasStatus && status.toString() != QLatin1String("APPROVED")) {
        const QString id = Format::plain(access.value(QStringLiteral("id")));
        pushPanelPage(context, PanelLinks::get().agencySignup(id));
        return;
    }
    pushPanelPage(context, agencyPanel(access));
}

} // namespace tamvo::app
