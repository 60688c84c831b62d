/*
 * Shows one user's page: a top bar with actions, an optional strip leading back to a running
 * broadcast, and a scrolling body. The state is kept in m_profile, m_error and m_busy, whose
 * addresses load() and toggleFollow() hand to shared helpers together with redraw() as the
 * callback. redraw() then builds the actions and the body anew from that state, choosing between a
 * blocked view, a waiting mark, an error and the full column. Since widgets are replaced each
 * time, callbacks that may fire later hold copies or guarded pointers instead of references into
 * the record.
 */
#include "profile/UserProfile.h"

#include "room/LivePage.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "live/Level.h"
#include "profile/Report.h"
#include "profile/ReportSheet.h"
#include "profile/ShareSheet.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Refresh.h"
#include "ui/Navigator.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t personOffGlyph = 0xe510;
constexpr char16_t volumeGlyph = 0xe050;

// A missing or null "live" field means the user is not broadcasting.
bool hasLive(const QJsonObject &p) { return p.value(QStringLiteral("live")).isObject(); }

// A widget that runs an action when clicked.
class Tappable : public QWidget {
public:
    // An empty action is allowed: the widget then keeps the normal cursor and ignores clicks,
    // which is how the avatar of a user who is not live behaves.
    Tappable(std::function<void()> tap, QWidget *parent = nullptr) : QWidget(parent), m_tap(std::move(tap))
    {
        if (m_tap)
            setCursor(Qt::PointingHandCursor);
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

// The strip back to the broadcast under the page, dark in every theme.
class LiveBar : public Tappable {
public:
    LiveBar(const QString &title, std::function<void()> tap, QWidget *parent) : Tappable(std::move(tap), parent), m_title(title)
    {
        setFixedHeight(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgb(0x1A1226));
        const QColor orange = TamvoPalette::brandOrange();
        p.setPen(orange);
        p.setFont(AppTheme::icon(18));
        p.drawText(QRectF(12, 0, 22, height()), Qt::AlignCenter, QString(QChar(volumeGlyph)));
        p.setFont(AppTheme::body(13.5, QFont::ExtraBold));
        const QString back = t(QStringLiteral("Voltar"));
        // Measured with the font just set on the painter, which is the one the word is drawn in.
        // The extra 16 leaves 8 pixels on each side: for a word 48 wide in a bar of 400, the box
        // is 64 wide and the word ends at 392.
        const int backWidth = QFontMetrics(p.font()).horizontalAdvance(back) + 16;
        p.drawText(QRectF(width() - backWidth, 0, backWidth - 8, height()), Qt::AlignVCenter | Qt::AlignRight, back);
        p.setPen(Qt::white);
        p.setFont(AppTheme::body(13.5, QFont::Bold));
        // The title gets what is left between the icon and the word on the right. In a bar of 400
        // with a right-hand box of 64, it runs from 42 to 328, and a longer title is cut with an
        // ellipsis.
        const QRectF titleBox(42, 0, width() - 42 - backWidth - 8, height());
        p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(m_title, Qt::ElideRight, int(titleBox.width())));
    }

private:
    QString m_title;
};
} // namespace

