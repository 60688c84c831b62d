/*
 * Builds the people lists of a live: a sheet of its viewers, a sheet of its gift senders, and the
 * small header widgets for the daily ranking, the top three senders and the viewer count. Both
 * sheets follow one path: open() builds and presents the sheet, load() asks the server, the reply
 * fills m_rows, and redraw() throws the old rows away and builds new ones. An unset m_rows means
 * loading and shows a spinner, while an empty list shows a sentence instead. The header widgets
 * paint from stored pictures, so a change of content has to lead to a new cache key or a cleared
 * memo.
 */
#include "live/LivePeople.h"

#include "core/Api.h"
#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "live/GiftCatalog.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/Member.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/PaintCache.h"
#include "ui/Theme.h"
#include "ui/Ui.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {

// PeopleRow fixes its height to this and fitList multiplies by it, so a row of another height
// would make the list area too tall or too short.
constexpr int kPeopleRowHeight = 60;

// Never fails: a reply that is no object or has no "rows" array gives an empty list. An element
// that is no object becomes an empty object and still counts as a row.
QList<QJsonObject> rowsOf(const QJsonValue &reply)
{
    QList<QJsonObject> rows;
    for (const QJsonValue &row : reply.toObject().value(QStringLiteral("rows")).toArray())
        rows.append(row.toObject());
    return rows;
}

// One row of a people list: leading parts, a title line and a subtitle, and
// trailing parts; a tap anywhere calls `onTap`.
class PeopleRow : public QWidget {
public:
    // The calls have an order: lead() for each leading part, then finishLead() once, then trail().
    // Title and subtitle parts may come at any point, but endTitle() belongs after the last title
    // part.
    PeopleRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setFixedHeight(kPeopleRowHeight);
        setCursor(Qt::PointingHandCursor);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(4, 0, 4, 0);
        m_row->setSpacing(10);
        auto *middle = new QVBoxLayout;
        middle->setSpacing(2);
        m_title = new QHBoxLayout;
        m_title->setSpacing(5);
        middle->addStretch();
        middle->addLayout(m_title);
        m_subtitle = new QHBoxLayout;
        m_subtitle->setSpacing(4);
        middle->addLayout(m_subtitle);
        middle->addStretch();
        // Counts the leading parts, so each new one goes behind the one before. In a gifter row
        // the place takes 0 and the avatar 1; finishLead() then appends the middle column at 2,
        // and the coin icon and amount follow at 3 and 4.
        m_middleAt = 0;
        m_middle = middle;
    }
    void lead(QWidget *w) { m_row->insertWidget(m_middleAt++, w, 0, Qt::AlignVCenter); }
    // Until this call the middle column belongs to no layout, so a row that skips it has no placed
    // title or subtitle. The stretch of 1 takes all spare width and pushes the trailing parts to
    // the right edge.
    void finishLead() { m_row->addLayout(m_middle, 1); }
    void title(QWidget *w, int stretch = 0) { m_title->addWidget(w, stretch, Qt::AlignVCenter); }
    // The stretch swallows the width left over, which keeps the name and its badges together at
    // the left.
    void endTitle() { m_title->addStretch(1); }
    void subtitle(QWidget *w) { m_subtitle->addWidget(w, 1); }
    void trail(QWidget *w) { m_row->addWidget(w, 0, Qt::AlignVCenter); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must end inside the row, so dragging off it before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QHBoxLayout *m_row;
    QVBoxLayout *m_middle;
    QHBoxLayout *m_title;
    QHBoxLayout *m_subtitle;
    int m_middleAt;
};

SafeText *peopleName(const QJsonObject &user, QWidget *parent)
{
    auto *name = new SafeText(user.value(QStringLiteral("nickname")).toString(), parent);
    name->setObjectName(QStringLiteral("peopleName"));
    name->setTextFont(AppTheme::body(14.5, QFont::ExtraBold));
    name->setRole(ColorRole::white);
    name->setMaxLines(1);
    name->setWrap(false);
    // As wide as the name, narrower (cut) when the badges need the room.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return name;
}

