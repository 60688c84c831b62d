/*
 * Shows likes, comments and new followers as rows and opens what a row points to. ActivityPage
 * keeps the rows as JSON in m_items and rebuilds its widgets from them in redraw(); load()
 * replaces the list or, near the end of the scroll, appends the next part. Loading the first part
 * with unseen rows draws them, then reports them as seen and puts the returned number in Chat's
 * shared counter. ActivityEntry listens to that counter, paints it and opens the page on a click.
 * An event from Chat about unread activity starts a short timer, so a burst of events leads to one
 * reload.
 */
#include "chat/Activity.h"

#include "chat/Chat.h"
#include "chat/ChatParts.h"
#include "chat/ChatTime.h"
#include "core/Api.h"
#include "core/FileCache.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "profile/LiveAvatar.h"
#include "profile/UserProfile.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"
#include "videos/VideoViewer.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr int kActivityWidth = 720;
constexpr int kActivityReloadMs = 700;
constexpr char16_t activityHeartGlyph = 0xe87d;     // favorite
constexpr char16_t activityPersonAddGlyph = 0xe7fe; // person_add
constexpr char16_t activityPlayGlyph = 0xe037;      // play_arrow

// Strict on purpose of the callers: a missing value, null, 1 or the text "true" counts as false. A
// row without "seen" is therefore unseen.
bool activityTrue(const QJsonValue &v) { return v == QJsonValue(true); }

// The kind badge on the avatar's corner.
class ActivityKindBadge : public QWidget {
public:
    ActivityKindBadge(const QString &kind, QWidget *parent) : QWidget(parent), m_kind(kind) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TamvoPalette &palette = TamvoPalette::of(this);
        // Pink with the person mark is the default, so a kind other than LIKE or COMMENT looks
        // like a follow, in line with actionOf().
        QColor fill = TamvoPalette::pink();
        char16_t glyph = activityPersonAddGlyph;
        if (m_kind == QLatin1String("LIKE")) {
            fill = TamvoPalette::brandRed();
            glyph = activityHeartGlyph;
        } else if (m_kind == QLatin1String("COMMENT")) {
            fill = palette.orange;
            glyph = ShellIcons::chatBubble;
        }
        // The outline has the page's background colour, which sets the badge apart from the avatar
        // beneath it.
        p.setPen(QPen(palette.bg, 2));
        p.setBrush(fill);
        // Drawn in by 1 so the outline of width 2 fits: in the 20 by 20 widget the circle runs
        // from 1 to 19 and its pen from 0 to 20.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(TamvoPalette::white());
        p.setFont(AppTheme::icon(11));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph)));
    }

private:
    QString m_kind;
};

// A video's cover, 46 by 62, or a play mark without one.
class ActivityThumb : public QWidget {
public:
    ActivityThumb(const QString &cover, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("activityThumb"));
        setFixedSize(46, 62);
        if (!cover.isEmpty()) {
            // redraw() replaces the thumbs, so the image may arrive for one that is gone. Until it
            // arrives, or if it is null, paintEvent() shows the play mark.
            QPointer<ActivityThumb> self(this);
            FileCache::cachedImage(cover, 200).load(this, [self](const QImage &image, const QString &) {
                if (self) {
                    self->m_image = image;
                    self->update();
                }
            });
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), Tokens::radiusXs, Tokens::radiusXs);
        p.setClipPath(clip);
        const TamvoPalette &palette = TamvoPalette::of(this);
        p.fillRect(rect(), palette.surface2);
        if (!m_image.isNull()) {
            // Covers the whole area and cuts the excess: a 200 by 300 cover becomes 46 by 69 and
            // starts 3 pixels above the widget.
            const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            p.drawImage(target, m_image);
            return;
        }
        p.setPen(palette.muted);
        p.setFont(AppTheme::icon(20));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(activityPlayGlyph)));
    }

private:
    QImage m_image;
};

// One clickable line of the list, tinted while unseen. The flag is read once at construction; a
// change shows up because redraw() builds new rows.
class ActivityRowView : public QWidget {
public:
    ActivityRowView(const QJsonObject &item, std::function<void()> tap, QWidget *parent)
        : QWidget(parent), m_tap(std::move(tap)), m_unseen(!activityTrue(item.value(QStringLiteral("seen"))))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_unseen)
            return;
        QPainter p(this);
        QColor tint = TamvoPalette::pink();
        tint.setAlphaF(0.07);
        p.fillRect(rect(), tint);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Counts on release and only inside the row, so dragging away before letting go cancels
        // the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
    bool m_unseen;
};
} // namespace

