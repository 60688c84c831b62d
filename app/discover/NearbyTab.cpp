/*
 * Shows live streams and people near the user. Control enters at start(), which settles the
 * location permission, waits for a position, saves it and hands over to load() for the first page;
 * loadMore() then extends the people while the user scrolls. Results are kept in members, and
 * redraw() rebuilds the content from them as a spinner, a prompt or the lists. The counters
 * m_starts and m_generation number the runs and the first-page loads, so that late answers can be
 * told apart and dropped. nearbyVisibleChanged() works without the tab and saves a position when
 * visibility is turned on.
 */
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "core/Session.h"
#include "discover/DiscoverParts.h"
#include "discover/LiveCard.h"
#include "discover/LivesTab.h"
#include "profile/PersonRow.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr char16_t kNearSearchingGlyph = 0xe1b7; // location_searching
constexpr char16_t kNearOffGlyph = 0xe0c7;       // location_off
constexpr char16_t kNearBlockedGlyph = 0xe1b6;   // location_disabled
constexpr char16_t kNearArrowGlyph = 0xe569;     // near_me
constexpr char16_t kNearMyGlyph = 0xe55c;        // my_location
constexpr char16_t kNearRefreshGlyph = 0xe5d5;   // refresh
constexpr char16_t kNearHiddenGlyph = 0xe8f5;    // visibility_off
constexpr int kNearReach = 300;

// What prompt() fills in for one location problem before building the widget from it.
struct NearPrompt {
    char16_t icon;
    QString title;
    QString text;
    QString button;
    char16_t buttonIcon;
    // Passed to start() by the button: true may ask for the permission, false only reads its
    // current state.
    bool ask;
};

} // namespace

NearbyTab::NearbyTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nearbyTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_scroll = DiscoverParts::scroll(this, QStringLiteral("nearbyScroll"));
    column->addWidget(m_scroll);
    DiscoverParts::nearEnd(m_scroll, kNearReach, [this] { loadMore(); });
    // A refresh goes through start() and not load(), so the position is taken anew before the
    // lists are fetched.
    Refresh::bind(this, [this] {
        // The prompt has its own buttons; only the list refreshes.
        if (!m_loading && !m_locationFailed && m_state == LocationState::granted)
            start(false);
    });
    start(false);
}

// Runs the chain of permission, position and load. m_loading stays true across all of it, and each
// way out has to clear it: a missing permission here, a missing position in the callback, or the
// reply in load().
void NearbyTab::start(bool ask)
{
    // Numbers this run. If the user retries while an older position lookup is still pending, the
    // older callback finds a different m_starts and leaves without touching the state.
    const int run = ++m_starts;
    m_loading = true;
    m_locationFailed = false;
    redraw();
    const LocationState state = ask ? NearbyLocation::ask() : NearbyLocation::state();
    if (state != LocationState::granted) {
        m_state = state;
        m_loading = false;
        redraw();
        return;
    }
    m_state = LocationState::granted;
    QPointer<NearbyTab> self(this);
    NearbyLocation::current(this, [self, run](std::optional<Position> position) {
        if (!self || self->m_starts != run)
            return;
        if (!position) {
            self->m_locationFailed = true;
            self->m_loading = false;
            self->redraw();
            return;
        }
        // The position has to be stored before load(), because queryFor() reads it from the
        // member.
        self->m_position = position;
        NearbyLocation::save(*position);
        self->load();
    });
}

ApiQuery NearbyTab::queryFor(int page) const
{
    ApiQuery query{{QStringLiteral("page"), QString::number(page)}};
    if (m_position) {
        // Twelve significant digits are kept because the default of six would coarsen the place:
        // -23.5505199 would be sent as -23.5505.
        query.append({QStringLiteral("latitude"), QString::number(m_position->latitude, 'g', 12)});
        query.append({QStringLiteral("longitude"), QString::number(m_position->longitude, 'g', 12)});
    }
    return query;
}

