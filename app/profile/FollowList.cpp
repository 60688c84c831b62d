#include "profile/FollowList.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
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

// One person line: avatar with the live ring, name with the broadcast mark,
// a muted line of handle and counts, and the follow button.
class PersonLine : public QWidget {
public:
    PersonLine(const QJsonObject &user, std::function<void()> tap, std::function<void()> follow, QWidget *parent)
        : QWidget(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        const bool live = !user.value(QStringLiteral("liveId")).toString().isEmpty() ||
                          user.value(QStringLiteral("liveId")).isDouble();
        Avatar::Options o{Format::safeText(user.value(QStringLiteral("nickname"))),
                          user.value(QStringLiteral("pictureUrl")).toString(), 50, live ? 2.5 : 0};
        auto *avatar = new Avatar(o, this);
        avatar->setObjectName(QStringLiteral("personAvatar"));
        row->addWidget(avatar);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        auto *name = new SafeText(user.value(QStringLiteral("nickname")).toString(), this);
        name->setObjectName(QStringLiteral("personName"));
        name->setTextFont(AppTheme::body(15, QFont::Bold));
        name->setMaxLines(1);
        nameRow->addWidget(name, 1);
        if (user.value(QStringLiteral("isStreamer")).toBool()) {
            auto *mark = new IconView(ShellIcons::liveTv, 16, ColorRole::custom, this);
            mark->setRole(ColorRole::custom, TamvoPalette::pink());
            mark->setObjectName(QStringLiteral("personStreamer"));
            nameRow->addWidget(mark);
        }
        col->addLayout(nameRow);
        QStringList parts;
        parts << QStringLiteral("@") + user.value(QStringLiteral("username")).toString();
        const double followers = user.value(QStringLiteral("followers")).toDouble(0);
        parts << (followers == 1 ? t(QStringLiteral("1 seguidor"))
                                 : t(QStringLiteral("{0} seguidores"), {Format::compact(followers)}));
        const double videos = user.value(QStringLiteral("videos")).toDouble(0);
        if (videos > 0)
            parts << (videos == 1 ? t(QStringLiteral("1 vídeo")) : t(QStringLiteral("{0} vídeos"), {Format::compact(videos)}));
        auto *line = socialText(QStringLiteral("personLine"), parts.join(QStringLiteral(" · ")), AppTheme::body(12.5),
                                ColorRole::muted);
        line->setMaxLines(1);
        col->addWidget(line);
        row->addLayout(col, 1);
        if (!user.value(QStringLiteral("isMe")).toBool()) {
            PillButton *b = nullptr;
            if (user.value(QStringLiteral("isFollowing")).toBool())
                b = new GhostButton(t(QStringLiteral("Seguindo")), follow, this);
            else
                b = new GradientButton(t(QStringLiteral("Seguir")), follow, this);
            b->setObjectName(QStringLiteral("personFollow"));
            row->addWidget(b);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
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
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_scroll->verticalScrollBar()->maximum() - value <= 300)
            loadMore();
    });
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
            self->m_more = rows.size() >= pageSize;
            self->m_rows = rows;
            self->m_error.reset();
            self->m_page = 1;
        } else {
            // Only the service's error has a message of its own.
            self->m_error = r.ok() || r.error().message().isEmpty() ? t(QStringLiteral("Não foi possível carregar a lista."))
                                                                    : r.error().message();
        }
        self->redraw();
    });
}

void FollowTab::loadMore()
{
    if (!m_more || m_loadingMore || !m_rows)
        return;
    m_loadingMore = true;
    const int request = m_request;
    const int next = m_page + 1;
    QPointer<FollowTab> self(this);
    Api::get(Api::path(QStringLiteral("/user/{}/") + m_kind, {m_userId}), {{QStringLiteral("page"), QString::number(next)}})
        ->then(this, [self, request, next](const ApiResult &r) {
            if (!self)
                return;
            self->m_loadingMore = false;
            if (self->m_request != request || !r.ok() || !self->m_rows)
                return;
            QJsonArray more = r.value().toObject().value(QStringLiteral("rows")).toArray();
            while (more.size() > pageSize)
                more.removeLast();
            self->m_page = next;
            for (const QJsonValue &v : more) {
                const QJsonObject row = v.toObject();
                if (self->indexOf(Format::plain(row.value(QStringLiteral("id")))) < 0)
                    self->m_rows->append(row);
            }
            self->m_more = more.size() >= pageSize;
            self->redraw();
        });
}

int FollowTab::indexOf(const QString &rowId) const
{
    if (!m_rows)
        return -1;
    for (int i = 0; i < m_rows->size(); ++i)
        if (Format::plain(m_rows->at(i).value(QStringLiteral("id"))) == rowId)
            return i;
    return -1;
}

void FollowTab::follow(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return;
    const bool want = (*m_rows)[i].value(QStringLiteral("isFollowing")) != QJsonValue(true);
    (*m_rows)[i].insert(QStringLiteral("isFollowing"), want);
    redraw();
    const QString path = Api::path(QStringLiteral("/user/{}/follow"), {rowId});
    QPointer<FollowTab> self(this);
    Message::guard(this, want ? Api::post(path) : Api::del(path), [self, rowId, want](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        const int j = self->indexOf(rowId);
        if (j < 0)
            return;
        if (!ok)
            (*self->m_rows)[j].insert(QStringLiteral("isFollowing"), !want);
        else if (v.toObject().contains(QStringLiteral("followers")))
            (*self->m_rows)[j].insert(QStringLiteral("followers"), v.toObject().value(QStringLiteral("followers")));
        self->redraw();
    });
}

void FollowTab::openUser(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return;
    QPointer<FollowTab> self(this);
    openPage(this, new UserProfile(m_rows->at(i).value(QStringLiteral("username")).toString()), [self] {
        if (self)
            self->load();
    });
}

void FollowTab::redraw()
{
    const int scrollValue = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("followContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 8);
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
            const QString id = Format::plain(row.value(QStringLiteral("id")));
            auto *line = new PersonLine(row, [this, id] { openUser(id); }, [this, id] { follow(id); }, content);
            line->setObjectName(QStringLiteral("person_") + id);
            col->addWidget(line);
        }
        if (m_loadingMore)
            col->addWidget(socialText(QStringLiteral("followMoreSpinner"), QStringLiteral("…"), AppTheme::body(20),
                                      ColorRole::muted, Qt::AlignHCenter));
    }
    col->addStretch(1);
    // The old content may hold the button that is running this.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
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
    m_views->addWidget(new FollowTab(userId, QStringLiteral("followers"), m_views));
    m_views->addWidget(new FollowTab(userId, QStringLiteral("following"), m_views));
    col->addWidget(m_views, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrentIndex(initialTab == 1 ? 1 : 0);
    m_views->setCurrentIndex(initialTab == 1 ? 1 : 0);
}

FollowTab *FollowListPage::tab(int index) const
{
    return qobject_cast<FollowTab *>(m_views->widget(index));
}

int FollowListPage::currentTab() const
{
    return m_views->currentIndex();
}

} // namespace tamvo::app
