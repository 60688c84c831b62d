// The room's lifecycle: start, entering and leaving in their fixed order,
// watching with retries, the cover levels, the window going to the
// background, blocked users, joining and the feed's preview.
#include "room/LiveRoom.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftAnnounce.h"
#include "live/GiftCatalog.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"
#include "live/Level.h"
#include "live/Likes.h"
#include "live/LiveFocus.h"
#include "room/LivePage.h"
#include "live/LiveRoomLinks.h"
#include "room/LiveRoomScreen.h"
#include "live/Member.h"
#include "media/LiveAudio.h"
#include "media/LiveMediaPublisher.h"
#include "media/LiveMediaViewer.h"
#include "ui/Message.h"
#include "ui/WindowBackground.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace tamvo::app {

namespace {
QString roomText(const char *text) { return t(QString::fromUtf8(text)); }
const char *const kEndedText = "Esta live já terminou";
} // namespace

const QStringList &LiveRoom::events()
{
    // The position of each name matters: subscribe() pairs entry i with handlers[i], so a new
    // event goes into both lists at the same place. For instance live:ended has index 3 here and
    // onEnded has index 3 there.
    static const QStringList names = {
        QStringLiteral("live:chat"),          QStringLiteral("live:gift"),          QStringLiteral("live:viewers"),
        QStringLiteral("live:ended"),         QStringLiteral("live:kicked"),        QStringLiteral("live:muted"),
        QStringLiteral("live:restart"),       QStringLiteral("live:fx"),            QStringLiteral("live:top"),
        QStringLiteral("live:entered"),       QStringLiteral("live:levelup"),       QStringLiteral("live:member"),
        QStringLiteral("live:club"),          QStringLiteral("live:membertask"),    QStringLiteral("live:likes"),
        QStringLiteral("live:pinned"),        QStringLiteral("live:goals"),         QStringLiteral("live:mod"),
        QStringLiteral("live:battle"),        QStringLiteral("live:guests"),        QStringLiteral("live:guestAccepted"),
        QStringLiteral("live:guestInvite"),   QStringLiteral("live:guestDeclined"), QStringLiteral("live:guestRemoved"),
    };
    return names;
}

// Compares whole translated strings, so a refusal counts as gone only when it reads exactly like
// one of these three in the language t() answers in. The callers treat any other wording as an
// ordinary error.
bool LiveRoom::isGoneText(const QString &text)
{
    return text == roomText(kEndedText) || text == roomText("O streamer tirou você desta live")
        || text == roomText("Esta live não está disponível para você");
}

LiveRoom::LiveRoom(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("liveRoom"));
    setAttribute(Qt::WA_StyledBackground, false);
    // A feed room starts as a preview and peeks; a room anywhere else counts as entered from the
    // start, so the enter() further down joins at once.
    m_s.entered = !m_params.inFeed;
    m_s.level = m_params.level.value_or(LiveFocus::covers()->value());
    m_s.viewers = m_params.live.value(QStringLiteral("viewers")).toInteger(0);
    m_feeds = new GuestFeeds([this] { redraw(); }, this);
    m_speaking = new SpeakingWatch(
        [this] { return m_s.entered && m_s.guests && !m_s.guests->guests.isEmpty(); },
        stageLevels(m_feeds,
                    [this] {
                        // The levels that do not come from the guest feeds: the streamer's is read
                        // from the viewer, and the user's own from the seat's publisher, once the
                        // seat has started. The list is built anew at each call because the viewer
                        // is replaced whenever the room leaves and enters again.
                        QList<StageLevel> own{stageLevelOf(Format::plain(streamer().value(QStringLiteral("id"))),
                                                           m_viewer.data())};
                        if (m_guestSelf && m_guestSelf->started())
                            own.append(stageLevelOf(myId(), m_guestSelf->publisher()));
                        return own;
                    }),
        [this] { redraw(); }, this);
    m_screen = new LiveRoomScreen(this);

    QObject::connect(LiveFocus::covers(), &IntNotifier::changed, this, [this] { apply(); });
    QObject::connect(LiveFocus::audioOnly(), &LiveLevels::changed, this, [this] { apply(); });
    QObject::connect(LiveFocus::liveOpened(), &IntNotifier::changed, this, [this] { onOtherLive(); });
    m_speaking->start();
    // A room built while covered or inactive does not enter here. It waits for apply(), which the
    // notifiers connected above and setActive() call when that changes.
    if (shouldRun())
        enter();
    loadFollow();
    syncChrome();
    new WindowBackground(this, [this](bool background) { appLifecycle(background); });
    redraw();
}

