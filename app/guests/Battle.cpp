/*
 * Answers questions about a battle between live rooms from its JSON record: who takes part, who is
 * on which side, how the score splits, how long is left and what text to show. The functions keep
 * no state. Member lists start at battleAllMembers(), and battleMembers() narrows them to those
 * who accepted, which most of the later functions build on. A live id passed in sets the point of
 * view, so the same record gives "win" to one room and "lose" to another. Absent records and
 * fields of the wrong type lead to empty or default answers. Two functions add lines to an event
 * list owned by the caller.
 */
#include "guests/Battle.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {
QString battleText(const QJsonValue &v) { return v.isString() ? v.toString() : QString(); }
QString battleStatusOf(const QJsonObject &m) { return battleText(m.value(QStringLiteral("status"))); }
bool battleAccepted(const QJsonObject &m) { return battleStatusOf(m) == QLatin1String("ACCEPTED"); }
QString battleLiveOf(const QJsonObject &m) { return battleIdText(m.value(QStringLiteral("liveId"))); }
QString battleNickOf(const QJsonObject &m)
{
    return Format::safeText(battleText(battleMap(m.value(QStringLiteral("streamer"))).value(QStringLiteral("nickname"))));
}
// The request when it is a map, and its "ready" ids as text.
QJsonObject battleRequestMap(const BattleRecord &battle)
{
    // With no battle or no request this is an empty object, so lookups in it yield undefined
    // values and callers need no check of their own.
    return battle ? battleMap(battle->value(QStringLiteral("request"))) : QJsonObject();
}
QStringList battleReady(const QJsonObject &request)
{
    QStringList ids;
    const QJsonValue ready = request.value(QStringLiteral("ready"));
    if (ready.isArray())
        for (const QJsonValue &v : ready.toArray())
            ids.append(battleIdText(v));
    return ids;
}
// Needs at least one name, since last() on an empty list is invalid; battleResultLine() checks
// that before calling. The names a, b and c become "a, b e c venceram a batalha!".
QString battleJoinLast(const QStringList &names)
{
    if (names.size() == 1)
        return t(QStringLiteral("{0} venceu a batalha!"), {names.first()});
    return t(QStringLiteral("{0} e {1} venceram a batalha!"), {names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last()});
}
std::optional<QDateTime> battleDateOf(const BattleRecord &battle, const QString &key)
{
    return battle ? Format::parseDate(battle->value(key)) : std::nullopt;
}
} // namespace

// Ids may come as text or as numbers, and comparing them as text lets both forms meet. Other
// types, null included, give an empty text.
QString battleIdText(const QJsonValue &value)
{
    return value.isString() || value.isDouble() ? Format::plain(value) : QString();
}

