// Screenshots of the camera look: the effects panel on each of its tabs over
// the streamer's picture, and the viewers' overlay with a sticker on a face.
#include "App.h"
#include "core/Platform.h"
#include "look/EffectsPanel.h"
#include "look/FxVideo.h"
#include "look/LiveFxLook.h"
#include "media/LiveMediaPublisher.h"
#include "Shots.h"
#include "ui/Navigator.h"

#include "engine/channel/MethodChannel.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

// The face photo of the test fixtures when the build lies in the source tree.
QImage facePhoto()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/fixtures/faces/astronaut.png");
    QImage img(path);
    if (!img.isNull())
        return img;
    // Without the fixture a plain oval on a dark ground stands in for the face, so the shots can
    // still be drawn.
    img = QImage(512, 512, QImage::Format_RGB32);
    img.fill(QColor(40, 44, 60));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(224, 180, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(176, 120, 160, 210));
    return img;
}

// Asks the host for the faces of the photo, as the tracker does.
QList<FaceBox> detect(const QImage &photo)
{
    // The answer when there is no messenger, the call fails, nothing is found or the wait runs
    // out.
    QList<FaceBox> faces{FaceBox{0.35, 0.2, 0.3, 0.35, 0}};
    BinaryMessenger *messenger = Platform::messenger();
    if (!messenger)
        return faces;
    MethodChannel channel(messenger, QStringLiteral("tamvo/face"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    bool done = false;
    channel.invokeMethod(QStringLiteral("detect"), png, [&](const MethodResult &r) {
        // Set before the result is looked at, so a failed reply ends the wait too.
        done = true;
        if (!r.isSuccess() || r.value.toList().isEmpty())
            return;
        // The default box is given up only once the host has reported something; entries that
        // fromMap() rejects are left out.
        faces.clear();
        for (const QVariant &v : r.value.toList())
            if (const auto f = FaceBox::fromMap(v.toMap()))
                faces << *f;
    });
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop here so that a reply delivered through it can arrive while this function
    // waits, for at most about 5 seconds.
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return faces;
}

// A studio-like page: the camera picture filling it, the panel over it.
void panelShot(const QString &tab, bool attached)
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("effectsPanelShot"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *state = new LiveFxState;
    auto *video = new FxVideo(nullptr, *state, true, page);
    video->setObjectName(QStringLiteral("effectsShotVideo"));
    video->setPicture(facePhoto());
    layout->addWidget(video);
    auto *publisher = new LivePublisher(page);
    publisher->fxAttached = attached;
    // The state has no parent to free it. A QWidget deletes its children before `destroyed` is
    // emitted, so the video built on this state is gone by then.
    QObject::connect(page, &QObject::destroyed, [state] { delete state; });
    nav->push(page);

    LiveLook *look = LiveLook::instance();
    look->load();
    // Comes before the single values below, so those have the last word over whatever the effect
    // sets. The look is one shared instance, which the panel's tabs read as well.
    look->applyEffect(QStringLiteral("boneca"));
    look->beauty[QStringLiteral("smooth")] = 0.45;
    look->filter = attached ? QStringLiteral("rosy") : QStringLiteral("warm");
    look->sticker = attached ? QStringLiteral("cat") : QStringLiteral("crown");
    look->background = QStringLiteral("sunset");
    // Opened after the look is filled in, so the tiles already show these choices when they are
    // first built.
    EffectsPanel *panel = EffectsPanel::open(page, state, publisher, [] {});
    panel->setTab(tab);
    // The click takes the same path as a tap and switches to the lip colours. It has to follow
    // setTab(), since the chips belong to the makeup tab's content.
    if (tab == QLatin1String("makeup"))
        panel->findChild<QAbstractButton *>(QStringLiteral("fxChip_lip"))->click();
}

} // namespace

TAMVO_SHOT("effects-panel") { panelShot(QStringLiteral("effects"), true); }
TAMVO_SHOT("effects-panel-beauty") { panelShot(QStringLiteral("beauty"), true); }
TAMVO_SHOT("effects-panel-makeup") { panelShot(QStringLiteral("makeup"), true); }
TAMVO_SHOT("effects-panel-filters") { panelShot(QStringLiteral("filters"), true); }
TAMVO_SHOT("effects-panel-stickers") { panelShot(QStringLiteral("stickers"), true); }
TAMVO_SHOT("effects-panel-background") { panelShot(QStringLiteral("background"), true); }
TAMVO_SHOT("effects-panel-camera") { panelShot(QStringLiteral("camera"), true); }
// The one panel shot without an attached renderer: the stickers tab then offers just those that
// have an emoji.
TAMVO_SHOT("effects-panel-overlay") { panelShot(QStringLiteral("stickers"), false); }

TAMVO_SHOT("fx-video-sticker")
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    const QImage photo = facePhoto();
    LiveFxState state;
    state.sticker = QStringLiteral("crown");
    state.filter = QStringLiteral("rosy");
    state.fit = QStringLiteral("contain");
    // Detection runs on the same image that becomes the picture below, so the sticker's place
    // matches the face shown. It may block for some seconds, and the page is not built until it
    // returns.
    state.faces = detect(photo);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("fxVideoShot"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *video = new FxVideo(nullptr, state, false, page);
    video->setPicture(photo);
    layout->addWidget(video);
    nav->push(page);
}

} // namespace tamvo::app