LiveRoom::~LiveRoom()
{
    LiveFocus::setInside(this, false);
    KeepAwake::release(this);
    Message::onLive(this, false);
    // The notifiers are cut before the rest of the teardown, so that a change of theirs during it
    // cannot run apply() and enter the room again.
    QObject::disconnect(LiveFocus::covers(), nullptr, this, nullptr);
    QObject::disconnect(LiveFocus::audioOnly(), nullptr, this, nullptr);
    QObject::disconnect(LiveFocus::liveOpened(), nullptr, this, nullptr);
    LiveFocus::forgetRoute(m_s.level, this);
    exit();
    // Set after exit(), which still needs the normal state to leave properly. From here shown() is
    // false and redraw() does nothing, so callbacks fired by the dispose calls below return early.
    m_disposing = true;
    if (m_gifts)
        m_gifts->dispose();
    if (m_entries)
        m_entries->dispose();
    if (m_likeSender)
        m_likeSender->dispose();
    m_feeds->dispose();
    m_speaking->dispose();
    GiftFx::stop(this);
}

QString LiveRoom::liveId() const { return Format::plain(m_params.live.value(QStringLiteral("id"))); }

QJsonObject LiveRoom::streamer() const { return m_params.live.value(QStringLiteral("streamer")).toObject(); }

QString LiveRoom::myId() const
{
    const QJsonValue id = Session::instance()->user().value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
}

// An absent id on either side is no match, so a viewer without a session is not taken for the
// streamer of a broadcast that carries no id.
bool LiveRoom::isMe() const
{
    const QJsonValue id = streamer().value(QStringLiteral("id"));
    return !myId().isEmpty() && !id.isUndefined() && !id.isNull() && Format::plain(id) == myId();
}

// Three conditions must hold together. With a level of 1 the room runs while the cover count is 0
// or 1 and stops when it reaches 2, and a stop from the tray overrides both the count and the feed
// position.
bool LiveRoom::shouldRun() const
{
    return m_params.active && m_s.level >= LiveFocus::covers()->value() && !m_s.trayStopped;
}

bool LiveRoom::audioOnly() const { return LiveFocus::audioOnlyAt(m_s.level) || m_s.away; }

GuestFeeds *LiveRoom::feeds() { return m_feeds; }

LiveViewer *LiveRoom::viewer() const { return m_viewer; }

EntryQueue *LiveRoom::entries()
{
    if (!m_entries)
        m_entries = new EntryQueue([this](const std::optional<QJsonObject> &record) {
            m_s.entry = record;
            redraw();
        }, this);
    return m_entries;
}

GiftQueue *LiveRoom::gifts()
{
    if (!m_gifts)
        m_gifts = new GiftQueue(
            [this](const std::optional<LiveEvent> &line) {
                m_s.bannerGift = line;
                redraw();
            },
            [this](const LiveEvent &line, std::function<void(bool)> ran) {
                // While only audio is wanted no effect is played, but the queue still gets its
                // answer at once, with false, so that it is not left waiting for an effect to end.
                if (audioOnly()) {
                    ran(false);
                    return;
                }
                GiftFx::play(this, line, std::move(ran));
            },
            this);
    return m_gifts;
}

LikeSender *LiveRoom::likeSender()
{
    if (!m_likeSender) {
        const QString id = liveId();
        m_likeSender = new LikeSender([id](int count) { Realtime::instance()->like(id, count); }, this);
    }
    return m_likeSender;
}