UserProfile::UserProfile(const QString &username, QWidget *parent) : QWidget(parent), m_username(username)
{
    setObjectName(QStringLiteral("userProfile"));
    // Read before the call below, so the value describes the situation before this page makes its
    // own change to it.
    m_liveRoute = LiveFocus::liveRouteAt(LiveFocus::covers()->value());
    // The returned function is kept for the destructor, which runs it when the page goes away.
    m_uncover = LiveFocus::keepLiveOrCover();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("profileAppBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    // The page is popped only when another one lies beneath it, so the last page of a navigator
    // stays.
    auto *back = new GhostButton(QString(), [this] {
        if (Navigator *nav = navigatorAround(this); nav && nav->count() > 1)
            nav->pop();
    }, bar);
    back->setObjectName(QStringLiteral("profileBack"));
    back->setIconGlyph(Icons::arrowBack);
    barRow->addWidget(back);
    m_title = socialText(QStringLiteral("profileTitle"), QString(), AppTheme::display(18));
    m_title->setMaxLines(1);
    barRow->addWidget(m_title, 1);
    m_actions = new QWidget(bar);
    new QHBoxLayout(m_actions);
    m_actions->layout()->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(m_actions);
    col->addWidget(bar);
    if (m_liveRoute) {
        // The broadcast page may be destroyed while this one is open, so the strip holds a guarded
        // pointer to it.
        QPointer<QWidget> route = m_liveRoute->route;
        m_liveBar = new LiveBar(m_liveRoute->title, [this, route] { popTo(this, route); }, this);
        m_liveBar->setObjectName(QStringLiteral("liveBar"));
        col->addWidget(m_liveBar);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("profileScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    col->addWidget(m_scroll, 1);
    // Draws the waiting state before the first request. It has to come after the scroll area, the
    // actions and the strip exist, since redraw() touches all three.
    redraw();
    Refresh::bind(this, [this] { load(); });
    load();
}

UserProfile::~UserProfile()
{
    // The function may be empty, and calling an empty std::function would throw.
    if (m_uncover)
        m_uncover();
}

// Can be called before the record arrives; the name is then worked out from an empty object.
QString UserProfile::displayName() const
{
    return profileDisplayName(m_profile.value_or(QJsonObject()));
}

void UserProfile::load()
{
    loadProfile(this, m_username, &m_profile, &m_error, [this] { redraw(); });
}

void UserProfile::toggleFollow()
{
    // m_busy is passed on to the follow button by column(), so a redraw during the request still
    // builds the button in its busy state.
    toggleFollowOf(this, &m_profile, &m_busy, [this] { redraw(); });
}

void UserProfile::openLive()
{
    if (!m_profile || !hasLive(*m_profile))
        return;
    // A copy, so the broadcast data does not depend on m_profile, which a reload may replace.
    const QJsonObject live = m_profile->value(QStringLiteral("live")).toObject();
    QPointer<UserProfile> self(this);
    LivePage::open(this, Format::plain(live.value(QStringLiteral("id"))), live, false, [self] {
        // The callback may come after the page is gone, hence the guarded pointer. Reloading picks
        // up any change in the live state.
        if (self)
            self->load();
    });
}

// Opens the block and report choices for this user, and leaves the page if they end in a block.
void UserProfile::safety()
{
    if (!m_profile)
        return;
    QPointer<UserProfile> self(this);
    Report::showSafety(this, displayName(), Format::plain(m_profile->value(QStringLiteral("id"))), {}, [self](bool blocked) {
        if (!blocked || !self)
            return;
        // Pops only when this page is the current one; otherwise a page opened above it would be
        // closed instead.
        if (Navigator *nav = navigatorAround(self); nav && nav->current() == self)
            nav->pop();
    });
}

// No onShared callback is passed, and a record without a share address opens nothing, because
// showShareSheet() returns on an empty link.
void UserProfile::share()
{
    if (!m_profile)
        return;
    showShareSheet(this, t(QStringLiteral("Link do perfil copiado!")),
                   t(QStringLiteral("Siga {0} no Tamvo"), {displayName()}),
                   m_profile->value(QStringLiteral("shareUrl")).toString());
}

// Requires a loaded record. redraw() guarantees that, since it treats a user as blocked only when
// m_profile has a value.
QWidget *UserProfile::blockedView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("blockedView"));
    auto *col = new QVBoxLayout(view);
    col->addStretch(1);
    col->addWidget(new BlockedMark(96, view), 0, Qt::AlignHCenter);
    col->addWidget(socialText(QStringLiteral("blockedName"), displayName(), AppTheme::display(20), ColorRole::text,
                              Qt::AlignHCenter));
    col->addWidget(socialText(QStringLiteral("blockedLabel"), t(QStringLiteral("Bloqueado")), AppTheme::body(12),
                              ColorRole::muted, Qt::AlignHCenter));
    QPointer<UserProfile> self(this);
    const QString id = Format::plain(m_profile->value(QStringLiteral("id")));
    auto *unblock = new GhostButton(t(QStringLiteral("Desbloquear")), [self, id] {
        if (!self)
            return;
        // After a successful unblock the page loads the record again, and the redraw that follows
        // picks the view from the new "isBlocked" value. If it did not succeed, this view stays.
        Report::unblockUser(self, self->displayName(), id, [self](bool done) {
            if (done && self)
                self->load();
        });
    }, view);
    unblock->setObjectName(QStringLiteral("unblockButton"));
    col->addWidget(unblock, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return view;
}

// Builds the full page and requires a loaded record. The reference below is meant for use while
// building only: a later reload can replace the record, so the buttons copy what they need.
QWidget *UserProfile::column()
{
    const QJsonObject &p = *m_profile;
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("profileColumn"));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);
    const bool live = hasLive(p);
    const QString id = Format::plain(p.value(QStringLiteral("id")));

    auto *avatarBox = new Tappable(live ? std::function<void()>([this] { openLive(); }) : std::function<void()>(), inner);
    avatarBox->setObjectName(QStringLiteral("profileAvatarBox"));
    // The box is 12 pixels taller than the avatar to leave room for the lower half of the live
    // badge.
    avatarBox->setFixedSize(96, 108);
    auto *avatar = new Avatar({Format::safeText(p.value(QStringLiteral("nickname"))),
                               p.value(QStringLiteral("pictureUrl")).toString(), 96, live ? 2.5 : 0},
                              avatarBox);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setGeometry(0, 0, 96, 96);
    if (live) {
        auto *badge = new LiveBadge(avatarBox);
        badge->setObjectName(QStringLiteral("profileLiveBadge"));
        const QSize s = badge->sizeHint();
        // Centres the badge on the bottom edge of the avatar. A badge of 40 by 20 is placed at x =
        // 28 and y = 86, so it ends at 106, inside the box height of 108.
        badge->setGeometry((96 - s.width()) / 2, 96 - s.height() / 2, s.width(), s.height());
    }
    col->addWidget(avatarBox, 0, Qt::AlignHCenter);

    auto *name = new SafeText(p.value(QStringLiteral("nickname")).toString(), inner);
    name->setObjectName(QStringLiteral("profileName"));
    name->setTextFont(AppTheme::display(22));
    name->setAlignment(Qt::AlignHCenter);
    col->addWidget(name);
    auto *handle = new CopyUsername(p.value(QStringLiteral("username")).toString(), inner);
    handle->setObjectName(QStringLiteral("profileUsername"));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    // A level of zero or below shows no badge.
    if (int level = Level::levelOf(p); level > 0)
        col->addWidget(new LevelBadge(level, 22, inner), 0, Qt::AlignHCenter);
    // The badge also appears for someone not flagged as a streamer, as long as past broadcasts are
    // listed.
    if (p.value(QStringLiteral("isStreamer")).toBool() ||
        !p.value(QStringLiteral("recentLives")).toArray().isEmpty()) {
        QPointer<UserProfile> self(this);
        const QJsonObject record = p;
        col->addWidget(new StreamerBadge([self, record] {
                           if (self)
                               showLiveHistory(self, record);
                       },
                                         inner),
                       0, Qt::AlignHCenter);
    }
    QPointer<UserProfile> self(this);
    col->addWidget(new FollowCounts(p.value(QStringLiteral("followers")), p.value(QStringLiteral("following")), id,
                                    p.value(QStringLiteral("username")).toString(),
                                    [self] {
                                        if (self)
                                            self->load();
                                    },
                                    inner));
    const QString bio = p.value(QStringLiteral("bio")).toString();
    if (!bio.isEmpty()) {
        auto *bioView = new SafeText(bio, inner);
        bioView->setObjectName(QStringLiteral("profileBio"));
        bioView->setTextFont(AppTheme::body(14));
        bioView->setAlignment(Qt::AlignHCenter);
        col->addWidget(bioView);
    }
    // Your own page has no follow or message button.
    if (!p.value(QStringLiteral("isMe")).toBool()) {
        auto *buttons = new QHBoxLayout;
        PillButton *follow = followButton(p.value(QStringLiteral("isFollowing")).toBool(), m_busy,
                                          [this] { toggleFollow(); }, inner);
        follow->setObjectName(QStringLiteral("profileFollow"));
        follow->setExpand(true);
        buttons->addWidget(follow, 1);
        // The whole record is copied into the message action, so a click does not depend on
        // m_profile staying the same.
        const QJsonObject record = p;
        auto *message = new GhostButton(t(QStringLiteral("Mensagem")), [self, record] {
            if (self)
                PageRegistry::openChatWith(self, record);
        }, inner);
        message->setObjectName(QStringLiteral("profileMessage"));
        message->setIconGlyph(ShellIcons::chatBubbleOutline);
        message->setExpand(true);
        buttons->addWidget(message, 1);
        col->addLayout(buttons);
    }
    if (live) {
        const QJsonObject l = p.value(QStringLiteral("live")).toObject();
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new IconView(ShellIcons::liveTv, 24, ColorRole::custom, row);
        icon->setRole(ColorRole::custom, TamvoPalette::pink());
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->addWidget(socialText(QStringLiteral("liveNow"), t(QStringLiteral("Ao vivo agora")),
                                    AppTheme::body(15, QFont::ExtraBold)));
        const QString title = l.value(QStringLiteral("title")).toString();
        // A broadcast without a title shows an invitation to watch in its place, so the line is
        // not left blank.
        auto *titleView = socialText(QStringLiteral("liveTitle"), title.isEmpty() ? t(QStringLiteral("Toque para assistir")) : title,
                                     AppTheme::body(13), ColorRole::muted);
        titleView->setMaxLines(1);
        texts->addWidget(titleView);
        line->addLayout(texts, 1);
        const QJsonValue viewers = l.value(QStringLiteral("viewers"));
        line->addWidget(socialText(QStringLiteral("liveViewers"),
                                   t(QStringLiteral("{0} assistindo"),
                                     {Format::compact(viewers.isDouble() ? viewers : QJsonValue(0))}),
                                   AppTheme::body(12.5), ColorRole::muted, Qt::AlignRight));
        line->addWidget(new IconView(ShellIcons::chevronRight, 20, ColorRole::muted, row));
        auto *panel = new Panel(row);
        panel->setObjectName(QStringLiteral("livePanel"));
        TamvoGradient tint;
        QColor a = TamvoPalette::pink(), b = TamvoPalette::brandOrange();
        a.setAlphaF(0.16);
        b.setAlphaF(0.10);
        tint.stops = {{0, a}, {1, b}};
        panel->setGradient(tint);
        // A second way into the broadcast, leading to the same openLive() as the avatar.
        panel->setTapAction([this] { openLive(); });
        col->addWidget(panel);
    }
    if (auto schedule = liveScheduleOf(p))
        col->addWidget(new LiveScheduleLine(*schedule, inner));
    // The grid can be null, in which case nothing is added for videos.
    if (QWidget *grid = PageRegistry::videoGrid(id, p.value(QStringLiteral("isMe")).toBool()))
        col->addWidget(grid);
    col->addStretch(1);
    return new Contained(inner, 560);
}

