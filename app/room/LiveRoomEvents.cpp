// The room's state from the join snapshot and from the broadcast's events.
// Every handler first checks that the payload is for this broadcast; values
// of the wrong kind count as absent and a malformed payload changes nothing.
#include "room/LiveRoom.h"

#include "guests/GuestDialogs.h"
#include "guests/GiftPlusShow.h"
#include "guests/GuestLines.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftQueue.h"
#include "live/Level.h"
#include "live/Likes.h"
#include "room/LiveRoomScreen.h"
#include "live/Member.h"
#include "media/LiveMediaViewer.h"
#include "ui/Message.h"

#include <QJsonArray>

namespace tamvo::app {

namespace {
// The optional keeps a missing number apart from a real 0: joinedRoom and onViewers leave the old
// count alone when nothing comes back.
std::optional<qint64> roomInt(const QJsonValue &v) { return Json::whole(v); }
// Null and absent both give nullopt, so assigning the result straight to a field such as
// m_s.pinned or m_s.battle clears it. An empty object still counts as a value.
std::optional<QJsonObject> roomMap(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}
} // namespace

// The gate for events about this room: it also fails when the room is not shown, so a handler that
// passes it needs no check of its own for that. onGuests does without it, because it accepts other
// ids too.
bool LiveRoom::mine(const QJsonValue &payload) const
{
    if (!payload.isObject() || !shown())
        return false;
    const QJsonValue id = payload.toObject().value(QStringLiteral("liveId"));
    // The id may come as text or as a number; both go through Format::plain and are compared as
    // text. Other kinds stop here, so a missing id is never compared.
    if (!id.isString() && !id.isDouble())
        return false;
    return Format::plain(id) == liveId();
}

void LiveRoom::addLine(const LiveEvent &line) { LiveParts::addLiveEvent(m_s.chat, line); }

// Applies a join in two parts. The room's own state is taken only once the viewer has entered,
// while the effects at the end also reach a preview. A second join replaces the chat, pinned
// message, goals, battle and seats instead of adding to them.
void LiveRoom::joinedRoom(const QJsonObject &snapshot)
{
    if (m_s.entered) {
        if (auto v = roomInt(snapshot.value(QStringLiteral("viewers"))))
            m_s.viewers = *v;
        // Comparing with a JSON true accepts only a real boolean: a missing value, 1 or "true" all
        // give false. The other flags in these handlers are read the same way.
        m_s.muted = snapshot.value(QStringLiteral("muted")) == QJsonValue(true);
        // Emptied before the snapshot's lines are added, otherwise a rejoin would show the earlier
        // lines twice.
        m_s.chat.clear();
        for (const QJsonValue &line : snapshot.value(QStringLiteral("chat")).toArray())
            if (auto event = LiveEvent::from(line))
                addLine(*event);
        Level::setTop(m_s.top, snapshot, [this](int total) { m_s.topCount = total; });
        if (auto v = roomInt(snapshot.value(QStringLiteral("likes"))))
            m_s.likes = *v;
        // Assigned without a check, unlike the counts above: a snapshot with no pinned message has
        // to remove the one from before.
        m_s.pinned = roomMap(snapshot.value(QStringLiteral("pinned")));
        m_s.goals = snapshot.value(QStringLiteral("goals")).toArray();
        m_s.battle = roomMap(snapshot.value(QStringLiteral("battle")));
        m_s.isMod = snapshot.value(QStringLiteral("isMod")) == QJsonValue(true);
        LiveClub::setName(snapshot.value(QStringLiteral("club")));
        m_s.member = roomMap(snapshot.value(QStringLiteral("member")));
        m_s.guests = GuestsState::from(snapshot.value(QStringLiteral("guests")));
        // There is no earlier seat state to compare with on a join, hence the nullopt; onGuests
        // passes the previous state. These lines come after the replayed chat.
        if (m_s.guests)
            for (const QString &text : guestLines(std::nullopt, *m_s.guests, myId()))
                addLine(LiveEvent::system(text));
        // Cleared first, so that joining with no battle running leaves no seats from an earlier
        // one.
        m_s.otherGuests.clear();
        if (m_s.battle)
            m_s.otherGuests = battleOthersGuests(snapshot.value(QStringLiteral("othersGuests")),
                                                    snapshot.value(QStringLiteral("otherGuests")));
        // Runs after m_s.guests is set, since the feeds follow the seats stored there.
        m_feeds->sync(m_s.guests, myId());
        // A seat left over from an earlier visit is given up.
        if (!m_guestSelf && m_s.guests && m_s.guests->of(myId()))
            postSeatLeave();
    }
    // Outside the entered check, so the preview gets the effects as well. An object that fromJson
    // rejects leaves the current ones in place.
    if (snapshot.value(QStringLiteral("fx")).isObject())
        if (auto fx = LiveFxState::fromJson(snapshot.value(QStringLiteral("fx"))))
            m_s.fx = *fx;
}

void LiveRoom::onChat(const QJsonValue &p)
{
    if (!mine(p))
        return;
    if (auto line = LiveEvent::from(p)) {
        addLine(*line);
        redraw();
    }
}

// Updates the member data, the chat and the plus badge first and redraws once for them; the gift
// queue gets the line last.
void LiveRoom::onGift(const QJsonValue &p)
{
    if (!mine(p))
        return;
    const auto line = LiveEvent::from(p);
    if (!line)
        return;
    // The test for an empty myId() matters: without it, a line with no user id would match a
    // viewer with no id and overwrite m_s.member.
    if (line->userId() == myId() && !myId().isEmpty())
        if (auto member = Member::memberOf(line->user))
            m_s.member = member;
    addLine(*line);
    // A gift that names no recipient counts as one to the streamer.
    const QString to = line->toId().isEmpty() ? Format::plain(streamer().value(QStringLiteral("id"))) : line->toId();
    showPlus(to, line->coins());
    redraw();
    gifts()->add(*line);
}

void LiveRoom::showPlus(const QString &userId, qint64 coins)
{
    showGiftPlus(this, {m_s.plus, m_s.plusSeq, m_s.guests, Format::plain(streamer().value(QStringLiteral("id")))}, userId, coins,
                 [this] { redraw(); });
}

// No entered check here, so a preview follows the count too.
void LiveRoom::onViewers(const QJsonValue &p)
{
    if (!mine(p))
        return;
    if (auto v = roomInt(p.toObject().value(QStringLiteral("viewers"))))
        m_s.viewers = *v;
    redraw();
}

void LiveRoom::onEnded(const QJsonValue &p)
{
    if (!mine(p))
        return;
    // A preview whose owner gave an onGone callback hands over through gone() and stops: neither
    // m_s.ended nor exit() is reached. In the other cases the room marks itself ended, redraws and
    // then exits.
    if (!m_s.entered && m_params.onGone) {
        gone(t(QStringLiteral("Esta live já terminou")));
        return;
    }
    m_s.ended = true;
    redraw();
    exit();
}

void LiveRoom::onKicked(const QJsonValue &p)
{
    if (!mine(p))
        return;
    const QString text = p.toObject().value(QStringLiteral("blocked")) == QJsonValue(true)
        ? t(QStringLiteral("Esta live não está disponível para você"))
        : t(QStringLiteral("O streamer tirou você desta live"));
    // The same split as in onEnded, but here the reason is stored with setError() before exit().
    if (!m_s.entered && m_params.onGone) {
        gone(text);
        return;
    }
    setError(text);
    exit();
}

void LiveRoom::onMuted(const QJsonValue &p)
{
    if (!mine(p))
        return;
    const bool muted = p.toObject().value(QStringLiteral("muted")) == QJsonValue(true);
    // A repeated event with the same value stops here, so the notice appears once per change.
    // onMod does the same.
    if (muted == m_s.muted)
        return;
    m_s.muted = muted;
    redraw();
    Message::show(this, muted ? t(QStringLiteral("O streamer silenciou você nesta live"))
                              : t(QStringLiteral("O streamer liberou o chat para você de novo")));
}

void LiveRoom::onRestart(const QJsonValue &p)
{
    // Connects again only while the room is running; a restart that arrives at a stopped room is
    // ignored.
    if (mine(p) && m_s.running)
        connect();
}

void LiveRoom::onFx(const QJsonValue &p)
{
    if (!mine(p))
        return;
    if (auto fx = LiveFxState::fromJson(p)) {
        m_s.fx = *fx;
        redraw();
    }
}

void LiveRoom::onTop(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    Level::setTop(m_s.top, p.toObject(), [this](int total) { m_s.topCount = total; });
    redraw();
}

void LiveRoom::onEntered(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    // Goes straight to the entry queue: it changes no field of m_s, so there is no redraw.
    entries()->add(p.toObject());
}

void LiveRoom::onLevelUp(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    if (auto line = LiveEvent::from(p)) {
        addLine(*line);
        redraw();
    }
}

void LiveRoom::onMember(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    const auto line = LiveEvent::from(p);
    if (!line)
        return;
    if (line->userId() == myId() && !myId().isEmpty() && Member::memberOf(line->user))
        m_s.member = line->member();
    addLine(*line);
    redraw();
}

void LiveRoom::onClub(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    LiveClub::setName(p.toObject().value(QStringLiteral("club")));
}

void LiveRoom::onMemberTask(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    const QJsonObject o = p.toObject();
    // A payload without member data keeps the old data, yet the message is still shown, with +0 if
    // the points are missing too.
    if (auto member = roomMap(o.value(QStringLiteral("member"))))
        m_s.member = member;
    redraw();
    Message::show(this, t(QStringLiteral("Tarefa de membro: +{0} pontos"), {roomInt(o.value(QStringLiteral("points"))).value_or(0)}));
}

void LiveRoom::onLikes(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    const QJsonObject o = p.toObject();
    const int added = Json::wholeInt(o.value(QStringLiteral("added")), 0);
    // Only the share that likeSender() counts as other people's is sent up as hearts; the total
    // below is handled separately.
    const int others = likeSender()->othersIn(added);
    // Keeps the larger number, so a late event cannot make the count fall: with 120 stored, a
    // total of 115 leaves 120, and 130 raises it. joinedRoom, in contrast, sets the count
    // outright.
    if (auto total = roomInt(o.value(QStringLiteral("likes"))))
        m_s.likes = std::max(m_s.likes, *total);
    redraw();
    m_screen->burstHearts(others);
}

void LiveRoom::onPinned(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    // An absent or null value unpins the message.
    m_s.pinned = roomMap(p.toObject().value(QStringLiteral("pinned")));
    redraw();
}

void LiveRoom::onGoals(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    // Replaces the whole list; anything but an array becomes an empty one and clears the goals.
    m_s.goals = p.toObject().value(QStringLiteral("goals")).toArray();
    redraw();
}

void LiveRoom::onMod(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    const bool mod = p.toObject().value(QStringLiteral("mod")) == QJsonValue(true);
    if (mod == m_s.isMod)
        return;
    m_s.isMod = mod;
    redraw();
    Message::show(this, mod ? t(QStringLiteral("Você agora é moderador desta live."))
                            : t(QStringLiteral("Você não é mais moderador desta live.")));
}

void LiveRoom::onBattle(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered)
        return;
    const QJsonObject o = p.toObject();
    // The old ids and the old battle are read before m_s.battle is overwritten, because the steps
    // below compare both sides. Going from rivals A and B to B and C drops A's seats, keeps B's
    // and loads C's.
    const QStringList before = battleOtherLiveIds(m_s.battle, liveId());
    const std::optional<QJsonObject> old = m_s.battle;
    // Remembers whether the result was already in, so further updates of a finished battle do not
    // add the result line again.
    const bool hadResult = old && old->value(QStringLiteral("status")) == QJsonValue(QStringLiteral("RESULT"));
    m_s.battle = roomMap(o.value(QStringLiteral("battle")));
    const QStringList after = battleOtherLiveIds(m_s.battle, liveId());
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString &id : m_s.otherGuests.keys())
        if (!after.contains(id))
            m_s.otherGuests.remove(id);
    battleFrozenLines(m_s.chat, old, m_s.battle, o, liveId());
    if (!hadResult)
        battleResultLine(m_s.chat, m_s.battle, liveId());
    redraw();
    for (const QString &id : after)
        if (!before.contains(id))
            loadOtherGuests(id);
}