// Fetches page 1 and replaces both lists. It doesn't set m_loading itself, so a call from outside
// start() leaves the current lists on screen until the reply comes.
void NearbyTab::load()
{
    const int generation = ++m_generation;
    QPointer<NearbyTab> self(this);
    Api::get(QStringLiteral("/user/nearby"), queryFor(1))->then(this, [self, generation](const ApiResult &r) {
        if (!self || self->m_generation != generation)
            return;
        const QJsonObject reply = r.value().toObject();
        const bool read = r.ok() && r.value().isObject();
        const auto lives = read ? Json::onlyMaps(reply.value(QStringLiteral("lives"))) : std::nullopt;
        const auto people = read ? Json::onlyMaps(reply.value(QStringLiteral("people"))) : std::nullopt;
        // Both lists must be readable before either is stored, so lives and people come from the
        // same reply.
        if (lives && people) {
            self->m_lives = *lives;
            self->m_people = *people;
            // Only an explicit JSON false counts as hidden. A reply without the key leaves the
            // user visible and draws no note.
            self->m_visible = reply.value(QStringLiteral("visible")) != QJsonValue(false);
            self->m_page = 1;
            // A full page suggests that another follows, and a shorter one ends the paging. When
            // the last page happens to be full, one further request finds out.
            self->m_more = people->size() >= pageSize;
            self->m_loading = false;
            self->redraw();
            return;
        }
        // The lists from an earlier load survive a failure. After a failed first load they are
        // both empty, so the empty state is drawn beneath the message.
        self->m_loading = false;
        self->redraw();
        Message::error(self, r.ok() ? std::nullopt : std::optional<ApiException>(r.error()));
    });
}

void NearbyTab::loadMore()
{
    if (!m_more || m_loadingMore || m_loading)
        return;
    m_loadingMore = true;
    // Remembered but not advanced: a further page belongs to the current first page, and a later
    // load() makes it stale.
    const int generation = m_generation;
    redraw();
    QPointer<NearbyTab> self(this);
    Api::get(QStringLiteral("/user/nearby"), queryFor(m_page + 1))->then(this, [self, generation](const ApiResult &r) {
        if (!self)
            return;
        // Cleared even when the reply is stale, since otherwise the guard at the top would block
        // paging from then on.
        self->m_loadingMore = false;
        // m_loading is checked as well because start() doesn't advance m_generation until its
        // position arrives. A page that lands in between is dropped, as the list is about to be
        // replaced.
        const bool fresh = self->m_generation == generation && !self->m_loading;
        const auto more = fresh && r.ok() && r.value().isObject()
                              ? Json::onlyMaps(r.value().toObject().value(QStringLiteral("people")))
                              : std::nullopt;
        if (more) {
            // The page number moves only after a success, so a failed page is requested again
            // under the same number.
            self->m_page += 1;
            PersonList::appendNew(self->m_people, *more);
            self->m_more = more->size() >= pageSize;
        }
        if (fresh)
            self->redraw();
    });
}

void NearbyTab::follow(const QString &personId)
{
    const int i = PersonList::indexOf(m_people, personId);
    if (i < 0)
        return;
    QPointer<NearbyTab> self(this);
    // The row is looked up again by id when the answer comes, because a load or a further page may
    // have changed the list and the index i with it.
    PersonList::toggleFollow(this, m_people.at(i), [self, personId](const QJsonObject &patch) {
        if (self && PersonList::patch(self->m_people, personId, patch))
            self->redraw();
    });
}

QWidget *NearbyTab::prompt()
{
    // m_locationFailed is tested first: after a failed lookup m_state is granted, which would
    // otherwise fall through to the last branch and ask for a permission already given.
    NearPrompt p;
    if (m_locationFailed) {
        p = {kNearSearchingGlyph, t(QStringLiteral("Não conseguimos achar sua localização")),
             t(QStringLiteral("Confira se a localização do aparelho está ligada e tente de novo.")),
             t(QStringLiteral("Tentar de novo")), kNearRefreshGlyph, false};
    } else if (m_state == LocationState::off) {
        // This desktop has no location settings page to open; the button
        // checks again once the user has turned location on.
        p = {kNearOffGlyph, t(QStringLiteral("Ligue a localização do aparelho")),
             t(QStringLiteral("Para ver lives e pessoas perto de você, a localização do aparelho precisa estar ligada.")),
             t(QStringLiteral("Abrir configurações")), ShellIcons::settings, false};
    } else if (m_state == LocationState::blocked) {
        p = {kNearBlockedGlyph, t(QStringLiteral("A localização está bloqueada para o Tamvo")),
             t(QStringLiteral("Libere a localização do Tamvo nas configurações do aparelho.")),
             t(QStringLiteral("Abrir configurações")), ShellIcons::settings, false};
    } else {
        p = {kNearArrowGlyph, t(QStringLiteral("Veja quem está perto de você")),
             t(QStringLiteral("Permita a localização para ver lives e pessoas perto de você. Os outros só veem a "
                              "distância aproximada, nunca onde você está.")),
             t(QStringLiteral("Permitir localização")), kNearMyGlyph, true};
    }
    // Copied out because the click comes long after the local p is gone.
    const bool ask = p.ask;
    auto *button = new GradientButton(p.button, [this, ask] { start(ask); });
    button->setObjectName(QStringLiteral("nearbyPromptButton"));
    button->setIconGlyph(p.buttonIcon);
    auto *state = new EmptyState(p.icon, p.title, p.text, button);
    state->setObjectName(QStringLiteral("nearbyPrompt"));
    return state;
}

