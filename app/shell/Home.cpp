/*
 * Keeps the four main pages in a stack and places a bottom bar or a side rail around them. Changes
 * of session, live focus, video mode, language, theme and window size lead to redraw(), which
 * reads the state afresh and sets the current page, the navigation and the geometry. Taps come
 * back through select() and create(). The bar and rail pointers are null while that widget isn't
 * shown, and painting relies on this.
 */
#include "shell/Home.h"

#include "App.h"
#include "agency/AgencyWelcome.h"
#include "chat/Chat.h"
#include "chat/Messages.h"
#include "core/I18n.h"
#include "core/Location.h"
#include "core/Session.h"
#include "discover/Discover.h"
#include "live/LiveFocus.h"
#include "live/LiveStatus.h"
#include "panel/PanelSession.h"
#include "profile/Profile.h"
#include "shell/CreateSheet.h"
#include "shell/HomeBar.h"
#include "shell/Push.h"
#include "studio/GoLive.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiMisc.h"
#include "videos/HomeFeed.h"
#include "videos/VideoPosting.h"
#include "videos/VideoState.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>

namespace tamvo::app {

Home::Home(QWidget *parent) : QWidget(parent), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("home"));
    m_pages->setObjectName(QStringLiteral("homePages"));
    // All four pages stay alive; only the current one shows.
    m_pages->addWidget(new DarkWorld(new HomeFeed(true, [] { openSearch(); }), m_pages));
    // The order gives the page numbers that tabs(), select() and redraw() count on: 0 the feed, 1
    // Discover, 2 Messages, 3 Profile.
    m_pages->addWidget(new Discover(false));
    m_pages->addWidget(new Messages(false));
    m_pages->addWidget(new Profile);
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setObjectName(QStringLiteral("homePage%1").arg(i));

    // Opening: the listeners first, then the app-wide services in order.
    connect(Session::instance(), &Session::changed, this, &Home::redraw);
    connect(LiveFocus::inside(), &BoolNotifier::changed, this, &Home::redraw);
    connect(VideoState::cleanShown(), &BoolNotifier::changed, this, &Home::redraw);
    connect(VideoState::theater(), &BoolNotifier::changed, this, &Home::redraw);
    // A new language or theme redraws the bars and the rail.
    connect(I18n::instance(), &I18n::changed, this, &Home::redraw);
    connect(AppTheme::instance(), &AppTheme::changed, this, &Home::redraw);
    Push::start();
    LiveStatus::instance()->start();
    Chat::instance()->start();
    NearbyLocation::syncIfAllowed();
    AgencyIntent::resume(this);
    refreshPendingAgencies();
    redraw();
}

bool Home::isWideLayout(const QSize &size)
{
    // The full qualification is needed: the bare name would find this method first, not the free
    // function.
    return tamvo::app::isWideLayout(size);
}

QWidget *Home::page(int index) const { return m_pages->widget(index); }

// Built anew on each call, so the titles follow the current language. A tab's position is the page
// number handed to select(), so the order must match the stack's.
QList<HomeTab> Home::tabs() const
{
    return {
        {t(QStringLiteral("Início")), ShellIcons::home, ShellIcons::home, nullptr},
        {t(QStringLiteral("Descobrir")), ShellIcons::explore, ShellIcons::explore, nullptr},
        {t(QStringLiteral("Mensagens")), ShellIcons::chatBubble, ShellIcons::chatBubbleOutline,
         Chat::instance()->badge()},
        {t(QStringLiteral("Perfil")), ShellIcons::person, ShellIcons::personOutline, nullptr},
    };
}

void Home::select(int index)
{
    if (index < 0 || index >= m_pages->count())
        return;
    // "Início" chosen again: the feed leaves theater mode and reloads.
    if (index == m_index && index == 0)
        VideoState::bump(VideoState::homeAgain());
    // Stored after the test above: set earlier, coming from another tab to the first would already
    // count as choosing it again.
    m_index = index;
    redraw();
}

void Home::create()
{
    LiveFocus::cover();
    QPointer<Home> self(this);
    CreateSheet::open(this, [self](const QString &choice) {
        // Comes before the early return so that it undoes cover() even when nothing was chosen or
        // this widget is gone.
        LiveFocus::uncover();
        if (!self || choice.isEmpty())
            return;
        if (choice == QLatin1String("video"))
            postVideo(self);
        else if (choice == QLatin1String("live"))
            self->goLive();
    });
}