void LiveRoom::loadOtherGuests(const QString &otherId)
{
    Api::get(Api::path(QStringLiteral("/live/{}/guests"), {otherId}))->then(this, [this, otherId](const ApiResult &r) {
        // The battle may have changed while the request was under way, so the id is checked
        // against the present battle; a reply for a rival that has left is dropped.
        if (!r.ok() || !shown() || !battleOtherLiveIds(m_s.battle, liveId()).contains(otherId))
            return;
        if (auto state = GuestsState::from(r.value())) {
            m_s.otherGuests.insert(otherId, *state);
            redraw();
        }
    });
}

void LiveRoom::onGuests(const QJsonValue &p)
{
    if (!p.isObject() || !shown() || !m_s.entered)
        return;
    const QJsonValue idValue = p.toObject().value(QStringLiteral("liveId"));
    if (!idValue.isString() && !idValue.isDouble())
        return;
    const QString id = Format::plain(idValue);
    auto state = GuestsState::from(p);
    // A payload of the wrong shape leaves the state as it was.
    if (!state)
        return;
    // Seats of another live are kept only while it takes part in the current battle. They never
    // reach this room's chat, seats or feeds.
    if (id != liveId()) {
        if (battleOtherLiveIds(m_s.battle, liveId()).contains(id)) {
            m_s.otherGuests.insert(id, *state);
            redraw();
        }
        return;
    }
    // Compares the old seats with the new, so it has to run before m_s.guests is replaced.
    for (const QString &text : guestLines(m_s.guests, *state, myId()))
        addLine(LiveEvent::system(text));
    m_s.guests = state;
    redraw();
    m_feeds->sync(m_s.guests, myId());
    // A state that no longer lists the viewer ends their own seat, but only once it has started;
    // before that, such a state is passed to apply() like the others.
    if (m_guestSelf && m_guestSelf->started() && !state->of(myId()))
        m_guestSelf->end();
    else if (m_guestSelf)
        m_guestSelf->apply(*state);
}