// Turns anything but an object into an empty one, which lets callers chain lookups into nested
// fields without testing each level.
QJsonObject battleMap(const QJsonValue &value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// Includes members whatever their status, so invited ones are here too. Entries that are not
// objects are skipped and the order of the record is kept.
QList<QJsonObject> battleAllMembers(const BattleRecord &battle)
{
    QList<QJsonObject> out;
    if (!battle)
        return out;
    const QJsonValue members = battle->value(QStringLiteral("members"));
    if (members.isArray())
        for (const QJsonValue &m : members.toArray())
            if (m.isObject())
                out.append(m.toObject());
    return out;
}

QList<QJsonObject> battleMembers(const BattleRecord &battle)
{
    QList<QJsonObject> out;
    for (const QJsonObject &m : battleAllMembers(battle))
        if (battleAccepted(m))
            out.append(m);
    return out;
}

// Searches members of any status, so a room that has been invited but has not accepted still finds
// itself. Use battleMembers() where acceptance matters.
std::optional<QJsonObject> battleMe(const BattleRecord &battle, const QString &liveId)
{
    for (const QJsonObject &m : battleAllMembers(battle))
        if (battleLiveOf(m) == liveId)
            return m;
    return std::nullopt;
}

QJsonObject battleStreamerOf(const BattleRecord &battle, const QString &liveId)
{
    const auto me = battleMe(battle, liveId);
    return me ? battleMap(me->value(QStringLiteral("streamer"))) : QJsonObject();
}

QStringList battleOtherLiveIds(const BattleRecord &battle, const QString &liveId)
{
    QStringList ids;
    for (const QJsonObject &m : battleMembers(battle))
        if (battleLiveOf(m) != liveId)
            ids.append(battleLiveOf(m));
    return ids;
}

// The "host" field is compared with a live id, not with a slot or a user id.
bool battleIsHost(const BattleRecord &battle, const QString &liveId)
{
    return battle && battleIdText(battle->value(QStringLiteral("host"))) == liveId;
}

// The scores still count as shown once the battle has ended, which is why RESULT is accepted
// beside ACTIVE.
bool battleScoring(const BattleRecord &battle)
{
    if (!battle)
        return false;
    const QString status = battleText(battle->value(QStringLiteral("status")));
    return status == QLatin1String("ACTIVE") || status == QLatin1String("RESULT");
}

bool battleTogether(const BattleRecord &battle)
{
    return battle && battleText(battle->value(QStringLiteral("mode"))) == QLatin1String("TOGETHER");
}

QStringList battleInvitedNames(const BattleRecord &battle)
{
    QStringList names;
    for (const QJsonObject &m : battleAllMembers(battle))
        if (battleStatusOf(m) == QLatin1String("INVITED"))
            names.append(battleNickOf(m));
    return names;
}

// Those still to answer a request are the accepted members other than this room whose live ids are
// missing from the request's "ready" list.
QStringList battleWaitingNames(const BattleRecord &battle, const QString &liveId)
{
    const QStringList ready = battleReady(battleRequestMap(battle));
    QStringList names;
    for (const QJsonObject &m : battleMembers(battle))
        if (battleLiveOf(m) != liveId && !ready.contains(battleLiveOf(m)))
            names.append(battleNickOf(m));
    return names;
}

// Returns an empty text when there is no request or the room is not a member, else "mine",
// "accepted" or "theirs" from this room's point of view.
QString battleRequest(const BattleRecord &battle, const QString &liveId)
{
    const QJsonObject request = battleRequestMap(battle);
    const QJsonValue by = request.value(QStringLiteral("by"));
    if (by.isUndefined() || by.isNull())
        return {};
    const auto me = battleMe(battle, liveId);
    if (!me)
        return {};
    // The request names its sender by slot, while its "ready" list holds live ids. Hence the
    // sender is matched through the member's slot and the acceptance below through liveId. The
    // sender is tested first, so being listed as ready does not hide "mine".
    if (battleIdText(by) == battleIdText(me->value(QStringLiteral("slot"))))
        return QStringLiteral("mine");
    if (battleReady(request).contains(liveId))
        return QStringLiteral("accepted");
    return QStringLiteral("theirs");
}

// With two accepted members or fewer, either side may manage the battle. In a larger one that
// right is the host's, unless the host is no longer among the accepted members, in which case it
// passes to everyone so the battle is not left without a manager.
bool battleCanManage(const BattleRecord &battle, const QString &liveId)
{
    const QList<QJsonObject> members = battleMembers(battle);
    if (members.size() <= 2 || battleIsHost(battle, liveId))
        return true;
    const QString host = battle ? battleIdText(battle->value(QStringLiteral("host"))) : QString();
    return std::none_of(members.begin(), members.end(), [&](const QJsonObject &m) { return battleLiveOf(m) == host; });
}

QString battleOutcomeOf(const BattleRecord &battle, const QJsonObject &member)
{
    if (!battle || battleText(battle->value(QStringLiteral("status"))) != QLatin1String("RESULT"))
        return {};
    const QJsonValue winner = battle->value(QStringLiteral("winner"));
    const auto place = Json::wholeInt(member.value(QStringLiteral("place")));
    // A result whose winner or place is not yet filled in gives no outcome, so nothing is
    // announced too early.
    if (winner.isUndefined() || winner.isNull() || !place)
        return {};
    // Place is looked at before the tie mark. In a tie at the top among three rooms, the two in
    // place 1 get "tie" and the one in place 3 gets "lose".
    if (*place > 1)
        return QStringLiteral("lose");
    return winner == QJsonValue(QStringLiteral("TIE")) ? QStringLiteral("tie") : QStringLiteral("win");
}

QString battleOutcome(const BattleRecord &battle, const QString &liveId)
{
    const auto me = battleMe(battle, liveId);
    return me ? battleOutcomeOf(battle, *me) : QString();
}

// The size counts the rooms including one's own. Size 3 with teams reads as 2 against 1, the same
// size without teams as everyone for themselves, and the together mode ignores the kind.
QString battleFormatName(const QString &kind, int size, bool together)
{
    if (together)
        return size > 2 ? t(QStringLiteral("Live juntos com {0} lives"), {size}) : t(QStringLiteral("Live juntos"));
    if (size <= 2)
        return t(QStringLiteral("1 contra 1"));
    if (kind == QLatin1String("TEAMS"))
        return size == 3 ? t(QStringLiteral("2 contra 1")) : t(QStringLiteral("2 contra 2"));
    return t(QStringLiteral("Cada um por si ({0})"), {size});
}

// Describes the sides as seen from liveId. A given teams object, keyed by live id, replaces the
// sides stored in the members, so a split can be described before the record holds it. There is no
// line when the room is not in the battle or has no rivals.
std::optional<QString> battleTeamLine(const BattleRecord &battle, const QString &liveId,
                                      const std::optional<QJsonObject> &teams)
{
    struct Side {
        QString liveId;
        QString name;
        std::optional<int> side;
    };
    QList<Side> sides;
    for (const QJsonObject &m : battleAllMembers(battle)) {
        const QString status = battleStatusOf(m);
        // Invited members count as well, so the line covers the line-up as planned and not just
        // those who have accepted.
        if (status != QLatin1String("ACCEPTED") && status != QLatin1String("INVITED"))
            continue;
        const QString id = battleLiveOf(m);
        const QJsonValue side = teams ? teams->value(id) : m.value(QStringLiteral("team"));
        sides.append({id, battleNickOf(m), Json::wholeInt(side)});
    }
    const auto mine = std::find_if(sides.begin(), sides.end(), [&](const Side &s) { return s.liveId == liveId; });
    if (mine == sides.end())
        return std::nullopt;
    const std::optional<int> mySide = mine->side;
    QStringList mates;
    QStringList rivals;
    for (auto it = sides.begin(); it != sides.end(); ++it) {
        if (it == mine)
            continue;
        // The sides are optionals, and two empty ones compare equal. Members without a side are
        // thus mates of a room that has none either, and rivals of a room that has one.
        if (it->side == mySide)
            mates.append(it->name);
        else
            rivals.append(it->name);
    }
    if (rivals.isEmpty())
        return std::nullopt;
    if (mates.isEmpty())
        return t(QStringLiteral("Você sozinho contra {0}"), {joinNames(rivals)});
    return t(QStringLiteral("Seu time: {0} · contra {1}"), {joinNames(mates), joinNames(rivals)});
}

// Adds one closing line, and none before the status is RESULT or while the outcome is unknown to
// this room.
void battleResultLine(QList<LiveEvent> &lines, const BattleRecord &battle, const QString &liveId)
{
    if (!battle || battleText(battle->value(QStringLiteral("status"))) != QLatin1String("RESULT"))
        return;
    const QString outcome = battleOutcome(battle, liveId);
    if (outcome.isEmpty())
        return;
    QString text;
    if (outcome == QLatin1String("tie")) {
        text = t(QStringLiteral("A batalha terminou empatada!"));
    } else {
        QStringList winners;
        // Place 1 is collected from the accepted members, so with teams several names can share
        // the win. A room that lost sees the same winners' line as those who won.
        for (const QJsonObject &m : battleMembers(battle))
            if (Json::wholeInt(m.value(QStringLiteral("place"))) == 1)
                winners.append(battleNickOf(m));
        text = winners.isEmpty() ? t(QStringLiteral("A batalha terminou!")) : battleJoinLast(winners);
    }
    LiveParts::addLiveEvent(lines, LiveEvent::system(text));
}

void battleFrozenLines(QList<LiveEvent> &lines, const BattleRecord &before, const BattleRecord &after,
                       const QJsonValue &event, const QString &liveId)
{
    const QJsonObject e = battleMap(event);
    // News about one's own room comes from the event and ends the function, so the comparison
    // below does not announce the same freeze a second time.
    if (e.value(QStringLiteral("frozen")) == QJsonValue(true) && battleIdText(e.value(QStringLiteral("liveId"))) == liveId) {
        LiveParts::addLiveEvent(lines, LiveEvent::system(t(QStringLiteral("A live travou por mais de 20 segundos e saiu da batalha."))));
        return;
    }
    // Comparing two records makes sense for one and the same battle. Across different ids, members
    // frozen in the new battle would look newly frozen.
    if (!before || !after || before->value(QStringLiteral("id")) != after->value(QStringLiteral("id")))
        return;
    QStringList known;
    for (const QJsonObject &m : battleAllMembers(before))
        if (m.value(QStringLiteral("frozen")) == QJsonValue(true))
            known.append(battleLiveOf(m));
    // A member is announced when it is frozen now and was not before. One that stays frozen
    // through further updates is therefore not repeated.
    for (const QJsonObject &m : battleAllMembers(after))
        if (m.value(QStringLiteral("frozen")) == QJsonValue(true) && !known.contains(battleLiveOf(m)))
            LiveParts::addLiveEvent(lines, LiveEvent::system(t(QStringLiteral("{0} travou e saiu da batalha."), {battleNickOf(m)})));
}

// Accepts two shapes: an object of states keyed by live id, or a single state that is filed under
// its own liveId. When the first is an object the second is ignored, even if the first is empty.
// Entries that do not parse are left out.
QHash<QString, GuestsState> battleOthersGuests(const QJsonValue &othersGuests, const QJsonValue &otherGuests)
{
    QHash<QString, GuestsState> out;
    if (othersGuests.isObject()) {
        const QJsonObject many = othersGuests.toObject();
        for (auto it = many.begin(); it != many.end(); ++it)
            if (auto state = GuestsState::from(it.value()))
                out.insert(it.key(), *state);
    } else if (auto state = GuestsState::from(otherGuests)) {
        out.insert(state->liveId, *state);
    }
    return out;
}

// Completes the team numbers for the format.size - 1 rooms to invite, where 0 joins one's own side
// and 1 the other. The choices made keep their positions and the missing ones follow. With size 4
// and {1} chosen, one mate and one rival are missing, giving {1, 0, 1}. It returns nothing when
// the choices cannot fit.
std::optional<QList<int>> battleInviteTeams(const BattleFormat &format, const QList<int> &chosen)
{
    const int open = format.size - 1 - int(chosen.size());
    if (open < 0)
        return std::nullopt;
    // Without teams the choices do not matter, and the invited rooms are all marked as opponents.
    if (!format.teams())
        return QList<int>(format.size - 1, 1);
    const int with = int(std::count(chosen.begin(), chosen.end(), 0));
    const int against = int(std::count(chosen.begin(), chosen.end(), 1));
    int needWith = 1 - with;
    int needAgainst = 2 - against;
    // Three rooms split in two ways. Two rivals chosen means standing alone against both and is
    // complete as it is. Otherwise one mate and one rival are wanted, so {1} becomes {1, 0}.
    if (format.size != 4) {
        if (with == 0 && against == 2)
            return chosen;
        needAgainst = 1 - against;
    }
    // A negative need means too many on that side, as with {0, 0} for four rooms. The sum must
    // also match the open places, which rejects choices other than 0 and 1.
    if (needWith < 0 || needAgainst < 0 || needWith + needAgainst != open)
        return std::nullopt;
    QList<int> out = chosen;
    out.append(QList<int>(needWith, 0));
    out.append(QList<int>(needAgainst, 1));
    return out;
}

// A team battle with two accepted members or fewer is treated as one against one, whatever its
// kind says.
bool battleTeams(const BattleRecord &battle)
{
    return battle && battleText(battle->value(QStringLiteral("kind"))) == QLatin1String("TEAMS") && battleMembers(battle).size() > 2;
}

bool battleTwoSided(const BattleRecord &battle)
{
    return battleMembers(battle).size() <= 2 || battleTeams(battle);
}

int battleTeamOf(const QJsonObject &member) { return Json::wholeInt(member.value(QStringLiteral("team")), 0); }

// Puts this room first, then its team mates, then the rest, each group in the order of the record.
// Without teams, or when the room is not an accepted member, the record's order is kept for the
// others.
QList<QJsonObject> battleOrder(const BattleRecord &battle, const QString &liveId)
{
    const QList<QJsonObject> members = battleMembers(battle);
    QList<QJsonObject> order;
    const auto me = std::find_if(members.begin(), members.end(), [&](const QJsonObject &m) { return battleLiveOf(m) == liveId; });
    if (me != members.end())
        order.append(*me);
    const bool byTeam = me != members.end() && battleTeams(battle);
    // With teams, pass 0 takes the mates and pass 1 the rivals. Otherwise the loop starts at pass
    // 1 and runs once, so nobody is added twice. byTeam also guarantees that me points at a member
    // before it is dereferenced.
    for (int pass = byTeam ? 0 : 1; pass < 2; ++pass)
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it == me)
                continue;
            const bool mate = byTeam && battleTeamOf(*it) == battleTeamOf(*me);
            if ((pass == 0) == mate || !byTeam)
                order.append(*it);
        }
    return order;
}

