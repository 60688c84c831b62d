#pragma once

// Reading the battle record the service pushes whole: who is linked, who
// asked to start, who won, who froze, how the bar is shared. The record is
// held as received; every reader takes a missing or mistyped key as absent.

#include "guests/GuestLines.h"
#include "guests/GuestsState.h"
#include "live/LiveEvent.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamvo::app {

using BattleRecord = std::optional<QJsonObject>;

// How many broadcasts a battle links and whether they form two teams.
struct BattleFormat {
    int size = 2;
    QString kind = QStringLiteral("SOLO");

    bool teams() const { return kind == QLatin1String("TEAMS"); }
    friend bool operator==(const BattleFormat &a, const BattleFormat &b) { return a.size == b.size && a.kind == b.kind; }
    friend size_t qHash(const BattleFormat &f, size_t seed = 0) noexcept { return qHashMulti(seed, f.size, f.kind); }
};

// A broadcast id as text: numbers in decimal, anything else but text empty.
QString battleIdText(const QJsonValue &value);
// A copy of `value` when it is a map, else an empty map.
QJsonObject battleMap(const QJsonValue &value);

QList<QJsonObject> battleAllMembers(const BattleRecord &battle);
// The members whose status is "ACCEPTED".
QList<QJsonObject> battleMembers(const BattleRecord &battle);
std::optional<QJsonObject> battleMe(const BattleRecord &battle, const QString &liveId);
QJsonObject battleStreamerOf(const BattleRecord &battle, const QString &liveId);
QStringList battleOtherLiveIds(const BattleRecord &battle, const QString &liveId);
bool battleIsHost(const BattleRecord &battle, const QString &liveId);
bool battleScoring(const BattleRecord &battle);
bool battleTogether(const BattleRecord &battle);
QStringList battleInvitedNames(const BattleRecord &battle);
QStringList battleWaitingNames(const BattleRecord &battle, const QString &liveId);
// "mine", "accepted", "theirs", or empty when there is no start request.
QString battleRequest(const BattleRecord &battle, const QString &liveId);
bool battleCanManage(const BattleRecord &battle, const QString &liveId);
// "win", "tie", "lose", or empty while there is no result for the member.
QString battleOutcomeOf(const BattleRecord &battle, const QJsonObject &member);
QString battleOutcome(const BattleRecord &battle, const QString &liveId);
QString battleFormatName(const QString &kind, int size, bool together = false);
// "Seu time: … · contra …" for an invitation or request; none without rivals.
std::optional<QString> battleTeamLine(const BattleRecord &battle, const QString &liveId,
                                      const std::optional<QJsonObject> &teams);
// Appends the result line once the record shows a result for `liveId`.
void battleResultLine(QList<LiveEvent> &lines, const BattleRecord &battle, const QString &liveId);
// Appends a line for each broadcast that froze between `before` and `after`.
void battleFrozenLines(QList<LiveEvent> &lines, const BattleRecord &before, const BattleRecord &after,
                       const QJsonValue &event, const QString &liveId);
QHash<QString, GuestsState> battleOthersGuests(const QJsonValue &othersGuests, const QJsonValue &otherGuests);
// The side of every invitation slot (0 with me, 1 against), picks first;
// none when the picks do not fit the format.
std::optional<QList<int>> battleInviteTeams(const BattleFormat &format, const QList<int> &chosen);

// The stage's reading of the record.
bool battleTeams(const BattleRecord &battle);
bool battleTwoSided(const BattleRecord &battle);
QList<QJsonObject> battleOrder(const BattleRecord &battle, const QString &liveId);
QMap<int, qint64> battleTeamScores(const BattleRecord &battle);
qint64 battleScore(const QJsonObject &member);
int battleTeamOf(const QJsonObject &member);
// The gifters of `members` merged by person, highest coins first.
QList<QJsonObject> battleMergeTop(const QList<QJsonObject> &members);
// The bar's share of each score: never below a tenth, adding up to 1.
QList<double> battleShares(const QList<qint64> &scores);
// The red share of a two-sided bar.
double battleRedShare(qint64 mine, qint64 theirs);
// Whole seconds from `serviceNow` to the record's end; 999 without one.
int battleSecondsLeft(const BattleRecord &battle, const QDateTime &serviceNow);
// "4:59", or empty without a readable end.
QString battleClockText(const BattleRecord &battle, const QDateTime &serviceNow);
// "VITÓRIA", "EMPATE", "DERROTA" or "{0}º LUGAR".
QString battleResultText(const QString &outcome, std::optional<int> place);

} // namespace tamvo::app