void Home::goLive()
{
    QPointer<Home> self(this);
    // The user may have become a streamer meanwhile.
    auto closed = [self] {
        if (self)
            self->redraw();
    };
    if (Session::instance()->isStreamer()) {
        LiveStudio::open(this, false, closed);
        return;
    }
    auto *page = new GoLive;
    // The page's destruction serves as the sign that it has closed. With this widget as context,
    // the connection ends when Home does.
    connect(page, &QObject::destroyed, this, closed);
    // The nearest navigator is preferred and the app's own is the fallback. With neither, the page
    // would have no owner, so it is deleted.
    if (Navigator *nav = Navigator::nearest(this) ? Navigator::nearest(this) : App::navigator())
        nav->push(page);
    else
        delete page;
}

void Home::resizeEvent(QResizeEvent *) { redraw(); }

void Home::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // m_rail is null in the narrow layout and when the wide one hides it, so the feed then has the
    // dark colour behind it. Beside a rail the margins take the theme's background.
    const bool dark = m_index == 0 && !m_rail;
    p.fillRect(rect(), dark ? TamvoPalette::dark().bg : TamvoPalette::of(this).bg);
}

void Home::redraw()
{
    m_pages->setCurrentIndex(m_index);
    m_pages->widget(0)->setProperty("active", m_index == 0);
    // Searched for because page 0 is the DarkWorld wrapper, with the feed inside it.
    if (auto *feed = m_pages->widget(0)->findChild<HomeFeed *>())
        feed->setActive(m_index == 0);
    m_pages->widget(2)->setProperty("active", m_index == 2);
    const QList<HomeTab> tabList = tabs();
    const bool wide = isWideLayout(layoutSizeOf(this));
    const bool onFeed = m_index == 0;
    const bool inside = LiveFocus::inside()->value();
    bool rounded = false;

    // A rail or bar that is not wanted goes (a tap on it may have led here).
    auto drop = [](QWidget *w) {
        if (!w)
            return;
        w->hide();
        // Left to the event loop, since the widget may still be running the tap handler that
        // called select(). Hiding it first keeps it from showing beside its replacement.
        w->deleteLater();
    };

    if (wide) {
        drop(m_bar);
        m_bar = nullptr;
        const bool chromeHidden = onFeed && (VideoState::theater()->value() || inside);
        if (chromeHidden) {
            drop(m_rail);
            m_rail = nullptr;
            m_pages->setGeometry(rect());
        } else {
            const bool compact = width() < compactBelow;
            if (!m_rail) {
                m_rail = new HomeRail(compact, m_index, tabList, [this](int i) { select(i); },
                                      [this] { create(); }, this);
                m_rail->show();
            }
            // The rail is kept from one redraw to the next and brought up to date here, while the
            // bottom bar is rebuilt each time.
            m_rail->configure(compact, m_index, tabList);
            const int m = chromeMargin;
            m_rail->setGeometry(m, m, m_rail->width(), height() - 2 * m);
            // With a margin of 16, a rail 200 wide and a window of 1200, the rail ends at pixel
            // 215, the area starts at 232 and runs to 1183, which makes it 952 wide.
            QRect area(m_rail->geometry().right() + 1 + m, m, 0, height() - 2 * m);
            area.setRight(width() - m - 1);
            // Pages other than the feed are capped and centred: were the cap 800, an area of 952
            // starting at 232 would move by 76 to start at 308.
            if (m_index != 0 && area.width() > pageMaxWidth)
                area = QRect(area.left() + (area.width() - pageMaxWidth) / 2, area.top(), pageMaxWidth, area.height());
            m_pages->setGeometry(area);
            rounded = m_index != 0;
        }
    } else {
        drop(m_rail);
        m_rail = nullptr;
        drop(m_bar);
        m_bar = nullptr;
        // Here cleanShown() hides the navigation, where the wide layout looks at theater(); being
        // inside a live hides it in both. Pages other than the feed keep theirs.
        const bool barHidden = onFeed && (inside || VideoState::cleanShown()->value());
        if (barHidden) {
            m_pages->setGeometry(rect());
        } else {
            m_bar = new HomeBottomBar(tabList, m_index, [this](int i) { select(i); }, [this] { create(); }, this);
            m_bar->setGeometry(0, height() - HomeBottomBar::barHeight, width(), HomeBottomBar::barHeight);
            m_bar->show();
            m_pages->setGeometry(0, 0, width(), height() - HomeBottomBar::barHeight);
        }
    }
    // Pages beside the rail have rounded corners; "Início" fills its area.
    if (rounded) {
        // The mask is in the stack's own coordinates and uses its size, so this must follow the
        // setGeometry() calls above.
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_pages->size())), Tokens::radiusLg, Tokens::radiusLg);
        m_pages->setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        // Removes a mask left by an earlier redraw, which would go on clipping the feed or the
        // narrow layout.
        m_pages->clearMask();
    }
    // The background depends on m_index and m_rail, both of which may have changed without a
    // resize.
    update();
}

} // namespace tamvo::app
