#include "core/I18nTable.h"

namespace tamvo::app::i18n {

namespace {

// A row with a context is the translation of one use of its text.
struct TextRow {
    const char *pt;
    const char *en;
    const char *es;
    const char *context = nullptr;
};

// Each group keeps its rows in its own file, in the groups' search order.
const TextRow kGroup1[] = {
#include "core/I18nRows01.inc"
#include "core/I18nRowsUi.inc"
#include "core/I18nRowsShell.inc"
#include "core/I18nRowsMedia.inc"
#include "core/I18nRowsAccounts.inc"
#include "core/I18nRowsShellApp.inc"
#include "core/I18nRowsSocial.inc"
#include "core/I18nRowsLive.inc"
#include "core/I18nRowsLiveRoom.inc"
#include "core/I18nRowsWallet.inc"
#include "core/I18nRowsGifts.inc"
#include "core/I18nRowsBattle.inc"
};
const TextRow kGroup2[] = {
#include "core/I18nRows02.inc"
#include "core/I18nRowsVideos.inc"
};
const TextRow kGroup3[] = {
#include "core/I18nRows03.inc"
};
const TextRow kGroup4[] = {
#include "core/I18nRows04.inc"
};
const TextRow kGroup5[] = {
#include "core/I18nRows05.inc"
#include "core/I18nRowsStudio.inc"
};
const TextRow kGroup6[] = {
#include "core/I18nRows06.inc"
#include "core/I18nRowsEmail.inc"
};
const TextRow kGroup7[] = {
#include "core/I18nRows07.inc"
#include "core/I18nRowsLook.inc"
};
// Groups that have no rows yet hold one empty row so the arrays stay valid.
const TextRow kGroup8[] = {
#include "core/I18nRows08.inc"
#include "core/I18nRowsGuests.inc"
    {nullptr, nullptr, nullptr},
};
const TextRow kGroup9[] = {
#include "core/I18nRows09.inc"
#include "core/I18nRowsDiscover.inc"
#include "core/I18nRowsChat.inc"
    {nullptr, nullptr, nullptr},
};
const TextRow kGroup10[] = {
#include "core/I18nRows10.inc"
};
const TextRow kGroup11[] = {
#include "core/I18nRows11.inc"
#include "core/I18nRowsAgency.inc"
};
const TextRow kGroup12[] = {
#include "core/I18nRows12.inc"
#include "core/I18nRowsPanel.inc"
#include "core/I18nRowsParams.inc"
#include "core/I18nRowsAdmin.inc"
#include "core/I18nRowsGuestSeats.inc"
};

template <size_t N> Group build(const TextRow (&rows)[N])
{
    Group group;
    group.reserve(qsizetype(N));
    for (const TextRow &row : rows) {
        if (!row.pt)
            continue;
        // A key written twice keeps its first row, as a search in order would.
        const QString k = key(QString::fromUtf8(row.context), QString::fromUtf8(row.pt));
        if (!group.contains(k))
            group.insert(k, Translation{QString::fromUtf8(row.en), QString::fromUtf8(row.es)});
    }
    return group;
}

} // namespace

QString key(const QString &context, const QString &text)
{
    return context.isEmpty() ? text : context + QChar(0x04) + text;
}

const QList<Group> &groups()
{
    static const QList<Group> all{
        build(kGroup1), build(kGroup2), build(kGroup3),  build(kGroup4),
        build(kGroup5), build(kGroup6), build(kGroup7),  build(kGroup8),
        build(kGroup9), build(kGroup10), build(kGroup11), build(kGroup12),
    };
    return all;
}

} // namespace tamvo::app::i18n
