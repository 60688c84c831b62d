// What the room's controls do: share, follow, like, chat, the ranking, the
// reports, the fan club, gifts and the mini profile; moderation of chat
// authors; and the viewer's own guest seat.
#include "room/LiveRoom.h"

#include "guests/GuestDialogs.h"
#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "live/GiftSend.h"
#include "live/GiftSheet.h"
#include "live/LiveChatInput.h"
#include "live/LiveFocus.h"
#include "live/LiveIcons.h"
#include "room/LivePage.h"
#include "live/LiveRoomLinks.h"
#include "room/LiveRoomScreen.h"
#include "live/Likes.h"
#include "live/MembersSheet.h"
#include "ui/Message.h"
#include "ui/Navigator.h"

#include <QLineEdit>

namespace tamvo::app {

namespace {
// An absent or null id becomes an empty string, which the callers test before using it in a path
// or a comparison.
QString roomIdOf(const QJsonObject &user)
{
    const QJsonValue id = user.value(QStringLiteral("id"));
    return id.isUndefined() || id.isNull() ? QString() : Format::plain(id);
}
QString roomNameOf(const QJsonObject &user) { return Format::safeText(user.value(QStringLiteral("nickname"))); }
} // namespace

void LiveRoom::share()
{
    const QJsonObject s = streamer();
    // The nickname comes first and the username stands in when it is empty. The finished sentence
    // is passed through safeText as a whole.
    QString who = Format::plain(s.value(QStringLiteral("nickname")));
    if (who.isEmpty())
        who = Format::plain(s.value(QStringLiteral("username")));
    const QString text = Format::safeText(t(QStringLiteral("{0} está ao vivo no Tamvo"), {who}));
    const QString url = Format::plain(m_params.live.value(QStringLiteral("shareUrl")));
    // The service counts shares: only a link that went somewhere is one.
    if (url.isEmpty() || !LiveRoomLinks::instance().share)
        return;
    QPointer<LiveRoom> self(this);
    // The share is counted from the callback and not when the button is pressed. Sharing from a
    // preview works too but is not counted, since the room has not been entered.
    LiveRoomLinks::instance().share(this, t(QStringLiteral("Link da live copiado!")), text, url, [self] {
        if (self && self->m_s.entered)
            Realtime::instance()->shared(self->liveId());
    });
}

void LiveRoom::follow()
{
    const QString id = roomIdOf(streamer());
    if (id.isEmpty())
        return;
    QPointer<LiveRoom> self(this);
    Message::guard(this, Api::post(Api::path(QStringLiteral("/user/{}/follow"), {id})), [self](bool ok, const QJsonValue &) {
        if (!ok || !self || !self->shown())
            return;
        // Set once the service has accepted the follow. A refused request leaves the state as it
        // was, so there is nothing to undo.
        self->m_s.following = true;
        self->redraw();
    });
}

void LiveRoom::like()
{
    // The sender gathers the like and passes a count on over the realtime channel, while the
    // hearts and the total change at once. What is still gathered when the viewer leaves is
    // flushed by exit().
    likeSender()->add();
    m_screen->burstHearts(1);
    ++m_s.likes;
    redraw();
}

void LiveRoom::sendChat(const QString &text, std::function<void(bool)> done)
{
    QPointer<LiveRoom> self(this);
    // The callback is run even when the room has closed in the meantime, so the caller always
    // learns the outcome. State and messages are touched only while the room is shown.
    Realtime::instance()->chat(liveId(), text, this, [self, done](const QJsonObject &answer) {
        const bool ok = answer.value(QStringLiteral("ok")) == QJsonValue(true);
        if (self && self->shown()) {
            if (answer.value(QStringLiteral("muted")) == QJsonValue(true)) {
                // The service is the judge of muting: its answer to a refused line sets the flag,
                // and openMini() then stops offering a mention.
                self->m_s.muted = true;
                self->redraw();
            }
            const QJsonValue msg = answer.value(QStringLiteral("msg"));
            if (!ok && msg.isString())
                Message::show(self, msg.toString(), true);
        }
        if (done)
            done(ok);
    });
}

void LiveRoom::openRanking()
{
    if (!LiveRoomLinks::instance().rankingPage)
        return;
    LiveFocus::cover();
    QWidget *page = LiveRoomLinks::instance().rankingPage();
    // The uncover is tied to the page's destruction and connected before the page is handed over.
    // It therefore matches the cover() above both when a navigator holds the page until it is
    // closed and when there is none and the page is deleted right here.
    QObject::connect(page, &QObject::destroyed, [] { LiveFocus::uncover(); });
    if (Navigator *nav = App::navigator())
        nav->push(page);
    else
        delete page;
}

void LiveRoom::reportLive()
{
    // No message is passed along, so the report concerns the streamer and the broadcast as a
    // whole; reportMessage() passes the text of a line.
    if (LiveRoomLinks::instance().showSafety)
        LiveRoomLinks::instance().showSafety(this, roomNameOf(streamer()), roomIdOf(streamer()), liveId(), std::nullopt, {});
}

void LiveRoom::openStreamerProfile()
{
    const QString username = Format::plain(streamer().value(QStringLiteral("username")));
    if (!username.isEmpty() && LiveRoomLinks::instance().openProfile)
        LiveRoomLinks::instance().openProfile(this, username);
}

void LiveRoom::openMembers()
{
    QPointer<LiveRoom> self(this);
    MembersSheet::open(
        this, liveId(), [self] { if (self) openBuyCoins(self); }, streamer(),
        [self](const std::optional<QJsonObject> &record) {
            // The sheet can outlive the room, and it can report without a record; in both cases
            // the membership already known is kept.
            if (self && self->shown() && record) {
                self->m_s.member = record;
                self->redraw();
            }
        },
        {});
}

void LiveRoom::openGifts(const std::optional<QString> &giftId, const std::optional<QString> &toId)
{
    QPointer<LiveRoom> self(this);
    // Without a chosen receiver the gift goes to the streamer, and without a chosen gift the id is
    // an empty string. tapGuest() is a caller that names the receiver.
    GiftSheet::open(this, giftId.value_or(QString()), liveId(), [self] { if (self) openBuyCoins(self); }, recipients(),
                    toId.value_or(roomIdOf(streamer())));
}

// Lists who can be chosen to receive a gift. With guests A (active, may get gifts), B (not active)
// and the viewer in a seat, the result is the streamer and A. When no other guest qualifies, or
// during a battle, the list is empty and does not even hold the streamer.
QList<QJsonObject> LiveRoom::recipients() const
{
    if (m_s.battle || !m_s.guests)
        return {};
    const QString me = myId();
    QList<QJsonObject> out;
    for (const GuestInfo &g : m_s.guests->guests)
        if (g.active() && g.user.value(QStringLiteral("canGift")) == QJsonValue(true) && g.id() != me)
            out.append(g.user);
    if (out.isEmpty())
        return {};
    out.prepend(streamer());
    return out;
}

void LiveRoom::openMini(const QJsonObject &user)
{
    const LiveRoomLinks &links = LiveRoomLinks::instance();
    if (!links.openMini)
        return;
    const QString id = roomIdOf(user);
    // An empty id does not count as the host, otherwise a user and a streamer both without an id
    // would be taken for the same person.
    const bool hostUser = !id.isEmpty() && id == roomIdOf(streamer());
    // A moderator gets the tools for other people, not for the streamer and not for themselves.
    const bool canModerate = m_s.isMod && !hostUser && id != myId();
    LiveRoomLinks::Mini options;
    if (canModerate)
        options.moderation = modTools();
    QPointer<LiveRoom> self(this);
    // Offered for the streamer alone, because the room keeps the follow state of no one else. It
    // lets a follow made in the mini profile show in the room at once.
    if (hostUser)
        options.onFollow = [self](bool following) {
            if (self && self->shown()) {
                self->m_s.following = following;
                self->redraw();
            }
        };
    // A muted viewer cannot chat, so the mention that would be put into the chat field is left
    // out.
    if (!m_s.muted)
        options.onMention = [self](const QString &username) {
            if (self && self->shown())
                LiveExtras::insertText(self->m_screen->chatField(), QStringLiteral("@") + username + QStringLiteral(" "));
        };
    links.openMini(this, liveId(), user, options, {});
}

// The tools are handed to other widgets that may live longer than the room, so each holds a
// guarded pointer. When the room is gone they still answer, with no value for a mute and false for
// a kick or report, and the asking widget does not wait for ever.
LiveModeration LiveRoom::modTools()
{
    QPointer<LiveRoom> self(this);
    LiveModeration tools;
    tools.mute = [self](const QJsonObject &user, bool muted, std::function<void(std::optional<bool>)> done) {
        if (!self) {
            done(std::nullopt);
            return;
        }
        self->modMute(roomIdOf(user), roomNameOf(user), muted, std::move(done));
    };
    tools.kick = [self](const QJsonObject &user, std::function<void(bool)> done) {
        if (!self) {
            done(false);
            return;
        }
        self->modKick(roomIdOf(user), roomNameOf(user), std::move(done));
    };
    tools.report = [self](const QJsonObject &user, std::function<void(bool)> done) {
        if (!self || !LiveRoomLinks::instance().showSafety) {
            done(false);
            return;
        }
        LiveRoomLinks::instance().showSafety(self, roomNameOf(user), roomIdOf(user), self->liveId(), std::nullopt, done);
    };
    tools.isMuted = [self](const QJsonObject &user) {
        if (self) {
            // What was done in this room wins over the user record, which may be older. If the
            // record says muted but the map holds false after an unmute, the answer is false; the
            // record decides when the map has no entry.
            auto it = self->m_s.mutedUsers.constFind(roomIdOf(user));
            if (it != self->m_s.mutedUsers.constEnd())
                return *it;
        }
        return user.value(QStringLiteral("muted")) == QJsonValue(true);
    };
    return tools;
}

void LiveRoom::modMute(const QString &userId, const QString &name, bool muted, std::function<void(std::optional<bool>)> done)
{
    // A closed room hears nothing back: the guard's context is the room.
    LiveParts::muteViewer(this, liveId(), userId, name, muted, [this, userId, muted] {
        if (!shown())
            return;
        // An unmute is stored as false and not removed, because isMuted() in modTools() would
        // otherwise fall back to a record that may still say muted.
        m_s.mutedUsers.insert(userId, muted);
        redraw();
    }, std::move(done));
}

void LiveRoom::modKick(const QString &userId, const QString &name, std::function<void(bool)> done)
{
    LiveParts::kickViewer(this, liveId(), userId, name, [this, userId] {
        if (!shown())
            return;
        // Takes the kicked user's chat lines away but leaves their gift lines, since those gifts
        // were really sent.
        m_s.chat.removeIf([&](const LiveEvent &line) { return line.userId() == userId && !line.isGift(); });
        redraw();
    }, std::move(done));
}

void LiveRoom::reportMessage(const LiveEvent &line)
{
    const QString author = line.userId();
    if (author.isEmpty())
        return;
    const bool mineLine = author == myId();
    const QString name = roomNameOf(line.user);
    // A gift line carries no message to report, so the report then names the author alone.
    const std::optional<QString> message = line.isGift() ? std::nullopt : std::optional<QString>(line.text);
    QPointer<LiveRoom> self(this);
    const auto report = [self, name, author, message] {
        if (self && LiveRoomLinks::instance().showSafety)
            LiveRoomLinks::instance().showSafety(self, name, author, self->liveId(), message, {});
    };
    // A viewer who is not a moderator has a single choice, so the report opens directly without a
    // sheet. On their own line nothing happens.
    if (!m_s.isMod) {
        if (!mineLine)
            report();
        return;
    }
    const bool pinnable = !line.isGift() && !line.isNotice();
    // The streamer and other moderators cannot be muted or kicked from here, nor can the
    // moderator's own line; such lines may still be pinned.
    const bool moderatable = !mineLine && !line.streamer && !line.mod;
    // Taken when the sheet opens and used for both the tile and the action. The choice therefore
    // does what the tile said, even if the state changed while the sheet was open.
    const bool mutedNow = m_s.mutedUsers.value(author, false);
    // Only one line is pinned at a time in the room's state. When it is this one, the entry offers
    // to unpin, and the request below is sent with an empty id in place of the line's.
    const bool unpin = m_s.pinned && Format::plain(m_s.pinned->value(QStringLiteral("id"))) == line.id;
    // A moderator's own gift line has no entry at all: no sheet, rather
    // than an empty one.
    if (!pinnable && !moderatable && mineLine)
        return;
    LiveParts::moderationSheet(
        this,
        [=](QWidget *panel, std::function<void(const QString &)> pick) {
            QList<QWidget *> entries;
            if (pinnable)
                entries.append(LiveParts::moderationEntry(LiveIcons::pin, unpin ? t(QStringLiteral("Desafixar")) : t(QStringLiteral("Fixar mensagem")),
                                                          QStringLiteral("pin"), pick, panel));
            if (moderatable)
                entries += LiveParts::moderationTiles(mutedNow, pick, false, std::nullopt, panel);
            if (!mineLine)
                entries.append(LiveParts::moderationEntry(LiveIcons::flag, t(QStringLiteral("Bloquear ou denunciar")),
                                                          QStringLiteral("report"), pick, panel));
            return entries;
        },
        [self, line, unpin, author, name, mutedNow, report](const QString &key) {
            // The choice comes after the sheet has been open for a while, and the room may have
            // closed by then.
            if (!self || !self->shown())
                return;
            if (key == QLatin1String("pin")) {
                QPointer<LiveRoom> room = self;
                Realtime::instance()->pin(self->liveId(), unpin ? QString() : line.id, self, [room](const QJsonObject &answer) {
                    const QJsonValue msg = answer.value(QStringLiteral("msg"));
                    // Only a refusal with a text is shown. On success nothing is changed here,
                    // neither the pinned line nor the drawing.
                    if (room && answer.value(QStringLiteral("ok")) != QJsonValue(true) && msg.isString())
                        Message::show(room, msg.toString(), true);
                });
            } else if (key == QLatin1String("mute")) {
                self->modMute(author, name, !mutedNow);
            } else if (key == QLatin1String("kick")) {
                self->modKick(author, name);
            } else if (key == QLatin1String("report")) {
                report();
            }
        });
}

// The button does one of three things. With a seat it opens the seat's own sheet, with a request
// still waiting it offers to withdraw it, and in every other state it asks for a seat.
void LiveRoom::guestButton()
{
    if (m_guestSelf) {
        openSelf();
        return;
    }
    QPointer<LiveRoom> self(this);
    if (m_s.guestRequest == QStringLiteral("REQUESTED")) {
        Message::confirm(this, t(QStringLiteral("Desistir do pedido")), t(QStringLiteral("Você não vai mais entrar na janelinha.")),
                         t(QStringLiteral("Desistir")), [self](bool ok) {
                             if (!ok || !self || !self->shown())
                                 return;
                             // The leave path serves for a waiting request as well as for a taken
                             // seat, as it does in postSeatLeave().
                             Message::guard(self, Api::post(Api::path(QStringLiteral("/live/{}/guests/leave"), {self->liveId()})),
                                            [self](bool, const QJsonValue &) {
                                                if (self && self->shown()) {
                                                    // The request is forgotten whatever the reply was,
                                                    // and the button goes back to asking for a seat.
                                                    self->m_s.guestRequest.reset();
                                                    self->redraw();
                                                }
                                            });
                         });
        return;
    }
    Message::guard(this, Api::post(Api::path(QStringLiteral("/live/{}/guests/request"), {liveId()})), [self](bool ok, const QJsonValue &reply) {
        if (!ok || !self || !self->shown())
            return;
        const QString status = Format::plain(reply.toObject().value(QStringLiteral("status")));
        // The status is kept as the service gave it, because the next press compares it with
        // REQUESTED. ACCEPTED means there is no need to wait for the streamer, and the seat starts
        // straight away.
        self->m_s.guestRequest = status;
        self->redraw();
        if (status == QLatin1String("REQUESTED"))
            Message::show(self, t(QStringLiteral("Pedido enviado. Aguarde o streamer aceitar.")));
        else if (status == QLatin1String("ACCEPTED"))
            self->startSelf();
    });
}

void LiveRoom::startSelf()
{
    // One seat at most: a second acceptance while one is starting or running changes nothing.
    if (m_guestSelf)
        return;
    QPointer<LiveRoom> self(this);
    auto *seat = new GuestSelf(
        liveId(),
        [self] {
            if (self && self->shown())
                self->redraw();
        },
        [self](const std::optional<QString> &text) {
            if (!self || !self->shown())
                return;
            // This callback may be running from within the seat's own code, so the seat is left to
            // the event loop to delete and only the pointer is cleared now.
            if (self->m_guestSelf)
                self->m_guestSelf->deleteLater();
            self->m_guestSelf = nullptr;
            self->m_s.guestRequest.reset();
            self->redraw();
            if (text)
                Message::show(self, *text);
            // Without the seat a covered room has no reason left to stay, so the state is worked
            // out again. With a level of 1 and a cover count of 2, this is where the room finally
            // leaves.
            self->apply();
        },
        this);
    // Stored before start() is called, so that the seat's callbacks and the answer below already
    // find it in the room.
    m_guestSelf = seat;
    m_s.guestRequest = QStringLiteral("ACCEPTED");
    redraw();
    // Keeps hold of this very seat. If it was deleted before the answer came, for example after a
    // leave, the answer is dropped, even when the room has another seat by then.
    QPointer<GuestSelf> started(seat);
    seat->start(m_s.guests, [self, started](const std::optional<QString> &failure) {
        if (!self || !started)
            return;
        if (!failure) {
            // The guests may have changed while the devices and the connection were being set up,
            // so the newest state is applied now in addition to the one given to start().
            if (self->m_s.guests)
                started->apply(*self->m_s.guests);
            if (self->shown())
                Message::show(self, self->m_s.guests && self->m_s.guests->talk() ? t(QStringLiteral("Você entrou na conversa."))
                                                                                 : t(QStringLiteral("Você entrou na janelinha.")));
            return;
        }
        // The seat is stopped and given back to the service before asking whether the room is
        // still shown, so a seat that failed does not stay taken because the viewer left
        // meanwhile.
        started->stop();
        self->postSeatLeave();
        if (!self->shown())
            return;
        // Cleared only if it is still this seat; exit() may already have emptied it.
        if (self->m_guestSelf == started)
            self->m_guestSelf = nullptr;
        started->deleteLater();
        self->m_s.guestRequest.reset();
        self->redraw();
        // The seat's own reason: the devices text only when they could not
        // be opened.
        Message::show(self, *failure, true);
    });
}

void LiveRoom::openSelf()
{
    if (!m_guestSelf)
        return;
    QPointer<LiveRoom> self(this);
    GuestDialogs::showGuestSelfSheet(this, m_guestSelf->cameraOn(), m_guestSelf->micOn(), m_s.guests && m_s.guests->talk(),
                                     [self](const std::optional<QString> &choice) {
                                         // The seat can end while the sheet is open, for instance
                                         // when the streamer removes the guest, so it is checked
                                         // again before it is used.
                                         if (!self || !self->shown() || !self->m_guestSelf || !choice)
                                             return;
                                         // Leaving is handled before the lookup below, as it needs
                                         // no entry in the guest list and has to work even without
                                         // one.
                                         if (*choice == QLatin1String("leave")) {
                                             self->m_guestSelf->leave();
                                             return;
                                         }
                                         // The microphone and camera are changed together with the
                                         // service's view of this guest. Until the viewer appears
                                         // in the room's guest state, these choices do nothing.
                                         const GuestInfo *me = self->m_s.guests ? self->m_s.guests->of(self->myId()) : nullptr;
                                         if (!me)
                                             return;
                                         // The new value is the opposite of the state at the
                                         // moment of choosing, not of the one the sheet was opened
                                         // with.
                                         if (*choice == QLatin1String("mic"))
                                             self->m_guestSelf->setMic(self, *me, !self->m_guestSelf->micOn());
                                         else if (*choice == QLatin1String("cam"))
                                             self->m_guestSelf->setCamera(self, *me, !self->m_guestSelf->cameraOn());
                                     });
}

void LiveRoom::tapGuest(const GuestInfo &info)
{
    // The own tile is the own seat's; without a seat it has nothing to offer.
    if (info.id() == myId()) {
        openSelf();
        return;
    }
    // The same conditions as in recipients(): the guest accepts gifts, is active, and no battle is
    // on.
    const bool mayGift = info.user.value(QStringLiteral("canGift")) == QJsonValue(true) && info.active() && !m_s.battle;
    QPointer<LiveRoom> self(this);
    GuestDialogs::showGuestCard(this, info.user, mayGift, m_s.isMod, [self, info](const std::optional<QString> &choice) {
        if (!self || !self->shown() || !choice)
            return;
        // The guest is passed as the receiver; without it openGifts() would select the streamer.
        if (*choice == QLatin1String("gift"))
            self->openGifts(std::nullopt, info.id());
        else if (*choice == QLatin1String("profile"))
            self->openMini(info.user);
        else if (*choice == QLatin1String("remove"))
            Message::guard(self, Api::post(Api::path(QStringLiteral("/live/{}/guests/{}/remove"), {self->liveId(), info.id()})));
    });
}

void LiveRoom::openOtherSide(const QString &otherId)
{
    // The other side exists only during a battle, and its streamer is looked up in the battle's
    // state by the id of their broadcast.
    if (!m_s.battle || !LiveRoomLinks::instance().openMini)
        return;
    const QJsonObject other = battleStreamerOf(m_s.battle, otherId);
    QPointer<LiveRoom> self(this);
    LiveRoomLinks::Mini options;
    // Watching opens the other broadcast as a page of its own from this room, which is not left
    // here: being covered or giving up a seat is settled by apply() and onOtherLive().
    options.onWatch = [self, otherId] {
        if (self)
            LivePage::open(self, otherId, {}, false);
    };
    LiveRoomLinks::instance().openMini(this, liveId(), other, options, {});
}

} // namespace tamvo::app
