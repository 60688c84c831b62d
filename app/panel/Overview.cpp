/*
 * Shows live figures, period totals and ranked cards for the whole platform or for one agency,
 * from a single JSON answer fetched at path(). partsFor and cards turn that answer into plain data
 * without touching a widget. build makes the widgets from this data and remembers its shape
 * together with the tile and card views; refill computes the data again and, if the shape is
 * unchanged, writes the new figures into those same views by index. A timer started in the
 * constructor asks for fresh data, as does the callback handed over when a live is opened.
 * DashColumns places the cards by hand in one to three columns.
 */
#include "panel/Overview.h"

#include "App.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "panel/PanelIcons.h"
#include "panel/PanelLinks.h"
#include "panel/PanelShell.h"
#include "ui/Navigator.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

const QList<int> kOverviewChoices{1, 7, 30, 90};
constexpr int kOverviewDays = 7;
constexpr int kOverviewWidth = 1320;
constexpr int kOverviewGap = 14;
constexpr int kOverviewTileWidth = 205;
constexpr int kOverviewTileHeight = 132;

using DashData::listOf;
using DashData::mapOf;
using DashData::numberOf;

// Height of a card at a given width. Cards whose height does not depend on the width fall back to
// their size hint, raised to the minimum height if that is larger.
int heightAt(QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : std::max(w->sizeHint().height(), w->minimumHeight());
}

} // namespace

// ---- DashColumns ------------------------------------------------------------------------