// Requests are gathered: the first one queues a zero timer and later ones in the same turn find
// the flag set, so ten state changes in one handler draw once. The flag is cleared before
// render(), which lets a change made during drawing queue another pass. The timer is bound to the
// room and dies with it.
void LiveRoom::redraw()
{
    if (m_disposing || m_redrawQueued)
        return;
    m_redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_redrawQueued = false;
        m_screen->render();
        emit redrawn();
    });
}

void LiveRoom::resizeEvent(QResizeEvent *) { m_screen->setGeometry(rect()); }

void LiveRoom::setActive(bool active)
{
    if (m_params.active == active)
        return;
    m_params.active = active;
    // This comes before the entered flag is cleared below. apply() reaches exit(), which sends the
    // leave only for an entered room, so clearing first would leave the viewer counted as joined.
    // When the item becomes current again the room starts as a preview.
    apply();
    syncChrome();
    if (m_params.inFeed && !m_params.active && m_s.entered) {
        m_s.entered = false;
        m_s.chat.clear();
        m_s.bannerGift.reset();
        clearTop();
        redraw();
    }
}

void LiveRoom::subscribe()
{
    using Handler = void (LiveRoom::*)(const QJsonValue &);
    static const Handler handlers[] = {
        &LiveRoom::onChat,      &LiveRoom::onGift,          &LiveRoom::onViewers,       &LiveRoom::onEnded,
        &LiveRoom::onKicked,    &LiveRoom::onMuted,         &LiveRoom::onRestart,       &LiveRoom::onFx,
        &LiveRoom::onTop,       &LiveRoom::onEntered,       &LiveRoom::onLevelUp,       &LiveRoom::onMember,
        &LiveRoom::onClub,      &LiveRoom::onMemberTask,    &LiveRoom::onLikes,         &LiveRoom::onPinned,
        &LiveRoom::onGoals,     &LiveRoom::onMod,           &LiveRoom::onBattle,        &LiveRoom::onGuests,
        &LiveRoom::onGuestAccepted, &LiveRoom::onGuestInvite, &LiveRoom::onGuestDeclined, &LiveRoom::onGuestRemoved,
    };
    // The assertion fixes the number of handlers, while the loop runs over the names, so both
    // lists have to grow together. A name without a handler at its index would read past the
    // array.
    static_assert(std::size(handlers) == 24);
    for (int i = 0; i < events().size(); ++i) {
        const Handler h = handlers[i];
        m_subs.append(Realtime::instance()->on(events().at(i), this, [this, h](const QJsonValue &p) { (this->*h)(p); }));
    }
}

void LiveRoom::unsubscribe()
{
    for (int id : std::as_const(m_subs))
        Realtime::instance()->off(id);
    // The ids are forgotten once removed, so the next enter() starts from an empty list and
    // subscriptionCount() tells what is really subscribed.
    m_subs.clear();
}

void LiveRoom::enter()
{
    if (m_s.running || m_s.ended)
        return;
    // Set before any request goes out, so a second call returns above instead of subscribing
    // twice. Only exit() clears it again, and an ended broadcast cannot be entered at all.
    m_s.running = true;
    if (LiveRoomLinks::instance().watchBlocked)
        m_blockedWatch = LiveRoomLinks::instance().watchBlocked(this, [this] { onBlockedNow(); });
    subscribe();
    if (m_s.entered) {
        loadGifts();
        if (!LiveFocus::audioOnlyAt(m_s.level) && !m_s.away)
            announce();
    }
    auto answered = [this](const QJsonObject &answer) {
        // The answer can arrive after the room was left or while it is being destroyed; it is then
        // dropped, because joining state or a viewer created now would have no exit() to clear it.
        if (!shown() || !m_s.running)
            return;
        if (answer.value(QStringLiteral("ok")) == QJsonValue(true)) {
            joinedRoom(answer);
            redraw();
            connect();
            return;
        }
        const QJsonValue msg = answer.value(QStringLiteral("msg"));
        // A refusal without a text is read as the broadcast having ended. In a preview that
        // matches isGoneText() and takes the item out through gone(); an entered room stays and
        // shows the text as an error.
        const QString text = msg.isString() ? msg.toString() : roomText(kEndedText);
        if (!m_s.entered && isGoneText(text)) {
            gone(text);
            return;
        }
        setError(text);
    };
    if (m_s.entered)
        Realtime::instance()->join(liveId(), m_params.ghost, this, answered);
    else
        Realtime::instance()->peek(liveId(), this, answered);
}