// Maps team number to score. If a team appears twice in the record, the later entry replaces the
// earlier one.
QMap<int, qint64> battleTeamScores(const BattleRecord &battle)
{
    QMap<int, qint64> scores;
    const QJsonValue teams = battle ? battle->value(QStringLiteral("teams")) : QJsonValue();
    if (teams.isArray())
        for (const QJsonValue &v : teams.toArray())
            if (v.isObject())
                scores.insert(Json::wholeInt(v[QStringLiteral("team")], 0), Json::whole(v[QStringLiteral("score")], 0));
    return scores;
}

qint64 battleScore(const QJsonObject &member) { return Json::whole(member.value(QStringLiteral("score")), 0); }

// Joins the top gifter lists of several members into one. A user with 50 coins in one list and 30
// in another ends up as a single entry with 80, holding the user data seen last.
QList<QJsonObject> battleMergeTop(const QList<QJsonObject> &members)
{
    // A QHash has no dependable order, so the keys are listed apart as they first appear. With the
    // stable sort below, users with equal coins stay in that order.
    QList<QString> keys;
    QHash<QString, QJsonObject> merged;
    for (const QJsonObject &m : members) {
        const QJsonValue top = m.value(QStringLiteral("top"));
        if (!top.isArray())
            continue;
        for (const QJsonValue &v : top.toArray()) {
            if (!v.isObject())
                continue;
            const QJsonObject entry = v.toObject();
            const QJsonObject user = battleMap(entry.value(QStringLiteral("user")));
            const QString key = battleIdText(user.value(QStringLiteral("id")));
            const qint64 coins = Json::whole(entry.value(QStringLiteral("coins")), 0);
            if (!merged.contains(key)) {
                keys.append(key);
                merged.insert(key, QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("coins"), double(coins)}});
            } else {
                QJsonObject &held = merged[key];
                held.insert(QStringLiteral("user"), user);
                held.insert(QStringLiteral("coins"), double(Json::whole(held.value(QStringLiteral("coins")), 0)) + double(coins));
            }
        }
    }
    QList<QJsonObject> out;
    for (const QString &k : keys)
        out.append(merged.value(k));
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return Json::whole(a.value(QStringLiteral("coins")), 0) > Json::whole(b.value(QStringLiteral("coins")), 0);
    });
    return out;
}

