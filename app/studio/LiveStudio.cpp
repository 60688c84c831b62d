// The studio's lifecycle: opening, the camera, going live with its
// 30-second guard, joining the room, republishing, the streamer's media
// flags, being covered or minimised, and closing.
#include "studio/LiveStudio.h"

#include "core/Api.h"
#include "core/Clock.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"
#include "live/Level.h"
#include "live/LiveFocus.h"
#include "live/Member.h"
#include "look/LiveFxLook.h"
#include "look/LiveFxTracker.h"
#include "media/LiveAudio.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudioScreen.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Photo.h"
#include "ui/UiMisc.h"
#include "ui/WindowBackground.h"

#include "engine/platform/HeapTuning.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
QString studioText(const char *text) { return t(QString::fromUtf8(text)); }

// Hands out a reference to one shared limit, which setStartLimit() overwrites. start() reads it
// when it arms its timer, so a change affects later presses and not a start already running.
std::chrono::milliseconds &startLimit()
{
    static std::chrono::milliseconds limit{30000};
    return limit;
}

// A failed start tells the service how far it got; this outlives the page.
void endFailedStart(const QString &liveId, const QString &stage, qint64 pressedAt)
{
    // Without an id no broadcast is known, so there is nothing to end.
    if (liveId.isEmpty())
        return;
    // The reply is not waited for. `ms` is the time since the press: pressed at 1000 and failed at
    // 31000 sends 30000.
    Api::post(Api::path(QStringLiteral("/live/{}/end"), {liveId}),
              {{QStringLiteral("failed"), stage}, {QStringLiteral("ms"), Clock::msecs() - pressedAt}});
}
} // namespace

// One press of "Iniciar live": when it was pressed, how far it got, whether
// the 30 seconds ran out, and whether its page is gone.
struct LiveStudio::StartRun {
    qint64 pressedAt = 0;
    // Stays "abrir" until the service has created the broadcast, then becomes "video";
    // endFailedStart() reports it.
    QString stage = QStringLiteral("abrir");
    // Empty until a usable reply arrives in time; a filled id means there is a broadcast to end if
    // the start fails.
    QString liveId;
    bool timedOut = false;
    // Set by the first result to arrive, whether from the time limit or from the attempt; later
    // results are dropped.
    bool settled = false;
    bool pageGone = false;
};

void LiveStudio::setStartLimit(std::chrono::milliseconds limit) { startLimit() = limit; }

void LiveStudio::open(QWidget *context, bool replace, std::function<void()> closed)
{
    QPointer<QWidget> caller(context);
    Photo::ensure(context, [caller, replace, closed](bool ok) {
        if (!ok || !caller) {
            return;
        }
        Navigator *nav = Navigator::nearest(caller);
        if (!nav)
            return;
        auto *studio = new LiveStudio;
        // `closed` runs when the studio is destroyed, and only if the caller still exists then. A
        // caller that was on a page removed by `replace` is gone by that time, so its callback is
        // skipped.
        if (closed) {
            QPointer<QWidget> screen(caller);
            QObject::connect(studio, &QObject::destroyed, [screen, closed] {
                if (screen)
                    closed();
            });
        }
        // Read before the push, while the caller's page is still the current one.
        QWidget *below = nav->current();
        nav->push(studio);
        // The studio takes the caller's page's place: closing it returns to the page below.
        if (replace && below && below != studio && nav->indexOf(below) > 0) {
            // A page at index 0 is left in place, so there is still a page to return to. Deletion
            // is deferred because the call may come from a button on that very page, as it does in
            // GoLive.
            nav->removeWidget(below);
            below->deleteLater();
        }
    });
}

