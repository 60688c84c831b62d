// The studio's realtime events on air, its gift badges, tier and
// moderators, and the camera look it tells the viewers about. Every handler
// takes only a map for this broadcast while the page is shown.
#include "studio/LiveStudio.h"

#include "guests/GuestLines.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftAnnounce.h"
#include "live/GiftFx.h"
#include "room/GiftQueue.h"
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
QString eventText(const char *text) { return t(QString::fromUtf8(text)); }
} // namespace

const QStringList &LiveStudio::events()
{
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
    if (!id.isString() && !id.isDouble())
        return false;
    return !liveId().isEmpty() && Format::plain(id) == liveId();
}

void LiveStudio::listen()
{
    if (m_listening)
        return;
    m_listening = true;
    GiftFx::prefetch();
    GiftAnnounce::attach(this, std::nullopt, {}, 58);
    m_blockedWatch = connect(Report::blockedNow(), &BlockedNow::changed, this, [this] { onBlockedNow(); });
    using Handler = void (LiveStudio::*)(const QJsonValue &);
    static const Handler handlers[] = {
        &LiveStudio::onChatLine,    &LiveStudio::onGift,        &LiveStudio::onViewers,     &LiveStudio::onEnded,
        &LiveStudio::onTop,         &LiveStudio::onEntered,     &LiveStudio::onChatLine,    &LiveStudio::onChatLine,
        &LiveStudio::onClub,        &LiveStudio::onLikes,       &LiveStudio::onPinned,      &LiveStudio::onGoals,
        &LiveStudio::onBattle,      &LiveStudio::onBattleEvent, &LiveStudio::onBattleEvent, &LiveStudio::onBattleEvent,
        &LiveStudio::onGuests,      &LiveStudio::onGuestRequests, &LiveStudio::onGuestDeclined,
    };
    static_assert(std::size(handlers) == 19);
    for (int i = 0; i < events().size(); ++i) {
        const Handler h = handlers[i];
        m_subs.append(Realtime::instance()->on(events().at(i), this, [this, h](const QJsonValue &p) { (this->*h)(p); }));
    }
}

void LiveStudio::unlisten()
{
    if (!m_listening)
        return;
    m_listening = false;
    GiftAnnounce::detach(this);
    QObject::disconnect(m_blockedWatch);
    for (int id : std::as_const(m_subs))
        Realtime::instance()->off(id);
    m_subs.clear();
    m_feeds->clear();
    if (!liveId().isEmpty())
        Realtime::instance()->leave(liveId());
}

void LiveStudio::onChatLine(const QJsonValue &p)
{
    if (!ours(p))
        return;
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
    showPlus(line->toId().isEmpty() ? myId() : line->toId(), line->coins());
    redraw();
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
    m_s.viewers = v.isDouble() ? qint64(v.toDouble()) : 0;
    redraw();
}

void LiveStudio::onEnded(const QJsonValue &p)
{
    if (ours(p))
        finished(eventText("A live foi encerrada."));
}

void LiveStudio::onTop(const QJsonValue &p)
{
    if (!ours(p))
        return;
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
    if (likes.isDouble())
        m_s.likes = qint64(likes.toDouble());
    const QJsonValue added = o.value(QStringLiteral("added"));
    redraw();
    m_screen->burstHearts(added.isDouble() ? int(added.toDouble()) : 0);
}

void LiveStudio::onPinned(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonValue pinned = p.toObject().value(QStringLiteral("pinned"));
    m_s.pinned = pinned.isObject() ? std::optional(pinned.toObject()) : std::nullopt;
    redraw();
}

void LiveStudio::onGoals(const QJsonValue &p)
{
    if (!ours(p))
        return;
    m_s.goals = p.toObject().value(QStringLiteral("goals")).toArray();
    redraw();
}

// Battles come with their own issue; until then the studio keeps the record
// the service pushes and shows nothing more of it.
void LiveStudio::onBattle(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const QJsonValue battle = p.toObject().value(QStringLiteral("battle"));
    m_s.battle = battle.isObject() ? std::optional(battle.toObject()) : std::nullopt;
    redraw();
}

void LiveStudio::onBattleEvent(const QJsonValue &) {}

void LiveStudio::onGuests(const QJsonValue &p)
{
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
        if (Battles::otherLiveIds(m_s.battle, liveId()).contains(id)) {
            m_s.othersGuests.insert(id, *state);
            redraw();
        }
        return;
    }
    for (const QString &text : guestLines(m_s.guests, *state, myId()))
        LiveParts::addLiveEvent(m_s.chat, LiveEvent::system(text));
    m_s.guests = state;
    redraw();
    m_feeds->sync(m_s.guests, myId());
    applyTier();
}

void LiveStudio::onGuestRequests(const QJsonValue &p)
{
    if (!ours(p))
        return;
    const qsizetype before = m_s.requests.size();
    m_s.requests = p.toObject().value(QStringLiteral("requests")).toArray();
    redraw();
    if (m_s.requests.size() > before && !m_s.requests.isEmpty()) {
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
    const QString blocked = list.last();
    m_s.chat.removeIf([&](const LiveEvent &line) { return line.userId() == blocked; });
    redraw();
}

void LiveStudio::applyTier()
{
    if (m_s.guests)
        m_publisher->setQuality(m_s.guests->hostTier, m_publisher->kbps);
}

void LiveStudio::loadModerators()
{
    Api::get(QStringLiteral("/live/moderators"))->then(this, [this](const ApiResult &result) {
        if (!result.ok() || !shown())
            return;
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
    if (m_publisher->fxAttached) {
        m_s.fx.filter = QStringLiteral("none");
        m_s.fx.sticker = QStringLiteral("none");
        look->apply();
    } else {
        m_s.fx.filter = look->filter;
        m_s.fx.sticker = look->sticker;
    }
    if (m_s.fx.sticker == QLatin1String("none"))
        tracker()->stop();
    else
        tracker()->start(m_publisher->videoTrack());
    redraw();
    sendFx();
}

void LiveStudio::sendFx()
{
    if (liveId().isEmpty() || m_s.starting)
        return;
    Realtime::instance()->fx(liveId(), m_s.fx.toJson());
}

void LiveStudio::onFaces(const QList<FaceBox> &faces)
{
    if (!shown())
        return;
    m_s.fx.faces = faces;
    redraw();
    sendFx();
}

void LiveStudio::onSlowFx()
{
    LiveLook *look = LiveLook::instance();
    if (!shown() || !look->slowFx())
        return;
    const QString step = *look->slowFx();
    look->setSlowFx(std::nullopt);
    Message::show(this, step == QLatin1String("bg")
                            ? eventText("Seu aparelho ficou sem fôlego: desligamos o fundo para a live não travar.")
                            : eventText("Seu aparelho ficou sem fôlego: deixamos o Suavizar mais leve para a live não travar."));
}

} // namespace tamvo::app
