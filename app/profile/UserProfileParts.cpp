/*
 * Builds the pieces that profile screens share and the helpers that open and close pages, load a
 * profile and flip a follow. The screen owns the state: loadProfile and toggleFollowOf write into
 * it through raw pointers, then run the screen's redraw callback. Replies come later, so their
 * handlers first check through a QPointer that the screen still exists. The page helpers start by
 * finding the nearest Navigator above a widget and do nothing to the stack without one.
 */
#include "profile/UserProfileParts.h"

#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "profile/FollowList.h"
#include "profile/ReportSheet.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr char16_t scheduleGlyph = 0xe8b5;
constexpr char16_t historyGlyph = 0xe889;
constexpr char16_t personAddGlyph = 0xe7fe;

// One counter: the compact number over its label; a tap runs `tap`.
class Counter : public QWidget {
public:
    // An undefined count, as read from a missing key, is shown as 0. An empty `tap` leaves the
    // counter without hand cursor and makes clicks do nothing.
    Counter(const QJsonValue &count, const QString &label, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_tap(std::move(tap))
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(12, 0, 12, 0);
        col->setSpacing(0);
        col->addWidget(socialText(QStringLiteral("count"), Format::compact(count.isUndefined() ? QJsonValue(0) : count),
                                  AppTheme::display(18), ColorRole::text, Qt::AlignHCenter));
        col->addWidget(socialText(QStringLiteral("label"), label, AppTheme::body(12.5), ColorRole::muted,
                                  Qt::AlignHCenter));
        if (m_tap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release arrives here even when the pointer has left the counter, so the rect check
        // lets a user cancel by dragging away.
        if (m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
} // namespace

Navigator *navigatorAround(QWidget *place)
{
    // The search starts with `place` itself, so a Navigator passed in is its own answer; a null
    // `place` goes straight to the app's navigator.
    for (QWidget *w = place; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return App::navigator();
}

void openPage(QWidget *context, QWidget *page, std::function<void()> onClose)
{
    if (!page)
        return;
    Navigator *nav = navigatorAround(context);
    if (!nav) {
        // Nobody has taken ownership of the page yet, so it would leak if it were not deleted.
        // `onClose` is not connected at this point and does not run.
        delete page;
        return;
    }
    if (onClose) {
        // The callback hangs on the page's destruction, so it does not matter how the page was
        // removed. The connection has no receiver object and would outlive the context; the
        // QPointer keeps `onClose` from reaching a dead screen.
        QPointer<QWidget> screen(context);
        QObject::connect(page, &QObject::destroyed, [screen, onClose] {
            if (screen)
                onClose();
        });
    }
    nav->push(page);
}

void popTo(QWidget *context, QWidget *page)
{
    Navigator *nav = navigatorAround(context);
    if (!nav)
        return;
    // The first page stays in any case. With pages A, B, C and `page` = B one pop is enough; if
    // `page` is not in the stack, all but A go. The loop relies on pop() lowering count() at once.
    while (nav->count() > 1 && nav->widget(nav->count() - 1) != page)
        nav->pop();
}

FollowCounts::FollowCounts(const QJsonValue &followers, const QJsonValue &following, const QString &userId,
                           const QString &username, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent), m_userId(userId), m_username(username), m_onReturn(std::move(onReturn))
{
    setObjectName(QStringLiteral("followCounts"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // Without a user id the counters get an empty function, which Counter treats as not tappable.
    // Otherwise the lambdas may hold `this`, because the counters are children and die with it.
    auto *a = new Counter(followers, t(QStringLiteral("Seguidores")),
                          m_userId.isEmpty() ? std::function<void()>() : [this] { open(0); }, this);
    a->setObjectName(QStringLiteral("followersCounter"));
    row->addWidget(a);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("countsDivider"));
    divider->setFixedSize(1, 28);
    // A plain QFrame draws no background of its own; filling it with the palette's Window colour
    // turns the 1 px wide frame into a visible line.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, TamvoPalette::of(this).border);
    divider->setPalette(pal);
    row->addWidget(divider);
    auto *b = new Counter(following, t(QStringLiteral("Seguindo")),
                          m_userId.isEmpty() ? std::function<void()>() : [this] { open(1); }, this);
    b->setObjectName(QStringLiteral("followingCounter"));
    row->addWidget(b);
    row->addStretch(1);
}

// It can be called from outside, so it checks the id itself and does not rely on the counters
// being inert. m_onReturn is copied into openPage, so it is still there for the next visit.
void FollowCounts::open(int tab)
{
    if (m_userId.isEmpty())
        return;
    openPage(this, new FollowListPage(m_userId, m_username, tab), m_onReturn);
}

StreamerBadge::StreamerBadge(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("streamerBadge"));
    // sizeHint() depends on m_onTap, which the initializer list has already set. The width is
    // fixed here with the font and translation current at construction.
    setFixedSize(sizeHint());
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

// These numbers must match paintEvent: the text starts at 32 and keeps 12 free on the right, which
// makes 44, and a chevron takes 18 more. A text 60 wide gives a width of 104, or 122 with a tap
// action.
QSize StreamerBadge::sizeHint() const
{
    const QFontMetrics fm(AppTheme::body(12.5, QFont::ExtraBold));
    return {fm.horizontalAdvance(t(QStringLiteral("Faz lives"))) + 44 + (m_onTap ? 18 : 0), 30};
}

void StreamerBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px pen, centred on the outline, covers whole pixels
    // and is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(box.topLeft(), box.topRight());
    QColor a = TamvoPalette::pink();
    a.setAlphaF(0.22);
    QColor b = TamvoPalette::pink();
    b.setAlphaF(0.08);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.setBrush(g);
    p.setPen(QPen(TamvoPalette::pink(), 1));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(TamvoPalette::pink());
    p.setFont(AppTheme::icon(15));
    p.drawText(QRectF(10, 0, 18, height()), Qt::AlignCenter, QString(QChar(ShellIcons::liveTv)));
    p.setPen(TamvoPalette::of(this).text);
    p.setFont(AppTheme::body(12.5, QFont::ExtraBold));
    p.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, t(QStringLiteral("Faz lives")));
    if (m_onTap) {
        p.setFont(AppTheme::icon(16));
        p.drawText(QRectF(width() - 24, 0, 18, height()), Qt::AlignCenter, QString(QChar(ShellIcons::chevronRight)));
    }
}

void StreamerBadge::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_onTap && rect().contains(e->position().toPoint()))
        m_onTap();
}

LiveScheduleLine::LiveScheduleLine(const LiveSchedule &schedule, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveScheduleLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    auto *icon = new IconView(scheduleGlyph, 22, ColorRole::yellow, this);
    row->addWidget(icon);
    auto *col = new QVBoxLayout;
    col->addWidget(socialText(QStringLiteral("scheduleLabel"), t(QStringLiteral("Costuma entrar ao vivo")),
                              AppTheme::body(12), ColorRole::muted));
    col->addWidget(socialText(QStringLiteral("scheduleText"), schedule.text(), AppTheme::body(14, QFont::Bold)));
    row->addLayout(col, 1);
}

void LiveScheduleLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &pal = TamvoPalette::of(this);
    p.setBrush(pal.surface);
    p.setPen(QPen(pal.border, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

QString profileDisplayName(const QJsonObject &profile)
{
    QString name = profile.value(QStringLiteral("nickname")).toString();
    // toString() gives an empty string for a missing, null or non-string nickname, so all of these
    // fall back to the username.
    if (name.isEmpty())
        name = profile.value(QStringLiteral("username")).toString();
    return Format::safeText(name);
}

void loadProfile(QWidget *context, const QString &username, std::optional<QJsonObject> *profile,
                 std::optional<QString> *error, std::function<void()> redraw)
{
    // `profile` and `error` point into the context and dangle once it is gone, so the handler
    // checks this pointer before it touches either.
    QPointer<QWidget> alive(context);
    Api::get(Api::path(QStringLiteral("/user/profile/{}"), {username}))
        ->then(context, [alive, profile, error, redraw](const ApiResult &r) {
            if (!alive)
                return;
            // Each reply writes just one of the two; the other keeps what it held. A successful
            // reply that is not an object still sets the profile, to an empty object.
            if (r.ok())
                *profile = r.value().toObject();
            else
                *error = r.error().message();
            redraw();
        });
}

void toggleFollowOf(QWidget *context, std::optional<QJsonObject> *profile, bool *busy, std::function<void()> redraw,
                    std::function<void(bool following)> onFollow)
{
    // The busy check stops a second tap from sending another request before the first has been
    // answered.
    if (!*profile || *busy)
        return;
    const QString path =
        Api::path(QStringLiteral("/user/{}/follow"), {Format::plain((*profile)->value(QStringLiteral("id")))});
    // Read once before the call, since it picks the request (DELETE when following, POST when not)
    // and later serves as the base for the new state. A missing field counts as not following.
    const bool following = (*profile)->value(QStringLiteral("isFollowing")).toBool();
    *busy = true;
    // Shows the busy state at once. isFollowing is not changed until the reply, so the button
    // keeps its kind during the call.
    redraw();
    QPointer<QWidget> alive(context);
    Message::guard(context, following ? Api::del(path) : Api::post(path),
                   [alive, profile, busy, redraw, onFollow, following](bool ok, const QJsonValue &v) {
                       if (!alive)
                           return;
                       *busy = false;
                       // The profile is tested again because the owner may have reset it while the
                       // call was running. On failure it stays as it was.
                       if (ok && *profile) {
                           // The call succeeded: an empty reply still means the asked state.
                           const QJsonObject reply = v.toObject();
                           // A bool in the reply wins over the assumed state. Starting from not
                           // following, an empty reply gives true, while a reply with isFollowing
                           // false gives false.
                           const QJsonValue said = reply.value(QStringLiteral("isFollowing"));
                           const bool now = said.isBool() ? said.toBool() : !following;
                           (*profile)->insert(QStringLiteral("isFollowing"), now);
                           // Inserting an undefined value would remove the key from the object and
                           // make the counter show 0, so the old number is kept when the reply has
                           // none.
                           if (reply.contains(QStringLiteral("followers")))
                               (*profile)->insert(QStringLiteral("followers"), reply.value(QStringLiteral("followers")));
                           if (onFollow)
                               onFollow(now);
                       }
                       // Runs after a failure too, because the busy flag has been cleared and the
                       // button must become usable again.
                       redraw();
                   });
}

PillButton *followButton(bool following, bool busy, std::function<void()> onTap, QWidget *parent)
{
    // The two kinds show a running call differently: this one is disabled, the gradient one is put
    // into its busy state. Both come back as PillButton, so a caller can place either in the same
    // way.
    if (following) {
        auto *ghost = new GhostButton(t(QStringLiteral("Seguindo")), std::move(onTap), parent);
        ghost->setIconGlyph(ShellIcons::check);
        ghost->setEnabled(!busy);
        return ghost;
    }
    auto *g = new GradientButton(t(QStringLiteral("Seguir")), std::move(onTap), parent);
    g->setIconGlyph(personAddGlyph);
    g->setGradient(TamvoPalette::liveGradient());
    g->setBusy(busy);
    return g;
}

std::optional<LiveSchedule> liveScheduleOf(const QJsonObject &profile)
{
    QList<QDateTime> starts;
    // Entries whose start cannot be parsed are skipped. A missing recentLives gives an empty
    // array, so LiveSchedule::of also has to answer for an empty list.
    for (const QJsonValue &entry : profile.value(QStringLiteral("recentLives")).toArray())
        if (auto d = Format::parseDate(entry.toObject().value(QStringLiteral("startedAt"))))
            starts.append(*d);
    return LiveSchedule::of(starts);
}

QString liveHistoryDate(const QJsonValue &startedAt)
{
    const auto d = Format::parseDate(startedAt);
    // Both an empty optional and an invalid date end here, so the row shows a blank line instead
    // of a wrong time. Valid times are turned into local time: 23:30 UTC reads 20:30 at UTC-3.
    if (!d || !d->isValid())
        return {};
    return d->toLocalTime().toString(t(QStringLiteral("dd/MM/yyyy HH:mm")));
}

void showLiveHistory(QWidget *context, const QJsonObject &profile)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("liveHistorySheet"));
    auto *handle = new QFrame(sheet);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(TamvoPalette::of(context).border2.name()));
    sheet->body()->addWidget(handle, 0, Qt::AlignHCenter);
    sheet->body()->addWidget(socialText(QStringLiteral("liveHistoryTitle"), t(QStringLiteral("Lives recentes")),
                                        AppTheme::display(16)));
    const QJsonArray lives = profile.value(QStringLiteral("recentLives")).toArray();
    if (lives.isEmpty()) {
        sheet->body()->addWidget(socialText(QStringLiteral("liveHistoryEmpty"), t(QStringLiteral("Ainda não fez nenhuma live.")),
                                            AppTheme::body(14), ColorRole::muted));
    }
    // Created without a parent, since QScrollArea::setWidget below takes ownership of it.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const QJsonValue &v : lives) {
        const QJsonObject e = v.toObject();
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("liveHistoryRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->addWidget(new IconView(historyGlyph, 20, ColorRole::muted, row));
        auto *col = new QVBoxLayout;
        const QString title = e.value(QStringLiteral("title")).toString();
        auto *head = socialText(QStringLiteral("liveHistoryName"),
                                title.isEmpty() ? t(QStringLiteral("Live sem título")) : title,
                                AppTheme::body(14, QFont::Bold));
        // One line keeps a long title from making its row much taller than the 56 px reckoned per
        // row for the scroll area.
        head->setMaxLines(1);
        col->addWidget(head);
        col->addWidget(socialText(QStringLiteral("liveHistoryDate"), liveHistoryDate(e.value(QStringLiteral("startedAt"))),
                                  AppTheme::body(12.5), ColorRole::muted));
        line->addLayout(col, 1);
        line->addWidget(socialText(QStringLiteral("liveHistoryLength"),
                                   LiveSchedule::pastLiveDuration(e.value(QStringLiteral("seconds")).toDouble(0)),
                                   AppTheme::body(12.5), ColorRole::muted, Qt::AlignRight));
        rows->addWidget(row);
    }
    auto *scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    // Reckons 56 px per row up to 360: three lives ask for 168, seven would need 392 and get 360,
    // and the rest scrolls. With no lives the minimum is 0. The cast gives std::min two ints.
    scroll->setMinimumHeight(std::min(int(lives.size()) * 56, 360));
    sheet->body()->addWidget(scroll);
    sheet->present({});
}

} // namespace tamvo::app

namespace tamvo::app {
void closePage(QWidget *page)
{
    Navigator *nav = navigatorAround(page);
    if (!nav)
        return;
    // Climbs from `page` to the ancestor that is a direct child of the navigator, because
    // current() is compared with that one and `page` may sit deeper inside it.
    for (QWidget *w = page; w; w = w->parentWidget())
        if (w->parentWidget() == nav) {
            // pop() takes whatever is on top, so a covered page is left alone rather than removing
            // another in its place. The last remaining page is kept.
            if (nav->current() == w && nav->count() > 1)
                nav->pop();
            return;
        }
}
} // namespace tamvo::app