void LiveRoom::connect()
{
    // The viewer is created once per stay and reused by retries. Each hook remembers the viewer it
    // was made for and compares it with m_viewer, so a report from one that exit() has since
    // dropped cannot change the state of its successor.
    if (!m_viewer) {
        m_viewer = new LiveViewer({}, this);
        LiveViewer *viewer = m_viewer;
        viewer->onVideo = [this, viewer] {
            if (shown() && viewer == m_viewer) {
                m_s.hasVideo = true;
                redraw();
            }
        };
        viewer->onFailed = [this, viewer] {
            if (viewer == m_viewer)
                retry();
        };
        viewer->onStall = [this, viewer](bool value) {
            if (shown() && viewer == m_viewer && value != m_s.stalled) {
                m_s.stalled = value;
                redraw();
            }
        };
    }
    // Set before watching starts, so a room that is covered or in audio only does not begin with
    // video.
    m_viewer->showVideo(!audioOnly());
    QPointer<LiveViewer> viewer = m_viewer;
    // A viewer ended with the room still answers (as closed).
    m_viewer->watch(liveId(), m_params.ghost, !m_s.entered, [this, self = QPointer(this), viewer](const ApiResult &result) {
        if (!self || !shown())
            return;
        if (result.ok()) {
            // A success gives back the full number of tries, so failures spread over a long
            // broadcast do not add up to the limit.
            m_s.tries = 0;
            m_s.error.reset();
            redraw();
            return;
        }
        // The service's refusals (and a lost connection) are what the user is
        // told; a media failure is tried again.
        if (result.error().action() != QLatin1String("#MEDIA")) {
            if (isGoneText(result.error().message()))
                gone(result.error().message());
            else
                setError(result.error().message());
            return;
        }
        // An answer from a viewer that is no longer the current one must not use up a try or start
        // a second wait.
        if (viewer == m_viewer)
            retry();
    });
}

