// The screenshot "live-viewer": a demo broadcast of the stand-in service
// watched in a video view.
#include "App.h"
#include "core/Api.h"
#include "core/Session.h"
#include "media/LiveMediaViewer.h"
#include "Shots.h"
#include "ui/Navigator.h"

#include "engine/media/VideoView.h"

#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tamvo::app {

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

    if (!shots::signInDemo())
        return;
    viewer->watch(QStringLiteral("101"), false, false, [](const ApiResult &) {});
    // The picture is taken once video shows.
    shots::settle([viewer] { return viewer->renderer()->framesShown() > 5; }, 10000);
}

} // namespace tamvo::app