// The words that follow the actor's nickname, so each text has to read on from a name.
QString ActivityPage::actionOf(const QJsonObject &item)
{
    const QString kind = item.value(QStringLiteral("type")).toString();
    if (kind == QLatin1String("LIKE")) {
        // The number of people besides the one named. A missing value gives 0 and the plain form,
        // 1 the singular, 2 and above the plural with the number shortened; a fraction such as 1.5
        // is cut to 1.
        const double others = std::trunc(item.value(QStringLiteral("others")).toDouble(0));
        if (others == 0)
            return t(QStringLiteral("curtiu seu vídeo"));
        if (others == 1)
            return t(QStringLiteral("e mais 1 pessoa curtiram seu vídeo"));
        return t(QStringLiteral("e mais {0} pessoas curtiram seu vídeo"), {Format::compact(others)});
    }
    if (kind == QLatin1String("COMMENT"))
        return t(QStringLiteral("comentou no seu vídeo:"));
    // Any type other than LIKE and COMMENT ends here and reads as a follow.
    return t(QStringLiteral("começou a seguir você"));
}

ActivityPage::ActivityPage(QWidget *parent) : QWidget(parent), m_reload(new QTimer(this))
{
    setObjectName(QStringLiteral("activityPage"));
    m_reload->setSingleShot(true);
    // Starting a running timer begins its time again: events at 0, 300 and 600 ms give a single
    // reload at 1300 ms.
    m_reload->setInterval(kActivityReloadMs);
    connect(m_reload, &QTimer::timeout, this, [this] { load(); });
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("activityScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *frame = new PageFrame(t(QStringLiteral("Atividades")), {}, m_scroll, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Asks for more 300 pixels before the end: with a maximum of 2000, from 1701 on. This fires
    // for each small movement, so m_loading has to hold back further requests.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_more && !m_loading && value > m_scroll->verticalScrollBar()->maximum() - 300)
            load(true);
    });
    connect(Chat::instance(), &Chat::events, this, [this](const QJsonObject &e) {
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("activity:unread"))
            return;
        // A zero or missing count announces nothing new, so it causes no reload.
        if (e.value(QStringLiteral("unread")).toDouble(0) == 0)
            return;
        m_reload->start();
    });
    Refresh::bind(this, [this] { load(); });
    redraw();
    load();
}