// Brings the whole page in line with the current state. It can be called at any time once the
// constructor has made the fixed parts.
void UserProfile::redraw()
{
    const bool blocked = m_profile && m_profile->value(QStringLiteral("isBlocked")).toBool();
    m_title->setText(m_profile ? QStringLiteral("@") + m_profile->value(QStringLiteral("username")).toString() : QString());
    // The actions follow the record: none before it and none for a blocked user.
    QLayout *actions = m_actions->layout();
    // Taking an item out of the layout does not delete its button, so the two are disposed of
    // separately: the item now, the button once control returns to the event loop.
    while (QLayoutItem *item = actions->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_profile && !blocked) {
        auto *shareButton = new GhostButton(QString(), [this] { share(); }, m_actions);
        shareButton->setObjectName(QStringLiteral("profileShare"));
        shareButton->setIconGlyph(ShellIcons::share);
        shareButton->setToolTip(t(QStringLiteral("Compartilhar")));
        actions->addWidget(shareButton);
        const QString myId = Format::plain(Session::instance()->user().value(QStringLiteral("id")));
        // Both ids are compared in plain text form. Your own page gets the share button but not
        // the one for blocking and reporting.
        if (Format::plain(m_profile->value(QStringLiteral("id"))) != myId) {
            auto *flag = new GhostButton(QString(), [this] { safety(); }, m_actions);
            flag->setObjectName(QStringLiteral("profileSafety"));
            flag->setIconGlyph(ShellIcons::flag);
            flag->setToolTip(t(QStringLiteral("Bloquear ou denunciar")));
            actions->addWidget(flag);
        }
    }
    // The strip exists only if there was a broadcast to return to when the page was created. It is
    // hidden for a blocked user and comes back after an unblock.
    if (m_liveBar)
        m_liveBar->setVisible(!blocked);

    // The order of the cases matters. The blocked view wins over the full page, and an error is
    // shown only when there is no record, so a reload that fails with a record still held keeps
    // showing that record.
    QWidget *body = nullptr;
    if (blocked) {
        body = blockedView();
    } else if (!m_profile && !m_error) {
        body = socialText(QStringLiteral("profileSpinner"), QStringLiteral("…"), AppTheme::body(22), ColorRole::muted,
                          Qt::AlignCenter);
    } else if (!m_profile) {
        body = new EmptyState(personOffGlyph, *m_error, {}, Refresh::retryButton(this, [this] { load(); }));
        body->setObjectName(QStringLiteral("profileError"));
    } else {
        body = column();
    }
    // The old body may hold the button that is running this.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // QScrollArea deletes its current widget immediately when given a new one, so the old body had
    // to be taken out first.
    m_scroll->setWidget(body);
    // Emitted last, so whoever listens finds the new body already in place.
    emit redrawn();
}

} // namespace tamvo::app