// Turns scores into widths that add up to 1 while giving a small score at least a tenth. Negative
// scores count as 0, and with no points at all the parts are equal.
QList<double> battleShares(const QList<qint64> &scores)
{
    QList<double> shares;
    if (scores.isEmpty())
        return shares;
    double total = 0;
    for (qint64 s : scores)
        total += double(std::max<qint64>(s, 0));
    for (qint64 s : scores)
        shares.append(total > 0 ? double(std::max<qint64>(s, 0)) / total : 1.0 / double(scores.size()));
    double deficit = 0;
    double surplus = 0;
    for (double s : shares) {
        if (s < 0.1)
            deficit += 0.1 - s;
        else if (s > 0.1)
            surplus += s - 0.1;
    }
    // What the small parts lack is taken from the larger ones in proportion to how far they exceed
    // 0.1. Scores 5, 15 and 80 start as 0.05, 0.15 and 0.80, with 0.05 lacking and 0.75 to spare,
    // and end near 0.100, 0.147 and 0.753.
    for (double &s : shares) {
        if (s <= 0.1)
            s = 0.1;
        else if (surplus > 0)
            s -= (s - 0.1) / surplus * deficit;
    }
    return shares;
}

// The share for two sides, held between 0.08 and 0.92 so that neither vanishes: 3 to 1 gives 0.75,
// 100 to 0 gives 0.92. With no points it is an even half.
double battleRedShare(qint64 mine, qint64 theirs)
{
    const double total = double(mine) + double(theirs);
    return total > 0 ? std::clamp(double(mine) / total, 0.08, 0.92) : 0.5;
}