LiveStudio::LiveStudio(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveStudio"));
    setFocusPolicy(Qt::StrongFocus);
    m_publisher = new LivePublisher(this);
    m_flags = new MediaFlags(this);
    m_feeds = new GuestFeeds([this] { redraw(); }, this);
    // The user's own level is listed under myId() beside those of the guests' feeds, so one watch
    // covers everybody on the stage. The first callback holds only while there are guests.
    m_speaking = new SpeakingWatch(
        [this] { return m_s.guests && !m_s.guests->guests.isEmpty(); },
        stageLevels(m_feeds,
                    [this] {
                        return QList<StageLevel>{stageLevelOf(myId(), m_publisher)};
                    }),
        [this] { redraw(); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen = new LiveStudioScreen(this);
    layout->addWidget(new DarkWorld(m_screen, this));

    LiveFocus::cover();
    LiveFocus::liveOpened()->set(LiveFocus::liveOpened()->value() + 1);
    // Read after cover(), so the studio's own cover is part of its level. With level 1, a count of
    // 2 means that something lies on top; onCovered() makes that comparison.
    m_s.level = LiveFocus::covers()->value();
    connect(LiveFocus::covers(), &IntNotifier::changed, this, [this] { onCovered(); });
    connect(LiveFocus::audioOnly(), &LiveLevels::changed, this, [this] { onCovered(); });
    Message::onLive(this, true);
    KeepAwake::hold(this);
    m_speaking->start();
    new WindowBackground(this, [this](bool background) { appLifecycle(background); });

    m_publisher->onFailed = [this] { reconnect(); };
    connect(m_publisher, &LivePublisher::fxAttachedChanged, this, [this] { applyFx(); });
    connect(LiveLook::instance(), &LiveLook::slowFxChanged, this, [this] { onSlowFx(); });
    openCamera();
    redraw();
}

LiveStudio::~LiveStudio()
{
    // Cut before the teardown, because uncover() further down could otherwise call onCovered() on
    // a page that is half destroyed.
    QObject::disconnect(LiveFocus::covers(), nullptr, this, nullptr);
    QObject::disconnect(LiveFocus::audioOnly(), nullptr, this, nullptr);
    LiveClub::setName(std::nullopt);
    QObject::disconnect(LiveLook::instance(), nullptr, this, nullptr);
    Message::onLive(this, false);
    KeepAwake::release(this);
    m_speaking->dispose();
    // Set before stop() so that a redraw() asked for during the teardown queues nothing.
    m_disposing = true;
    stop();
    // A start still running ends its broadcast: the page that would have
    // carried it is gone, and its publisher goes with it below.
    if (m_run && !m_run->settled) {
        // The run outlives the page, because pending replies hold it too. If the id is known, the
        // broadcast is ended here; if the request is still out, attempt() sees pageGone when the
        // reply comes and ends the broadcast then.
        m_run->pageGone = true;
        if (!m_run->liveId.isEmpty())
            endFailedStart(m_run->liveId, m_run->stage, m_run->pressedAt);
    }
    if (m_gifts)
        m_gifts->dispose();
    if (m_entries)
        m_entries->dispose();
    m_feeds->dispose();
    GiftFx::stop(this);
    // Cleared before dispose() so that closing the publisher cannot set off reconnect().
    m_publisher->onFailed = nullptr;
    m_publisher->dispose();
    LiveFocus::uncover();
    LiveFocus::forgetRoute(m_s.level, this);
    // The studio held many small blocks (pipelines, the chat, its pictures):
    // once it is gone, the pages they leave free go back to the system.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { tamvo::releaseFreedMemory(); });
}

QString LiveStudio::liveId() const
{
    // An empty string means that there is no broadcast; reconnect() relies on that.
    return m_s.live ? Format::plain(m_s.live->value(QStringLiteral("id"))) : QString();
}

QString LiveStudio::myId() const
{
    const QJsonValue id = Session::instance()->user().value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
}

void LiveStudio::redraw()
{
    // Many calls in one turn of the event loop end in a single render: ten state changes in a row
    // queue one timer.
    if (m_disposing || m_redrawQueued)
        return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before render(), so a redraw() asked for while rendering queues another pass and
        // is not lost.
        m_redrawQueued = false;
        m_screen->render();
        emit redrawn();
    });
}

void LiveStudio::resizeEvent(QResizeEvent *) { redraw(); }

GiftQueue *LiveStudio::gifts()
{
    // Created at the first use and kept until the destructor disposes of it. The callbacks check
    // shown() because a queued gift can come up when the page is no longer showing; an empty
    // `line` clears the gift on screen.
    if (!m_gifts)
        m_gifts = new GiftQueue(
            [this](const std::optional<LiveEvent> &line) {
                if (!shown())
                    return;
                m_s.giftShown = line;
                redraw();
            },
            [this](const LiveEvent &line, std::function<void(bool)> ran) { GiftFx::play(this, line, std::move(ran)); },
            this);
    return m_gifts;
}

