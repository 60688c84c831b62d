/*
 * Searches people by name and, while the query is empty, shows suggestions under a strip of
 * current lives. Typing reaches load() through the debounce timer, while submit() and clear() stop
 * the timer and load at once; loadMore() appends pages as the user scrolls. m_query is the text
 * last searched, not what the field holds at the moment. m_rows is empty as an optional while the
 * first page is on its way and an empty list when nobody was found. redraw() rebuilds the content
 * from these members and m_lives, which loadLives() fills separately.
 */
#include "discover/PeopleSearch.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "discover/DiscoverParts.h"
#include "profile/LiveAvatar.h"
#include "profile/PersonRow.h"
#include "profile/Report.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/FocusSoon.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr char16_t kSearchOffGlyph = 0xea76; // search_off
constexpr char16_t kPeopleGlyph = 0xe7fb;    // people
constexpr char16_t kCloseGlyph = 0xe5cd;     // close
constexpr int kStripHeight = 104;
constexpr int kStripItem = 78;
constexpr int kStripAvatar = 60;

} // namespace

PeopleSearch::PeopleSearch(bool peopleFirst, QWidget *parent) : QWidget(parent), m_peopleFirst(peopleFirst)
{
    setObjectName(QStringLiteral("peopleSearch"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);

    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("peopleClear"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFont(AppTheme::icon(Tokens::iconMd));
    m_clear->setText(QString(QChar(kCloseGlyph)));
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &PeopleSearch::clear);
    Field::Options o;
    o.hint = t(QStringLiteral("Buscar por nome ou @"));
    o.prefixIcon = ShellIcons::search;
    o.suffix = m_clear;
    o.submit = [this] { submit(); };
    m_field = new Field(o, this);
    m_field->setObjectName(QStringLiteral("peopleField"));
    column->addWidget(m_field);
    // Each edit restarts the timer, including a setText() from code, which is why clear() has to
    // stop it a second time.
    connect(m_field, &Field::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        typed();
    });

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    // Compares trimmed text, so typing "ana " after a search for "ana" sends nothing. Typing a
    // letter and removing it within the interval also ends here.
    connect(m_debounce, &QTimer::timeout, this, [this] {
        const QString now = m_field->text().trimmed();
        if (now == m_query)
            return;
        m_query = now;
        load();
    });

    m_scroll = DiscoverParts::scroll(this, QStringLiteral("peopleScroll"));
    column->addWidget(m_scroll, 1);
    DiscoverParts::nearEnd(m_scroll, 300, [this] { loadMore(); });
    // The two requests are independent: a failure of one leaves the result of the other in place.
    Refresh::bind(this, [this] {
        load();
        loadLives();
    });
    redraw();
    load();
    loadLives();
}

QLineEdit *PeopleSearch::field() const { return m_field->lineEdit(); }

// Focuses the field on the first show only, and only when people come first. Later shows leave the
// focus where it is.
void PeopleSearch::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_peopleFirst && !m_focused) {
        m_focused = true;
        focusSoon(field());
    }
}

void PeopleSearch::typed() { m_debounce->start(); }

// Unlike the timer, this loads even when the text is unchanged, so pressing Enter repeats the
// search. Stopping the timer first keeps the pending edit from firing afterwards.
void PeopleSearch::submit()
{
    m_debounce->stop();
    m_query = m_field->text().trimmed();
    load();
}

void PeopleSearch::clear()
{
    m_debounce->stop();
    m_field->setText(QString());
    // Setting the text counts as typing; the clear stands for it.
    m_debounce->stop();
    m_query.clear();
    load();
}

// Starts the list over for m_query. Callers set m_query beforehand, and each call makes the
// replies of earlier ones stale, so a slow answer for "an" can't overwrite the one for "ana".
void PeopleSearch::load()
{
    const int generation = ++m_generation;
    // Dropping the rows brings up the spinner and also holds back loadMore(), which needs a list
    // to append to.
    m_rows.reset();
    m_page = 1;
    redraw();
    ApiQuery query;
    if (!m_query.isEmpty())
        query.append({QStringLiteral("q"), m_query});
    QPointer<PeopleSearch> self(this);
    Api::get(QStringLiteral("/user/search"), query)->then(this, [self, generation](const ApiResult &r) {
        if (!self || self->m_generation != generation)
            return;
        const auto rows = r.ok() && r.value().isObject() ? Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows")))
                                                         : std::nullopt;
        if (rows) {
            self->m_rows = *rows;
            self->m_more = rows->size() >= pageSize;
            self->redraw();
            return;
        }
        // An empty list, not an empty optional: the latter would leave the spinner turning after a
        // failure.
        self->m_rows = QList<QJsonObject>();
        self->m_more = false;
        self->redraw();
        Message::error(self, r.ok() ? std::nullopt : std::optional<ApiException>(r.error()));
    });
}