// The first argument is the object name for finding the widget, not a text that is shown; the
// second is the visible line.
TextView *peopleLine(const QString &name, const QString &text, const QColor &color, QWidget *parent)
{
    auto *line = new TextView(text, parent);
    line->setObjectName(name);
    line->setTextFont(AppTheme::body(12.5));
    line->setRole(ColorRole::custom, color);
    line->setMaxLines(1);
    line->setWrap(false);
    return line;
}

// The sheet's header: an icon and a title in the display font.
TextView *sheetHeader(QVBoxLayout *body, char16_t glyph, const QColor &iconColor, QWidget *parent, QHBoxLayout **rowOut)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *icon = new IconView(glyph, 20, ColorRole::custom, parent);
    icon->setRole(ColorRole::custom, iconColor);
    row->addWidget(icon);
    // The title starts empty, since the viewers' title changes with the count; each sheet sets its
    // own text.
    auto *title = new TextView(QString(), parent);
    title->setObjectName(QStringLiteral("peopleTitle"));
    title->setTextFont(TamvoTheme::display(17));
    title->setRole(ColorRole::white);
    // With the stretch here, whatever the caller adds to the returned row, such as the refresh
    // button, lands at the right edge.
    row->addWidget(title, 1);
    body->addLayout(row);
    *rowOut = row;
    return title;
}

// Gives back two things: the scroll area, whose height fitList() sets, and through listOut the
// layout that redraw() empties and fills.
QWidget *listArea(QVBoxLayout *body, QWidget *parent, QVBoxLayout **listOut)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("peopleScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the list inside it need a transparent background, or they could cover
    // the sheet's panel colour.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("peopleList"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll->setWidget(list);
    body->addWidget(scroll, 1);
    *listOut = layout;
    return scroll;
}

// Grows with its rows up to the sheet's limit.
void fitList(QWidget *scroll, int rows, const QWidget *context)
{
    const QWidget *screen = context ? context->window() : nullptr;
    // Uses the same 0.6 as the sheets' height factor, less 90 for what stands around the list. In
    // a window 900 high the cap is 450: 5 rows take 304, while 10 rows would need 604 and scroll
    // within 450.
    const int cap = screen ? int(screen->height() * 0.6) - 90 : 400;
    // The inner max keeps the upper bound from falling below 80, since std::clamp is undefined
    // when its bounds are reversed. A window 200 high gives a cap of 30, which becomes 80.
    scroll->setFixedHeight(std::clamp(rows * kPeopleRowHeight + 4, 80, std::max(80, cap)));
}

QWidget *peopleSpinner(const QString &name, QWidget *parent)
{
    auto *spinner = new Spinner(24, parent);
    spinner->setObjectName(name);
    return spinner;
}

TextView *centreText(const QString &name, const QString &text, const QColor &color, QWidget *parent)
{
    auto *v = new TextView(text, parent);
    v->setObjectName(name);
    v->setTextFont(AppTheme::body(14));
    v->setRole(ColorRole::custom, color);
    v->setAlignment(Qt::AlignCenter);
    // Fits within the 80 that fitList() gives for one row, so the sentence does not need
    // scrolling.
    v->setMinimumHeight(72);
    return v;
}

// The header pills: an icon and a short text on translucent black.
QSize headerPillSize(const QString &text, const QFont &font, int icon)
{
    // The sum is left margin, icon, gap, text and right margin, and paintHeaderPill() draws at the
    // same offsets, so change both together. An icon of 14 and a text 60.3 wide make 101.3,
    // rounded up to 102 so the text keeps its full room.
    return {int(std::ceil(10 + icon + 5 + QFontMetricsF(font).horizontalAdvance(text) + 12)), 28};
}

