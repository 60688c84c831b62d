/*
 * Shows a coin ranking as a list of rows and lets the user switch between two kinds of ranking and
 * two periods. The constructor builds the fixed parts, then load() clears the state, asks the
 * service for the current choice and stores either the reply or an error text. redraw() reads that
 * state and builds the list anew through rowOf(), so a new choice, a refresh and a retry share one
 * path. A counter ties a reply to the request that started it. The bar with the user's own place
 * sits outside the scroll area and is filled from the same reply.
 */
#include "discover/RankingPage.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "discover/DiscoverParts.h"
#include "live/Level.h"
#include "room/LivePage.h"
#include "profile/PersonRow.h"
#include "profile/ReportSheet.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

constexpr char16_t kTrophyGlyph = 0xea23;  // emoji_events
constexpr char16_t kCloudOffGlyph = 0xe2c1; // cloud_off
constexpr char16_t kCoinGlyph = 0xe263;     // monetization_on
constexpr int kRankPlaceWidth = 30;
constexpr int kRankAvatar = 44;
constexpr int kRankPageWidth = 720;

// Gold, silver and bronze for the first three places.
QColor trophyColor(int position)
{
    // The default branch stands for third place, so callers must check that the position is at
    // most 3 first, as rowOf() does.
    switch (position) {
    case 1:
        return LiveColors::gold;
    case 2:
        return LiveColors::silver;
    default:
        return LiveColors::bronze;
    }
}

// The place as the service sent it, when it is a whole number from 1.
std::optional<int> placeOf(const QJsonValue &position)
{
    // A position sent as text counts as no place at all, and the row then leaves its place column
    // empty.
    if (!position.isDouble())
        return std::nullopt;
    const double value = position.toDouble();
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined. The limit of 1e9 lies below the largest 32-bit int. So 4 passes, while 0, 2.5 and
    // 3e9 give no place.
    if (!std::isfinite(value) || value < 1 || value != std::floor(value) || value > 1e9)
        return std::nullopt;
    return int(value);
}

// One line of text, cut with an ellipsis.
TextView *rankText(QWidget *parent, const QString &name, const QString &text, const QFont &font, ColorRole role)
{
    TextView *view = socialText(name, text, font, role, Qt::AlignLeft, parent);
    view->setMaxLines(1);
    return view;
}

} // namespace