DashColumns::DashColumns(QList<QWidget *> cards, QWidget *parent) : QWidget(parent), m_cards(std::move(cards))
{
    setObjectName(QStringLiteral("dashColumns"));
    for (QWidget *card : m_cards)
        card->setParent(this);
    // The cards sit in no layout, so the widget has to announce by itself that its height follows
    // from its width; otherwise a surrounding layout would not call heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DashColumns::columnsFor(int width)
{
    return width >= 1150 ? 3 : width >= 720 ? 2 : 1;
}

// A width is measured once and answered from m_heights afterwards, so a change in a card's height
// shows here only after its entry has been dropped.
int DashColumns::heightForWidth(int width) const
{
    if (!m_heights.contains(width))
        m_heights.insert(width, arrange(width, false));
    return m_heights.value(width);
}

// Measures the columns and, with `apply`, also places the cards. Both uses share one loop so that
// the reported height and the real positions cannot drift apart. At width 1320 there are three
// columns of (1320 - 28) / 3 = 430 pixels, starting at 0, 444 and 888; the 2 pixels lost in the
// division stay free at the right.
int DashColumns::arrange(int width, bool apply) const
{
    const int columns = columnsFor(width);
    const int columnWidth = std::max(0, (width - (columns - 1) * kOverviewGap) / columns);
    QList<int> tops(columns, 0);
    for (int i = 0; i < m_cards.size(); ++i) {
        // Cards are dealt out in turn, not to the shortest column, so a card keeps its column when
        // heights change. With two columns and cards 200, 300 and 100 high, the third goes under
        // the first at 214.
        const int c = i % columns;
        const int h = heightAt(m_cards[i], columnWidth);
        if (apply)
            m_cards[i]->setGeometry(c * (columnWidth + kOverviewGap), tops[c], columnWidth, h);
        tops[c] += h + kOverviewGap;
    }
    // Includes the gap added below the last card of the tallest column: 328 for the example above,
    // where the cards end at 314. There is at least one column, so the list is not empty, and
    // without cards the result is 0.
    return *std::max_element(tops.begin(), tops.end());
}

// ---- Overview ------------------------------------------------------------------------------

Overview::Overview(const QString &agencyId, QWidget *parent)
    : DashboardBase(kOverviewChoices, kOverviewDays, kOverviewWidth, {}, parent), m_agencyId(agencyId)
{
    setObjectName(QStringLiteral("overview"));
    // Comes after m_agencyId is set, because path() needs it. Virtual calls made from here reach
    // Overview's own methods, which they would not do from the base class constructor.
    start();
    // Ticks for as long as the overview exists, also while a page covers it.
    m_timer = new QTimer(this);
    m_timer->setInterval(Timers::scaled(std::chrono::duration_cast<std::chrono::milliseconds>(refreshEvery)));
    connect(m_timer, &QTimer::timeout, this, &Overview::refresh);
    m_timer->start();
}

QString Overview::path() const
{
    if (isPlatform())
        return QStringLiteral("/dashboard/overview");
    return Api::path(QStringLiteral("/dashboard/agency/{}/overview"), {m_agencyId});
}

// Both conditions count: an administrator looking at a single agency's overview opens its lives as
// a visible viewer. The icons, tooltips and hint in cards() follow this same answer, so the label
// and the effect agree.
bool Overview::opensInvisibly() const
{
    return isPlatform() && Session::instance()->isAdmin();
}

void Overview::refresh()
{
    refreshQuietly();
}

void Overview::openLive(const QString &liveId)
{
    const auto &links = PanelLinks::get();
    if (!links.openLive)
        return;
    // The callback may run after this overview has been destroyed, for instance when the user has
    // left the panel meanwhile, so it goes through a guarded pointer.
    QPointer<Overview> self(this);
    links.openLive(this, liveId, opensInvisibly(), [self] {
        if (self)
            self->refresh();
    });
}

// Takes over `page`: it is either pushed or deleted here, so callers must not use it afterwards. A
// null page is accepted and does nothing.
void Overview::pushNearest(QWidget *page)
{
    // On a wide window the panel's content stack, so the page opens inside it.
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        nav = App::navigator();
    if (nav && page)
        nav->push(page);
    else
        delete page;
}

// Rows keep their user value as it came, so the check happens on the tap: a value that is no
// object, or has no username, opens nothing.
void Overview::openProfile(const QJsonValue &user)
{
    const QString username = Format::plain(user.toObject().value(QStringLiteral("username")));
    if (!user.isObject() || username.isEmpty() || !PanelLinks::get().userProfile)
        return;
    pushNearest(PanelLinks::get().userProfile(username));
}

// A missing or null agency, as in the row of a deleted one, makes the tap do nothing.
void Overview::openAgency(const QJsonValue &agency)
{
    if (!agency.isObject() || !PanelLinks::get().agencyDetail)
        return;
    pushNearest(PanelLinks::get().agencyDetail(Format::plain(agency.toObject().value(QStringLiteral("id"))), {}));
}

void Overview::go(const QString &key)
{
    PanelNav::open(this, key);
}

// Seconds as hours and minutes, cut and not rounded: 7384 gives 2 h 3 min, and 3599 gives 59 min
// without an hour part. Negative input counts as 0, and so does NaN, because std::max keeps its
// first argument when the comparison fails.
QString Overview::hours(double seconds)
{
    const qint64 whole = qint64(std::max(0.0, seconds));
    const qint64 h = whole / 3600;
    const qint64 m = (whole % 3600) / 60;
    if (h == 0)
        return t(QStringLiteral("{0} min"), {m});
    return t(QStringLiteral("{0} h {1} min"), {Format::coins(double(h)), m});
}

// Empty when the start cannot be read, which lets the caller leave the part out. A start in the
// future, as with clocks that differ, counts as 0 min, and the upper bound keeps an absurd date at
// 277777 h 46 min at most.
QString Overview::onAir(const QJsonValue &startedAt, const QDateTime &now)
{
    const std::optional<QDateTime> started = Format::parseDate(startedAt);
    if (!started)
        return {};
    return hours(double(std::clamp<qint64>(started->secsTo(now), 0, 999999999)));
}

// As many tiles as fit at 205 pixels each, but at least 2 and at most 6: 1000 gives 4, 400 would
// give 1 and is raised to 2, and 1320 gives 6.
int Overview::tileColumnsFor(int width)
{
    return std::clamp(width / kOverviewTileWidth, 2, 6);
}

QWidget *Overview::tile(const TileData &item)
{
    QPointer<Overview> self(this);
    std::function<void()> tap;
    // A tile without a key gets an empty function, so it has no action. The key is copied into the
    // closure, since `item` is gone by the time of a click.
    if (!item.goKey.isEmpty())
        tap = [self, goKey = item.goKey] {
            if (self)
                self->go(goKey);
        };
    auto *w = new StatTile({item.label, item.value, item.icon, std::nullopt, item.hint, tap});
    w->setObjectName(QStringLiteral("overviewTile"));
    return w;
}

// Pure data for both build and refill, which must go through this one method: refill matches tiles
// and views by position. The platform gets up to 6 tiles for the moment and 9 for the period, an
// agency up to 4 and 6.
Overview::Parts Overview::partsFor(const QJsonObject &d)
{
    const QJsonObject now = mapOf(d, QStringLiteral("now"));
    const QJsonObject gifts = mapOf(d, QStringLiteral("gifts"));
    const QJsonObject movement = mapOf(d, QStringLiteral("movement"));
    // Tests the raw value, since the presence of the object decides which tiles exist. Without it
    // just the first two tiles remain, and on the platform that also drops the open reports,
    // although their number comes from `movement`.
    const bool hasMoney = d.value(QStringLiteral("money")).isObject();
    const QJsonObject money = mapOf(d, QStringLiteral("money"));
    const auto tile = [](const QString &label, const QString &value, char16_t icon, const QString &hint,
                         const QString &goKey = {}) { return TileData{label, value, icon, hint, goKey}; };

    QList<TileData> moment{
        tile(t(QStringLiteral("Ao vivo agora")), DashData::count(now, QStringLiteral("lives")), PanelIcons::sensors,
             t(QStringLiteral("{0} em batalha"), {DashData::count(now, QStringLiteral("battles"))})),
        tile(t(QStringLiteral("Espectadores agora")), DashData::count(now, QStringLiteral("viewers")), PanelIcons::visibility, {}),
    };
    if (hasMoney && isPlatform()) {
        const QJsonObject pending = mapOf(money, QStringLiteral("withdrawalsPending"));
        moment << tile(t(QStringLiteral("Moedas vendidas")), DashData::money(money, QStringLiteral("soldCentavos")),
                       PanelIcons::shoppingBag,
                       t(QStringLiteral("{0} compras · {1} compradores"),
                         {DashData::count(money, QStringLiteral("purchases")), DashData::count(money, QStringLiteral("buyers"))}),
                       QStringLiteral("finance"))
               << tile(t(QStringLiteral("Parte da plataforma")), DashData::money(money, QStringLiteral("platformCentavos")),
                       PanelIcons::bolt, {}, QStringLiteral("finance"))
               << tile(t(QStringLiteral("Saques aguardando")), DashData::money(pending, QStringLiteral("amountCentavos")),
                       PanelIcons::hourglass, t(QStringLiteral("{0} pedidos"), {DashData::count(pending, QStringLiteral("count"))}),
                       QStringLiteral("withdrawals"))
               << tile(t(QStringLiteral("Denúncias abertas")), DashData::count(movement, QStringLiteral("reportsOpen")),
                       PanelIcons::flag, {}, QStringLiteral("reports"));
    } else if (hasMoney) {
        moment << tile(t(QStringLiteral("Ganhos da agência")), DashData::money(gifts, QStringLiteral("agencyCentavos")),
                       PanelIcons::savings, {}, QStringLiteral("statement"))
               << tile(t(QStringLiteral("Disponível para saque")), DashData::money(money, QStringLiteral("balanceCentavos")),
                       PanelIcons::wallet, {}, QStringLiteral("withdraw"));
    }

    // The amount in money is appended if the answer carries that key at all, so a missing value is
    // not shown as a zero.
    QString sent = t(QStringLiteral("{0} moedas"), {DashData::count(gifts, QStringLiteral("coins"))});
    if (gifts.contains(QStringLiteral("valueCentavos")))
        sent += QStringLiteral(" · ") + DashData::money(gifts, QStringLiteral("valueCentavos"));
    QList<TileData> period{
        tile(t(QStringLiteral("Presentes enviados")), DashData::count(gifts, QStringLiteral("count")), PanelIcons::giftCard, sent),
        tile(t(QStringLiteral("Quem presenteou")), DashData::count(gifts, QStringLiteral("gifters")), PanelIcons::volunteer, {}),
        tile(t(QStringLiteral("Lives no período")), DashData::count(movement, QStringLiteral("lives")), PanelIcons::liveTv,
             t(QStringLiteral("{0} ao vivo · {1} streamers"),
               {hours(numberOf(movement.value(QStringLiteral("liveSeconds")))),
                DashData::count(movement, QStringLiteral("streamersLive"))})),
        tile(t(QStringLiteral("Pico de espectadores")), DashData::count(movement, QStringLiteral("peakViewers")),
             PanelIcons::trendingUp, {}),
    };
    if (isPlatform()) {
        period << tile(t(QStringLiteral("Novos cadastros")), DashData::count(movement, QStringLiteral("usersNew")),
                       PanelIcons::personAdd,
                       t(QStringLiteral("{0} contas no total"), {DashData::count(movement, QStringLiteral("users"))}),
                       QStringLiteral("users"))
               << tile(t(QStringLiteral("Usuários ativos")), DashData::count(movement, QStringLiteral("usersActive")),
                       PanelIcons::people, t(QStringLiteral("entraram no período")))
               << tile(t(QStringLiteral("Streamers")), DashData::count(movement, QStringLiteral("streamers")), PanelIcons::mic,
                       {}, QStringLiteral("users"))
               << tile(t(QStringLiteral("Agências ativas")), DashData::count(movement, QStringLiteral("agencies")),
                       PanelIcons::groups, {}, QStringLiteral("agencies"))
               << tile(t(QStringLiteral("Vídeos postados")), DashData::count(movement, QStringLiteral("videos")),
                       PanelIcons::movieFilter, {});
    } else {
        period << tile(t(QStringLiteral("Streamers")), DashData::count(movement, QStringLiteral("streamers")), PanelIcons::mic,
                       {}, QStringLiteral("streamers"))
               << tile(t(QStringLiteral("Convites esperando")), DashData::count(movement, QStringLiteral("invites")),
                       PanelIcons::unreadMail, {}, QStringLiteral("streamers"));
    }

    return {moment, period, cards(d)};
}

// A fingerprint of whatever refill cannot change in existing views. Figures are left out; labels,
// icons, targets and the number of rows are in. Anything new that is fixed when a widget is built
// belongs here too, or refill would leave it stale. Labels are translated, so another language
// also gives another shape.
QStringList Overview::Parts::shape() const
{
    QStringList out;
    // A tile's hint text may change freely, as refill rewrites it; what counts is whether there is
    // one, because refill writes to a hint view that already exists.
    for (const TileData &tile : moment + period)
        out << QStringLiteral("tile|%1|%2|%3|%4").arg(tile.label, tile.goKey).arg(int(tile.icon)).arg(tile.hint.isEmpty());
    // The card hint goes in as full text, since refill does not rewrite it. The series is 0 for
    // none, 1 for empty and 2 for filled; its length does not matter because the chart receives
    // the whole array again. Going from no live to one changes both the hint and the row count,
    // and so the shape.
    for (const CardData &card : cards)
        out << QStringLiteral("card|%1|%2|%3|%4|%5|%6")
                   .arg(card.title, card.hint)
                   .arg(card.lines.size())
                   .arg(card.series ? (card.series->isEmpty() ? 1 : 2) : 0)
                   .arg(card.pairs.size())
                   .arg(int(card.icon));
    return out;
}

// A series takes precedence over pairs, and an empty series still gets its chart. A card with
// neither has a null child and shows its lines or its empty text.
DashCard *Overview::card(const CardData &item)
{
    QWidget *child = nullptr;
    if (item.series) {
        child = new BarSeries(*item.series);
    } else if (!item.pairs.isEmpty()) {
        child = new QWidget;
        auto *column = new QVBoxLayout(child);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const auto &[label, value] : item.pairs)
            column->addWidget(DashParts::pair(label, value));
    }
    return new DashCard(item.icon, item.title, item.hint, item.empty, item.lines, child);
}

