/*
 * Loads the broadcast list page by page and shows it as a grid, a spinner or an empty notice. The
 * constructor first draws the spinner, as m_rows is still unset, and then starts load(); a reply
 * that is accepted updates m_rows, m_page and m_more and calls redraw(), which rebuilds the whole
 * content. loadMore() runs when the scroll area nears its end and appends to the same list.
 * m_generation ties a reply to the first-page load it belongs to.
 */
#include "discover/LivesTab.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "discover/DiscoverParts.h"
#include "discover/LiveCard.h"
#include "profile/PersonRow.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/UiPanels.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t kLivesOffGlyph = 0xe0e4; // portable_wifi_off
constexpr int kLivesReach = 400;
} // namespace

LivesTab::LivesTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("livesTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_scroll = DiscoverParts::scroll(this, QStringLiteral("livesScroll"));
    column->addWidget(m_scroll);
    // This can fire on each scroll step; the guards in loadMore() turn the surplus calls away.
    DiscoverParts::nearEnd(m_scroll, kLivesReach, [this] { loadMore(); });
    Refresh::bind(this, [this] { load(); });
    redraw();
    load();
}

void LivesTab::load()
{
    // With two loads under way, numbered 1 and 2, only the reply to 2 is taken, whichever comes
    // first.
    const int generation = ++m_generation;
    QPointer<LivesTab> self(this);
    Api::get(QStringLiteral("/live"), {{QStringLiteral("tab"), QStringLiteral("foryou")}, {QStringLiteral("limit"), pageSize}})
        ->then(this, [self, generation](const ApiResult &r) {
            if (!self || self->m_generation != generation)
                return;
            const auto rows = r.ok() && r.value().isObject()
                                  ? Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows")))
                                  : std::nullopt;
            if (rows) {
                self->m_rows = *rows;
                self->m_page = 1;
                // A full page of 20 suggests there is more, 19 ends the list. A list of exactly 20
                // costs one further request, which finds nothing and clears the flag.
                self->m_more = rows->size() >= pageSize;
                self->redraw();
                return;
            }
            // After a failed first load an empty list replaces the spinner; a failed reload keeps
            // the rows already shown.
            if (!self->m_rows)
                self->m_rows = QList<QJsonObject>();
            self->redraw();
            Message::error(self, r.ok() ? std::nullopt : std::optional<ApiException>(r.error()));
        });
}

void LivesTab::loadMore()
{
    if (!m_more || m_loadingMore || !m_rows)
        return;
    m_loadingMore = true;
    // Taken without raising it: a next page belongs to the current list and must not void a
    // reload.
    const int generation = m_generation;
    QPointer<LivesTab> self(this);
    Api::get(QStringLiteral("/live"), {{QStringLiteral("tab"), QStringLiteral("foryou")},
                                       {QStringLiteral("limit"), pageSize},
                                       {QStringLiteral("page"), m_page + 1}})
        ->then(this, [self, generation](const ApiResult &r) {
            if (!self)
                return;
            // Cleared before the generation check; otherwise a reply crossed by a reload would
            // leave the flag set and stop paging for good.
            self->m_loadingMore = false;
            // A failure changes neither m_page nor m_more, so the next scroll asks for the same
            // page again.
            if (self->m_generation != generation || !self->m_rows || !r.ok() || !r.value().isObject())
                return;
            const auto more = Json::onlyMaps(r.value().toObject().value(QStringLiteral("rows")));
            if (!more)
                return;
            self->m_page += 1;
            PersonList::appendNew(*self->m_rows, *more);
            // Judged by the page as it came, not by how many of its rows were added.
            self->m_more = more->size() >= pageSize;
            self->redraw();
        });
}

void LivesTab::open(const QString &liveId)
{
    // Looked up at the moment of the tap, and an id that is no longer in the list opens nothing.
    const int i = m_rows ? PersonList::indexOf(*m_rows, liveId) : -1;
    if (i < 0)
        return;
    QPointer<LivesTab> self(this);
    DiscoverParts::openLive(this, m_rows->at(i), [self] {
        if (self)
            self->load();
    });
}

void LivesTab::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("livesContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(12, 4, 12, 12);
    if (!m_rows) {
        col->addWidget(DiscoverParts::spinner(QStringLiteral("livesSpinner"), content), 1);
    } else if (m_rows->isEmpty()) {
        auto *empty = new EmptyState(kLivesOffGlyph, t(QStringLiteral("Ninguém ao vivo agora")),
                                     t(QStringLiteral("Puxe para atualizar ou volte daqui a pouco.")), nullptr, content);
        empty->setObjectName(QStringLiteral("livesEmpty"));
        col->addWidget(empty, 1);
    } else {
        auto *grid = new LiveGrid(content);
        for (const QJsonObject &live : std::as_const(*m_rows)) {
            // The tile's action keeps just the id, so open() passes on the record as it stands in
            // m_rows then.
            const QString id = Format::plain(live.value(QStringLiteral("id")));
            grid->add(new LiveCard(live, [this, id] { open(id); }));
        }
        col->addWidget(grid);
        col->addStretch(1);
    }
    DiscoverParts::replace(m_scroll, content);
    emit redrawn();
}

} // namespace tamvo::app