EntryQueue *LiveStudio::entries()
{
    if (!m_entries)
        m_entries = new EntryQueue([this](const std::optional<QJsonObject> &record) {
            if (!shown())
                return;
            m_s.entryShown = record;
            redraw();
        }, this);
    return m_entries;
}

FaceTracker *LiveStudio::tracker()
{
    // Built at the first request, so a studio that never needs faces has no tracker.
    if (!m_tracker)
        m_tracker = new FaceTracker([this](const QList<FaceBox> &faces) { onFaces(faces); }, this);
    return m_tracker;
}

// ---- the camera ---------------------------------------------------------------

void LiveStudio::openCamera()
{
    media::MediaError error;
    // Opening is synchronous here; a failure leaves the preview with its text.
    if (m_publisher->openCamera(true, &error)) {
        m_s.cameraReady = true;
        m_s.cameraError.reset();
        applyFx();
    } else {
        m_s.cameraError = studioText("Não conseguimos abrir a câmera e o microfone. Libere o acesso nas configurações do aparelho.");
    }
    redraw();
}

void LiveStudio::retryCamera()
{
    m_s.cameraError.reset();
    redraw();
    // openCamera() blocks the thread while it opens the devices. Waiting for the next turn lets
    // the render queued above remove the old error first.
    QTimer::singleShot(0, this, [this] { openCamera(); });
}

// ---- going live ---------------------------------------------------------------

void LiveStudio::start()
{
    if (m_s.starting || onAir() || !m_s.cameraReady)
        return;
    // Shared by the timer, the replies and the page, so each can see how the start stands after
    // any of the others has gone.
    auto run = std::make_shared<StartRun>();
    run->pressedAt = Clock::msecs();
    m_run = run;
    m_s.starting = true;
    m_s.startNote = studioText("Abrindo a live…");
    redraw();
    QPointer<LiveStudio> self(this);
    auto action = [self, run](std::function<void(const ApiResult &)> finish) {
        // The time limit and the attempt race for the same `finish`. Whichever comes first marks
        // the run settled and is heard; the other does nothing.
        auto once = [run, finish](const ApiResult &result) {
            if (run->settled)
                return;
            run->settled = true;
            finish(result);
        };
        // Armed before the request is sent, so the limit covers both creating the broadcast and
        // connecting the video. It hangs on the application, not the page, so the guard is
        // answered even if the page closes.
        QTimer::singleShot(startLimit(), qApp, [run, once] {
            if (run->settled)
                return;
            // Set before once(), since the failure handler below reads it to decide whether to
            // close the peer.
            run->timedOut = true;
            once(ApiResult::failure(ApiException(
                studioText("A conexão está lenta e a live não começou. Confira sua internet e tente de novo."),
                QStringLiteral("#MSG"), 0)));
        });
        if (self)
            self->attempt(run, once);
    };
    Message::guard(this, action, [self, run](bool ok, const QJsonValue &) {
        if (!self)
            return;
        if (ok) {
            self->wentLive();
            return;
        }
        // Back to the preview; the broadcast made on the way is ended.
        if (!run->liveId.isEmpty())
            endFailedStart(run->liveId, run->stage, run->pressedAt);
        // After a timeout publish() may still be at work, so its peer is closed here. With other
        // failures it has already answered or was never called.
        if (run->timedOut)
            self->m_publisher->closePeer();
        // m_run is left set, but it is settled, so the destructor will not end the same broadcast
        // twice. Clearing `live` makes liveId() empty again.
        self->m_s.starting = false;
        self->m_s.startNote.reset();
        self->m_s.live.reset();
        self->m_s.clear = 0;
        self->redraw();
    });
}