// Without next it fetches the start of the list and replaces what is held; with next it continues
// after the last row and appends.
void ActivityPage::load(bool next)
{
    // Continuing needs a last row to start from and must not overlap another request. A full load
    // is not held back by this check.
    if (next && (m_loading || m_items.isEmpty()))
        return;
    m_loading = true;
    // The spinner replaces the page only when there is nothing to show; during a reload the
    // present rows stay in view.
    if (m_items.isEmpty())
        redraw();
    ApiQuery query;
    // The time of the last held row is the cursor, so m_items must keep the order of the replies:
    // sorting it otherwise would continue from the wrong place.
    if (next)
        query.append({QStringLiteral("before"), Format::plain(m_items.constLast().value(QStringLiteral("at")))});
    QPointer<ActivityPage> self(this);
    // Each outcome has to end here; if one did not, m_loading would stay set and scrolling would
    // load no more.
    auto finish = [self] {
        if (!self)
            return;
        self->m_loading = false;
        self->redraw();
        emit self->loadedNow();
    };
    // The user is told only when the list is empty. With rows on screen a failed reload or
    // continuation just leaves them as they are.
    auto failed = [self, finish](const std::optional<ApiException> &error) {
        if (self && self->m_items.isEmpty())
            Message::error(self, error);
        finish();
    };
    Api::get(QStringLiteral("/activity"), query)->then(this, [this, next, finish, failed](const ApiResult &r) {
        // A successful reply that is not an object counts as a failure too, but has no exception
        // to pass on.
        if (!r.ok() || !r.value().isObject())
            return failed(r.ok() ? std::nullopt : std::optional<ApiException>(r.error()));
        const QJsonObject reply = r.value().toObject();
        const QList<QJsonObject> rows = Json::maps(reply.value(QStringLiteral("rows")));
        if (!next)
            m_items.clear();
        // A continued part may repeat rows already held: with 9, 8 and 7 in the list, a reply of 7
        // and 6 adds only 6. On a full load the set is empty and the rows are taken as they come.
        QSet<QString> held;
        for (const QJsonObject &item : std::as_const(m_items))
            held.insert(Format::plain(item.value(QStringLiteral("id"))));
        for (const QJsonObject &row : rows)
            if (!next || !held.contains(Format::plain(row.value(QStringLiteral("id")))))
                m_items.append(row);
        m_more = activityTrue(reply.value(QStringLiteral("more")));
        bool unseen = false;
        for (const QJsonObject &row : rows)
            unseen = unseen || !activityTrue(row.value(QStringLiteral("seen")));
        // Only a load of the first part reports rows as seen, and only if it brought an unseen
        // one; this avoids a needless request on each reload.
        if (next || !unseen)
            return finish();
        // Draws the rows before the request, so they do not wait for its answer. m_items is not
        // changed by marking, so the dots and the tint stay until a later load brings the rows
        // back as seen.
        redraw();
        Api::post(QStringLiteral("/activity/seen"))->then(this, [finish, failed](const ApiResult &seen) {
            if (!seen.ok())
                return failed(seen.error());
            const QJsonValue unread = seen.value().toObject().value(QStringLiteral("unread"));
            // The number comes from the reply, with 0 as the default. Setting the shared counter
            // is what makes ActivityEntry repaint.
            Chat::instance()->activityUnread()->set(Json::wholeInt(unread, 0));
            finish();
        });
    });
}

// Hands the row's fields to openActivity(), which decides where to go. Without a video object the
// id is empty, and for a like or comment nothing opens.
void ActivityPage::open(const QJsonObject &item)
{
    const QJsonObject actor = item.value(QStringLiteral("actor")).toObject();
    const QJsonValue video = item.value(QStringLiteral("video"));
    openActivity(this, item.value(QStringLiteral("type")).toString(), actor.value(QStringLiteral("username")).toString(),
                 video.isObject() ? Format::plain(video.toObject().value(QStringLiteral("id"))) : QString(),
                 Format::plain(item.value(QStringLiteral("commentId"))));
}

// Called by the avatar when its owner is not live; without a username there is no profile to open.
void ActivityPage::profile(const QJsonObject &item)
{
    const QString username = item.value(QStringLiteral("actor")).toObject().value(QStringLiteral("username")).toString();
    if (username.isEmpty())
        return;
    if (Navigator *nav = Navigator::nearest(this))
        nav->push(new UserProfile(username));
}

void ActivityPage::follow(const QJsonObject &item)
{
    const QString actorId = Format::plain(item.value(QStringLiteral("actor")).toObject().value(QStringLiteral("id")));
    // The button asks for the opposite of the state its row was built with. item is a copy, but a
    // successful answer redraws the list and gives the button the new state.
    const bool on = !activityTrue(item.value(QStringLiteral("isFollowing")));
    const QString path = Api::path(QStringLiteral("/user/{}/follow"), {actorId});
    Message::guard(this, on ? Api::post(path) : Api::del(path), [this, actorId](bool ok, const QJsonValue &reply) {
        if (!ok)
            return;
        // Taken from the reply rather than from what was asked, so the button shows the state the
        // server reports.
        const bool following = activityTrue(reply.toObject().value(QStringLiteral("isFollowing")));
        // Goes through the whole list, because the same person may stand in several FOLLOW rows
        // and their buttons have to agree.
        for (QJsonObject &row : m_items) {
            if (row.value(QStringLiteral("type")).toString() == QLatin1String("FOLLOW")
                && Format::plain(row.value(QStringLiteral("actor")).toObject().value(QStringLiteral("id"))) == actorId)
                row.insert(QStringLiteral("isFollowing"), following);
        }
        redraw();
    });
}