int battleSecondsLeft(const BattleRecord &battle, const QDateTime &serviceNow)
{
    const auto ends = battleDateOf(battle, QStringLiteral("endsAt"));
    // Without a readable end time the answer is a large number and not 0, so the battle does not
    // look as if it were over.
    if (!ends)
        return 999;
    // Fractions of a second are dropped, so 1999 ms counts as 1, and an end time in the past gives
    // 0. The caller passes the service's time because endsAt is compared with it.
    return int(std::max<qint64>(0, serviceNow.msecsTo(*ends) / 1000));
}

QString battleClockText(const BattleRecord &battle, const QDateTime &serviceNow)
{
    // This check keeps the 999 that stands for a missing end time from being shown as a clock.
    // With 125 seconds left the text is "2:05".
    if (!battleDateOf(battle, QStringLiteral("endsAt")))
        return {};
    const int left = battleSecondsLeft(battle, serviceNow);
    return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString battleResultText(const QString &outcome, std::optional<int> place)
{
    if (outcome == QLatin1String("tie"))
        return t(QStringLiteral("EMPATE"));
    if (outcome == QLatin1String("win"))
        return t(QStringLiteral("VITÓRIA"));
    // Outcomes other than a tie or a win end here. A known place from 2 up is shown as a rank such
    // as "3º LUGAR", and without one the plain word for defeat is used.
    if (!place || *place < 2)
        return t(QStringLiteral("DERROTA"));
    return t(QStringLiteral("{0}º LUGAR"), {*place});
}

} // namespace tamvo::app