// Everything that changes the look must be part of the key, or a pill would show another one's
// picture. The font key and the text go into one arg() call because a text holding something like
// "%5" would otherwise be replaced in turn.
void paintHeaderPill(QWidget *pill, char16_t glyph, const QColor &iconColor, int icon, const QString &text, const QFont &font)
{
    // Over video this repaints with every frame: drawn once per look.
    const QString key = QStringLiteral("headerPill|%1|%2|%3|%4|%5")
                            .arg(int(glyph)).arg(iconColor.rgba()).arg(icon).arg(font.key(), text);
    QPainter(pill).drawPixmap(0, 0, PaintCache::cached(key, pill->size(), pill->devicePixelRatioF(), [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(LiveColors::pill);
        p.drawRoundedRect(QRectF(pill->rect()), pill->height() / 2.0, pill->height() / 2.0);
        BadgePaint::icon(p, QRectF(10, (pill->height() - icon) / 2.0, icon, icon), glyph, iconColor);
        p.setFont(font);
        p.setPen(Qt::white);
        // drawText takes the baseline, so this centres the capital height. In a pill 28 high with
        // capitals of 9 the baseline is 18.5, leaving 9.5 above and below.
        p.drawText(QPointF(10 + icon + 5, (pill->height() + QFontMetricsF(font).capHeight()) / 2), text);
    }));
}

bool tappedInside(QWidget *w, QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint());
}

} // namespace

ViewersSheet *ViewersSheet::open(QWidget *context, const QString &liveId, TapUser onTapUser,
                                 std::optional<LiveModeration> moderation, std::function<void()> closed)
{
    auto *sheet = new ViewersSheet(context, liveId, std::move(onTapUser), std::move(moderation));
    sheet->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
    // The constructor leaves the sheet showing its spinner; the request starts here, after the
    // sheet is presented.
    sheet->load();
    return sheet;
}

ViewersSheet::ViewersSheet(QWidget *context, const QString &liveId, TapUser onTapUser,
                           std::optional<LiveModeration> moderation)
    : BottomSheet(context), m_liveId(liveId), m_onTapUser(std::move(onTapUser)), m_moderation(std::move(moderation))
{
    setObjectName(QStringLiteral("viewersSheet"));
    setPanelColor(LiveColors::sheet);
    setMaxHeightFactor(0.6);
    QHBoxLayout *header = nullptr;
    m_title = sheetHeader(body(), LiveIcons::eye, Qt::white, panel(), &header);
    m_refresh = new LiveIconButton(LiveIcons::refresh, 20, 36, panel());
    m_refresh->setObjectName(QStringLiteral("viewersRefresh"));
    m_refresh->setToolTip(t(QStringLiteral("Atualizar lista")));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // Unsetting the rows is what marks the sheet as loading: redraw() then shows the spinner
        // and disables this button until a reply arrives.
        m_rows.reset();
        redraw();
        load();
    });
    header->addWidget(m_refresh);
    m_list = listArea(body(), panel(), &m_listLayout);
    // Must stay last, because redraw() uses the title, the refresh button and the list made above.
    redraw();
}

QString ViewersSheet::title() const
{
    // The count is left out while loading, as m_viewers may still hold the number from before a
    // refresh.
    if (!m_rows)
        return t(QStringLiteral("Assistindo agora"));
    return t(QStringLiteral("Assistindo agora ({0})"), {Format::compact(double(m_viewers))});
}

void ViewersSheet::load()
{
    // Numbers each request so that a late reply cannot overwrite a newer one. If a second load
    // starts while the first is under way, m_loadSeq has moved on and the first reply is dropped.
    const int seq = ++m_loadSeq;
    Message::guard(this, Api::get(Api::path(QStringLiteral("/live/{}/viewers"), {m_liveId})),
                   [this, seq](bool ok, const QJsonValue &reply) {
                       if (seq != m_loadSeq)
                           return;
                       // A failure becomes an empty list rather than an unset one: unset would
                       // leave the spinner turning and the refresh button disabled, with no way to
                       // try again.
                       m_rows = ok ? rowsOf(reply) : QList<QJsonObject>();
                       const QJsonValue count = reply.toObject().value(QStringLiteral("viewers"));
                       // The total has its own field in the reply, so it need not equal the number
                       // of rows sent. After a failure it is the size of the empty list, 0.
                       m_viewers = ok ? Json::wholeInt(count, int(m_rows->size())) : int(m_rows->size());
                       redraw();
                   });
}