// Rebuilds the whole list from m_items and m_loading, then swaps it in, keeping the scroll
// position. Nothing may hold on to a row widget across this call.
void ActivityPage::redraw()
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 4, 0, 16);
    col->setSpacing(0);
    // An empty list means either still loading or nothing there; telling them apart keeps the
    // empty message from flashing up during the first load.
    if (m_items.isEmpty() && m_loading) {
        col->addWidget(chatSpinner(content), 0, Qt::AlignHCenter);
    } else if (m_items.isEmpty()) {
        auto *empty = new EmptyState(ShellIcons::notifications, t(QStringLiteral("Nenhuma atividade ainda")),
                                     t(QStringLiteral("Quando curtirem ou comentarem seus vídeos, ou começarem a seguir você, aparece aqui.")),
                                     nullptr, content);
        empty->setObjectName(QStringLiteral("activityEmpty"));
        col->addWidget(empty);
    }
    for (int index = 0; index < m_items.size(); ++index) {
        const QJsonObject item = m_items.at(index);
        const QString kind = item.value(QStringLiteral("type")).toString();
        const QJsonObject actor = item.value(QStringLiteral("actor")).toObject();
        // The row is captured by value, since a reload may replace m_items while this widget is
        // still on screen.
        auto *row = new ActivityRowView(item, [this, item] { open(item); }, content);
        row->setObjectName(QStringLiteral("activityRow_") + Format::plain(item.value(QStringLiteral("id"))));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *avatarBox = new QWidget(row);
        avatarBox->setFixedSize(50, 50);
        LiveAvatar::Options o;
        o.nickname = Format::safeText(actor.value(QStringLiteral("nickname")));
        o.pictureUrl = actor.value(QStringLiteral("pictureUrl")).toString();
        o.username = actor.value(QStringLiteral("username")).toString();
        o.userId = Format::plain(actor.value(QStringLiteral("id")));
        o.size = 46;
        o.onNotLive = [this, item] { profile(item); };
        new LiveAvatar(o, avatarBox);
        auto *badge = new ActivityKindBadge(kind, avatarBox);
        // 30 plus the badge's 20 reaches the edge of the 50 pixel box, so the badge hangs 4 pixels
        // over the corner of the 46 pixel avatar.
        badge->move(30, 30);
        line->addWidget(avatarBox, 0, Qt::AlignTop);
        auto *middle = new QVBoxLayout;
        middle->setSpacing(2);
        // Name and action share one text so they wrap together within the two lines.
        auto *text = new SafeText(Format::safeText(actor.value(QStringLiteral("nickname"))) + QLatin1Char(' ') + actionOf(item), row);
        text->setObjectName(QStringLiteral("activityText"));
        text->setTextFont(AppTheme::body(Tokens::textMd));
        text->setMaxLines(2);
        middle->addWidget(text);
        const QString comment = item.value(QStringLiteral("text")).toString();
        if (kind == QLatin1String("COMMENT") && !comment.isEmpty()) {
            auto *said = new SafeText(comment, row);
            said->setObjectName(QStringLiteral("activityComment"));
            said->setTextFont(AppTheme::body(Tokens::textLabel));
            said->setMaxLines(2);
            middle->addWidget(said);
        }
        const bool unseen = !activityTrue(item.value(QStringLiteral("seen")));
        auto *when = new TextView((unseen ? QStringLiteral("● ") : QString()) + chatTime(item.value(QStringLiteral("at"))), row);
        when->setObjectName(QStringLiteral("activityTime"));
        when->setTextFont(AppTheme::body(Tokens::textSm));
        when->setRole(ColorRole::muted);
        middle->addWidget(when);
        line->addLayout(middle, 1);
        // The right end holds one thing: the follow button on a FOLLOW row, else the cover if the
        // row has a video.
        if (kind == QLatin1String("FOLLOW")) {
            PillButton *button = nullptr;
            if (activityTrue(item.value(QStringLiteral("isFollowing"))))
                button = new GhostButton(t(QStringLiteral("Seguindo")), [this, item] { follow(item); }, row);
            else
                button = new GradientButton(t(QStringLiteral("Seguir de volta")), [this, item] { follow(item); }, row);
            button->setObjectName(QStringLiteral("activityFollow"));
            line->addWidget(button);
        } else if (item.value(QStringLiteral("video")).isObject()) {
            line->addWidget(new ActivityThumb(item.value(QStringLiteral("video")).toObject().value(QStringLiteral("coverUrl")).toString(), row));
        }
        col->addWidget(row);
    }
    // Stands at the end whenever there is more, even before a request is made; scrolling close to
    // it is what starts one.
    if (!m_items.isEmpty() && m_more)
        col->addWidget(chatSpinner(content, 22), 0, Qt::AlignHCenter);
    col->addStretch(1);
    // setWidget() would delete the old content at once, and this may run from a handler inside it.
    // Taking it out first and using deleteLater() lets that handler finish.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(new Contained(content, kActivityWidth));
    if (old)
        old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// ---- the entry ------------------------------------------------------------------------

