// The studio's realtime events on air, its gift badges, tier and
// moderators, and the camera look it tells the viewers about. Every handler
// takes only a map for this broadcast while the page is shown.
#include "studio/LiveStudio.h"
#include "core/Json.h"
#include "guests/BattleSheets.h"
#include "guests/BattleDialogs.h"

#include "guests/GiftPlusShow.h"
#include "guests/GuestLines.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftAnnounce.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"
#include "live/Level.h"
#include "live/Member.h"
#include "look/LiveFxLook.h"
#include "look/LiveFxTracker.h"
#include "media/LiveMediaPublisher.h"
#include "profile/Report.h"
#include "studio/LiveStudioScreen.h"
#include "ui/Message.h"

namespace tamvo::app {

namespace {
// Turns realtime events into page state, and sends the camera look and battle actions the other
// way. listen() pairs the names from events() with handlers by position and keeps the subscription
// ids that unlisten() gives back. Most handlers accept a payload through ours(), change m_s and
// redraw; the guest and battle handlers also take news of other broadcasts and do their own
// checks. A battle starts as m_s.pendingBattle, and once onBattle() stores a linked one in
// m_s.battle, the pending record is dropped.
QString eventText(const char *text) { return t(QString::fromUtf8(text)); }
} // namespace

const QStringList &LiveStudio::events()
{
    // The position ties a name to its handler in listen(). Positions 6 and 7, level up and member,
    // both lead to onChatLine() there, so a name can't be moved or added without the same change
    // in that table.
    static const QStringList names = {
        QStringLiteral("live:chat"),       QStringLiteral("live:gift"),          QStringLiteral("live:viewers"),
        QStringLiteral("live:ended"),      QStringLiteral("live:top"),           QStringLiteral("live:entered"),
        QStringLiteral("live:levelup"),    QStringLiteral("live:member"),        QStringLiteral("live:club"),
        QStringLiteral("live:likes"),      QStringLiteral("live:pinned"),        QStringLiteral("live:goals"),
        QStringLiteral("live:battle"),     QStringLiteral("battle:invite"),      QStringLiteral("battle:update"),
        QStringLiteral("battle:request"),  QStringLiteral("live:guests"),        QStringLiteral("live:guestRequests"),
        QStringLiteral("live:guestDeclined"),
    };
    return names;
}

bool LiveStudio::ours(const QJsonValue &payload) const
{
    if (!payload.isObject() || !shown())
        return false;
    const QJsonValue id = payload.toObject().value(QStringLiteral("liveId"));
    // The id may come as a string or a number and is compared as text. Other types, and a missing
    // id, are refused.
    if (!id.isString() && !id.isDouble())
        return false;
    // In the preview there is no id yet, and the first test keeps an empty one from matching.
    return !liveId().isEmpty() && Format::plain(id) == liveId();
}

void LiveStudio::listen()
{
    // A second round of subscriptions would run each handler twice and double the chat lines.
    if (m_listening)
        return;
    m_listening = true;
    GiftFx::prefetch();
    GiftAnnounce::attach(this, std::nullopt, {}, 58);
    // Kept apart from m_subs because this is a Qt connection, which unlisten() has to cut in its
    // own way.
    m_blockedWatch = connect(Report::blockedNow(), &BlockedNow::changed, this, [this] { onBlockedNow(); });
    using Handler = void (LiveStudio::*)(const QJsonValue &);
    static const Handler handlers[] = {
        &LiveStudio::onChatLine,    &LiveStudio::onGift,        &LiveStudio::onViewers,     &LiveStudio::onEnded,
        &LiveStudio::onTop,         &LiveStudio::onEntered,     &LiveStudio::onChatLine,    &LiveStudio::onChatLine,
        &LiveStudio::onClub,        &LiveStudio::onLikes,       &LiveStudio::onPinned,      &LiveStudio::onGoals,
        &LiveStudio::onBattle,      &LiveStudio::onBattleInvite, &LiveStudio::onBattleUpdate, &LiveStudio::onBattleRequest,
        &LiveStudio::onGuests,      &LiveStudio::onGuestRequests, &LiveStudio::onGuestDeclined,
    };
    // Catches a changed table but not a changed name list. The loop runs over events(), so both
    // must have the same length.
    static_assert(std::size(handlers) == 19);
    for (int i = 0; i < events().size(); ++i) {
        const Handler h = handlers[i];
        // The lambda copies this round's handler, and the returned id is the only means of
        // unsubscribing later.
        m_subs.append(Realtime::instance()->on(events().at(i), this, [this, h](const QJsonValue &p) { (this->*h)(p); }));
    }
}

void LiveStudio::unlisten()
{
    if (!m_listening)
        return;
    // Cleared first, so a nested call returns at once. A later listen() can then subscribe afresh.
    m_listening = false;
    GiftAnnounce::detach(this);
    QObject::disconnect(m_blockedWatch);
    for (int id : std::as_const(m_subs))
        Realtime::instance()->off(id);
    m_subs.clear();
    m_feeds->clear();
    // The preview has joined no room, so without an id there is nothing to leave.
    if (!liveId().isEmpty())
        Realtime::instance()->leave(liveId());
}

void LiveStudio::onChatLine(const QJsonValue &p)
{
    if (!ours(p))
        return;
    // A payload that makes no usable line is dropped without a redraw.
    if (auto line = LiveEvent::from(p)) {
        LiveParts::addLiveEvent(m_s.chat, *line);
        redraw();
    }
}

void LiveStudio::onGift(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const auto line = LiveEvent::from(p);
    if (!line)
        return;
    LiveParts::addLiveEvent(m_s.chat, *line);
    // A gift that names no receiver is for the streamer, so the badge goes to myId(). A gift to a
    // guest puts it on that guest.
    showPlus(line->toId().isEmpty() ? myId() : line->toId(), line->coins());
    redraw();
    // Queued last, when the chat line and the badge are already on the page.
    gifts()->add(*line);
}

void LiveStudio::showPlus(const QString &userId, qint64 coins)
{
    showGiftPlus(this, {m_s.plus, m_s.plusSeq, m_s.guests, myId()}, userId, coins, [this] { redraw(); });
}

void LiveStudio::onViewers(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonValue v = p.toObject().value(QStringLiteral("viewers"));
    // A value that is no whole number shows as 0. onLikes() differs and keeps its last good total.
    m_s.viewers = Json::whole(v, 0);
    redraw();
}

void LiveStudio::onEnded(const QJsonValue &p)
{
    // Repeats do no harm: if end() already had its reply, m_s.done makes finished() return at
    // once.
    if (ours(p))
        finished(eventText("A live foi encerrada."));
}

void LiveStudio::onTop(const QJsonValue &p)
{
    if (!ours(p))
        return;
    // The list is updated in place, while the total comes back through the callback.
    Level::setTop(m_s.top, p.toObject(), [this](int total) { m_s.topCount = total; });
    redraw();
}

void LiveStudio::onEntered(const QJsonValue &p)
{
    if (ours(p))
        entries()->add(p.toObject());
}

void LiveStudio::onClub(const QJsonValue &p)
{
    if (ours(p))
        LiveClub::setName(p.toObject().value(QStringLiteral("club")));
}

void LiveStudio::onLikes(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonObject o = p.toObject();
    const QJsonValue likes = o.value(QStringLiteral("likes"));
    // An unreadable total leaves the old one standing, yet the hearts below may still fly.
    if (const auto total = Json::whole(likes))
        m_s.likes = *total;
    const QJsonValue added = o.value(QStringLiteral("added"));
    redraw();
    // The total and the burst are separate: likes 120 with added 5 shows 120 and sends up five
    // hearts. A missing added counts as 0.
    m_screen->burstHearts(Json::wholeInt(added, 0));
}

void LiveStudio::onPinned(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonValue pinned = p.toObject().value(QStringLiteral("pinned"));
    // Anything but a map, null included, means that nothing is pinned now.
    m_s.pinned = pinned.isObject() ? std::optional(pinned.toObject()) : std::nullopt;
    redraw();
}

void LiveStudio::onGoals(const QJsonValue &p)
{
    if (!ours(p))
        return;
    // The whole list is replaced. A missing or malformed one becomes empty and clears the goals.
    m_s.goals = p.toObject().value(QStringLiteral("goals")).toArray();
    redraw();
}

void LiveStudio::onGuests(const QJsonValue &p)
{
    // ours() is not used here because guests of the other broadcasts in a battle are wanted as
    // well.
    if (!p.isObject() || !shown())
        return;
    const QJsonValue idValue = p.toObject().value(QStringLiteral("liveId"));
    if (!idValue.isString() && !idValue.isDouble())
        return;
    const QString id = Format::plain(idValue);
    auto state = GuestsState::from(p);
    // A payload of the wrong shape leaves the state as it was.
    if (!state)
        return;
    if (id != liveId() || liveId().isEmpty()) {
        // News of another broadcast counts only while it shares the battle. In broadcast 7
        // battling 9, a payload for 9 is stored and one for 12 is dropped.
        if (battleOtherLiveIds(m_s.battle, liveId()).contains(id)) {
            m_s.othersGuests.insert(id, *state);
            redraw();
        }
        return;
    }
    // The lines come from comparing the old guests with the new, so this must run before
    // m_s.guests is replaced.
    for (const QString &text : guestLines(m_s.guests, *state, myId()))
        LiveParts::addLiveEvent(m_s.chat, LiveEvent::system(text));
    m_s.guests = state;
    redraw();
    // The feeds and the tier both read m_s.guests, so they follow the assignment.
    m_feeds->sync(m_s.guests, myId());
    applyTier();
}

void LiveStudio::onGuestRequests(const QJsonValue &p)
{
    if (!ours(p))
        return;
    // The event brings the full list, so only its growth shows that someone new has asked. Going
    // from 1 to 2 announces a request; going from 2 to 1, as after an answer, stays silent.
    const qsizetype before = m_s.requests.size();
    m_s.requests = p.toObject().value(QStringLiteral("requests")).toArray();
    redraw();
    if (m_s.requests.size() > before && !m_s.requests.isEmpty()) {
        // Takes the last entry as the newest. If two requests arrive in one event, only the last
        // is announced.
        const QJsonValue user = m_s.requests.last().toObject().value(QStringLiteral("user"));
        Message::show(this, t(QStringLiteral("{0} pediu para entrar na janelinha."),
                              {Format::safeText(user.toObject().value(QStringLiteral("nickname")))}));
    }
}

void LiveStudio::onGuestDeclined(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonValue user = p.toObject().value(QStringLiteral("user"));
    if (user.isObject())
        Message::show(this, t(QStringLiteral("{0} recusou o convite."),
                              {Format::safeText(user.toObject().value(QStringLiteral("nickname")))}));
}

void LiveStudio::onBlockedNow()
{
    const QStringList list = Report::blockedNow()->value();
    if (list.isEmpty() || !shown())
        return;
    // The newest block is the last in the list, and only that person's lines are removed, gifts
    // included.
    const QString blocked = list.last();
    m_s.chat.removeIf([&](const LiveEvent &line) { return line.userId() == blocked; });
    redraw();
}

void LiveStudio::applyTier()
{
    // Before any guest state has arrived the publisher keeps its present quality.
    if (m_s.guests)
        m_publisher->setQuality(m_s.guests->hostTier, m_s.guests->kbps);
}

void LiveStudio::loadModerators()
{
    Api::get(QStringLiteral("/live/moderators"))->then(this, [this](const ApiResult &result) {
        if (!result.ok() || !shown())
            return;
        // The reply replaces the set, so someone who lost the rights elsewhere disappears here. A
        // failed call keeps the old set.
        m_s.moderators.clear();
        for (const QJsonValue &row : result.value().toObject().value(QStringLiteral("rows")).toArray())
            m_s.moderators.insert(Format::plain(row.toObject().value(QStringLiteral("id"))));
        redraw();
    });
}

// ---- the camera look ----------------------------------------------------------

void LiveStudio::applyFx()
{
    LiveLook *look = LiveLook::instance();
    // With effects attached to the publisher the look is applied on this side, and the state sent
    // to the viewers says none for both. Otherwise the chosen names are copied into that state and
    // sent.
    if (m_publisher->fxAttached) {
        m_s.fx.filter = QStringLiteral("none");
        m_s.fx.sticker = QStringLiteral("none");
        look->apply();
    } else {
        m_s.fx.filter = look->filter;
        m_s.fx.sticker = look->sticker;
    }
    // Reads the value set just above, so with attached effects the tracker is stopped even when a
    // sticker is chosen.
    if (m_s.fx.sticker == QLatin1String("none"))
        tracker()->stop();
    else
        tracker()->start(m_publisher->videoTrack());
    redraw();
    sendFx();
}

void LiveStudio::sendFx()
{
    // In the preview and during a start there is nobody to tell, though applyFx() still changes
    // the look on this page.
    if (liveId().isEmpty() || m_s.starting)
        return;
    Realtime::instance()->fx(liveId(), m_s.fx.toJson());
}

void LiveStudio::onFaces(const QList<FaceBox> &faces)
{
    if (!shown())
        return;
    // Positions travel in the same state as filter and sticker, so each report from the tracker
    // sends the whole look again.
    m_s.fx.faces = faces;
    redraw();
    sendFx();
}

void LiveStudio::onSlowFx()
{
    LiveLook *look = LiveLook::instance();
    if (!shown() || !look->slowFx())
        return;
    // Copied before the reset below empties it. The reset keeps the same step from being announced
    // twice.
    const QString step = *look->slowFx();
    look->setSlowFx(std::nullopt);
    // Any step other than bg gets the text about the lighter smoothing.
    Message::show(this, step == QLatin1String("bg")
                            ? eventText("Seu aparelho ficou sem fôlego: desligamos o fundo para a live não travar.")
                            : eventText("Seu aparelho ficou sem fôlego: deixamos o Suavizar mais leve para a live não travar."));
}

// ---- battles: the battle button, invitations, start requests, the record ----
namespace {
// Gives no value when the payload holds no battle map. onBattle() takes that as the end of the
// link, while the other handlers ignore the event.
std::optional<QJsonObject> studioBattleOf(const QJsonValue &payload)
{
    const QJsonValue b = payload.toObject().value(QStringLiteral("battle"));
    return b.isObject() ? std::optional(b.toObject()) : std::nullopt;
}
// Both this and studioStatus() give an empty text without a battle, so callers can compare without
// testing first.
QString studioBattleId(const BattleRecord &battle) { return battle ? battleIdText(battle->value(QStringLiteral("id"))) : QString(); }
QString studioStatus(const BattleRecord &battle) { return battle ? battle->value(QStringLiteral("status")).toString() : QString(); }
int studioSize(const QJsonObject &battle)
{
    const QJsonValue size = battle.value(QStringLiteral("size"));
    // A record without a usable size counts as a battle of two.
    return Json::wholeInt(size, 2);
}
QString studioNick(const QJsonObject &member)
{
    return Format::safeText(battleMap(member.value(QStringLiteral("streamer"))).value(QStringLiteral("nickname")));
}
} // namespace

void LiveStudio::battleCall(const QString &verb, const QJsonObject &body, Message::Guarded done)
{
    // The linked battle goes before the pending one. One of them must exist, or the path has no
    // id.
    const QString id = studioBattleId(m_s.battle ? m_s.battle : m_s.pendingBattle);
    Message::guard(this, Api::post(Api::path(QStringLiteral("/live/battle/{}/") + verb, {id}), body), std::move(done));
}

void LiveStudio::keepPending(const std::optional<QJsonObject> &battle)
{
    if (m_s.battle)
        return;
    m_s.pendingBattle = battle;
    redraw();
}

QString LiveStudio::inviteText(const QJsonObject &pending) const
{
    const QStringList invited = battleInvitedNames(pending);
    // With two sides there is one name to wait for, and value(0) gives an empty text if the list
    // has none.
    if (studioSize(pending) <= 2) {
        const QString name = invited.value(0);
        return battleTogether(pending) ? t(QStringLiteral("Esperando {0} aceitar a live juntos..."), {name})
                                       : t(QStringLiteral("Esperando {0} aceitar a batalha..."), {name});
    }
    // In a larger battle the names still invited come first. Once none is left but places are, the
    // host is told to invite someone else and the others just to wait.
    if (!invited.isEmpty())
        return t(QStringLiteral("Esperando {0} aceitar..."), {joinNames(invited)});
    return battleIsHost(pending, liveId()) ? t(QStringLiteral("Vaga aberta: toque em Convites para chamar outra pessoa."))
                                           : t(QStringLiteral("Esperando mais lives..."));
}

void LiveStudio::openBattle()
{
    if (!onAir())
        return;
    QPointer<LiveStudio> self(this);
    // The button has four outcomes: with no battle it opens the invitation sheet, with a pending
    // pair it offers to cancel, with a larger pending one it opens the lobby, and with a linked
    // battle it opens the menu.
    if (!m_s.battle && !m_s.pendingBattle) {
        BattleInviteSheet::open(this, liveId(), false, [self](std::optional<QJsonObject> battle) {
            if (battle && self && self->shown())
                self->keepPending(battle);
        });
        return;
    }
    if (!m_s.battle && studioSize(*m_s.pendingBattle) <= 2) {
        Message::confirm(this, t(QStringLiteral("Cancelar convite")),
                         battleTogether(m_s.pendingBattle) ? t(QStringLiteral("O convite deixa de valer."))
                                                           : t(QStringLiteral("O convite de batalha deixa de valer.")),
                         t(QStringLiteral("Cancelar convite")), [self](bool yes) {
                             if (!yes || !self || !self->shown())
                                 return;
                             self->battleCall(QStringLiteral("decline"), {}, [self](bool ok, const QJsonValue &) {
                                 if (ok && self && self->shown()) {
                                     // The pill goes only after the service confirmed, so a failed
                                     // cancel leaves the invitation visible.
                                     self->m_s.pendingBattle.reset();
                                     self->redraw();
                                 }
                             });
                         });
        return;
    }
    if (!m_s.battle) {
        showBattleLobby(this, m_s.pendingBattle, liveId(), [self](std::optional<QJsonObject> battle) {
            if (battle && self && self->shown())
                self->keepPending(battle);
        });
        return;
    }
    // The menu works on this copy, so a choice applies to the battle it was opened for even if
    // m_s.battle changes meanwhile.
    const BattleRecord held = m_s.battle;
    showBattleMenu(this, held, liveId(), [self, held](std::optional<QString> choice) {
        if (!choice || !self || !self->shown())
            return;
        const QString id = studioBattleId(held);
        auto post = [self, id](const QString &verb, const QJsonObject &body = {}) {
            Message::guard(self, Api::post(Api::path(QStringLiteral("/live/battle/{}/") + verb, {id}), body));
        };
        if (*choice == QLatin1String("start")) {
            // When the other side has already asked to start, choosing start accepts that request.
            // Otherwise the format is chosen first and its body goes along with the new request.
            if (battleRequest(held, self->liveId()) == QLatin1String("theirs"))
                return post(QStringLiteral("start"), {{QStringLiteral("accept"), true}});
            showBattleFormat(self, held, self->liveId(), [self, post](std::optional<QJsonObject> body) {
                if (body && self && self->shown())
                    post(QStringLiteral("start"), *body);
            });
        } else if (*choice == QLatin1String("cancel")) {
            // Withdrawing uses the same verb as refusing.
            post(QStringLiteral("decline"));
        } else if (*choice == QLatin1String("end")) {
            // Only a running battle asks first, since ending it fixes the score. In any other
            // status nothing would be lost.
            if (studioStatus(held) != QLatin1String("ACTIVE"))
                return post(QStringLiteral("end"));
            Message::confirm(self, t(QStringLiteral("Encerrar batalha")),
                             t(QStringLiteral("A batalha termina agora com o placar atual. Vocês continuam conectados.")),
                             t(QStringLiteral("Encerrar")), [self, post](bool yes) {
                                 if (yes && self && self->shown())
                                     post(QStringLiteral("end"));
                             }, true);
        } else if (*choice == QLatin1String("leave")) {
            // With two or more other broadcasts the battle goes on without this one, so the
            // wording is about leaving. With a single other one the link itself ends for both.
            const bool several = battleOtherLiveIds(held, self->liveId()).size() > 1;
            Message::confirm(self, several ? t(QStringLiteral("Sair da batalha")) : t(QStringLiteral("Desconectar")),
                             several ? t(QStringLiteral("Sua live sai da batalha e as outras continuam."))
                                     : t(QStringLiteral("As duas lives voltam ao normal agora.")),
                             several ? t(QStringLiteral("Sair"), {}, "leave") : t(QStringLiteral("Desconectar")), [self, post](bool yes) {
                                 if (yes && self && self->shown())
                                     post(QStringLiteral("leave"));
                             }, true);
        }
    });
}

void LiveStudio::onBattleInvite(const QJsonValue &p)
{
    const auto battle = studioBattleOf(p);
    // Someone already in a linked battle isn't asked. The payload is about another broadcast's
    // invitation, so ours() isn't consulted.
    if (!battle || !shown() || m_s.battle)
        return;
    const QString id = studioBattleId(battle);
    QPointer<LiveStudio> self(this);
    showBattleInvite(this, battle, liveId(), std::nullopt, [self, id](bool accept) {
        if (!self || !self->shown())
            return;
        const QString verb = accept ? QStringLiteral("accept") : QStringLiteral("decline");
        Message::guard(self, Api::post(Api::path(QStringLiteral("/live/battle/{}/") + verb, {id})),
                       [self, accept](bool ok, const QJsonValue &v) {
                           const auto answer = studioBattleOf(v);
                           // Only an answer still marked INVITED is kept, meaning that others have
                           // yet to reply. A battle that has gone further arrives through
                           // onBattle().
                           if (ok && accept && self && self->shown() && answer && studioStatus(answer) == QLatin1String("INVITED"))
                               self->keepPending(answer);
                       });
    });
}

void LiveStudio::onBattleRequest(const QJsonValue &p)
{
    const auto battle = studioBattleOf(p);
    if (!battle || !shown())
        return;
    const QString by = battleIdText(battleMap(battle->value(QStringLiteral("request"))).value(QStringLiteral("by")));
    QJsonObject from;
    // The asker is given by slot, so the members are searched for it. If none matches, the dialog
    // gets an empty map.
    for (const QJsonObject &m : battleAllMembers(battle))
        if (battleIdText(m.value(QStringLiteral("slot"))) == by) {
            from = battleMap(m.value(QStringLiteral("streamer")));
            break;
        }
    const QString id = studioBattleId(battle);
    QPointer<LiveStudio> self(this);
    showBattleInvite(this, battle, liveId(), from, [self, id](bool accept) {
        if (!self || !self->shown())
            return;
        if (accept)
            Message::guard(self, Api::post(Api::path(QStringLiteral("/live/battle/{}/start"), {id}), {{QStringLiteral("accept"), true}}));
        else
            Api::post(Api::path(QStringLiteral("/live/battle/{}/decline"), {id})); // a failure tells nothing
    });
}

void LiveStudio::onBattleUpdate(const QJsonValue &p)
{
    const auto battle = studioBattleOf(p);
    if (!battle || !shown())
        return;
    // Three kinds of payload arrive here: a start request that ended, marked by a string in
    // request; an invitation that is over, with a status other than INVITED; and an invitation
    // still open in which somebody answered.
    const QJsonObject o = p.toObject();
    const QString id = studioBattleId(battle);
    const QString status = studioStatus(battle);
    const QJsonValue request = o.value(QStringLiteral("request"));
    if (request.isString()) {
        // The end of a request matters only for the battle this page holds.
        if (!m_s.battle || studioBattleId(m_s.battle) != id)
            return;
        // Names the broadcast that answered. When it is missing, as it may be after a timeout, the
        // names still waiting stand in for it.
        const QString by = battleIdText(o.value(QStringLiteral("by")));
        QString name;
        if (!by.isEmpty()) {
            if (const auto m = battleMe(m_s.battle, by))
                name = studioNick(*m);
        } else {
            name = joinNames(battleWaitingNames(m_s.battle, liveId()));
        }
        // Clears the request in the held record, so the battle menu no longer treats it as open.
        m_s.battle->insert(QStringLiteral("request"), QJsonValue());
        redraw();
        // A request that ended, however, takes its dialog with it: an
        // answer to it could only fail.
        closeBattleAsk(id);
        // A refusal by this broadcast itself gets no notice, since the streamer has just given
        // that answer.
        const QString fate = request.toString();
        // Without a name to put in it, a notice says what happened and not who.
        if (fate == QLatin1String("DECLINED") && by != liveId())
            Message::show(this, name.isEmpty() ? t(QStringLiteral("O pedido de batalha foi recusado."))
                                               : t(QStringLiteral("{0} recusou a batalha."), {name}));
        else if (fate == QLatin1String("EXPIRED"))
            Message::show(this, name.isEmpty() ? t(QStringLiteral("O pedido de batalha não foi respondido a tempo."))
                                               : t(QStringLiteral("{0} não respondeu ao pedido de batalha."), {name}));
        return;
    }
    // This broadcast's own place in the record; the status stays empty when it isn't a member.
    const auto me = battleMe(battle, liveId());
    const QString mine = me ? me->value(QStringLiteral("status")).toString() : QString();
    const bool samePending = m_s.pendingBattle && studioBattleId(m_s.pendingBattle) == id;
    if (status != QLatin1String("INVITED")) {
        // These three mean the invitation can't be accepted any more, so an open question about it
        // goes away even when nothing is pending here.
        if (status == QLatin1String("CANCELED") || status == QLatin1String("EXPIRED") || status == QLatin1String("DECLINED"))
            closeBattleAsk(id);
        if (!samePending)
            return;
        // Read from the pending record, which is emptied below.
        const int size = studioSize(*m_s.pendingBattle);
        QString name;
        // The first member that isn't this broadcast gives the name for the notice.
        for (const QJsonObject &m : battleAllMembers(battle))
            if (battleIdText(m.value(QStringLiteral("liveId"))) != liveId()) {
                name = studioNick(m);
                break;
            }
        const bool together = battleTogether(battle);
        // Any status past INVITED ends the waiting. One that isn't named below, such as ACTIVE,
        // does so without a notice.
        m_s.pendingBattle.reset();
        redraw();
        if (status == QLatin1String("DECLINED"))
            Message::show(this, together ? t(QStringLiteral("{0} recusou o convite."), {name}) : t(QStringLiteral("{0} recusou a batalha."), {name}));
        else if (status == QLatin1String("EXPIRED"))
            Message::show(this, size <= 2 ? t(QStringLiteral("{0} não respondeu ao convite."), {name})
                                          : t(QStringLiteral("Não começou: nem todos aceitaram a tempo.")));
        else if (status == QLatin1String("CANCELED"))
            Message::show(this, together ? t(QStringLiteral("O convite foi cancelado.")) : t(QStringLiteral("O convite de batalha foi cancelado.")));
        return;
    }
    if (mine == QLatin1String("ACCEPTED")) {
        // Only the host hears who refused, by comparing the stored record with the new one. A
        // member INVITED before and DECLINED now gives one notice; the next update finds DECLINED
        // stored and stays silent.
        if (samePending && battleIsHost(battle, liveId())) {
            for (const QJsonObject &m : battleAllMembers(battle)) {
                const auto before = battleMe(m_s.pendingBattle, battleIdText(m.value(QStringLiteral("liveId"))));
                if (!before || before->value(QStringLiteral("status")) != QJsonValue(QStringLiteral("INVITED")))
                    continue;
                const QString answered = m.value(QStringLiteral("status")).toString();
                if (answered == QLatin1String("DECLINED"))
                    Message::show(this, t(QStringLiteral("{0} recusou a batalha."), {studioNick(m)}));
                else if (answered == QLatin1String("EXPIRED"))
                    Message::show(this, t(QStringLiteral("{0} não respondeu ao convite."), {studioNick(m)}));
            }
        }
        // Must follow the comparison above, which needs the earlier record.
        m_s.pendingBattle = battle;
        redraw();
    } else if (me && mine != QLatin1String("INVITED")) {
        // This broadcast's own part is over although the invitation goes on for others. While its
        // status is still INVITED neither branch runs, and the open question stays.
        closeBattleAsk(id);
        if (samePending) {
            m_s.pendingBattle.reset();
            redraw();
        }
    }
}

void LiveStudio::onBattle(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonObject o = p.toObject();
    // This list and the copy below are taken before the new record is stored, because the later
    // steps compare the two.
    const QStringList before = battleOtherLiveIds(m_s.battle, liveId());
    const BattleRecord old = m_s.battle;
    const bool hadResult = studioStatus(old) == QLatin1String("RESULT");
    // A payload without a battle unlinks this broadcast.
    m_s.battle = studioBattleOf(p);
    if (m_s.battle)
        m_s.pendingBattle.reset();
    const QStringList after = battleOtherLiveIds(m_s.battle, liveId());
    // keys() returns a separate list, so entries can be removed during the loop. Guests of
    // broadcasts that left the battle are dropped.
    for (const QString &id : m_s.othersGuests.keys())
        if (!after.contains(id))
            m_s.othersGuests.remove(id);
    battleFrozenLines(m_s.chat, old, m_s.battle, o, liveId());
    // If the old record was already in RESULT, its line has been written, and further updates must
    // not add it again.
    if (!hadResult)
        battleResultLine(m_s.chat, m_s.battle, liveId());
    redraw();
    // Frozen without a battle means this broadcast was taken out. The heartbeat can report the
    // same freeze, and frozeOut() keeps the two from giving two notices.
    if (o.value(QStringLiteral("frozen")) == QJsonValue(true) && !m_s.battle)
        frozeOut();
    // Only newcomers are fetched: going from 9 to 9 and 12 asks for 12. After that onGuests()
    // keeps them up to date.
    for (const QString &id : after)
        if (!before.contains(id))
            loadOtherGuests(id);
}

void LiveStudio::loadOtherGuests(const QString &otherId)
{
    QPointer<LiveStudio> self(this);
    Api::get(Api::path(QStringLiteral("/live/{}/guests"), {otherId}))->then(this, [self, otherId](const ApiResult &r) {
        // The other broadcast may have left while the call ran. Storing its guests then would
        // bring back an entry that onBattle() had already removed.
        if (!r.ok() || !self || !self->shown() || !battleOtherLiveIds(self->m_s.battle, self->liveId()).contains(otherId))
            return;
        if (auto state = GuestsState::from(r.value())) {
            self->m_s.othersGuests.insert(otherId, *state);
            self->redraw();
        }
    });
}

} // namespace tamvo::app