void ViewersSheet::remove(const QJsonObject &user)
{
    // A menu can answer after a refresh was started, when there are no rows to change; the coming
    // reply brings the new list.
    if (!m_rows)
        return;
    const QString id = Format::plain(user.value(QStringLiteral("id")));
    // Takes out every row with this id, though the total below falls by one person and stops at 0.
    // The widgets are untouched here, so callers redraw afterwards.
    m_rows->removeIf([&](const QJsonObject &row) { return Format::plain(row.value(QStringLiteral("id"))) == id; });
    m_viewers = std::max(0, m_viewers - 1);
}

void ViewersSheet::tapRow(int index)
{
    if (!m_rows || index < 0 || index >= m_rows->size() || !m_onTapUser)
        return;
    // A copy, because the answer may come after m_rows was replaced, when the index could mean
    // somebody else.
    const QJsonObject user = m_rows->at(index);
    // The answer may also come after the sheet is gone; the guarded pointer is null then and the
    // callback does nothing.
    QPointer<ViewersSheet> self(this);
    m_onTapUser(user, [self, user](bool removed) {
        if (!self)
            return;
        if (removed)
            self->remove(user);
        self->redraw();
    });
}

void ViewersSheet::optionsOf(int index)
{
    if (!m_rows || index < 0 || index >= m_rows->size() || !m_moderation)
        return;
    const QJsonObject user = m_rows->at(index);
    QPointer<ViewersSheet> self(this);
    LiveParts::moderationMenu(this, *m_moderation, user, [self, user](bool removed) {
        if (!self)
            return;
        if (removed)
            self->remove(user);
        // Redraws even when nobody was removed, since the user may have been muted or unmuted and
        // the subtitle and icon are chosen while drawing.
        self->redraw();
    });
}

void ViewersSheet::redraw()
{
    m_title->setText(title());
    // Disabled while loading, so repeated taps cannot send a request each.
    m_refresh->setEnabled(m_rows.has_value());
    clearLayout(m_listLayout);
    QWidget *list = m_listLayout->parentWidget();
    if (!m_rows) {
        m_listLayout->addWidget(peopleSpinner(QStringLiteral("viewersLoading"), list), 0, Qt::AlignHCenter);
        fitList(m_list, 1, this);
    } else if (m_rows->isEmpty()) {
        m_listLayout->addWidget(
            centreText(QStringLiteral("viewersEmpty"), t(QStringLiteral("Ninguém assistindo agora.")), LiveColors::grey, list));
        fitList(m_list, 1, this);
    } else {
        for (int i = 0; i < m_rows->size(); ++i) {
            const QJsonObject user = m_rows->at(i);
            // The row holds an index, not the user. That works because each change to m_rows is
            // followed by a redraw, which makes new rows with new indexes.
            auto *row = new PeopleRow([this, i] { tapRow(i); }, list);
            row->setObjectName(QStringLiteral("viewerRow"));
            row->lead(new LevelAvatar(user, 42, row));
            row->finishLead();
            row->title(peopleName(user, row));
            // Users at level 0 get no badge.
            if (const int level = Level::levelOf(user); level > 0)
                row->title(new LevelBadge(level, 16, row));
            if (const auto member = Member::memberOf(user))
                row->title(new MemberBadge(member, 16, {std::nullopt, false, true}, row));
            row->endTitle();
            // isMuted may be an empty function, so it is tested before the call. Without
            // moderation nobody is marked as muted.
            const bool muted = m_moderation && m_moderation->isMuted && m_moderation->isMuted(user);
            if (muted)
                row->subtitle(peopleLine(QStringLiteral("viewerSubtitle"), t(QStringLiteral("Silenciado nesta live")),
                                         LiveColors::grey, row));
            else
                row->subtitle(peopleLine(QStringLiteral("viewerSubtitle"),
                                         QStringLiteral("@") + user.value(QStringLiteral("username")).toString(),
                                         LiveColors::grey, row));
            // The options button exists only when the sheet was opened with moderation; other
            // viewers can still tap the row itself.
            if (m_moderation) {
                auto *options = new LiveIconButton(muted ? LiveIcons::chatOff : LiveIcons::moreVert, 20, 36, row);
                options->setObjectName(QStringLiteral("viewerOptions"));
                options->setToolTip(t(QStringLiteral("Opções")));
                connect(options, &QAbstractButton::clicked, this, [this, i] { optionsOf(i); });
                row->trail(options);
            }
            m_listLayout->addWidget(row);
        }
        // Takes the height the rows leave over. A single row of 60 sits in an area of 80, and the
        // stretch keeps it at the top instead of letting the spare 20 shift it.
        m_listLayout->addStretch();
        fitList(m_list, int(m_rows->size()), this);
    }
    // Sent for the loading and empty states too, and first from within the constructor, before
    // anyone can be connected.
    emit redrawn();
}