void PeopleSearch::loadMore()
{
    // m_more may still be true from the previous query while a new one loads, so the test of
    // m_rows is what stops paging then.
    if (!m_more || m_loadingMore || !m_rows)
        return;
    m_loadingMore = true;
    const int generation = m_generation;
    ApiQuery query;
    if (!m_query.isEmpty())
        query.append({QStringLiteral("q"), m_query});
    query.append({QStringLiteral("page"), QString::number(m_page + 1)});
    redraw();
    QPointer<PeopleSearch> self(this);
    Api::get(QStringLiteral("/user/search"), query)->then(this, [self, generation](const ApiResult &r) {
        if (!self)
            return;
        // Cleared before the staleness check, so that a reply for an old query still frees the
        // guard for the new list.
        self->m_loadingMore = false;
        // After a load() the generation differs, and these rows would belong to another query. The
        // test of m_rows also covers the dereference below.
        const bool fresh = self->m_generation == generation && self->m_rows;
        const auto more = fresh && r.ok() && r.value().isObject()
                              ? Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows")))
                              : std::nullopt;
        if (more) {
            self->m_page += 1;
            PersonList::appendNew(*self->m_rows, *more);
            // Judged by the size of the reply and not of the grown list: a reply shorter than
            // pageSize means there is nothing further to ask for.
            self->m_more = more->size() >= pageSize;
        }
        // A next page that failed stays silent; the next scroll asks again.
        if (fresh)
            self->redraw();
    });
}

// Fills the strip. Failures are silent and keep the lives already there, since the strip is an
// extra beside the search. There is no generation here, so of two overlapping calls the reply that
// arrives last stays.
void PeopleSearch::loadLives()
{
    QPointer<PeopleSearch> self(this);
    Api::get(QStringLiteral("/live"), {{QStringLiteral("tab"), QStringLiteral("foryou")}, {QStringLiteral("limit"), 20}})
        ->then(this, [self](const ApiResult &r) {
            if (!self || !r.ok() || !r.value().isObject())
                return;
            const auto lives = Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows")));
            if (!lives)
                return;
            self->m_lives = *lives;
            self->redraw();
        });
}

void PeopleSearch::follow(const QString &rowId)
{
    if (!m_rows || PersonList::indexOf(*m_rows, rowId) < 0)
        return;
    QPointer<PeopleSearch> self(this);
    PersonList::toggleFollow(this, m_rows->at(PersonList::indexOf(*m_rows, rowId)), [self, rowId](const QJsonObject &patch) {
        // m_rows is tested again because a load() during the request empties it. The patch then
        // has no row to go to and is dropped.
        if (self && self->m_rows && PersonList::patch(*self->m_rows, rowId, patch))
            self->redraw();
    });
}

// Closing the profile reloads the list from page 1, so changes made there, such as a follow, are
// fetched again.
void PeopleSearch::openUser(const QString &rowId)
{
    const int i = m_rows ? PersonList::indexOf(*m_rows, rowId) : -1;
    if (i < 0)
        return;
    QPointer<PeopleSearch> self(this);
    openPage(this, new UserProfile(m_rows->at(i).value(QStringLiteral("username")).toString()), [self] {
        if (self)
            self->load();
    });
}

void PeopleSearch::unblock(const QString &rowId)
{
    const int i = m_rows ? PersonList::indexOf(*m_rows, rowId) : -1;
    if (i < 0)
        return;
    // A reference into m_rows, valid only until the list changes. The name is therefore copied out
    // before the unblock call, whose callback runs load() and drops the rows.
    const QJsonObject &row = m_rows->at(i);
    QString name = Format::safeText(row.value(QStringLiteral("nickname")));
    if (name.isEmpty())
        name = Format::safeText(row.value(QStringLiteral("username")));
    QPointer<PeopleSearch> self(this);
    Report::unblockUser(this, name, rowId, [self](bool done) {
        if (done && self)
            self->load();
    });
}