// Builds a fresh content widget from the members and swaps it into the scroll area. Nothing in the
// old content is updated in place, so a change to a member shows only after a call to this.
void NearbyTab::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("nearbyContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(12, 4, 12, 12);
    col->setSpacing(8);
    if (m_loading) {
        col->addWidget(DiscoverParts::spinner(QStringLiteral("nearbySpinner"), content), 1);
    } else if (m_locationFailed || m_state != LocationState::granted) {
        col->addStretch(1);
        col->addWidget(prompt());
        col->addStretch(1);
    } else {
        if (!m_visible) {
            auto *line = new QWidget;
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new IconView(kNearHiddenGlyph, Tokens::iconMd, ColorRole::muted, line));
            auto *text = new TextView(t(QStringLiteral("Você não aparece para quem está perto. Dá para mudar no Perfil.")), line);
            text->setRole(ColorRole::muted);
            row->addWidget(text, 1);
            auto *note = new Panel(line, content);
            note->setObjectName(QStringLiteral("nearbyHidden"));
            col->addWidget(note);
        }
        if (m_lives.isEmpty() && m_people.isEmpty()) {
            auto *empty = new EmptyState(kNearArrowGlyph, t(QStringLiteral("Ninguém por perto ainda")),
                                         t(QStringLiteral("Quando alguém perto de você entrar no Tamvo ou fizer uma live, "
                                                          "aparece aqui.")),
                                         nullptr, content);
            empty->setObjectName(QStringLiteral("nearbyEmpty"));
            col->addWidget(empty, 1);
        }
        if (!m_lives.isEmpty()) {
            auto *title = new SectionTitle(t(QStringLiteral("Ao vivo perto de você")), nullptr, content);
            title->setObjectName(QStringLiteral("nearbyLivesTitle"));
            col->addWidget(title);
            auto *grid = new LiveGrid(content);
            for (const QJsonObject &live : std::as_const(m_lives)) {
                QPointer<NearbyTab> self(this);
                // Closing the live runs load(), which brings the lists up to date without going
                // back to the spinner. The card holds its own copy of the live, so it doesn't
                // depend on m_lives staying the same.
                grid->add(new LiveCard(live, [self, live] {
                    if (self)
                        DiscoverParts::openLive(self, live, [self] {
                            if (self)
                                self->load();
                        });
                }));
            }
            col->addWidget(grid);
        }
        if (!m_people.isEmpty()) {
            auto *title = new SectionTitle(t(QStringLiteral("Pessoas perto de você")), nullptr, content);
            title->setObjectName(QStringLiteral("nearbyPeopleTitle"));
            col->addWidget(title);
            for (const QJsonObject &person : std::as_const(m_people)) {
                // The handlers capture the id and username rather than a position in m_people,
                // which may have shifted by the time of the click.
                const QString id = Format::plain(person.value(QStringLiteral("id")));
                const QString username = person.value(QStringLiteral("username")).toString();
                col->addWidget(new PersonRow(
                    person, [this, username] { openPage(this, new UserProfile(username)); },
                    [this, id] { follow(id); }, distanceText(person.value(QStringLiteral("distanceKm"))), content));
            }
        }
        if (m_loadingMore)
            col->addWidget(DiscoverParts::spinner(QStringLiteral("nearbyMoreSpinner"), content));
        col->addStretch(1);
    }
    DiscoverParts::replace(m_scroll, content);
    emit redrawn();
}

// Saves the position once when the user becomes visible, without waiting for a visit to the tab.
// It uses state() and not ask(), so a missing permission ends it quietly and no position is taken.
void nearbyVisibleChanged(bool on)
{
    if (!on)
        return;
    // The session's user must already carry the new value: while it still says false, nothing is
    // saved. An absent key passes.
    if (Session::instance()->user().value(QStringLiteral("nearbyVisible")) == QJsonValue(false))
        return;
    if (NearbyLocation::state() != LocationState::granted)
        return;
    // The session is the context here, so the lookup isn't tied to the lifetime of a page.
    NearbyLocation::current(Session::instance(), [](std::optional<Position> position) {
        if (position)
            NearbyLocation::save(*position);
    });
}

} // namespace tamvo::app