void LiveStudio::attempt(const std::shared_ptr<StartRun> &run, std::function<void(const ApiResult &)> finish)
{
    QPointer<LiveStudio> self(this);
    // The reply is heard even when the page closed meanwhile, so that a
    // broadcast created too late is ended rather than left on air.
    Api::post(QStringLiteral("/live"), {{QStringLiteral("title"), m_s.title}})
        ->then(qApp, [self, run, finish](const ApiResult &result) {
            if (!result.ok())
                return finish(result);
            const QJsonObject reply = result.value().toObject();
            const QJsonValue live = reply.value(QStringLiteral("live"));
            // A reply without its broadcast cannot go on air.
            if (!live.isObject())
                return finish(ApiResult::failure(
                    ApiException(studioText("Opa, deu um erro inesperado. Tente de novo."), QStringLiteral("#MSG"), 0)));
            const QString id = Format::plain(live.toObject().value(QStringLiteral("id")));
            // Too late to go on air, so the broadcast is ended by the id in this reply.
            // run->liveId stays empty, which keeps the handler in start() from ending it a second
            // time.
            if (run->timedOut || run->pageGone || !self) {
                endFailedStart(id, run->stage, run->pressedAt);
                return finish(ApiResult::failure(ApiException()));
            }
            // Stored before publishing, so a failure, a timeout or the destructor can end this
            // broadcast from now on.
            run->liveId = id;
            self->m_s.live = live.toObject();
            self->m_s.iceServers = reply.value(QStringLiteral("iceServers"));
            const QJsonValue kbps = reply.value(QStringLiteral("videoKbps"));
            self->m_s.videoKbps = Json::wholeInt(kbps, 800);
            self->m_publisher->kbps = LiveQuality::kbpsOf(reply.value(QStringLiteral("kbps")), self->m_s.videoKbps);
            run->stage = QStringLiteral("video");
            self->m_s.startNote = studioText("Conectando o vídeo…");
            self->redraw();
            QPointer<LivePublisher> publisher(self->m_publisher);
            self->m_publisher->publish(id, self->m_s.iceServers, self->m_s.videoKbps, false,
                                       [self, run, publisher, finish](const ApiResult &published) {
                                           if (!published.ok())
                                               return finish(published);
                                           // The limit has already answered for this run, so
                                           // finish is not called again.
                                           if (run->timedOut) {
                                               // A newer start owns the publisher now.
                                               if (self && publisher && !self->m_s.starting)
                                                   publisher->closePeer();
                                               return;
                                           }
                                           finish(ApiResult::success(true));
                                       });
        });
}

void LiveStudio::wentLive()
{
    // `starting` stays true until applySnapshot() clears it; joinRoom() uses it to tell the first
    // join from a later one.
    m_s.startNote = studioText("Entrando na sala da live…");
    KeepAwake::hold(this);
    m_s.startedAt = QDateTime::currentDateTime();
    // The start has succeeded. Dropping the run keeps the destructor from reporting it as a failed
    // one.
    m_run.reset();
    listen();
    joinRoom();
}

void LiveStudio::joinRoom()
{
    QPointer<LiveStudio> self(this);
    const QString id = liveId();
    Realtime::instance()->join(id, false, this, [self, id](const QJsonObject &snapshot) {
        // The answer can arrive after the page has closed, the live has ended or another broadcast
        // has taken its place; the captured id catches the last case.
        if (!self || self->m_s.done || self->liveId() != id)
            return;
        // Read now because applySnapshot() below clears `starting`.
        const bool firstJoin = self->m_s.starting;
        // A missing or non-boolean `ok` counts as a refusal too, since only a JSON true equals
        // this value.
        if (snapshot.value(QStringLiteral("ok")) != QJsonValue(true)) {
            // On air all the same; the room is joined again once the
            // connection answers.
            const QJsonValue msg = snapshot.value(QStringLiteral("msg"));
            Message::show(self, msg.isString() ? msg.toString() : Api::noConnectionError().message(), true);
            // An earlier refusal may have left a watch; dropping it keeps a single one, so a
            // returning connection joins the room once.
            QObject::disconnect(self->m_rejoinWatch);
            self->m_rejoinWatch = QObject::connect(Realtime::instance(), &Realtime::connectedChanged, self, [self](bool up) {
                if (!up || !self || !self->onAir() || self->m_s.done)
                    return;
                // The watch serves one reconnection. If the new join is refused as well, its
                // answer sets up another.
                QObject::disconnect(self->m_rejoinWatch);
                self->joinRoom();
            });
            // A refused rejoin stops here, because applying a reply without room data would reset
            // the numbers on screen. A refused first join goes on: the broadcast is already on
            // air, so it must leave the starting state and get its timers.
            if (!firstJoin)
                return;
        } else {
            QObject::disconnect(self->m_rejoinWatch);
        }
        self->applySnapshot(snapshot);
        if (!firstJoin)
            return;
        // Reached on the first join alone, so rejoining does not stack a second pair of timers.
        // The one-second timer redraws the page even when nothing else has changed.
        self->m_beatTimer = new QTimer(self);
        self->m_beatTimer->setInterval(Timers::scaled(std::chrono::seconds(5)));
        QObject::connect(self->m_beatTimer, &QTimer::timeout, self, [self] { self->beatTick(); });
        self->m_beatTimer->start();
        self->m_clockTimer = new QTimer(self);
        self->m_clockTimer->setInterval(1000);
        QObject::connect(self->m_clockTimer, &QTimer::timeout, self, [self] { self->redraw(); });
        self->m_clockTimer->start();
    });
}