GiftersSheet *GiftersSheet::open(QWidget *context, const QString &liveId, TapUser onTapUser, std::function<void()> closed)
{
    auto *sheet = new GiftersSheet(context, liveId, std::move(onTapUser));
    sheet->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
    sheet->load();
    return sheet;
}

GiftersSheet::GiftersSheet(QWidget *context, const QString &liveId, TapUser onTapUser)
    : BottomSheet(context), m_liveId(liveId), m_onTapUser(std::move(onTapUser))
{
    setObjectName(QStringLiteral("giftersSheet"));
    setMaxHeightFactor(0.6);
    QHBoxLayout *header = nullptr;
    TextView *title = sheetHeader(body(), LiveIcons::trophy, TamvoPalette::of(context).yellow, panel(), &header);
    title->setText(t(QStringLiteral("Quem mais enviou presentes")));
    // sheetHeader() makes the title white for the viewers' fixed sheet colour. This sheet sets no
    // panel colour, so its texts use the theme's text colour, as the names below do.
    title->setRole(ColorRole::text);
    m_list = listArea(body(), panel(), &m_listLayout);
    redraw();
}

// The index counts from 0, so place 1 is index 0. TopGifters takes its ring colours from here as
// well, which keeps the sheet and the header alike.
QColor GiftersSheet::placeColor(int index, const QWidget *place)
{
    switch (index) {
    case 0:
        return LiveColors::gold;
    case 1:
        return LiveColors::silver;
    case 2:
        return LiveColors::bronze;
    default:
        return TamvoPalette::of(place).muted;
    }
}

void GiftersSheet::load()
{
    // Requests are not numbered as in ViewersSheet: there is no refresh button and open() loads
    // once. With several loads under way, the last reply to arrive would win.
    Message::guard(this, Api::get(Api::path(QStringLiteral("/live/{}/gifters"), {m_liveId})),
                   [this](bool ok, const QJsonValue &reply) {
                       m_rows = ok ? rowsOf(reply) : QList<QJsonObject>();
                       redraw();
                   });
}

