/*
 * Shows who follows a user and whom the user follows on two tabs, each fetching and paging its own
 * list. A reply changes the rows, the error or the paging fields, and redraw then rebuilds the
 * whole scroll content from them. load starts again at page 1, while loadMore appends the next
 * page as the scroll bar nears its end. Both compare a request number that load raises, so replies
 * from before the latest load are dropped. The rows call back with their id, which follow and
 * openUser look up in the current list.
 */
#include "profile/FollowList.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "profile/PersonRow.h"
#include "profile/ReportSheet.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t errorGlyph = 0xe001;  // error_outline
constexpr char16_t peopleGlyph = 0xe7fb; // people

} // namespace

FollowTab::FollowTab(const QString &userId, const QString &kind, QWidget *parent)
    : QWidget(parent), m_userId(userId), m_kind(kind)
{
    setObjectName(kind + QStringLiteral("Tab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("followScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    col->addWidget(m_scroll);
    // Fetches ahead of the end: with a maximum of 1000, any change to a value of 700 or more asks
    // for the next page. The handler fires often, so loadMore itself turns away repeated calls.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scroll->verticalScrollBar()->maximum() - value <= 300)
            loadMore();
    });
    // Drawn before the request goes out: with neither rows nor an error yet, this shows the
    // spinner.
    redraw();
    Refresh::bind(this, [this] { load(); });
    load();
}

bool FollowTab::isMe() const
{
    return m_userId == Format::plain(Session::instance()->user().value(QStringLiteral("id")));
}

void FollowTab::load()
{
    // Makes every reply still under way stale, those of loadMore included. When two loads overlap,
    // only the later one may fill the list.
    const int request = ++m_request;
    if (m_error) {
        // Trying again: the spinner while it loads.
        m_error.reset();
        redraw();
    }
    QPointer<FollowTab> self(this);
    Api::get(Api::path(QStringLiteral("/user/{}/") + m_kind, {m_userId}))->then(this, [self, request](const ApiResult &r) {
        if (!self || self->m_request != request)
            return;
        // A missing "rows" counts as an empty list, but a null or any other type is an error, as
        // is a reply that is not an object.
        const bool readable = r.ok() && r.value().isObject() &&
                              (r.value().toObject().value(QStringLiteral("rows")).isArray() ||
                               r.value().toObject().value(QStringLiteral("rows")).isUndefined());
        if (readable) {
            // A page holds the service's page size; rows beyond it are not shown.
            QList<QJsonObject> rows;
            for (const QJsonValue &v : r.value().toObject().value(QStringLiteral("rows")).toArray()) {
                if (rows.size() >= pageSize)
                    break;
                rows.append(v.toObject());
            }
            // A full page suggests there is another: 20 rows set m_more, 19 end the paging. A list
            // of exactly 20 costs one more request, which comes back empty.
            self->m_more = rows.size() >= pageSize;
            self->m_rows = rows;
            self->m_error.reset();
            self->m_page = 1;
        } else {
            // Only the service's error has a message of its own.
            self->m_error = r.ok() || r.error().message().isEmpty() ? t(QStringLiteral("Não foi possível carregar a lista."))
                                                                    : r.error().message();
        }
        // After a failed reload the earlier rows are still set, and redraw prefers them to the
        // error. The message shows only when nothing was ever loaded.
        self->redraw();
    });
}

void FollowTab::loadMore()
{
    if (!m_more || m_loadingMore || !m_rows)
        return;
    m_loadingMore = true;
    // Copied, not raised: a further page belongs to the load that is current now, and is void once
    // load runs again.
    const int request = m_request;
    const int next = m_page + 1;
    QPointer<FollowTab> self(this);
    Api::get(Api::path(QStringLiteral("/user/{}/") + m_kind, {m_userId}), {{QStringLiteral("page"), QString::number(next)}})
        ->then(this, [self, request, next](const ApiResult &r) {
            if (!self)
                return;
            // Cleared before the checks below, since a stale or failed reply must also release the
            // flag or paging would stop for good. After a failure m_page and m_more are unchanged,
            // so the next scroll near the end asks for the same page again.
            self->m_loadingMore = false;
            if (self->m_request != request || !r.ok() || !self->m_rows)
                return;
            QJsonArray more = r.value().toObject().value(QStringLiteral("rows")).toArray();
            while (more.size() > pageSize)
                more.removeLast();
            self->m_page = next;
            QList<QJsonObject> rows;
            for (const QJsonValue &v : more)
                rows.append(v.toObject());
            PersonList::appendNew(*self->m_rows, rows);
            // Judged by the size of the reply, not by how many rows the list gained from it.
            self->m_more = more.size() >= pageSize;
            // Comes last because restoring the scroll position can set off loadMore, which must
            // find the new page number and m_more in place.
            self->redraw();
        });
}

int FollowTab::indexOf(const QString &rowId) const
{
    return m_rows ? PersonList::indexOf(*m_rows, rowId) : -1;
}

