#include "shell/Pending.h"

#include "App.h"
#include "core/I18n.h"
#include "profile/PendingPages.h"
#include "shell/HomeRail.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app::pending {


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
        connect(button, &QToolButton::clicked, this, [] {
            if (Navigator *nav = App::navigator())
                nav->pop();
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    auto *heading = new TextView(title, this);
    heading->setObjectName(QStringLiteral("pendingTitle"));
    heading->setTextFont(TamvoTheme::display(Tokens::textLg * 1.4));
    column->addWidget(heading);
    column->addStretch(1);
    followTheme(this);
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

void openLivePage(const QString &liveId, const QJsonObject &, bool)
{
    push(QStringLiteral("Live"), QStringLiteral("LivePage:") + liveId);
}

// Messaging and discovery --------------------------------------------------------

Chat *Chat::instance()
{
    static auto *single = new Chat;
    return single;
}

void paintUnreadBadge(QPainter &p, const QPointF &center, int count)
{
    if (count < 1)
        return;
    const QString text = count >= 100 ? QStringLiteral("99+") : QString::number(count);
    const QFont font = AppTheme::body(10, QFont::Bold);
    const qreal w = qMax<qreal>(16, QFontMetricsF(font).horizontalAdvance(text) + 8);
    const QRectF box(center.x() - w / 2, center.y() - 8, w, 16);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::brandRed());
    p.drawRoundedRect(box, 8, 8);
    p.setFont(font);
    p.setPen(TamvoPalette::white());
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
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

// Live studio --------------------------------------------------------------------

void openStudio(QWidget *, std::function<void()> closed)
{
    if (closed)
        closed();
}
void goLive(QWidget *, std::function<void()> closed)
{
    if (closed)
        closed();
}


// Agencies -------------------------------------------------------------------------

void agencyIntentResume(QWidget *) {}
void openMyAgency() { push(QStringLiteral("Agency"), QStringLiteral("MyAgency")); }
void openAgencyDetail(const QString &agencyId)
{
    push(QStringLiteral("Agency"), QStringLiteral("AgencyDetail:") + agencyId);
}

// Admin panel and dashboards ----------------------------------------------------------

void refreshPendingAgencies() {}
IntNotifier *pendingAgencies()
{
    static auto *value = new IntNotifier;
    return value;
}
void openPlatformPanel(QWidget *) {}
void openAgencyPanel(QWidget *, const QJsonObject &) {}

QWidget *menuFooter(bool compact, const QList<MenuAction> &actions)
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("menuFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(2);
    const auto add = [&](const MenuAction &a, const QString &name) {
        auto *b = new HomeRailButton({a.icon, a.label, compact, a.selected, false, a.badge, a.tap}, footer);
        b->setObjectName(name);
        column->addWidget(b, 0, compact ? Qt::AlignHCenter : Qt::Alignment());
    };
    // What exists of the footer: the theme switch, the extra actions and
    // "Sair"; the rest arrives with the pages it opens.
    const bool dark = AppTheme::instance()->brightness() == Brightness::dark;
    add({dark ? ShellIcons::lightMode : ShellIcons::darkMode,
         dark ? t(QStringLiteral("Modo claro")) : t(QStringLiteral("Modo escuro")),
         [] { AppTheme::instance()->toggle(); }, false, nullptr},
        QStringLiteral("menuTheme"));
    for (const MenuAction &a : actions)
        add(a, QStringLiteral("menuAction"));
    QPointer<QWidget> place(footer);
    add({ShellIcons::logout, t(QStringLiteral("Sair")), [place] { PendingPages::logoutFlow(place); }, false, nullptr},
        QStringLiteral("menuLogout"));
    return footer;
}

} // namespace tamvo::app::pending