QList<QWidget *> Overview::build(const QJsonObject &d)
{
    const Parts parts = partsFor(d);
    m_shape = parts.shape();
    // Drops the pointers of an earlier build without deleting those widgets. The lists must
    // describe the newest widgets, as refill writes through them unchecked.
    m_tileViews.clear();
    m_cardViews.clear();
    const auto tiles = [this](const QList<TileData> &items) {
        QList<QWidget *> views;
        for (const TileData &item : items)
            views << tile(item);
        // Has to happen before the move below, which empties `views`.
        m_tileViews << views;
        return new DashTiles(std::move(views), &Overview::tileColumnsFor, kOverviewTileHeight);
    };
    // The order of these two calls matters: the moment tiles must enter m_tileViews before the
    // period tiles, because refill walks `parts.moment + parts.period` with the same index.
    QWidget *moment = tiles(parts.moment);
    QWidget *period = tiles(parts.period);
    for (const CardData &item : parts.cards)
        m_cardViews << card(item);
    auto *gap = new QWidget;
    gap->setFixedHeight(18);
    return {moment, gap, new DashColumns({m_cardViews.begin(), m_cardViews.end()}),
            DashParts::heading(t(QStringLiteral("Movimento no período"))), period};
}

// Returns false before touching a view if the structure differs, leaving the old contents in
// place. On true, the widgets themselves have been kept and just their contents replaced.
bool Overview::refill(const QJsonObject &d)
{
    const Parts parts = partsFor(d);
    if (parts.shape() != m_shape)
        return false;
    // Same tiles, cards and rows: only the figures (and what rows point at) change.
    const QList<TileData> tiles = parts.moment + parts.period;
    for (int i = 0; i < tiles.size(); ++i) {
        // The views are found by object name, so renaming one in the widget would quietly stop its
        // updates: the null check skips it without an error.
        if (auto *value = m_tileViews[i]->findChild<TextView *>(QStringLiteral("statTileValue")))
            value->setText(tiles[i].value);
        if (auto *hint = m_tileViews[i]->findChild<TextView *>(QStringLiteral("statTileHint")))
            hint->setText(tiles[i].hint);
    }
    for (int i = 0; i < parts.cards.size(); ++i) {
        const CardData &item = parts.cards[i];
        DashCard *view = m_cardViews[i];
        const QList<DashLine *> lines = view->lines();
        // setData passes the whole row, including its callbacks, so after a change in ranking a
        // tap opens the user now shown and not the one shown before.
        for (int j = 0; j < lines.size() && j < item.lines.size(); ++j)
            lines[j]->setData(item.lines[j]);
        if (auto *chart = qobject_cast<BarSeries *>(view->child()); chart && item.series)
            chart->setSeries(*item.series);
        // findChildren returns siblings in the order they were created, which is the order of
        // `item.pairs`. Just the values are rewritten, so the labels must stay fixed for a given
        // number of pairs.
        const QList<TextView *> values = view->findChildren<TextView *>(QStringLiteral("dashPairValue"));
        for (int j = 0; j < values.size() && j < item.pairs.size(); ++j)
            values[j]->setText(item.pairs[j].second);
    }
    return true;
}