// The page has two shapes built from the same body: embedded, with a small heading of its own, or
// standing alone inside a PageFrame that carries the title and a Contained that is given the page
// width.
RankingPage::RankingPage(bool embedded, bool fromLive, QWidget *parent) : QWidget(parent), m_embedded(embedded)
{
    Q_UNUSED(fromLive);
    setObjectName(QStringLiteral("rankingPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, embedded ? 8 : 0, 12, 0);
    column->setSpacing(10);
    if (embedded) {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(new IconView(kTrophyGlyph, 22, ColorRole::yellow, body));
        auto *title = rankText(body, QStringLiteral("rankingHeading"), t(QStringLiteral("Ranking")), TamvoTheme::display(20),
                               ColorRole::text);
        heading->addWidget(title, 1);
        column->addLayout(heading);
    }
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    // The label is translated but the value handed to choose() is the fixed word sent to the
    // service, so changing the label must not change the value. The empty second argument leaves
    // the period as it is.
    m_streamers = new DiscoverChip(t(QStringLiteral("Streamers")), [this] { choose(QStringLiteral("streamers"), {}); },
                                   DiscoverChip::Fill::surface, 14, body);
    m_streamers->setObjectName(QStringLiteral("rankingStreamers"));
    m_gifters = new DiscoverChip(t(QStringLiteral("Presenteadores")), [this] { choose(QStringLiteral("gifters"), {}); },
                                 DiscoverChip::Fill::surface, 14, body);
    m_gifters->setObjectName(QStringLiteral("rankingGifters"));
    tabs->addWidget(m_streamers, 1);
    tabs->addWidget(m_gifters, 1);
    column->addLayout(tabs);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_day = new DiscoverChip(t(QStringLiteral("Hoje")), [this] { choose({}, QStringLiteral("day")); },
                             DiscoverChip::Fill::surface2, 12.5, body);
    m_day->setObjectName(QStringLiteral("rankingDay"));
    // The fixed size policy keeps the period chips at their natural width. The stretch added after
    // them takes the spare room and pushes the caption to the right edge.
    m_day->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_week = new DiscoverChip(t(QStringLiteral("Semana")), [this] { choose({}, QStringLiteral("week")); },
                              DiscoverChip::Fill::surface2, 12.5, body);
    m_week->setObjectName(QStringLiteral("rankingWeek"));
    m_week->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chips->addWidget(m_day);
    chips->addWidget(m_week);
    chips->addStretch(1);
    m_caption = rankText(body, QStringLiteral("rankingCaption"), {}, AppTheme::body(12), ColorRole::muted);
    m_caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chips->addWidget(m_caption);
    column->addLayout(chips);
    m_scroll = DiscoverParts::scroll(body, QStringLiteral("rankingScroll"));
    column->addWidget(m_scroll, 1);

    // The bar is a child of the page and not of the scrolled content, so it stays in place under
    // the list while the rows move.
    m_mine = new QWidget(this);
    m_mine->setObjectName(QStringLiteral("rankingMine"));
    // A plain QWidget does not paint its palette background as a child by default. Without this
    // the colour that redraw() sets on the bar would not show.
    m_mine->setAutoFillBackground(true);
    auto *mine = new QVBoxLayout(m_mine);
    mine->setContentsMargins(16, 12, 16, 12);
    m_mineText = rankText(m_mine, QStringLiteral("rankingMineText"), {}, AppTheme::body(14, QFont::Bold), ColorRole::text);
    mine->addWidget(m_mineText);
    m_mine->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (embedded) {
        outer->addWidget(body, 1);
    } else {
        outer->addWidget(new PageFrame(t(QStringLiteral("Ranking")), {}, new Contained(body, kRankPageWidth), this), 1);
    }
    outer->addWidget(m_mine);
    // load() comes last because it calls redraw() at once, and redraw() uses the chips, the
    // caption, the scroll area and the bar without checking them for null. A widget that redraw()
    // needs must therefore be created above this point.
    Refresh::bind(this, [this] { load(); });
    load();
}

// choose({}, "week") while gifters are shown keeps the gifters and asks for their week. Choosing
// the value already in force loads again too.
void RankingPage::choose(const QString &type, const QString &period)
{
    if (!type.isEmpty())
        m_type = type;
    if (!period.isEmpty())
        m_period = period;
    load();
}

// Starts a request and returns before the reply is in. Until then neither data nor error is set,
// which is the state redraw() shows as a spinner.
void RankingPage::load()
{
    // The new number outdates requests still under way. If streamers went out as 4 and a tap on
    // gifters makes it 5, the reply carrying 4 no longer matches and cannot overwrite the newer
    // list.
    const int generation = ++m_generation;
    // Data and error are cleared together so that at most one of them is set once the reply
    // arrives. redraw() relies on this to tell loading, failure and success apart.
    m_data.reset();
    m_error.reset();
    redraw();
    QPointer<RankingPage> self(this);
    Api::get(QStringLiteral("/ranking"), {{QStringLiteral("type"), m_type}, {QStringLiteral("period"), m_period}})
        ->then(this, [self, generation](const ApiResult &r) {
            // A reply for a choice the user has since changed is dropped.
            if (!self || self->m_generation != generation)
                return;
            // The rows are checked here, before the reply is kept, so a reply without a usable
            // list of objects ends in the error state with its retry button instead of looking
            // like an empty ranking.
            if (r.ok() && r.value().isObject() && Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows"))))
                self->m_data = r.value().toObject();
            else if (!r.ok())
                self->m_error = r.error().message();
            else
                self->m_error = t(QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."));
            self->redraw();
        });
}

// A person who is on air is opened in the live room, others on their profile. A missing or
// malformed user gives an empty username and not a crash.
void RankingPage::open(const QJsonObject &entry)
{
    const QJsonValue userValue = entry.value(QStringLiteral("user"));
    const QJsonObject user = userValue.isObject() ? userValue.toObject() : QJsonObject();
    const QString liveId = Format::plain(entry.value(QStringLiteral("liveId")));
    if (!liveId.isEmpty())
        LivePage::open(this, liveId, {}, false);
    else
        openPage(this, new UserProfile(user.value(QStringLiteral("username")).toString()));
}

// Builds one tappable row: place, avatar, name with an optional second line, and coins. The
// widgets are put in an inner widget that is handed to a Panel, which carries the tap.
QWidget *RankingPage::rowOf(const QJsonObject &entry, bool gifters, QWidget *parent)
{
    const QJsonValue userValue = entry.value(QStringLiteral("user"));
    const QJsonObject user = userValue.isObject() ? userValue.toObject() : QJsonObject();
    // This is the same test that open() makes, so a row marked as live is also one that leads to
    // the live room.
    const bool live = !Format::plain(entry.value(QStringLiteral("liveId"))).isEmpty();
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto *place = new QWidget(inner);
    place->setObjectName(QStringLiteral("rankPlace"));
    // The width is fixed, and the column is added even when there is no valid place, so avatars
    // and names line up from row to row.
    place->setFixedWidth(kRankPlaceWidth);
    auto *placeBox = new QVBoxLayout(place);
    placeBox->setContentsMargins(0, 0, 0, 0);
    if (const std::optional<int> position = placeOf(entry.value(QStringLiteral("position")))) {
        if (*position <= 3) {
            auto *trophy = new IconView(kTrophyGlyph, 22, ColorRole::custom, place);
            // The role alone says just that the colour is a custom one, so the actual gold, silver
            // or bronze is passed in this second call.
            trophy->setRole(ColorRole::custom, trophyColor(*position));
            trophy->setObjectName(QStringLiteral("rankTrophy"));
            placeBox->addWidget(trophy, 0, Qt::AlignCenter);
        } else {
            auto *number = rankText(place, QStringLiteral("rankNumber"), QString::number(*position),
                                    AppTheme::body(14, QFont::ExtraBold), ColorRole::muted);
            number->setAlignment(Qt::AlignCenter);
            placeBox->addWidget(number, 0, Qt::AlignVCenter);
        }
    }
    row->addWidget(place);

    if (live) {
        Avatar::Options o{user.value(QStringLiteral("nickname")).toString(), user.value(QStringLiteral("pictureUrl")).toString(),
                          kRankAvatar, 2.5, 0, true};
        auto *avatar = new Avatar(o, inner);
        avatar->setObjectName(QStringLiteral("rankLiveAvatar"));
        row->addWidget(avatar);
    } else {
        auto *avatar = new LevelAvatar(user, kRankAvatar, inner);
        avatar->setObjectName(QStringLiteral("rankAvatar"));
        row->addWidget(avatar);
    }

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto *name = new SafeText(user.value(QStringLiteral("nickname")).toString(), inner);
    name->setObjectName(QStringLiteral("rankName"));
    name->setTextFont(AppTheme::body(14.5, QFont::Bold));
    name->setMaxLines(1);
    nameLine->addWidget(name);
    const int level = Level::levelOf(user);
    // The level badge belongs to the gifters ranking and is left out when the level is 0 or less.
    if (gifters && level > 0) {
        auto *badge = new LevelBadge(level, 16, inner);
        badge->setObjectName(QStringLiteral("rankLevel"));
        nameLine->addWidget(badge);
    }
    nameLine->addStretch(1);
    col->addLayout(nameLine);
    // The handle shares a line with the live badge, so rows of people who are not on air have the
    // name line alone.
    if (live) {
        auto *second = new QHBoxLayout;
        second->setSpacing(6);
        second->addWidget(new LiveBadge(inner));
        auto *handle = new SafeText(QStringLiteral("@") + user.value(QStringLiteral("username")).toString(), inner);
        handle->setObjectName(QStringLiteral("rankHandle"));
        handle->setTextFont(AppTheme::body(12));
        handle->setRole(ColorRole::muted);
        handle->setMaxLines(1);
        second->addWidget(handle, 1);
        col->addLayout(second);
    }
    row->addLayout(col, 1);

    row->addWidget(new IconView(kCoinGlyph, 18, ColorRole::yellow, inner));
    row->addWidget(rankText(inner, QStringLiteral("rankCoins"), Format::compact(entry.value(QStringLiteral("coins"))),
                            AppTheme::body(14, QFont::ExtraBold), ColorRole::text));

    auto *panel = new Panel(inner, parent);
    panel->setPadding(10);
    panel->setObjectName(QStringLiteral("rankRow"));
    QPointer<RankingPage> self(this);
    // The entry is captured by value because m_data is cleared at the next load and the loop
    // variable in redraw() is gone by the time of a tap. The guarded pointer covers a page that
    // has been destroyed.
    panel->setTapAction([self, entry] {
        if (self)
            self->open(entry);
    });
    return panel;
}

// Brings the whole page in line with m_type, m_period, m_data and m_error. It makes no request
// itself, so it may be called whenever one of these has changed.
void RankingPage::redraw()
{
    const bool gifters = m_type == QLatin1String("gifters");
    m_streamers->setSelected(!gifters);
    m_gifters->setSelected(gifters);
    m_day->setSelected(m_period == QLatin1String("day"));
    m_week->setSelected(m_period == QLatin1String("week"));
    m_caption->setText(gifters ? t(QStringLiteral("Moedas enviadas")) : t(QStringLiteral("Moedas recebidas")));

    // The list is built apart from the visible one and swapped in further down, once it is
    // complete.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("rankingContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 4, 0, 12);
    col->setSpacing(8);
    if (!m_data && !m_error) {
        col->addWidget(DiscoverParts::spinner(QStringLiteral("rankingSpinner"), content), 1);
    } else if (!m_data) {
        auto *retry = new GhostButton(t(QStringLiteral("Tentar de novo")), [this] { load(); });
        retry->setObjectName(QStringLiteral("rankingRetry"));
        auto *empty = new EmptyState(kCloudOffGlyph, *m_error, {}, retry, content);
        empty->setObjectName(QStringLiteral("rankingError"));
        col->addWidget(empty, 1);
    } else {
        // load() has already accepted this list, so the empty fallback merely keeps the code
        // total. Rows appear in the order the service sent them, with no sorting here.
        const QList<QJsonObject> rows = Json::onlyMaps(m_data->value(QStringLiteral("rows"))).value_or(QList<QJsonObject>());
        if (rows.isEmpty()) {
            auto *empty = new EmptyState(kTrophyGlyph, t(QStringLiteral("Ninguém no ranking ainda")),
                                         m_period == QLatin1String("week")
                                             ? t(QStringLiteral("O ranking da semana começa com o primeiro presente."))
                                             : t(QStringLiteral("O ranking de hoje começa com o primeiro presente.")),
                                         nullptr, content);
            empty->setObjectName(QStringLiteral("rankingEmpty"));
            col->addWidget(empty, 1);
        }
        for (const QJsonObject &entry : std::as_const(rows))
            col->addWidget(rowOf(entry, gifters, content));
        // The stretch takes the height left over, so a short list stays at the top instead of
        // spreading out.
        col->addStretch(1);
    }
    DiscoverParts::replace(m_scroll, content);

    // While loading or after an error there is no data and the value is null, which hides the bar.
    // A reply with no "me" object does the same.
    const QJsonValue me = m_data ? m_data->value(QStringLiteral("me")) : QJsonValue();
    if (me.isObject()) {
        const QJsonObject entry = me.toObject();
        m_mineText->setText(t(QStringLiteral("Sua posição: #{0} · {1} moedas"),
                              {Format::plain(entry.value(QStringLiteral("position"))),
                               Format::coins(entry.value(QStringLiteral("coins")))}));
        // The colour is read from the theme at each redraw, so the bar picks up the palette in
        // force at that time.
        QPalette palette = m_mine->palette();
        palette.setColor(QPalette::Window, TamvoPalette::of(this).bg2);
        m_mine->setPalette(palette);
        m_mine->show();
    } else {
        m_mine->hide();
    }
    // Sent last, when the list and the bar both match the new state, so a listener can inspect the
    // finished page.
    emit redrawn();
}

} // namespace tamvo::app