void GiftersSheet::redraw()
{
    clearLayout(m_listLayout);
    QWidget *list = m_listLayout->parentWidget();
    const QColor muted = TamvoPalette::of(this).muted;
    if (!m_rows) {
        m_listLayout->addWidget(peopleSpinner(QStringLiteral("giftersLoading"), list), 0, Qt::AlignHCenter);
        fitList(m_list, 1, this);
    } else if (m_rows->isEmpty()) {
        m_listLayout->addWidget(centreText(QStringLiteral("giftersEmpty"),
                                           t(QStringLiteral("Ninguém enviou presentes nesta live ainda.")), muted, list));
        fitList(m_list, 1, this);
    } else {
        for (int i = 0; i < m_rows->size(); ++i) {
            const QJsonObject row = m_rows->at(i);
            // Here the person is nested under "user" with the coins beside it, whereas a viewer
            // row is the user object itself.
            const QJsonObject user = row.value(QStringLiteral("user")).toObject();
            // Captures the user by value, so the tap does not depend on m_rows. Nothing comes back
            // from the tap, as this sheet has no rows to remove.
            auto *line = new PeopleRow([this, user] {
                if (m_onTapUser)
                    m_onTapUser(user);
            }, list);
            line->setObjectName(QStringLiteral("gifterRow"));
            auto *place = new TextView(QString::number(i + 1), line);
            place->setObjectName(QStringLiteral("gifterPlace"));
            place->setTextFont(AppTheme::body(15, QFont::Black));
            place->setRole(ColorRole::custom, placeColor(i, this));
            // A fixed width lines up the avatars whether the place has one digit or two.
            place->setFixedWidth(22);
            place->setAlignment(Qt::AlignCenter);
            line->lead(place);
            line->lead(new LevelAvatar(user, 40, line));
            line->finishLead();
            SafeText *name = peopleName(user, line);
            name->setRole(ColorRole::text);
            line->title(name);
            if (const int level = Level::levelOf(user); level > 0)
                line->title(new LevelBadge(level, 16, line));
            line->endTitle();
            line->subtitle(peopleLine(QStringLiteral("gifterSubtitle"),
                                      QStringLiteral("@") + user.value(QStringLiteral("username")).toString(), muted, line));
            auto *coinIcon = new IconView(LiveIcons::coin, 16, ColorRole::yellow, line);
            line->trail(coinIcon);
            auto *coins = new TextView(Format::coins(row.value(QStringLiteral("coins"))), line);
            coins->setObjectName(QStringLiteral("gifterCoins"));
            coins->setTextFont(AppTheme::body(14, QFont::ExtraBold));
            line->trail(coins);
            m_listLayout->addWidget(line);
        }
        m_listLayout->addStretch();
        fitList(m_list, int(m_rows->size()), this);
    }
    emit redrawn();
}

RankingPill::RankingPill(const QString &streamerId, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_streamerId(streamerId), m_onTap(std::move(onTap)), m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("rankingPill"));
    setCursor(Qt::PointingHandCursor);
    // QTimer reads this number as milliseconds, so Timers::scaled() has to return a duration in
    // that unit.
    m_poll->setInterval(int(Timers::scaled(std::chrono::seconds(pollSeconds)).count()));
    connect(m_poll, &QTimer::timeout, this, &RankingPill::load);
    m_poll->start();
    // Asks at once, as the timer first fires after a whole interval.
    load();
}

QString RankingPill::text() const
{
    if (!m_day)
        return t(QStringLiteral("Ranking diário"));
    return t(QStringLiteral("Ranking diário · #{0}"), {*m_day});
}

void RankingPill::load()
{
    // Without a streamer there is nothing to ask for; the timer goes on, and each tick ends here.
    if (m_streamerId.isEmpty())
        return;
    Api::get(Api::path(QStringLiteral("/ranking/streamer/{}"), {m_streamerId}))->then(this, [this](const ApiResult &r) {
        if (!r.ok())
            return; // keeps the last known place
        const QJsonValue day = r.value().toObject().value(QStringLiteral("day"));
        // A successful reply without a numeric "day" clears the place, unlike a failed one. A day
        // of 4 shows "#4"; null brings back the plain label.
        m_day = day.isDouble() ? std::optional<int>(Json::wholeInt(day, 0)) : std::nullopt;
        // The width follows the text, so going from #9 to #10 needs a new layout; update() covers
        // a new text of the same width.
        updateGeometry();
        update();
        emit loaded();
    });
}

// The font and the icon size must match those in paintEvent(), or the text would not fit the
// measured width.
QSize RankingPill::sizeHint() const { return headerPillSize(text(), AppTheme::body(12, QFont::Bold), 14); }

void RankingPill::paintEvent(QPaintEvent *)
{
    paintHeaderPill(this, LiveIcons::trophy, LiveColors::gold, 14, text(), AppTheme::body(12, QFont::Bold));
}

void RankingPill::mouseReleaseEvent(QMouseEvent *event)
{
    if (tappedInside(this, event) && m_onTap)
        m_onTap();
}