QList<Overview::CardData> Overview::cards(const QJsonObject &d)
{
    const QJsonObject now = mapOf(d, QStringLiteral("now"));
    const QJsonObject top = mapOf(d, QStringLiteral("top"));
    const bool ghost = opensInvisibly();
    // Taken once, so the time on air of the rows is measured against the same instant.
    const QDateTime at = QDateTime::currentDateTime();
    const char16_t liveIcon = ghost ? PanelIcons::visibilityOff : PanelIcons::play;
    const QString liveTip = ghost ? t(QStringLiteral("Entrar invisível")) : t(QStringLiteral("Assistir"));
    QPointer<Overview> self(this);
    // Wraps a row's action so that it does nothing once the overview is gone. The action receives
    // the overview as an argument and must capture its own data by value, because it runs long
    // after cards() has returned.
    const auto later = [self](auto fn) {
        return [self, fn] {
            if (self)
                fn(self.data());
        };
    };
    QList<CardData> out;

    QList<DashLineData> live;
    for (const QJsonValue &entry : listOf(now, QStringLiteral("rows"))) {
        const QJsonObject row = entry.toObject();
        const QString id = Format::plain(row.value(QStringLiteral("id")));
        QStringList sub;
        const QJsonObject agency = row.value(QStringLiteral("agency")).toObject();
        if (row.value(QStringLiteral("agency")).isObject())
            sub << Format::cut(agency.value(QStringLiteral("tradeName")), Format::nameLimit);
        const QString aired = onAir(row.value(QStringLiteral("startedAt")), at);
        if (!aired.isEmpty())
            sub << aired;
        // Compares with a real JSON true; a missing field, a number or a text does not count as a
        // battle.
        if (row.value(QStringLiteral("inBattle")) == QJsonValue(true))
            sub << t(QStringLiteral("em batalha"));
        DashLineData line;
        line.user = row.value(QStringLiteral("streamer")).toObject();
        // toObject turns a missing streamer into an empty object, which would pass for a user, so
        // the optional is cleared instead.
        if (!row.value(QStringLiteral("streamer")).isObject())
            line.user.reset();
        line.live = true;
        line.subtitle = sub.join(QStringLiteral(" · "));
        line.value = DashData::compact(row, QStringLiteral("viewers"));
        line.valueIcon = PanelIcons::visibility;
        line.detail = t(QStringLiteral("{0} moedas"), {DashData::compact(row, QStringLiteral("giftCoins"))});
        line.actionIcon = liveIcon;
        line.actionTooltip = liveTip;
        // Here the whole row opens the live, and the action icon has no callback of its own. In
        // the streamer ranking further down, the row opens the profile and the icon opens the
        // live.
        line.onTap = later([id](Overview *o) { o->openLive(id); });
        live << line;
    }
    const QString liveHint = live.isEmpty() ? QString()
                                            : ghost ? t(QStringLiteral("Toque para entrar invisível"))
                                                    : t(QStringLiteral("Toque para assistir"));
    out << CardData{PanelIcons::sensors, t(QStringLiteral("Ao vivo agora")), liveHint,
                    t(QStringLiteral("Ninguém ao vivo agora.")), live};

    // Numbers the rows 1, 2, 3 in the order they arrive; it does not sort, so the ranking is the
    // server's. `make` runs at once inside the loop, which is why the row makers below may capture
    // local variables by reference.
    const auto ranked = [](const QJsonArray &list, auto make) {
        QList<DashLineData> lines;
        int rank = 0;
        for (const QJsonValue &entry : list) {
            DashLineData line = make(entry.toObject());
            line.rank = ++rank;
            lines << line;
        }
        return lines;
    };
    const auto userOf = [](const QJsonObject &entry) -> std::optional<QJsonObject> {
        if (!entry.value(QStringLiteral("user")).isObject())
            return std::nullopt;
        return entry.value(QStringLiteral("user")).toObject();
    };

    out << CardData{PanelIcons::trophy, t(QStringLiteral("Streamers mais presenteados")), {},
                        t(QStringLiteral("Ainda sem presentes no período.")),
                        ranked(listOf(top, QStringLiteral("streamers")), [&](const QJsonObject &e) {
                            DashLineData line;
                            line.user = userOf(e);
                            const QJsonValue liveId = e.value(QStringLiteral("liveId"));
                            // Both a null and an absent liveId mean not on air; such a row gets
                            // neither the live mark nor the action icon.
                            const bool onAirNow = !liveId.isNull() && !liveId.isUndefined();
                            line.live = onAirNow;
                            if (e.value(QStringLiteral("agency")).isObject())
                                line.subtitle = Format::plain(e.value(QStringLiteral("agency")).toObject().value(QStringLiteral("tradeName")));
                            else
                                line.subtitle = isPlatform() ? t(QStringLiteral("Sem agência"))
                                                             : t(QStringLiteral("{0} presentes"), {DashData::count(e, QStringLiteral("gifts"))});
                            line.value = DashData::compact(e, QStringLiteral("coins"));
                            line.valueIcon = PanelIcons::toll;
                            if (e.contains(QStringLiteral("valueCentavos")))
                                line.detail = DashData::money(e, QStringLiteral("valueCentavos"));
                            const QJsonValue user = e.value(QStringLiteral("user"));
                            line.onTap = later([user](Overview *o) { o->openProfile(user); });
                            if (onAirNow) {
                                const QString id = Format::plain(liveId);
                                line.actionIcon = liveIcon;
                                line.actionTooltip = liveTip;
                                line.onAction = later([id](Overview *o) { o->openLive(id); });
                            }
                            return line;
                        })};

    const auto agencyLine = [&](const QJsonObject &e) {
        DashLineData line;
        const QJsonObject agency = e.value(QStringLiteral("agency")).toObject();
        const QString name = Format::plain(agency.value(QStringLiteral("tradeName")));
        // An agency without a usable name is shown as deleted. Null is tested separately, so the
        // result does not depend on what Format::plain makes of it.
        line.name = name.isEmpty() || agency.value(QStringLiteral("tradeName")).isNull() ? t(QStringLiteral("Agência excluída")) : name;
        line.pictureUrl = Format::plain(agency.value(QStringLiteral("logoUrl")));
        const QJsonValue target = e.value(QStringLiteral("agency"));
        line.onTap = later([target](Overview *o) { o->openAgency(target); });
        return line;
    };
    // These two cards exist on the platform alone, so the later cards sit two places further on
    // and may fall into another column than in an agency's overview.
    if (isPlatform()) {
        out << CardData{PanelIcons::groups, t(QStringLiteral("Agências mais presenteadas")), {},
                            t(QStringLiteral("Nenhuma agência recebeu presentes no período.")),
                            ranked(listOf(top, QStringLiteral("agencies")), [&](const QJsonObject &e) {
                                DashLineData line = agencyLine(e);
                                line.subtitle = t(QStringLiteral("Streamers: {0} · agência ficou com {1}"),
                                                  {DashData::count(e, QStringLiteral("streamers")),
                                                   DashData::money(e, QStringLiteral("agencyCentavos"))});
                                line.value = DashData::compact(e, QStringLiteral("coins"));
                                line.valueIcon = PanelIcons::toll;
                                line.detail = DashData::money(e, QStringLiteral("valueCentavos"));
                                return line;
                            })};
        out << CardData{PanelIcons::diversity, t(QStringLiteral("Agências com mais streamers")), {},
                            t(QStringLiteral("Nenhuma agência com streamers ainda.")),
                            ranked(listOf(top, QStringLiteral("agenciesBySize")), [&](const QJsonObject &e) {
                                DashLineData line = agencyLine(e);
                                line.value = DashData::count(e, QStringLiteral("streamers"));
                                line.valueIcon = PanelIcons::mic;
                                return line;
                            })};
    }
    out << CardData{PanelIcons::volunteer, t(QStringLiteral("Quem mais presenteia")), {},
                        t(QStringLiteral("Ainda sem presentes no período.")),
                        ranked(listOf(top, QStringLiteral("gifters")), [&](const QJsonObject &e) {
                            DashLineData line;
                            line.user = userOf(e);
                            line.subtitle = t(QStringLiteral("{0} presentes"), {DashData::count(e, QStringLiteral("gifts"))});
                            line.value = DashData::compact(e, QStringLiteral("coins"));
                            line.valueIcon = PanelIcons::toll;
                            if (e.contains(QStringLiteral("valueCentavos")))
                                line.detail = DashData::money(e, QStringLiteral("valueCentavos"));
                            const QJsonValue user = e.value(QStringLiteral("user"));
                            line.onTap = later([user](Overview *o) { o->openProfile(user); });
                            return line;
                        })};
    out << CardData{PanelIcons::giftCard, t(QStringLiteral("Presentes mais enviados")), {},
                        t(QStringLiteral("Ainda sem presentes no período.")),
                        ranked(listOf(top, QStringLiteral("gifts")), [&](const QJsonObject &e) {
                            DashLineData line;
                            const QJsonObject gift = e.value(QStringLiteral("gift")).toObject();
                            const QString name = Format::plain(gift.value(QStringLiteral("name")));
                            // A gift without a name still gets a row, so the ranks and the row
                            // count stay as sent.
                            line.name = name.isEmpty() ? QStringLiteral("?") : name;
                            line.pictureUrl = Format::plain(gift.value(QStringLiteral("imageUrl")));
                            line.gift = true;
                            line.subtitle = DashData::count(e, QStringLiteral("quantity")) + QStringLiteral("×");
                            line.value = DashData::compact(e, QStringLiteral("coins"));
                            line.valueIcon = PanelIcons::toll;
                            // Agencies get rows without a tap here, because the catalog is opened
                            // just from the platform's overview.
                            if (isPlatform())
                                line.onTap = later([](Overview *o) { o->go(QStringLiteral("settings:catalog")); });
                            return line;
                        })};
    // The key decides whether the card exists; an empty list still gives a card with an empty
    // chart. Setting `series` is what makes card() build a chart instead of pairs.
    if (d.contains(QStringLiteral("series"))) {
        CardData chart{PanelIcons::barChart,
                       isPlatform() ? t(QStringLiteral("Parte da plataforma por dia"))
                                    : t(QStringLiteral("Ganhos da agência por dia"))};
        chart.series = listOf(d, QStringLiteral("series"));
        out << chart;
    }
    // The same condition as for the platform's money tiles, so the balances and those tiles appear
    // and vanish together.
    if (isPlatform() && d.value(QStringLiteral("money")).isObject()) {
        const QJsonObject money = mapOf(d, QStringLiteral("money"));
        const QJsonObject owed = mapOf(money, QStringLiteral("liabilities"));
        CardData pairs{PanelIcons::bank, t(QStringLiteral("A pagar (saldos em aberto)"))};
        // Four fixed labels in a fixed order. shape() records just how many pairs there are, so
        // making a label conditional without changing their number would leave the old label
        // beside a new value.
        pairs.pairs = {{t(QStringLiteral("Saldo da plataforma")), DashData::money(money, QStringLiteral("platformBalanceCentavos"))},
                       {t(QStringLiteral("Moedas dos usuários")), DashData::money(owed, QStringLiteral("coinsCentavos"))},
                       {t(QStringLiteral("Ganhos dos streamers")), DashData::money(owed, QStringLiteral("streamerEarningCentavos"))},
                       {t(QStringLiteral("Ganhos das agências")), DashData::money(owed, QStringLiteral("agencyEarningCentavos"))}};
        out << pairs;
    }
    return out;
}

} // namespace tamvo::app