// Waits longer after each failure: 2, 4, 6, 8 and 10 seconds, 30 in all. The failure after the
// fifth wait finds tries at 5 and shows the error. Both the start and the end of a wait check that
// the room is still running, since it can be left or the broadcast can end in between.
void LiveRoom::retry()
{
    if (!shown() || !m_s.running || m_s.ended)
        return;
    if (m_s.tries >= 5) {
        // The last try failed too: say so and offer to try again, rather than
        // a loading look that never ends.
        setError(t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")));
        return;
    }
    ++m_s.tries;
    m_s.hasVideo = false;
    redraw();
    Timers::singleShot(this, std::chrono::seconds(m_s.tries * 2), [this] {
        if (shown() && m_s.running && !m_s.ended)
            connect();
    });
}

// Brings the room in line with the cover count, the audio-only level, the feed position and the
// tray stop. It can be called at any time and acts on differences. The away flag has to be settled
// first, because audioOnly() and the decision to exit both read it.
void LiveRoom::apply()
{
    if (!shown())
        return;
    // A viewer with a guest seat stays in the room while covered, in audio only. With a level of 1
    // and a cover count of 2 shouldRun() is false, but away becomes true and the exit below is
    // skipped. Without a seat, after a tray stop or off the feed's current item, away is false and
    // the room leaves.
    const bool wantAway = m_guestSelf && m_s.running && m_s.entered && m_params.active && !m_s.trayStopped
        && (m_s.level < LiveFocus::covers()->value() || LiveFocus::audioOnlyAt(m_s.level));
    if (wantAway != m_s.away) {
        m_s.away = wantAway;
        if (m_guestSelf)
            m_guestSelf->setAway(m_s.away);
    }
    if (m_viewer)
        m_viewer->showVideo(!audioOnly());
    m_feeds->showVideo(!audioOnly());
    // Runs on the change alone, so effects are stopped and the gift announcements detached or
    // attached once per switch and not at every call.
    if (audioOnly() != m_s.quiet) {
        m_s.quiet = audioOnly();
        if (m_s.quiet) {
            GiftFx::stop(this);
            GiftAnnounce::detach(this);
        } else if (m_s.running && m_s.entered) {
            announce();
        }
        if (m_s.battle)
            redraw();
    }
    if (shouldRun() && !m_s.running) {
        m_s.error.reset();
        m_s.tries = 0;
        enter();
    } else if (!shouldRun() && m_s.running && !m_s.away) {
        exit();
    }
    redraw();
}

void LiveRoom::postSeatLeave()
{
    Api::post(Api::path(QStringLiteral("/live/{}/guests/leave"), {liveId()}));
}

// Undoes enter() and can be called twice, since the second call finds running false. The entered
// flag, the error and the ended flag are left as they are: callers decide whether the room comes
// back as a preview, and a message set before leaving stays on screen.
void LiveRoom::exit()
{
    if (!m_s.running)
        return;
    m_s.running = false;
    GiftAnnounce::detach(this);
    QObject::disconnect(m_blockedWatch);
    unsubscribe();
    // Checked before both are cleared below. A request still waiting for the streamer is withdrawn
    // the same way as a taken seat.
    if (m_guestSelf || m_s.guestRequest)
        postSeatLeave();
    if (m_guestSelf) {
        m_guestSelf->stop();
        m_guestSelf->deleteLater();
    }
    m_guestSelf = nullptr;
    m_s.guestRequest.reset();
    m_feeds->clear();
    m_s.guests.reset();
    m_s.otherGuests.clear();
    // Likes still gathered are handed over before the leave is sent, while the viewer is in the
    // room.
    if (m_likeSender)
        m_likeSender->flush();
    if (m_s.entered)
        Realtime::instance()->leave(liveId());
    Realtime::instance()->unpeek(liveId());
    LiveViewer *old = m_viewer;
    // Emptied before the viewer is disposed of, so an answer given during disposal fails the
    // comparison with m_viewer in connect() and starts no retry.
    m_viewer = nullptr;
    m_s.hasVideo = false;
    m_s.stalled = false;
    m_s.battle.reset();
    BackgroundAudio::stop();
    disposeViewer(old);
    redraw();
}

void LiveRoom::disposeViewer(LiveViewer *viewer)
{
    if (!viewer)
        return;
    // The hooks go first so that dispose() cannot call back into the room. The viewer is then
    // taken off its parent and deleted by the event loop, not as a child during the room's own
    // destruction.
    viewer->onVideo = nullptr;
    viewer->onFailed = nullptr;
    viewer->onStall = nullptr;
    viewer->dispose();
    viewer->setParent(nullptr);
    viewer->deleteLater();
}

void LiveRoom::gone(const QString &text)
{
    if (!shown())
        return;
    if (!m_s.entered && m_params.onGone) {
        // The preview leaves before its holder is told, because the callback may remove the room.
        // Nothing of the room is touched after it.
        exit();
        m_params.onGone();
        return;
    }
    // Ending is final: the flag makes enter(), retry() and join() return. The other texts are kept
    // as an error, from which tryAgain() can start over.
    if (text == roomText(kEndedText))
        m_s.ended = true;
    else
        m_s.error = text;
    redraw();
}

void LiveRoom::setError(const QString &text)
{
    m_s.error = text;
    redraw();
}

void LiveRoom::tryAgain()
{
    // Leaving first drops the 24 subscriptions; entering again alone would
    // subscribe them twice and every line would arrive twice.
    m_s.error.reset();
    // With the count still at 5 the next media failure would go straight to the error; from zero
    // the five waits are available again.
    m_s.tries = 0;
    exit();
    enter();
    redraw();
}

void LiveRoom::onBlockedNow()
{
    const QStringList list = LiveRoomLinks::instance().blocked ? LiveRoomLinks::instance().blocked() : QStringList();
    if (list.isEmpty() || !shown())
        return;
    // Only the newest entry is looked at, as the watcher calls at each change. Blocking the
    // streamer means leaving; blocking someone else takes that user's lines out of the chat.
    const QString blocked = list.last();
    if (blocked == Format::plain(streamer().value(QStringLiteral("id")))) {
        leaveBlocked();
        return;
    }
    m_s.chat.removeIf([&](const LiveEvent &line) { return line.userId() == blocked; });
    redraw();
}

void LiveRoom::leaveBlocked()
{
    const QString text = t(QStringLiteral("{0} foi bloqueado."),
                                 {Format::safeText(streamer().value(QStringLiteral("nickname")))});
    if (!m_s.entered && m_params.onGone) {
        gone(text);
        return;
    }
    // The text is set before leaving and survives it, because exit() does not clear the error. A
    // preview with an onGone holder is dropped from the feed instead, through gone().
    setError(text);
    exit();
}

void LiveRoom::appLifecycle(bool background)
{
    // Hiding the window puts the seat away; on return it goes back to what the cover level asks
    // for, so a seat in a room that is still covered stays away.
    if (m_guestSelf)
        m_guestSelf->setAway(background ? true : m_s.away);
    if (background) {
        if (m_s.running && m_s.entered && shouldRun()) {
            QPointer<LiveRoom> self(this);
            BackgroundAudio::start(
                [self] {
                    if (self)
                        self->stopFromTray();
                },
                t(QStringLiteral("Sair da live")), t(QStringLiteral("Ouvindo a live. Toque para voltar.")),
                t(QStringLiteral("{0} ao vivo"), {Format::safeText(streamer().value(QStringLiteral("nickname")))}));
        }
        return;
    }
    BackgroundAudio::stop();
    // A stop from the tray lasts until the window comes back. Clearing the flag lets apply() enter
    // the room again.
    if (m_s.trayStopped) {
        m_s.trayStopped = false;
        apply();
    }
}

void LiveRoom::stopFromTray()
{
    if (!shown())
        return;
    // The flag comes first: with it set, both shouldRun() and the wish to stay away are false, so
    // the apply() below leaves even when the viewer had a seat.
    m_s.trayStopped = true;
    if (m_guestSelf)
        m_guestSelf->leave();
    apply();
}

void LiveRoom::onOtherLive()
{
    // Only a covered room kept alive by its seat is away. Opening another broadcast gives that
    // seat up, and when the seat ends, the callback from startSelf() runs apply(), which lets the
    // room exit.
    if (!m_s.away)
        return;
    m_s.away = false;
    if (m_guestSelf)
        m_guestSelf->leave();
}

void LiveRoom::syncChrome()
{
    LiveFocus::setInside(this, m_params.inFeed && m_s.entered && m_params.active && shown());
    Message::onLive(this, shown() && (!m_params.inFeed || (m_s.entered && m_params.active)));
}

bool LiveRoom::askToLeave()
{
    auto leave = leaveAction();
    if (!leave)
        return false;
    confirmLeave(std::move(leave));
    return true;
}

void LiveRoom::confirmLeave(std::function<void()> onLeave)
{
    // There is nothing left to watch after an end or an error, so the room is left without a
    // question.
    if (m_s.ended || m_s.error) {
        onLeave();
        return;
    }
    const QString body = m_guestSelf ? t(QStringLiteral("Você também sai da janelinha."))
                                     : t(QStringLiteral("Você vai parar de assistir esta live."));
    QPointer<LiveRoom> self(this);
    Message::confirm(this, t(QStringLiteral("Sair da live?")), body, t(QStringLiteral("Sair"), {}, "leave"),
                     [self, onLeave](bool ok) {
                         if (ok && self && self->shown())
                             onLeave();
                     });
}

// Empties what belongs to the joined room, along with the queue of entries waiting to be shown.
// The chat and the gift banner are not included; setActive() and backToPreview() clear them beside
// this call.
void LiveRoom::clearTop()
{
    m_s.top.clear();
    m_s.topCount = 0;
    m_s.entry.reset();
    if (m_entries)
        m_entries->clear();
    m_s.pinned.reset();
    m_s.goals = {};
    m_s.battle.reset();
    m_s.isMod = false;
    m_s.member.reset();
}

void LiveRoom::announce()
{
    const QString mine = liveId();
    QPointer<LiveRoom> self(this);
    GiftAnnounce::attach(this, mine, [self, mine](const QString &other) {
        if (other == mine || !self || !self->shown())
            return;
        LivePage::open(self, other, {}, false);
    });
}

void LiveRoom::loadGifts()
{
    GiftFx::prefetch();
    GiftCatalog::load(this, [this](const ApiResult &result) {
        if (result.ok() && shown())
            redraw();
    });
}

void LiveRoom::loadFollow()
{
    const QString username = Format::plain(streamer().value(QStringLiteral("username")));
    if (username.isEmpty())
        return;
    Api::get(Api::path(QStringLiteral("/user/profile/{}"), {username}))->then(this, [this](const ApiResult &result) {
        if (!result.ok() || !shown() || !result.value().isObject())
            return;
        const QJsonObject profile = result.value().toObject();
        // Until a reply arrives the value stays unset, which differs from false. The viewer's own
        // profile counts as followed.
        m_s.following = profile.value(QStringLiteral("isFollowing")) == QJsonValue(true)
            || profile.value(QStringLiteral("isMe")) == QJsonValue(true);
        redraw();
    });
}

void LiveRoom::join()
{
    if (m_s.entered || m_s.ended)
        return;
    // Set before enter(), which reads it to choose between joining and peeking.
    m_s.entered = true;
    redraw();
    syncChrome();
    if (!m_s.running) {
        enter();
        return;
    }
    loadGifts();
    // A running preview is turned into an entry in place: subscriptions and viewer are kept, and
    // the peek is exchanged for a join. The room is not left in between.
    Realtime::instance()->unpeek(liveId());
    Realtime::instance()->join(liveId(), false, this, [this](const QJsonObject &answer) {
        if (!shown() || !m_s.running || !m_s.entered)
            return;
        if (answer.value(QStringLiteral("ok")) != QJsonValue(true)) {
            const QJsonValue msg = answer.value(QStringLiteral("msg"));
            setError(msg.isString() ? msg.toString() : roomText(kEndedText));
            return;
        }
        joinedRoom(answer);
        redraw();
        if (!m_viewer) {
            connect();
            return;
        }
        QPointer<LiveViewer> viewer = m_viewer;
        // The running viewer is asked to change from preview to entry. Only a true answer from the
        // current viewer is accepted; otherwise connect() watches again, this time as an entered
        // viewer.
        m_viewer->enter([this, self = QPointer(this), viewer](const ApiResult &result) {
            if (!self || !shown() || !m_s.running)
                return;
            if (result.ok() && result.value() == QJsonValue(true) && viewer == m_viewer)
                return;
            connect();
        });
    });
}

void LiveRoom::backToPreview()
{
    // The order matters: exit() must still see the room as entered to send the leave, and enter()
    // must see it as a preview to peek.
    exit();
    m_s.entered = false;
    m_s.chat.clear();
    m_s.bannerGift.reset();
    clearTop();
    redraw();
    syncChrome();
    enter();
}

// A holder's own close action wins over the return to the preview. A room with neither has no
// leave action, and askToLeave() then answers false without asking.
std::function<void()> LiveRoom::leaveAction()
{
    if (m_params.onClose)
        return m_params.onClose;
    if (m_params.inFeed)
        return [this] { backToPreview(); };
    return {};
}

} // namespace tamvo::app