// Builds the sideways row of lives. Each item is 78 wide around an avatar of size 60, and the
// fixed height of 104 holds the avatar with the name below it.
QWidget *PeopleSearch::strip(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("peopleStrip"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFixedHeight(kStripHeight);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(12, 4, 12, 0);
    row->setSpacing(6);
    for (const QJsonObject &live : std::as_const(m_lives)) {
        const QJsonObject streamer = live.value(QStringLiteral("streamer")).toObject();
        const QString id = Format::plain(live.value(QStringLiteral("id")));
        auto *item = new QWidget(inner);
        item->setObjectName(QStringLiteral("stripLive_") + id);
        item->setFixedWidth(kStripItem);
        auto *col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        LiveAvatar::Options o;
        o.nickname = streamer.value(QStringLiteral("nickname")).toString();
        o.pictureUrl = streamer.value(QStringLiteral("pictureUrl")).toString();
        o.liveId = id;
        o.size = kStripAvatar;
        QPointer<PeopleSearch> self(this);
        o.onTap = [self, live] {
            // Closing the live refreshes only the strip. The people list and its scrolled pages
            // are not fetched again.
            if (self)
                DiscoverParts::openLive(self, live, [self] {
                    if (self)
                        self->loadLives();
                });
        };
        auto *avatar = new LiveAvatar(o, item);
        avatar->setObjectName(QStringLiteral("stripAvatar"));
        col->addWidget(avatar, 0, Qt::AlignHCenter);
        auto *name = new SafeText(streamer.value(QStringLiteral("nickname")).toString(), item);
        name->setObjectName(QStringLiteral("stripName"));
        name->setTextFont(AppTheme::body(12, QFont::Bold));
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setMaxLines(1);
        col->addWidget(name);
        col->addStretch(1);
        row->addWidget(item);
    }
    // Takes up the spare width, so a few items stay together at the left instead of spreading out.
    row->addStretch(1);
    area->setWidget(inner);
    return area;
}

void PeopleSearch::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("peopleContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 4, 0, 12);
    col->setSpacing(4);
    // Decided by m_query, so the strip stays while the user types and goes once the search starts.
    if (m_query.isEmpty() && !m_lives.isEmpty()) {
        auto *title = new SectionTitle(t(QStringLiteral("Ao vivo agora")), nullptr, content);
        title->setObjectName(QStringLiteral("peopleLiveTitle"));
        col->addWidget(title);
        col->addWidget(strip(content));
    }
    if (m_query.isEmpty()) {
        auto *title = new SectionTitle(t(QStringLiteral("Sugestões para seguir")), nullptr, content);
        title->setObjectName(QStringLiteral("peopleSuggestTitle"));
        col->addWidget(title);
    }
    if (!m_rows) {
        col->addWidget(DiscoverParts::spinner(QStringLiteral("peopleSpinner"), content));
    } else if (m_rows->isEmpty()) {
        auto *empty = m_query.isEmpty()
                          ? new EmptyState(kPeopleGlyph, t(QStringLiteral("Você já segue todo mundo por aqui")))
                          : new EmptyState(kSearchOffGlyph, t(QStringLiteral("Ninguém encontrado")),
                                           t(QStringLiteral("Confira o nome ou o @ e tente de novo.")));
        empty->setObjectName(QStringLiteral("peopleEmpty"));
        col->addWidget(empty);
    } else {
        for (const QJsonObject &row : std::as_const(*m_rows)) {
            // The row handlers carry the id, and openUser(), follow() and unblock() look the row
            // up again, doing nothing if it has left the list.
            const QString id = Format::plain(row.value(QStringLiteral("id")));
            // Only a JSON true makes a blocked row; a missing key gives the normal one.
            if (row.value(QStringLiteral("isBlocked")) == QJsonValue(true))
                col->addWidget(new BlockedRow(row, [this, id] { unblock(id); }, content));
            else
                col->addWidget(new PersonRow(row, [this, id] { openUser(id); }, [this, id] { follow(id); }, {}, content));
        }
        if (m_loadingMore)
            col->addWidget(DiscoverParts::spinner(QStringLiteral("peopleMoreSpinner"), content));
    }
    col->addStretch(1);
    DiscoverParts::replace(m_scroll, content);
    // Emitted after the swap, so a listener finds the new content in place.
    emit redrawn();
}

} // namespace tamvo::app