void LiveStudio::applySnapshot(const QJsonObject &snapshot)
{
    // The snapshot replaces the room's state as a whole. A missing count becomes 0, a missing list
    // becomes empty, and a `pinned` or `battle` that is not an object clears the old one.
    auto number = [](const QJsonValue &v) { return Json::whole(v, 0); };
    m_s.starting = false;
    m_s.startNote.reset();
    m_s.viewers = number(snapshot.value(QStringLiteral("viewers")));
    Level::setTop(m_s.top, snapshot, [this](int total) { m_s.topCount = total; });
    m_s.likes = number(snapshot.value(QStringLiteral("likes")));
    const QJsonValue pinned = snapshot.value(QStringLiteral("pinned"));
    m_s.pinned = pinned.isObject() ? std::optional(pinned.toObject()) : std::nullopt;
    m_s.goals = snapshot.value(QStringLiteral("goals")).toArray();
    const QJsonValue battle = snapshot.value(QStringLiteral("battle"));
    m_s.battle = battle.isObject() ? std::optional(battle.toObject()) : std::nullopt;
    m_s.guests = GuestsState::from(snapshot.value(QStringLiteral("guests")));
    // Emptied first, so the other side's guests do not linger after a battle has ended.
    m_s.othersGuests.clear();
    if (m_s.battle)
        m_s.othersGuests = battleOthersGuests(snapshot.value(QStringLiteral("othersGuests")),
                                                 snapshot.value(QStringLiteral("otherGuests")));
    m_s.requests = snapshot.value(QStringLiteral("guestRequests")).toArray();
    redraw();
    LiveClub::setName(snapshot.value(QStringLiteral("club")));
    // Runs after m_s.guests has been replaced, so the feeds follow the new list. The user's own id
    // goes along with it.
    m_feeds->sync(m_s.guests, myId());
    applyTier();
    loadModerators();
    sendFx();
}

// ---- republishing and the streamer's flags -------------------------------------

void LiveStudio::reconnect()
{
    // The publisher can report failure again while a round is running; a second round would
    // publish over the first.
    if (m_s.reconnecting || liveId().isEmpty() || m_s.done)
        return;
    m_s.reconnecting = true;
    redraw();
    tell({{QStringLiteral("reconnecting"), true}});
    auto tries = std::make_shared<int>(0);
    // The stored function captures the pointer that holds it, a cycle that would keep both alive.
    // Setting *next to nullptr breaks it, so a new way out of the retries needs that step too.
    auto next = std::make_shared<std::function<void()>>();
    QPointer<LiveStudio> self(this);
    *next = [self, tries, next] {
        if (!self || self->liveId().isEmpty() || self->m_s.done) {
            if (self)
                self->m_s.reconnecting = false;
            *next = nullptr;
            return;
        }
        ++*tries;
        self->m_publisher->publish(self->liveId(), self->m_s.iceServers, self->m_s.videoKbps, false,
                                   [self, tries, next](const ApiResult &result) {
                                       if (!self) {
                                           *next = nullptr;
                                           return;
                                       }
                                       if (result.ok()) {
                                           self->tell({{QStringLiteral("reconnecting"), false}});
                                           self->m_s.reconnecting = false;
                                           self->redraw();
                                           *next = nullptr;
                                           return;
                                       }
                                       // The wait grows with the count: 2, 4, 6 and 8 seconds
                                       // after the first four failures. The fifth is followed by
                                       // 10 seconds, and then the message appears instead of a
                                       // sixth try.
                                       Timers::singleShot(self, std::chrono::seconds(2 * *tries), [self, tries, next] {
                                           if (!self)
                                               return;
                                           if (*tries < 5) {
                                               (*next)();
                                               return;
                                           }
                                           // Still open, but the streamer should know the video is not going out.
                                           self->m_s.reconnecting = false;
                                           // With `reconnecting` cleared, a later failure from the
                                           // publisher can begin a new round of five tries.
                                           self->redraw();
                                           Message::show(self, studioText("Não conseguimos reconectar o vídeo. Confira sua internet."), true);
                                           *next = nullptr;
                                       });
                                   });
    };
    (*next)();
}

