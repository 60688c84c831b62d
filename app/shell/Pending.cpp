#include "shell/Pending.h"

#include "App.h"
#include "core/I18n.h"
#include "live/LivePage.h"
#include "panel/PanelLinks.h"
#include "profile/UserProfile.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"
#include "videos/VideoSettings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app::pending {

namespace {
// A panel's content area has a stack of its own.
Navigator *navigatorOf(QWidget *place)
{
    Navigator *nav = Navigator::nearest(place);
    return nav ? nav : App::navigator();
}
} // namespace


PendingPage::PendingPage(const QString &title, const QString &route, bool back, QWidget *parent)
    : QWidget(parent), m_route(route)
{
    setObjectName(QStringLiteral("pendingPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    if (back) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("pendingBack"));
        button->setFont(AppTheme::icon(Tokens::iconMd));
        button->setText(QString(QChar(ShellIcons::arrowBack)));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this] {
            if (Navigator *nav = navigatorOf(this))
                nav->back();
        });
        m_back = button;
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    auto *heading = new TextView(title, this);
    heading->setObjectName(QStringLiteral("pendingTitle"));
    heading->setTextFont(TamvoTheme::display(Tokens::textLg * 1.4));
    column->addWidget(heading);
    column->addStretch(1);
    followTheme(this);
}

void PendingPage::showEvent(QShowEvent *)
{
    if (!m_back)
        return;
    // Inside the settings page the page's own frame has the way back.
    Navigator *nav = navigatorOf(this);
    m_back->setHidden(!nav || nav->count() < 2 || nav->indexOf(this) == 0 || PanelEmbed::of(this));
}

void PendingPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::of(this).bg);
    p.drawRoundedRect(QRectF(rect()), Tokens::radiusLg, Tokens::radiusLg);
}

void push(const QString &title, const QString &route)
{
    if (Navigator *nav = App::navigator())
        nav->push(new PendingPage(title, route, true));
}

// Live room --------------------------------------------------------------------


// Messaging and discovery --------------------------------------------------------

Chat *Chat::instance()
{
    static auto *single = new Chat;
    return single;
}

void paintUnreadBadge(QPainter &p, const QPointF &center, int count)
{
    UnreadBadge::paint(p, center, count);
}

QWidget *discoverPage() { return new PendingPage(t(QStringLiteral("Descobrir")), QStringLiteral("Discover"), false); }
QWidget *messagesPage(bool)
{
    return new PendingPage(t(QStringLiteral("Mensagens")), QStringLiteral("Messages"), false);
}
void openSearch() { push(t(QStringLiteral("Buscar")), QStringLiteral("SearchPage")); }
void openActivity(const QString &commentId, const QString &kind, const QString &username, const QString &videoId)
{
    push(QStringLiteral("Activity"),
         QStringLiteral("openActivity:%1/%2/%3/%4").arg(commentId, kind, username, videoId));
}
void openChat(const QString &conversationId)
{
    push(t(QStringLiteral("Mensagens")), QStringLiteral("ChatPage:") + conversationId);
}
void openInboxChat(const QString &conversationId)
{
    push(t(QStringLiteral("Mensagens")), QStringLiteral("InboxChat:") + conversationId);
}

// Short videos -------------------------------------------------------------------

QWidget *homeFeed(bool) { return new PendingPage(t(QStringLiteral("Início")), QStringLiteral("HomeFeed"), false); }
void postVideo(QWidget *) {}
IntNotifier *homeAgain()
{
    static auto *value = new IntNotifier;
    return value;
}
BoolNotifier *videoCleanShown()
{
    static auto *value = new BoolNotifier;
    return value;
}
BoolNotifier *videoTheater()
{
    static auto *value = new BoolNotifier;
    return value;
}


// Agencies -------------------------------------------------------------------------

void agencyIntentResume(QWidget *) {}
void openMyAgency() { push(QStringLiteral("Agency"), QStringLiteral("MyAgency")); }
void openAgencyDetail(const QString &agencyId)
{
    push(QStringLiteral("Agency"), QStringLiteral("AgencyDetail:") + agencyId);
}

// Admin panel and dashboards ----------------------------------------------------------

void linkPanel()
{
    PanelLinks links;
    links.openLive = [](QWidget *context, const QString &liveId, bool ghost, std::function<void()> closed) {
        LivePage::open(context, liveId, {}, ghost, std::move(closed));
    };
    links.userProfile = [](const QString &username) -> QWidget * { return new UserProfile(username); };
    links.agencyDetail = &agencyDetailPage;
    links.agencySignup = &agencySignupPage;
    links.adminPage = &adminPage;
    links.activityPage = &activityPage;
    links.inboxPage = &inboxPage;
    links.videoSettings = []() -> QWidget * { return new VideoSettings; };
    links.activityUnread = Chat::instance()->activityUnread();
    links.inboxUnread = Chat::instance()->inboxUnread();
    PanelLinks::set(std::move(links));
}

// Replaced by the agency pages ("Agencies").
QWidget *agencyDetailPage(const QString &agencyId, const QString &section)
{
    return new PendingPage(t(QStringLiteral("Agência")), QStringLiteral("AgencyDetail:%1/%2").arg(agencyId, section), true);
}
QWidget *agencySignupPage(const QString &agencyId)
{
    return new PendingPage(t(QStringLiteral("Cadastro da agência")), QStringLiteral("AgencySignup:") + agencyId, true);
}

// Replaced by the administrators' pages ("Admin pages").
QWidget *adminPage(const QString &key)
{
    static const QHash<QString, std::pair<const char *, const char *>> pages{
        {QStringLiteral("users"), {"Usuários", "AdminUsers"}},
        {QStringLiteral("agencies"), {"Agências", "AdminAgencies"}},
        {QStringLiteral("withdrawals"), {"Saques", "AdminWithdrawals"}},
        {QStringLiteral("reports"), {"Denúncias", "AdminReports"}},
        {QStringLiteral("general"), {"Geral", "Params:general"}},
        {QStringLiteral("payments"), {"Pagamentos", "Params:payments"}},
        {QStringLiteral("integrations"), {"Integrações", "Integrations"}},
        {QStringLiteral("comms"), {"Comunicação", "Params:comms"}},
        {QStringLiteral("gifts"), {"Presentes", "AdminGifts"}},
        {QStringLiteral("packages"), {"Pacotes de moedas", "AdminPackages"}},
        {QStringLiteral("paramHistory"), {"Alterações", "ParamHistory"}},
        {QStringLiteral("ghostHistory"), {"Acessos invisíveis", "GhostHistory"}},
    };
    const auto page = pages.value(key, {"Configurações", "Admin"});
    return new PendingPage(t(QString::fromUtf8(page.first)), QString::fromLatin1(page.second), true);
}

// Replaced by messaging and by short videos.
QWidget *activityPage()
{
    return new PendingPage(t(QStringLiteral("Notificações")), QStringLiteral("ActivityPage"), true);
}
QWidget *inboxPage()
{
    return new PendingPage(t(QStringLiteral("Caixa de entrada")), QStringLiteral("InboxPage"), true);
}

} // namespace tamvo::app::pending