void FollowTab::follow(const QString &rowId)
{
    // With no rows loaded the search runs on an empty list and gives -1, so past the check below
    // m_rows is known to be set.
    const int i = PersonList::indexOf(m_rows.value_or(QList<QJsonObject>()), rowId);
    if (i < 0)
        return;
    QPointer<FollowTab> self(this);
    // The change is applied by id, not by i, as a reload may have replaced or reordered the rows
    // before the answer comes.
    PersonList::toggleFollow(this, m_rows->at(i), [self, rowId](const QJsonObject &patch) {
        if (self && self->m_rows && PersonList::patch(*self->m_rows, rowId, patch))
            self->redraw();
    });
}

void FollowTab::openUser(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return;
    QPointer<FollowTab> self(this);
    // The callback reloads from page 1, so when that succeeds, rows added by later pages are gone
    // until scrolled to again.
    openPage(this, new UserProfile(m_rows->at(i).value(QStringLiteral("username")).toString()), [self] {
        if (self)
            self->load();
    });
}

void FollowTab::redraw()
{
    // Read before the content is swapped, as taking the old widget out loses the position.
    const int scrollValue = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("followContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 8);
    // The order of these branches matters: no rows and no error is loading, no rows with an error
    // is a failure, and loaded rows win over any error.
    if (!m_rows && !m_error) {
        col->addWidget(socialText(QStringLiteral("followSpinner"), QStringLiteral("…"), AppTheme::body(20), ColorRole::muted,
                                  Qt::AlignHCenter));
    } else if (!m_rows) {
        auto *empty = new EmptyState(errorGlyph, *m_error, {}, Refresh::retryButton(this, [this] { load(); }));
        empty->setObjectName(QStringLiteral("followError"));
        col->addWidget(empty);
    } else if (m_rows->isEmpty()) {
        const bool followers = m_kind == QLatin1String("followers");
        const QString text = followers ? (isMe() ? t(QStringLiteral("Você ainda não tem seguidores"))
                                                 : t(QStringLiteral("Ninguém segue esta conta ainda")))
                                       : (isMe() ? t(QStringLiteral("Você ainda não segue ninguém"))
                                                 : t(QStringLiteral("Esta conta ainda não segue ninguém")));
        auto *empty = new EmptyState(peopleGlyph, text);
        empty->setObjectName(QStringLiteral("followEmpty"));
        col->addWidget(empty);
    } else {
        for (const QJsonObject &row : std::as_const(*m_rows)) {
            // The callbacks keep the id, not the row or its index, because both can change while
            // the button is on screen.
            const QString id = Format::plain(row.value(QStringLiteral("id")));
            col->addWidget(new PersonRow(row, [this, id] { openUser(id); }, [this, id] { follow(id); }, {}, content));
        }
        if (m_loadingMore)
            col->addWidget(socialText(QStringLiteral("followMoreSpinner"), QStringLiteral("…"), AppTheme::body(20),
                                      ColorRole::muted, Qt::AlignHCenter));
    }
    col->addStretch(1);
    // The old content may hold the button that is running this.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // setWidget deletes a widget still in place at once, so the old one has to be taken out first.
    m_scroll->setWidget(new Contained(content, 720));
    m_scroll->verticalScrollBar()->setValue(scrollValue);
    emit redrawn();
}

FollowListPage::FollowListPage(const QString &userId, const QString &username, int initialTab, QWidget *parent)
    : QWidget(parent), m_title(username.isEmpty() ? QString() : QStringLiteral("@") + username)
{
    setObjectName(QStringLiteral("followListPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    // Goes back only when another page lies beneath; as the sole page, or outside a navigator, the
    // button does nothing.
    auto *back = new GhostButton(QString(), [this] {
        if (Navigator *nav = navigatorAround(this); nav && nav->count() > 1)
            nav->pop();
    }, this);
    back->setObjectName(QStringLiteral("followBack"));
    back->setIconGlyph(Icons::arrowBack);
    bar->addWidget(back);
    bar->addWidget(socialText(QStringLiteral("followTitle"), m_title, AppTheme::display(18)), 1);
    col->addLayout(bar);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("followTabs"));
    m_tabs->addTab(t(QStringLiteral("Seguidores")));
    m_tabs->addTab(t(QStringLiteral("Seguindo")));
    m_tabs->setExpanding(true);
    col->addWidget(m_tabs);
    m_views = new QStackedWidget(this);
    // The order must match the tabs above, since the tab index selects the view directly. Both
    // lists start loading here, not when their tab is first shown.
    m_views->addWidget(new FollowTab(userId, QStringLiteral("followers"), m_views));
    m_views->addWidget(new FollowTab(userId, QStringLiteral("following"), m_views));
    col->addWidget(m_views, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrentIndex(initialTab == 1 ? 1 : 0);
    // Set directly as well, because the bar emits nothing when the index is already current. Any
    // initialTab other than 1 opens the followers.
    m_views->setCurrentIndex(initialTab == 1 ? 1 : 0);
}

FollowTab *FollowListPage::tab(int index) const
{
    // Null for an index outside 0 and 1.
    return qobject_cast<FollowTab *>(m_views->widget(index));
}

int FollowListPage::currentTab() const
{
    return m_views->currentIndex();
}

} // namespace tamvo::app