TopGifters::TopGifters(const QList<QJsonObject> &rows, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("topGifters"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(t(QStringLiteral("Quem mais enviou presentes")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(GiftPictures::instance(), &GiftPictures::changed, this, [this] {
        // The memo holds a finished drawing, so without clearing it update() would show the old
        // pictures again.
        m_memo.clear();
        update();
    });
    setRows(rows);
}

void TopGifters::setRows(const QList<QJsonObject> &rows)
{
    const QList<QJsonObject> top = rows.mid(0, 3);
    // The same top three need no new drawing. The check for empty lets the constructor's call
    // through when it has no rows, so the widget still gets its fixed size with height 0.
    if (top == m_rows && !m_rows.isEmpty())
        return;
    m_rows = top;
    m_memo.clear();
    setFixedSize(sizeHint());
    update();
}

QSize TopGifters::sizeHint() const { return {widthFor(int(m_rows.size())), m_rows.isEmpty() ? 0 : 36}; }

void TopGifters::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_memo.paint(painter, size(), devicePixelRatioF(), [this](QPainter &p) { paintRows(p); });
}

void TopGifters::paintRows(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn from last to first so that first place lies on top: the rings are 30 wide but 20
    // apart, the first spanning 1 to 31 and the second 21 to 51.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        const QJsonObject user = m_rows.at(i).value(QStringLiteral("user")).toObject();
        const QColor ring = GiftersSheet::placeColor(i, this);
        const QRectF circle(20 * i + 2.5, 1, 27, 27);
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        // The ring is a full disc 1.5 larger on each side, so the avatar must be drawn after it to
        // leave just the rim.
        p.drawEllipse(circle.adjusted(-1.5, -1.5, 1.5, 1.5));
        const QString picture = user.value(QStringLiteral("pictureUrl")).toString();
        BadgePaint::avatar(p, this, circle, user.value(QStringLiteral("nickname")).toString(),
                           picture.isEmpty() ? QString() : FileUrl::sized(picture, 128), 0, 0);
        const QString number = QString::number(i + 1);
        const QFont f = AppTheme::body(9, QFont::Black);
        const QFontMetricsF fm(f);
        // The number plate hangs over the lower rim. For the first circle, centred at x 16 with
        // its bottom at 28, it spans 10 to 22 across and 24 to 34 down, inside the widget's 36.
        const QRectF label(circle.center().x() - 6, circle.bottom() - 4, 12, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawRoundedRect(label, 3, 3);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(label, Qt::AlignCenter, number);
    }
}

void TopGifters::mouseReleaseEvent(QMouseEvent *event)
{
    if (tappedInside(this, event) && m_onTap)
        m_onTap();
}

ViewersPill::ViewersPill(qint64 viewers, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_viewers(viewers), m_text(Format::compact(double(viewers))), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("viewersPill"));
    // The stored text has to be formatted again when I18n changes, since setViewers() skips a
    // count that stayed the same.
    connect(I18n::instance(), &I18n::changed, this, &ViewersPill::showCount);
    setCursor(Qt::PointingHandCursor);
    setToolTip(t(QStringLiteral("Assistindo agora")));
}

void ViewersPill::setViewers(qint64 viewers)
{
    // The room hands its count over on every redraw: only a change lays out.
    if (viewers == m_viewers)
        return;
    m_viewers = viewers;
    showCount();
}

void ViewersPill::showCount()
{
    // Formatted once here and kept, because the size hint and each repaint over the video ask for
    // the text.
    m_text = Format::compact(double(m_viewers));
    updateGeometry();
    update();
}

QString ViewersPill::text() const { return m_text; }

// Uses the same font and icon size as paintEvent() below; the two must change together.
QSize ViewersPill::sizeHint() const { return headerPillSize(text(), AppTheme::body(12.5, QFont::ExtraBold), 15); }

void ViewersPill::paintEvent(QPaintEvent *)
{
    paintHeaderPill(this, LiveIcons::eye, Qt::white, 15, text(), AppTheme::body(12.5, QFont::ExtraBold));
}

void ViewersPill::mouseReleaseEvent(QMouseEvent *event)
{
    // An empty callback is allowed: the pill then shows its count and ignores taps.
    if (tappedInside(this, event) && m_onTap)
        m_onTap();
}

} // namespace tamvo::app
