// The screenshots "profile-own", "profile-verify-banner", "profile-user" and
// "profile-mini": the profile screens of the stand-in service's demo accounts;
// "live-avatars": live avatars at the sizes callers use, live and not, with
// the room's pill.
#include "App.h"
#include "core/Api.h"
#include "core/Session.h"
#include "live/LiveStatus.h"
#include "profile/LiveAvatar.h"
#include "profile/MiniProfile.h"
#include "profile/Profile.h"
#include "profile/UserProfile.h"
#include "Shots.h"
#include "ui/Navigator.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace tamvo::app {

namespace {

// Opens a user's page and waits until it holds either a profile or an error, so a failed load ends
// the wait too. The result is null only when there is no navigator; a page that is returned may
// still have no profile.
UserProfile *pushUser(const QString &username)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    auto *page = new UserProfile(username);
    nav->push(page);
    shots::settle([page] { return page->profile().has_value() || page->error().has_value(); }, 8000);
    return page;
}

} // namespace

// Lays out one column per size, with the live avatar above the one that is not live, and the pill
// in a third row. It uses fixed data and does not sign in.
TAMVO_SHOT("live-avatars")
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("liveAvatarsShot"));
    auto *grid = new QGridLayout(page);
    grid->setAlignment(Qt::AlignCenter);
    grid->setSpacing(18);
    int column = 0;
    for (const int size : {34, 43, 44, 60}) {
        LiveAvatar::Options o;
        o.nickname = QStringLiteral("Luna Prado");
        o.size = size;
        o.liveId = QStringLiteral("101");
        grid->addWidget(new LiveAvatar(o, page), 0, column, Qt::AlignTop | Qt::AlignHCenter);
        // The same options are used again with only the live id removed, so the two avatars in a
        // column differ in nothing else.
        o.liveId.clear();
        grid->addWidget(new LiveAvatar(o, page), 1, column, Qt::AlignTop | Qt::AlignHCenter);
        ++column;
    }
    auto *pillBack = new QWidget(page);
    pillBack->setObjectName(QStringLiteral("liveAvatarsPillBack"));
    pillBack->setStyleSheet(QStringLiteral("background:#3a245c;"));
    auto *pillRow = new QHBoxLayout(pillBack);
    pillRow->addWidget(new LiveNowPill(pillBack));
    // After the loop the counter equals the number of sizes, 4, so the pill's strip spans the
    // whole grid.
    grid->addWidget(pillBack, 2, 0, 1, column);
    nav->push(page);
    // Mid-beat, so the rings show.
    shots::settle([] { return false; }, 400);
}

// The navigator is tested first, so without one no sign-in is attempted.
TAMVO_SHOT("profile-own")
{
    Navigator *nav = App::navigator();
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new Profile;
    nav->push(page);
    // Waits for the cache size as well, so that the shot is not taken while that value is still
    // missing.
    shots::settle([page] { return page->cacheSize().has_value(); }, 3000);
}

// An account whose e-mail is still unconfirmed: the banner under the badges.
TAMVO_SHOT("profile-verify-banner")
{
    Navigator *nav = App::navigator();
    // Has to come before signInDemo, since a value set later could not affect that sign-in.
    qputenv("TAMVO_SHOT_LOGIN", "theo@tamvo.test");
    if (!nav || !shots::signInDemo())
        return;
    auto *page = new Profile;
    nav->push(page);
    shots::settle([page] { return page->cacheSize().has_value(); }, 3000);
}

TAMVO_SHOT("profile-user")
{
    if (shots::signInDemo())
        pushUser(QStringLiteral("luna"));
}

// Opens the small profile over a full user page, with local callbacks in place of real moderation,
// so taking the shot mutes or removes no one.
TAMVO_SHOT("profile-mini")
{
    if (!shots::signInDemo())
        return;
    UserProfile *under = pushUser(QStringLiteral("bia"));
    if (!under)
        return;
    MiniProfile::Options options;
    LiveModeration moderation;
    // Answers at once with the state asked for: a request to mute reports true, a request to
    // unmute reports false.
    moderation.mute = [](const QJsonObject &, bool muted, std::function<void(std::optional<bool>)> done) { done(muted); };
    moderation.kick = [](const QJsonObject &, std::function<void(bool)> done) { done(false); };
    moderation.isMuted = [](const QJsonObject &) { return false; };
    options.moderation = moderation;
    options.onMention = [](const QString &) {};
    options.onWatch = [] {};
    auto *sheet = MiniProfile::open(under, QStringLiteral("103"),
                                    {{QStringLiteral("username"), QStringLiteral("bia")},
                                     {QStringLiteral("nickname"), QStringLiteral("Bia")}},
                                    options);
    // The null test ends the wait at once if no sheet was opened, and keeps the second half from
    // using a null pointer.
    shots::settle([sheet] { return !sheet || sheet->profile().has_value(); }, 8000);
}

} // namespace tamvo::app