void LiveRoom::onGuestAccepted(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered || m_guestSelf)
        return;
    // A seat is taken only for a request still waiting or an invitation
    // being answered; after a withdrawal (failed or raced) the camera and
    // microphone stay closed and the seat is given back.
    if (m_s.guestRequest == QStringLiteral("REQUESTED") || m_answeringInvite) {
        startSelf();
        return;
    }
    postSeatLeave();
}

void LiveRoom::onGuestInvite(const QJsonValue &p)
{
    if (!mine(p) || !m_s.entered || m_guestSelf)
        return;
    const QJsonValue streamerValue = p.toObject().value(QStringLiteral("streamer"));
    if (!streamerValue.isObject())
        return;
    // The dialog's answer and the server's reply both come later, when the room may be gone, so
    // each callback tests this pointer first.
    QPointer<LiveRoom> self(this);
    GuestDialogs::showGuestInvite(this, streamerValue.toObject(), [self](bool accept) {
        if (!self || !self->shown())
            return;
        // Set before the request goes out: if the accepted event arrives ahead of the reply,
        // onGuestAccepted finds the flag and takes the seat instead of giving it back.
        self->m_answeringInvite = accept;
        Message::guard(self, Api::post(Api::path(QStringLiteral("/live/{}/guests/answer"), {self->liveId()}),
                                       {{QStringLiteral("accept"), accept}}),
                       [self, accept](bool ok, const QJsonValue &reply) {
                           if (!self)
                               return;
                           // A successful request is not enough to open the seat; the reply must
                           // also say ACCEPTED and the room must still be shown.
                           if (accept && ok && reply.toObject().value(QStringLiteral("status")) == QJsonValue(QStringLiteral("ACCEPTED"))
                               && self->shown())
                               self->startSelf();
                           self->m_answeringInvite = false;
                       });
    });
}

void LiveRoom::onGuestDeclined(const QJsonValue &p)
{
    // Only a request still waiting can be declined. After a withdrawal guestRequest differs from
    // REQUESTED and the event is ignored.
    if (!mine(p) || m_s.guestRequest != QStringLiteral("REQUESTED"))
        return;
    m_s.guestRequest.reset();
    redraw();
    Message::show(this, t(QStringLiteral("O streamer não aceitou seu pedido agora.")));
}

void LiveRoom::onGuestRemoved(const QJsonValue &p)
{
    if (!mine(p))
        return;
    if (m_guestSelf)
        m_guestSelf->end(p.toObject().value(QStringLiteral("away")) == QJsonValue(true)
                             ? t(QStringLiteral("Você ficou muito tempo fora da live e saiu da janelinha."))
                             : t(QStringLiteral("O streamer tirou você da janelinha.")));
    // mine() already asked for a shown room, so this second test matters only if end() changed
    // that.
    if (shown()) {
        m_s.guestRequest.reset();
        redraw();
    }
}

} // namespace tamvo::app
