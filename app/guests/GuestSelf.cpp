/*
 * Publishes the user's media into one broadcast and keeps that seat in step with the service until
 * it ends. start() opens the devices, fetches the ICE servers, publishes and starts the heartbeat;
 * from then on apply() brings in newer states, while the user's switches act on the publisher and
 * report through tell(). m_busy marks a running publish, and m_republishWanted and m_settleWanted
 * hold work that freeSlot() picks up afterwards. m_micChanges and m_camChanges count switches
 * still in flight, during which apply() leaves that device alone. Once stop() sets m_stopped,
 * nothing clears it.
 */
#include "guests/GuestSelf.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "media/LiveMediaPublisher.h"
#include "ui/Message.h"

#include <QTimer>

namespace tamvo::app {

namespace {

QString seatDevicesText()
{
    return t(QStringLiteral("Não conseguimos abrir a câmera e o microfone. Libere o acesso nas configurações do aparelho."));
}

// What a failed publish tells the user: the service's own message, or the
// no-connection text for a media failure that carries only a technical one.
QString seatPublishFailure(const ApiResult &result)
{
    const ApiException &e = result.error();
    if (e.action() == QLatin1String("#MEDIA") || e.message().isEmpty())
        return Api::noConnectionError().message();
    return e.message();
}

QString seatMyId()
{
    return Format::plain(Session::instance()->user().value(QStringLiteral("id")));
}

} // namespace

GuestSelf::GuestSelf(const QString &liveId, std::function<void()> onChange,
                     std::function<void(const std::optional<QString> &)> onEnd, QObject *parent)
    : QObject(parent),
      m_liveId(liveId),
      m_onChange(std::move(onChange)),
      m_onEnd(std::move(onEnd)),
      m_publisher(new LivePublisher(this)),
      m_flags(new MediaFlags(this))
{
}

GuestSelf::~GuestSelf()
{
    // Calls stop() and not end(), so destroying the seat does not run m_onEnd.
    stop();
}

bool GuestSelf::micOn() const
{
    return m_publisher && m_publisher->mic;
}

bool GuestSelf::cameraOn() const
{
    // The switch alone is not enough: without a video track the camera counts as off even if
    // `video` is true.
    return m_publisher && m_publisher->video && m_publisher->hasVideo();
}

int GuestSelf::fullKbps(const KbpsMap &kbps) const
{
    // A map without "full" falls back to 800.
    return kbps.value(QStringLiteral("full"), 800);
}

void GuestSelf::start(const std::optional<GuestsState> &state, std::function<void(std::optional<QString>)> done)
{
    if (m_stopped || m_started)
        return;
    // Without a state the seat counts as no conversation, so openCamera() gets true; it gets false
    // only for a talk layout.
    const bool conversation = state && state->talk();
    if (!m_publisher->openCamera(!conversation)) {
        done(seatDevicesText());
        return;
    }
    if (state) {
        m_publisher->kbps = state->kbps;
        m_publisher->tier = QStringLiteral("small");
    }
    QPointer<GuestSelf> self(this);
    m_publisher->onFailed = [self] {
        if (self)
            self->republish();
    };
    Api::get(QStringLiteral("/live/ice"), {{QStringLiteral("liveId"), m_liveId}})->then(this, [this, done](const ApiResult &ice) {
        if (m_stopped)
            return;
        if (!ice.ok()) {
            done(seatPublishFailure(ice));
            return;
        }
        // Kept for the life of the seat: republishing and camera adds reuse these servers without
        // asking again.
        m_iceServers = ice.value().toObject().value(QStringLiteral("iceServers"));
        publishNow(fullKbps(m_publisher->kbps), [this, done](const ApiResult &published) {
            if (m_stopped)
                return;
            if (!published.ok()) {
                done(seatPublishFailure(published));
                return;
            }
            // Set only after a successful publish. Until then apply() just stores the state, and
            // setAway() sends nothing to the service.
            m_started = true;
            m_beat = new QTimer(this);
            m_beat->setInterval(Timers::scaled(kBeat));
            connect(m_beat, &QTimer::timeout, this, &GuestSelf::heartbeat);
            m_beat->start();
            // Gone away while the seat was starting: the service hears it now.
            if (m_away)
                tell({{QStringLiteral("away"), true}});
            if (m_onChange)
                m_onChange();
            done(std::nullopt);
        });
    });
}

void GuestSelf::publishNow(int full, std::function<void(const ApiResult &)> done)
{
    m_busy = true;
    ++m_publishes;
    m_publisher->publish(m_liveId, m_iceServers, full, true, [self = QPointer<GuestSelf>(this), done](const ApiResult &r) {
        if (!self)
            return;
        // The caller's handler runs while m_busy is still set, so a state applied from inside it
        // queues its camera add instead of starting a second publish.
        done(r);
        self->freeSlot();
    });
}

void GuestSelf::freeSlot()
{
    if (m_republishing)
        return; // the loop holds the slot between its tries
    m_busy = false;
    if (m_stopped)
        return;
    // A wanted republish goes first and takes the slot again. m_settleWanted stays set meanwhile
    // and is handled when the republish succeeds and calls freeSlot() once more.
    if (m_republishWanted) {
        m_republishWanted = false;
        republish();
        return;
    }
    if (m_settleWanted) {
        m_settleWanted = false;
        settled();
    }
}

void GuestSelf::addCameraAndPublish(int full, std::function<void(std::optional<QString>)> done)
{
    if (!m_publisher->addCamera()) {
        done(seatDevicesText());
        return;
    }
    publishNow(full, [done](const ApiResult &r) { done(r.ok() ? std::nullopt : std::optional(seatPublishFailure(r))); });
}

void GuestSelf::heartbeat()
{
    if (m_stopped)
        return;
    Api::post(Api::path(QStringLiteral("/live/{}/guests/heartbeat"), {m_liveId}))->then(this, [this](const ApiResult &r) {
        // Only a successful reply with status LEFT ends the seat, without a text to show. A failed
        // beat is ignored and the timer tries again.
        if (r.ok() && r.value().toObject().value(QStringLiteral("status")) == QJsonValue(QStringLiteral("LEFT")))
            end();
    });
}

void GuestSelf::republish()
{
    if (m_republishing || m_stopped)
        return;
    if (m_busy) {
        // A camera add is publishing right now; the loop follows it.
        m_republishWanted = true;
        return;
    }
    m_republishing = true;
    m_busy = true;
    tell({{QStringLiteral("reconnecting"), true}});
    // Tries are numbered from 0, and the slot stays taken from here until one succeeds, the last
    // one fails or the seat stops.
    republishTry(0);
}

void GuestSelf::republishTry(int attempt)
{
    if (m_stopped) {
        m_republishing = false;
        m_busy = false;
        return;
    }
    ++m_publishes;
    m_publisher->publish(m_liveId, m_iceServers, fullKbps(m_publisher->kbps), true,
                         [self = QPointer<GuestSelf>(this), attempt](const ApiResult &r) {
                             if (!self || self->m_stopped)
                                 return;
                             if (r.ok()) {
                                 self->tell({{QStringLiteral("reconnecting"), false}});
                                 // Cleared before freeSlot(), which returns at once while it is
                                 // true and would leave m_busy set for good.
                                 self->m_republishing = false;
                                 emit self->republished();
                                 self->freeSlot();
                                 return;
                             }
                             // Attempt 4 is the fifth and last try, as 4 + 1 reaches
                             // kRepublishTries.
                             if (attempt + 1 >= kRepublishTries) {
                                 self->m_republishing = false;
                                 self->m_busy = false;
                                 // Those watching the seat would otherwise see it reconnecting
                                 // until the heartbeats run out.
                                 Api::post(Api::path(QStringLiteral("/live/{}/guests/leave"), {self->m_liveId}));
                                 self->end(t(QStringLiteral("Não conseguimos manter você na janelinha. Confira sua internet.")));
                                 return;
                             }
                             // The pause grows with each failure: 2, 4, 6 and 8 seconds before
                             // tries two to five, before any scaling by Timers.
                             Timers::singleShot(self, std::chrono::seconds(2 * (attempt + 1)), [self, attempt] {
                                 if (self)
                                     self->republishTry(attempt + 1);
                             });
                         });
}

void GuestSelf::apply(const GuestsState &state)
{
    // Stored before the checks, so a state that comes in too early or during a switch is still
    // there for settled().
    m_last = state;
    if (m_stopped || !m_started)
        return;
    const GuestInfo *me = state.of(seatMyId());
    if (!me)
        return;
    // The seat has no video track yet but now may need one: the layout is no conversation and
    // ownCam is set. Adding a track means publishing again, unlike a plain on or off.
    if (!state.talk() && !m_publisher->hasVideo() && me->ownCam) {
        if (m_busy) {
            // One camera add and publish at a time; the newest state is
            // applied again once the running one is done.
            m_settleWanted = true;
        } else {
            addCameraAndPublish(fullKbps(state.kbps), [self = QPointer<GuestSelf>(this)](const std::optional<QString> &) {
                if (self && self->m_onChange)
                    self->m_onChange();
            });
        }
    }
    // A state sent before the service heard of a pending switch would flip the microphone back, so
    // it is followed only when no switch is open.
    if (m_micChanges == 0 && m_publisher->mic != me->mic)
        m_publisher->setMic(me->mic);
    if (m_camChanges == 0) {
        const bool wanted = m_publisher->hasVideo() ? me->cam : false;
        if (m_publisher->video != wanted)
            m_publisher->setCamera(me->cam);
    }
    m_publisher->setQuality(me->tier, state.kbps);
    if (m_onChange)
        m_onChange();
}

void GuestSelf::setCamera(QWidget *context, const GuestInfo &me, bool cam)
{
    if (m_stopped)
        return;
    // Only switching on needs the host's permission; switching off goes through regardless.
    if (cam && !me.hostCam) {
        Message::show(context, t(QStringLiteral("O streamer desligou sua câmera.")), true);
        return;
    }
    ++m_camChanges;
    QPointer<QWidget> asking(context);
    auto finish = [self = QPointer<GuestSelf>(this)] {
        if (!self)
            return;
        // Each path that raised the count must lower it exactly once, or apply() would ignore the
        // service's camera state from then on. With the count back at 0, settled() applies m_last
        // again; after a refused switch that is the old state, which turns the camera back.
        --self->m_camChanges;
        self->settled();
    };
    auto switchAndTell = [self = QPointer<GuestSelf>(this), asking, cam, finish] {
        if (!self || self->m_stopped)
            return finish();
        self->m_publisher->setCamera(cam);
        if (self->m_onChange)
            self->m_onChange();
        // Sent only while the asking screen is still there.
        if (!asking)
            return finish();
        // confirmed() stores the reply before finish() applies m_last; in the other order the
        // older state would undo the switch for a moment.
        self->tell({{QStringLiteral("cam"), cam}}, [self, asking, finish](const ApiResult &r) {
            if (r.ok())
                self->confirmed(r.value());
            else if (asking)
                Message::error(asking, r.error());
            finish();
        });
    };
    // Switching off, or on with a track already there, needs no new publish.
    if (!cam || m_publisher->hasVideo()) {
        switchAndTell();
        return;
    }
    if (m_republishing) {
        // The connection is being rebuilt; a camera cannot be added to it now.
        --m_camChanges;
        Message::show(context, Api::noConnectionError().message(), true);
        return;
    }
    addCameraAndPublish(fullKbps(m_publisher->kbps), [asking, switchAndTell, finish](const std::optional<QString> &failure) {
        if (!failure)
            return switchAndTell();
        if (asking)
            Message::show(asking, *failure, true);
        finish();
    });
}

void GuestSelf::setMic(QWidget *context, const GuestInfo &me, bool mic)
{
    if (m_stopped)
        return;
    if (mic && !me.hostMic) {
        Message::show(context, t(QStringLiteral("O streamer desligou seu microfone.")), true);
        return;
    }
    ++m_micChanges;
    // Switched locally before the service answers; if it refuses, settled() restores the
    // microphone from m_last.
    m_publisher->setMic(mic);
    if (m_onChange)
        m_onChange();
    QPointer<GuestSelf> self(this);
    QPointer<QWidget> asking(context);
    tell({{QStringLiteral("mic"), mic}}, [self, asking](const ApiResult &r) {
        if (r.ok())
            self->confirmed(r.value());
        else if (asking)
            Message::error(asking, r.error());
        --self->m_micChanges;
        self->settled();
    });
}

void GuestSelf::confirmed(const QJsonValue &reply)
{
    // A reply that is no object or names another broadcast must not replace m_last. The state is
    // only stored here and takes effect through settled().
    if (!reply.isObject() || Format::plain(reply.toObject().value(QStringLiteral("liveId"))) != m_liveId)
        return;
    if (auto state = GuestsState::from(reply))
        m_last = state;
}

void GuestSelf::settled()
{
    if (m_last && !m_stopped)
        apply(*m_last);
}

void GuestSelf::setAway(bool away)
{
    m_away = away;
    m_publisher->setAway(away);
    if (!m_started || m_stopped)
        return;
    tell({{QStringLiteral("away"), away}});
    // Coming back sends a beat at once instead of waiting up to a full interval for the timer.
    if (!away)
        heartbeat();
}

void GuestSelf::tell(const QJsonObject &body, MediaFlags::Done done)
{
    m_flags->send(Api::path(QStringLiteral("/live/{}/guests/media"), {m_liveId}), body, std::move(done));
}

void GuestSelf::leave()
{
    Api::post(Api::path(QStringLiteral("/live/{}/guests/leave"), {m_liveId}));
    end();
}

void GuestSelf::end(const std::optional<QString> &text)
{
    if (m_stopped)
        return;
    // Stopped before the callback runs, so a second end() from inside m_onEnd returns early. After
    // a direct stop(), end() no longer reports anything.
    stop();
    if (m_onEnd)
        m_onEnd(text);
}

void GuestSelf::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_beat)
        m_beat->stop();
    // Cleared before dispose(), so a failure raised during teardown cannot ask for a republish.
    m_publisher->onFailed = nullptr;
    m_publisher->dispose();
}

} // namespace tamvo::app
