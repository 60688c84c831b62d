/*
 * Turns a change of guest state into chat lines. guestLines() drops the user and nameless guests,
 * then either compares the ids of both states, giving one line for each arrival and then each
 * departure, or joins the seated names through joinNames() into a single line. Nothing is kept
 * between calls, so the caller must hand in the earlier state itself.
 */
#include "guests/GuestLines.h"

#include "core/Format.h"
#include "core/I18n.h"

#include <QSet>

namespace tamvo::app {

namespace {
QString lineNickname(const GuestInfo &g) { return Format::safeText(g.user.value(QStringLiteral("nickname"))); }

QSet<QString> lineIds(const QList<GuestInfo> &guests)
{
    QSet<QString> ids;
    for (const GuestInfo &g : guests)
        ids.insert(g.id());
    return ids;
}
} // namespace

QString joinNames(const QStringList &names)
{
    if (names.isEmpty())
        return {};
    QStringList items = names.mid(0, 5);
    // Seven names keep the first five and add "+2", which then counts as the last item: "A, B, C,
    // D, E e +2".
    if (names.size() > 5)
        items << QStringLiteral("+%1").arg(names.size() - 5);
    if (items.size() == 1)
        return items.first();
    const QString last = items.takeLast();
    return t(QStringLiteral("{0} e {1}"), {items.join(QStringLiteral(", ")), last});
}

QStringList guestLines(const std::optional<GuestsState> &previous, const GuestsState &next, const QString &myId)
{
    const bool talk = next.talk();
    QList<GuestInfo> named;
    for (const GuestInfo &g : next.guests)
        if (g.id() != myId && !lineNickname(g).isEmpty())
            named << g;
    if (previous && previous->liveId == next.liveId) {
        QStringList lines;
        // Built from all earlier guests, nameless ones too, so a guest who only gains a nickname
        // is not announced as an arrival.
        const QSet<QString> before = lineIds(previous->guests);
        for (const GuestInfo &g : named)
            if (!before.contains(g.id()))
                lines << (talk ? t(QStringLiteral("{0} entrou na conversa"), {lineNickname(g)})
                               : t(QStringLiteral("{0} entrou na janelinha"), {lineNickname(g)}));
        const QSet<QString> after = lineIds(next.guests);
        for (const GuestInfo &g : previous->guests)
            if (!after.contains(g.id()) && g.id() != myId && !lineNickname(g).isEmpty())
                lines << (talk ? t(QStringLiteral("{0} saiu da conversa"), {lineNickname(g)})
                               : t(QStringLiteral("{0} saiu da janelinha"), {lineNickname(g)}));
        return lines;
    }
    if (named.isEmpty())
        return {};
    QStringList names;
    for (const GuestInfo &g : named)
        names << lineNickname(g);
    const QString who = joinNames(names);
    // One name takes the singular verb, several the plural.
    if (names.size() == 1)
        return {talk ? t(QStringLiteral("{0} está na conversa"), {who}) : t(QStringLiteral("{0} está na janelinha"), {who})};
    return {talk ? t(QStringLiteral("{0} estão na conversa"), {who}) : t(QStringLiteral("{0} estão nas janelinhas"), {who})};
}

} // namespace tamvo::app
