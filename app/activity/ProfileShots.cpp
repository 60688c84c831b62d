// The screenshots "profile-own", "profile-user" and "profile-mini": the
// profile screens of the stand-in service's demo account.
#include "App.h"
#include "Profile.h"
#include "Shots.h"
#include "UserProfile.h"
#include "component/MiniProfile.h"
#include "component/Navigator.h"
#include "util/Api.h"
#include "util/Session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace tamvo::app {

namespace {

// Waits without freezing the interface: a nested event loop keeps replies and painting going while
// a timer tests `done` every 20 ms, the first time after 20 ms. It gives up once more than `ms`
// has passed and does not tell the caller which of the two ended it, so a caller that cares must
// look at the state again.
void settle(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}

// Signs in the demo account; only ever against a service on this machine.
bool signIn()
{
    // The host is compared as text, so the variable needs a scheme in front of it, and another
    // spelling of the local machine such as ::1 is refused.
    const QUrl api(qEnvironmentVariable("TAMVO_API_URL"));
    if (api.host() != QLatin1String("127.0.0.1") && api.host() != QLatin1String("localhost"))
        return false;
    // Three states: empty while waiting, then true or false. It is shared because a reply may come
    // after settle has timed out and this function has returned; the callbacks then still write to
    // live memory.
    auto done = std::make_shared<std::optional<bool>>();
    Api::post(QStringLiteral("/user/login"),
              {{QStringLiteral("login"), qEnvironmentVariable("TAMVO_SHOT_LOGIN", QStringLiteral("ana@tamvo.test"))},
               {QStringLiteral("password"), qEnvironmentVariable("TAMVO_SHOT_PASSWORD", QStringLiteral("tamvo123"))}})
        ->then(Session::instance(), [done](const ApiResult &r) {
            // A refused login ends the wait at once; an accepted one ends it only when the session
            // start has answered too.
            if (!r.ok()) {
                *done = false;
                return;
            }
            Session::instance()->start(r.value(), Session::instance(), [done](const ApiResult &s) { *done = s.ok(); });
        });
    settle([done] { return done->has_value(); }, 8000);
    return done->value_or(false);
}

// Returns null only without a navigator. After 8 seconds the page is returned as it is, perhaps
// with neither profile nor error.
UserProfile *pushUser(const QString &username)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    auto *page = new UserProfile(username);
    nav->push(page);
    settle([page] { return page->profile().has_value() || page->error().has_value(); }, 8000);
    return page;
}

} // namespace

TAMVO_SHOT("profile-own")
{
    Navigator *nav = App::navigator();
    if (!nav || !signIn())
        return;
    auto *page = new Profile;
    nav->push(page);
    settle([page] { return page->cacheSize().has_value(); }, 3000);
}

TAMVO_SHOT("profile-user")
{
    if (signIn())
        pushUser(QStringLiteral("luna"));
}

TAMVO_SHOT("profile-mini")
{
    if (!signIn())
        return;
    UserProfile *under = pushUser(QStringLiteral("bia"));
    if (!under)
        return;
    MiniProfile::Options options;
    LiveModeration moderation;
    // These callbacks answer on the spot and send nothing: mute reports the state that was asked
    // for, kick reports false.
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
    settle([sheet] { return !sheet || sheet->profile().has_value(); }, 8000);
}

} // namespace tamvo::app
