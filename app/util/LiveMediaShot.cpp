// The screenshot "live-viewer": a demo broadcast of the stand-in service
// watched in a video view.
#include "App.h"
#include "Shots.h"
#include "component/Navigator.h"
#include "util/Api.h"
#include "util/LiveMediaViewer.h"
#include "util/Session.h"

#include "engine/media/VideoView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// Runs the event loop until done() or the time is up.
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

// The stand-in's demo viewer, only ever sent to a service on this machine.
std::optional<QJsonObject> demoLogin()
{
    const QUrl api(qEnvironmentVariable("TAMVO_API_URL"));
    if (api.host() != QLatin1String("127.0.0.1") && api.host() != QLatin1String("localhost"))
        return std::nullopt;
    return QJsonObject{{QStringLiteral("login"), qEnvironmentVariable("TAMVO_SHOT_LOGIN", QStringLiteral("ana@tamvo.test"))},
                       {QStringLiteral("password"), qEnvironmentVariable("TAMVO_SHOT_PASSWORD", QStringLiteral("tamvo123"))}};
}

} // namespace

TAMVO_SHOT("live-viewer")
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("liveViewerShot"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new media::VideoView(page);
    view->setObjectName(QStringLiteral("liveViewerVideo"));
    view->setCover(false);
    layout->addWidget(view);
    auto *viewer = new LiveViewer({}, page);
    view->setRenderer(viewer->renderer());
    nav->push(page);

    const auto login = demoLogin();
    if (!login)
        return;
    auto signedIn = std::make_shared<bool>(false);
    Api::post(QStringLiteral("/user/login"), *login)->then(page, [page, signedIn](const ApiResult &r) {
        if (!r.ok())
            return;
        Session::instance()->start(r.value(), page, [signedIn](const ApiResult &s) { *signedIn = s.ok(); });
    });
    settle([signedIn] { return *signedIn; }, 8000);
    if (!*signedIn)
        return;
    viewer->watch(QStringLiteral("101"), false, false, [](const ApiResult &) {});
    // The picture is taken once video shows.
    settle([viewer] { return viewer->renderer()->framesShown() > 5; }, 10000);
}

} // namespace tamvo::app