void LiveStudio::tell(const QJsonObject &flags)
{
    if (!onAir() || m_s.done)
        return;
    m_flags->send(Api::path(QStringLiteral("/live/{}/guests/media"), {liveId()}), flags);
}

void LiveStudio::setMedia(std::optional<bool> cam, std::optional<bool> mic)
{
    // An empty optional leaves that device alone and out of the request: an empty `cam` with `mic`
    // false mutes the sound and sends just the mic flag. Before going on air the publisher changes
    // but nothing is sent.
    if (mic)
        m_publisher->setMic(*mic);
    if (cam)
        m_publisher->setCamera(*cam);
    redraw();
    if (!onAir())
        return;
    QJsonObject body;
    if (mic)
        body.insert(QStringLiteral("mic"), *mic);
    if (cam)
        body.insert(QStringLiteral("cam"), *cam);
    m_flags->send(Api::path(QStringLiteral("/live/{}/guests/media"), {liveId()}), body);
}

void LiveStudio::switchCamera()
{
    m_publisher->switchCamera();
    redraw();
}

void LiveStudio::onCovered()
{
    if (!shown())
        return;
    bool away = false;
    // Being covered counts as away only in a live that has started, has not ended and is not in a
    // battle. At level 1 with 2 covers the studio is away; if a battle is on, it is not.
    if (m_s.live && !m_s.starting && !m_s.done && !m_s.battle)
        away = LiveFocus::covers()->value() > m_s.level || LiveFocus::audioOnlyAt(m_s.level);
    // Several signals lead here, so only a real change reaches the publisher and the service.
    if (away == m_s.away)
        return;
    m_s.away = away;
    m_publisher->setAway(away);
    tell({{QStringLiteral("away"), away}});
    // On return a beat goes out at once instead of waiting for the next tick of the timer.
    if (!away)
        beat();
}

void LiveStudio::appLifecycle(bool background)
{
    const bool speaks = onAir() && !m_s.done;
    if (background) {
        // m_s.away is not touched here: it records only whether the studio is covered. If the
        // studio was covered before the app went to the background, the restore below therefore
        // keeps it away.
        m_publisher->setAway(true);
        if (speaks)
            tell({{QStringLiteral("away"), true}});
        return;
    }
    m_publisher->setAway(m_s.away);
    if (speaks) {
        tell({{QStringLiteral("away"), m_s.away}});
        beat();
    }
}

void LiveStudio::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LiveStudio::back()
{
    // Off air this closes the page itself, whereas handleBack() returns false and leaves the
    // closing to its caller. On air both ask to end the broadcast.
    if (onAir() && !m_s.done) {
        end();
        return;
    }
    closePage();
}

bool LiveStudio::handleBack()
{
    // On air the page stays: a back request asks to end the broadcast.
    if (!onAir() || m_s.done)
        return false;
    end();
    return true;
}

void LiveStudio::closePage()
{
    Navigator *nav = Navigator::nearest(this);
    // Three cases: on top of other pages the studio is popped; beneath another page it is taken
    // out without disturbing the one on top; with no navigator, or as its only page, it is just
    // deleted.
    if (nav && nav->current() == this && nav->count() > 1)
        nav->pop();
    else if (nav && nav->count() > 1) {
        nav->removeWidget(this);
        deleteLater();
    } else {
        deleteLater();
    }
}

} // namespace tamvo::app
