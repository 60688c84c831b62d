/*
 * Provides a plain titled page and free functions that open agency pages or fill the link
 * registries. The functions that push a page use the app's navigator and do nothing while there is
 * none. PendingPage looks for the navigator nearest to itself instead, because it can sit in an
 * inner stack, and settles at show time whether its back button is visible. linkPanel() ends by
 * calling linkAgency(), so one call fills both sets of links.
 */
#include "shell/Pending.h"

#include "App.h"
#include "accounts/Login.h"
#include "agency/AgencyDetail.h"
#include "agency/AgencyRecord.h"
#include "agency/AgencySignup.h"
#include "agency/AgencyWelcome.h"
#include "agency/MyAgency.h"
#include "chat/Activity.h"
#include "chat/Chat.h"
#include "chat/Inbox.h"
#include "core/I18n.h"
#include "room/LivePage.h"
#include "panel/PanelLinks.h"
#include "profile/PendingPages.h"
#include "profile/UserProfile.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "videos/VideoSettings.h"
#include "videos/VideoViewer.h"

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
    // The app's navigator is the fallback for a widget without one around it. That can be null as
    // well, so callers test the result.
    Navigator *nav = Navigator::nearest(place);
    return nav ? nav : App::navigator();
}
} // namespace

// The back button is created only when `back` is true. Otherwise m_back stays null, which is how
// showEvent knows there is nothing to show or hide.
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
            // The navigator is looked up on the click, not in the constructor: push() creates the
            // page without a parent, so at that time it is not in a stack yet.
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
    // The stretch takes the spare height and keeps the heading at the top.
    column->addStretch(1);
    followTheme(this);
}

// Runs at each show because the page's place in the stack is unknown during construction and can
// differ later.
void PendingPage::showEvent(QShowEvent *)
{
    if (!m_back)
        return;
    // Inside the settings page the page's own frame has the way back.
    Navigator *nav = navigatorOf(this);
    // With three pages in the stack, the one at index 1 shows its button and the one at index 0
    // hides it. A page alone on its navigator has nothing to go back to.
    m_back->setHidden(!nav || nav->count() < 2 || nav->indexOf(this) == 0 || PanelEmbed::of(this));
}

void PendingPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::of(this).bg);
    // Only the rounded shape is filled, so whatever lies behind the page shows at its four
    // corners.
    p.drawRoundedRect(QRectF(rect()), Tokens::radiusLg, Tokens::radiusLg);
}

void push(const QString &title, const QString &route)
{
    // The page is built inside the test, so without a navigator no ownerless widget is left
    // behind. The agency openers below follow the same pattern.
    if (Navigator *nav = App::navigator())
        nav->push(new PendingPage(title, route, true));
}

// Agencies -------------------------------------------------------------------------

void agencyIntentResume(QWidget *context)
{
    AgencyIntent::resume(context);
}

void openMyAgency()
{
    if (Navigator *nav = App::navigator())
        nav->push(new MyAgency);
}

void openAgencyDetail(const QString &agencyId)
{
    if (Navigator *nav = App::navigator())
        nav->push(new AgencyDetail(agencyId));
}

void linkAgency()
{
    Login::setAgencyHooks({[]() -> QWidget * { return new AgencyWelcome; }, [] { return AgencyIntent::pending(); },
                           [] { AgencyIntent::setPending(false); }});
    PendingPages::setAgencyPages([]() -> QWidget * { return new MyAgency; }, []() -> QWidget * { return new AgencySignup; });
    // Both ends are member functions, so UniqueConnection can drop a second identical connection
    // when the links are set again.
    QObject::connect(Chat::instance(), &Chat::events, AgencyEvents::instance(), &AgencyEvents::publish, Qt::UniqueConnection);
}

// Admin panel and dashboards ----------------------------------------------------------

void linkPanel()
{
    PanelLinks links;
    links.openLive = [](QWidget *context, const QString &liveId, bool ghost, std::function<void()> closed) {
        // `closed` is this lambda's own copy and is moved on, which spares another copy of the
        // callback.
        LivePage::open(context, liveId, {}, ghost, std::move(closed));
    };
    links.userProfile = [](const QString &username) -> QWidget * { return new UserProfile(username); };
    links.agencyDetail = [](const QString &agencyId, const QString &section) -> QWidget * {
        return new AgencyDetail(agencyId, section);
    };
    links.agencySignup = [](const QString &agencyId) -> QWidget * { return new AgencySignup(agencyId); };
    links.agencyStatusChip = [](const QJsonValue &status) -> QWidget * { return new AgencyStatusChip(status); };
    links.openVideo = [](QWidget *context, const QString &videoId) { openVideo(context, videoId); };
    links.activityPage = []() -> QWidget * { return new ActivityPage; };
    links.inboxPage = []() -> QWidget * { return new InboxPage; };
    links.videoSettings = []() -> QWidget * { return new VideoSettings; };
    links.activityUnread = Chat::instance()->activityUnread();
    links.inboxUnread = Chat::instance()->inboxUnread();
    // The table is filled locally and set in one step, so the panel does not see it half filled.
    PanelLinks::set(std::move(links));
    linkAgency();
}

} // namespace tamvo::app::pending