ActivityEntry::ActivityEntry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activityEntry"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(68);
    // update has several overloads; qOverload<>() picks the one without arguments.
    connect(Chat::instance()->activityUnread(), &IntNotifier::changed, this, qOverload<>(&QWidget::update));
}

// Empty for zero or less, in step with paintEvent(), which draws the arrow instead of the badge
// then.
QString ActivityEntry::countText() const
{
    const int count = Chat::instance()->activityUnread()->value();
    return count <= 0 ? QString() : UnreadBadge::text(count);
}

void ActivityEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TamvoPalette &palette = TamvoPalette::of(this);
    // In the fixed height of 68 the circle runs from 8 to 60. The texts start at x 76, with the
    // title at 14 to 34 and the line below at 36 to 54.
    const QRectF circle(12, (height() - 52) / 2.0, 52, 52);
    p.setPen(Qt::NoPen);
    p.setBrush(TamvoPalette::brandGradient().over(circle));
    p.drawEllipse(circle);
    p.setPen(TamvoPalette::white());
    p.setFont(AppTheme::icon(24));
    p.drawText(circle, Qt::AlignCenter, QString(QChar(ShellIcons::notifications)));
    const qreal left = circle.right() + 12;
    // Keeps 60 pixels free for the arrow or the badge: an entry 360 wide leaves 224 for the text,
    // and the second line is shortened to fit that.
    const qreal right = width() - 60;
    p.setPen(palette.text);
    p.setFont(AppTheme::body(Tokens::textGhost, QFont::Black));
    p.drawText(QRectF(left, circle.top() + 6, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
               t(QStringLiteral("Atividades")));
    p.setPen(palette.muted);
    p.setFont(AppTheme::body(Tokens::textLabel));
    const QString line = t(QStringLiteral("Curtidas, comentários e novos seguidores"));
    p.drawText(QRectF(left, circle.top() + 28, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(line, Qt::ElideRight, int(right - left)));
    const int count = Chat::instance()->activityUnread()->value();
    if (count <= 0) {
        p.setPen(palette.muted);
        p.setFont(AppTheme::icon(22));
        p.drawText(QRectF(width() - 44, 0, 32, height()), Qt::AlignCenter, QString(QChar(ShellIcons::chevronRight)));
    } else {
        UnreadBadge::paint(p, QPointF(width() - 34, height() / 2.0), count);
    }
}

void ActivityEntry::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Looked up before the page is made, because building an ActivityPage already starts its first
    // request and without a navigator nobody would own it.
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        return;
    // The connection has Chat as its context, not this entry, so the refresh also runs if the
    // entry is destroyed before the page.
    auto *page = new ActivityPage;
    // The counters follow what the page marked seen.
    connect(page, &QObject::destroyed, Chat::instance(), [] { Chat::instance()->refresh(); });
    nav->push(page);
}

// Decides by kind: a follow leads to the profile, anything else to its video. Missing a username
// or video id, it does nothing. context may be null for a follow, which then opens nothing.
void openActivity(QWidget *context, const QString &kind, const QString &username, const QString &videoId,
                  const QString &commentId)
{
    if (kind == QLatin1String("FOLLOW")) {
        if (username.isEmpty())
            return;
        Navigator *nav = context ? Navigator::nearest(context) : nullptr;
        if (nav)
            nav->push(new UserProfile(username));
        return;
    }
    if (videoId.isEmpty())
        return;
    // The comments open only for a COMMENT that names its comment. A like carrying a comment id,
    // or a comment without one, opens just the video.
    const bool comments = kind == QLatin1String("COMMENT") && !commentId.isEmpty();
    openVideo(context, videoId, comments, comments ? commentId : QString());
}

} // namespace tamvo::app
