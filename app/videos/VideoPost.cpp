// The player page's state: when its player is made, plays and goes, the view
// report, the like, pause, seeking by keys, speed steps and the key table.
// What it draws is VideoPostLayout.cpp; its sheets VideoPostMenus.cpp.
#include "videos/VideoPost.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"
#include "live/LiveFocus.h"
#include "ui/Message.h"
#include "ui/UiBase.h"
#include "videos/VideoCache.h"
#include "videos/VideoComments.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoState.h"
#include "videos/ZoomState.h"
#include "videos/ZoomTouch.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace tamvo::app {

namespace {
constexpr int kViewAfterMs = 2000;
constexpr int kHeartMs = 700;
constexpr int kFlashMs = 750;
// In microseconds, the unit of the player's positions: a forward skip lands at least 50 ms before
// the end rather than on it.
constexpr qint64 kSkipEndMarginUs = 50'000;
const QChar kMinusSign(0x2212);

// The page the static entry points (current, handleKey, zoomedNow) act on. It is a QPointer, so a
// deleted page reads as null.
QPointer<VideoPost> &currentPost()
{
    static QPointer<VideoPost> page;
    return page;
}

// Empty until setCommentsOpener is called; while empty, comments() falls through to the sheet.
VideoPost::CommentsOpener &commentsOpener()
{
    static VideoPost::CommentsOpener opener;
    return opener;
}

// The app is resumed while it is the active application and its window is
// not minimised.
bool appResumedNow(const QWidget *place)
{
    if (qApp->applicationState() != Qt::ApplicationActive)
        return false;
    const QWidget *w = place->window();
    return !(w && (w->windowState() & Qt::WindowMinimized));
}
} // namespace

VideoPost::VideoPost(VideoRef video, bool active, std::function<void()> onRemoved, bool openComments,
                     const QString &focusId, QWidget *parent)
    : QWidget(parent), m_video(std::move(video)), m_active(active), m_onRemoved(std::move(onRemoved)),
      m_focusId(focusId)
{
    setObjectName(QStringLiteral("videoPost"));
    // Qt no longer clears the background before a paint, so the paint code has to cover each pixel
    // of the region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_renderer = new media::VideoRenderer(this);
    m_renderer->initialize();
    // A new frame repaints the picture's box, not the stage around it.
    connect(m_renderer, &media::VideoRenderer::frameChanged, this, &VideoPost::updatePicture);
    m_zoom = new ZoomState(this);
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_touch = std::make_unique<ZoomTouch>(
        m_zoom, [this](QPointF global) { return surfaceFraction(mapFromGlobal(global)); },
        [this] { return surfaceRect().size(); });
    // Started when the player becomes ready and cancelled by stop(), so a page left within two
    // seconds of that moment reports no view.
    m_viewTimer = new QTimer(this);
    m_viewTimer->setSingleShot(true);
    m_viewTimer->setInterval(kViewAfterMs);
    connect(m_viewTimer, &QTimer::timeout, this, &VideoPost::markViewed);
    // A single tap takes effect after the system's double-click interval, which leaves time for a
    // second click to arrive and be told apart.
    m_tapTimer = new QTimer(this);
    m_tapTimer->setSingleShot(true);
    m_tapTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_tapTimer, &QTimer::timeout, this, &VideoPost::tap);

    // Every subscription dies with the page.
    // One source: the application state (another app focused is inactive),
    // with a minimised window counting as hidden.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VideoPost::onLifecycle);
    connect(LiveFocus::covers(), &IntNotifier::changed, this, [this] {
        // The screen over this page's own closed: it is the one the keys
        // reach again.
        if (LiveFocus::covers()->value() == m_level)
            claimCurrent();
        sync();
    });
    connect(VideoState::muted(), &BoolNotifier::changed, this, &VideoPost::applyVolume);
    connect(VideoState::speed(), &DoubleNotifier::changed, this, &VideoPost::applySpeed);
    connect(VideoState::theater(), &BoolNotifier::changed, this, &VideoPost::redraw);
    connect(VideoState::clean(), &BoolNotifier::changed, this, &VideoPost::redraw);
    connect(m_zoom, &ZoomState::changed, this, &VideoPost::redraw);
    connect(m_video.get(), &VideoRecord::changed, this, &VideoPost::redraw);

    // The cover level is the one the page was built at, so a video first
    // ready under a screen opened meanwhile stays stopped.
    m_level = LiveFocus::covers()->value();
    m_controls = new VideoPostControls(this);
    // A page built active takes the keys and makes its player here. One built inactive waits for
    // setActive(true).
    if (m_active) {
        currentPost() = this;
        start();
    }
    if (openComments) {
        QPointer<VideoPost> self(this);
        // Runs from the event loop, after the constructor has returned, so the comments open on a
        // fully built page.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->comments(self->m_focusId);
        });
    }
}

VideoPost::~VideoPost()
{
    // The QPointer clears itself only after this body has run, and stop() below emits
    // stateChanged, so the page gives up the keys first.
    if (currentPost() == this)
        currentPost() = nullptr;
    // The zoom's hold on the feed goes with the page.
    if (VideoState::feedLocked()->value() && (m_zoom->zoomed() || m_touch->count() > 0))
        VideoState::feedLocked()->set(false);
    stop();
}

VideoPost *VideoPost::current()
{
    return currentPost();
}

void VideoPost::setCommentsOpener(CommentsOpener opener)
{
    commentsOpener() = std::move(opener);
}

// The current page can be inactive, because setActive(false) leaves it registered until another
// page takes over. Hence the check of m_active here.
bool VideoPost::handleKey(QKeyEvent *event)
{
    VideoPost *page = currentPost();
    return page && page->m_active && page->onKey(event);
}

bool VideoPost::zoomedNow()
{
    VideoPost *page = currentPost();
    return page && page->m_zoom->zoomed();
}

bool VideoPost::isReady() const
{
    return m_player && m_player->isInitialized();
}

void VideoPost::setActive(bool active)
{
    if (active == m_active)
        return;
    // Becoming active takes the keys and forgets an earlier pause, so a page that is returned to
    // plays again. Becoming inactive releases the player and clears the zoom, open panel and seek
    // hold, which would otherwise still be there on return.
    m_active = active;
    if (active) {
        currentPost() = this;
        m_paused = false;
        start();
    } else {
        stop();
        m_zoom->reset();
        m_pop.clear();
        m_held = false;
        dropLayers();
    }
    redraw();
}

// Makes the player at most once per activation: when one exists, this only brings play or pause up
// to date. A record without a URL gets no player.
void VideoPost::start()
{
    if (m_player) {
        sync();
        return;
    }
    const QString url = m_video->url();
    if (url.isEmpty())
        return;
    // Identifies this attempt. Leaving and coming back quickly gives start 1, stop 2, start 3, so
    // a late callback from attempt 1 no longer matches and cannot touch the new player.
    const int generation = ++m_generation;
    // A cached copy is played from disk; the network is used only when the cache has no file for
    // this URL.
    const QString file = VideoCache::cached(url);
    media::VideoPlayer *player = file.isEmpty() ? media::VideoPlayer::network(QUrl(url), this)
                                                : media::VideoPlayer::file(file, this);
    m_player = player;
    m_renderer->setSource(player->stream());
    connect(player, &media::VideoPlayer::changed, this, &VideoPost::onPlayerChanged);
    QPointer<VideoPost> self(this);
    QPointer<media::VideoPlayer> guard(player);
    // The result can arrive after the page was destroyed, stopped or restarted. Both the page and
    // the player are therefore held by guarded pointers, and a stale result only releases its own
    // player.
    player->initialize([self, guard, generation](const media::MediaError &error) {
        if (!self || self->m_generation != generation) {
            if (guard)
                guard->release();
            return;
        }
        if (!error.isNull()) {
            self->m_failed = true;
            self->redraw();
            return;
        }
        guard->setLooping(true);
        // The shared mute and speed switches may have been set long before this player existed, so
        // their present values are applied here; later changes come through applyVolume and
        // applySpeed.
        guard->setVolume(VideoState::muted()->value() ? 0 : 1);
        if (VideoState::speed()->value() != 1.0)
            guard->setPlaybackSpeed(VideoState::speed()->value());
        self->m_failed = false;
        // Playback starts here, not in start(): sync() does nothing until the player is ready. A
        // pause, cover or seek hold that came during loading is respected.
        self->sync();
        self->m_viewTimer->start();
        self->redraw();
    });
}

// Can be called with no player. It still raises the generation, which turns away an initialization
// that has not finished.
void VideoPost::stop()
{
    ++m_generation;
    m_viewTimer->stop();
    if (media::VideoPlayer *player = m_player) {
        // The member is cleared and the renderer detached before the release, so code reacting to
        // it finds no player and the renderer no longer reads its stream. deleteLater keeps the
        // object valid if this was reached from one of its own signals.
        m_player = nullptr;
        m_renderer->setSource(nullptr);
        player->release();
        player->deleteLater();
    }
    redraw();
}

// A failed player stays in m_player, and start() would return early on it, so it has to be removed
// first.
void VideoPost::retry()
{
    stop();
    start();
}

void VideoPost::claimCurrent()
{
    if (m_active && LiveFocus::covers()->value() <= m_level)
        currentPost() = this;
}

void VideoPost::setLevel(int level)
{
    m_level = level;
    sync();
}

// The one rule for playing; each input that changes calls sync() afterwards. For the cover level,
// a page built at level 1 plays while the count is 0 or 1 and stops when another screen makes it
// 2.
bool VideoPost::shouldPlay() const
{
    return m_active && !m_paused && !m_held && m_resumed && LiveFocus::covers()->value() <= m_level;
}

// Compares the wanted state with the player's real one and acts only on a difference, so it can be
// called after any change, however often.
void VideoPost::sync()
{
    if (!isReady())
        return;
    const bool play = shouldPlay();
    if (play && !m_player->isPlaying())
        m_player->play();
    else if (!play && m_player->isPlaying())
        m_player->pause();
}

void VideoPost::onLifecycle()
{
    m_resumed = appResumedNow(this);
    sync();
}

void VideoPost::markViewed()
{
    if (m_viewed || !m_active)
        return;
    // Set before the request is sent, so a page reports at most one view, even when it is
    // activated again or the request fails.
    m_viewed = true;
    QPointer<VideoPost> self(this);
    const VideoRef video = m_video;
    Api::post(Api::path(QStringLiteral("/video/{}/view"), {video->id()}))->then(this, [self, video](const ApiResult &r) {
        const QJsonValue views = r.value().toObject().value(QStringLiteral("views"));
        // The server's count replaces the local one only when the reply holds a number.
        if (self && r.ok() && views.isDouble())
            video->set(QStringLiteral("views"), views);
    });
}

// Toggles the like, or with only set just adds it, so a double tap never takes a like away. The
// record changes at once and the server's answer corrects it: from 10 likes it shows 11, then the
// count in the reply, or 10 again on failure.
void VideoPost::like(bool only)
{
    const VideoRef video = m_video;
    const bool was = video->liked();
    if (only && was)
        return;
    video->set(QStringLiteral("liked"), !was);
    video->set(QStringLiteral("likes"), double(video->likes() + (was ? -1 : 1)));
    const QString path = Api::path(QStringLiteral("/video/{}/like"), {video->id()});
    ApiCall *call = was ? Api::del(path) : Api::post(path);
    QPointer<VideoPost> self(this);
    // Bound to the record, not the page: a failure rolls the shared record
    // back even when the page is gone.
    call->then(video.get(), [self, video, was](const ApiResult &r) {
        if (r.ok()) {
            const QJsonValue likes = r.value().toObject().value(QStringLiteral("likes"));
            if (likes.isDouble())
                video->set(QStringLiteral("likes"), likes);
            return;
        }
        video->set(QStringLiteral("liked"), was);
        // Undoes just this step relative to the present count, so a change to the count made while
        // the request was under way is kept.
        video->set(QStringLiteral("likes"), double(video->likes() + (was ? 1 : -1)));
        if (self)
            Message::error(self, r.error());
    });
}

void VideoPost::doubleTap()
{
    like(true);
    m_heart = true;
    redraw();
    QPointer<VideoPost> self(this);
    QTimer::singleShot(kHeartMs, this, [self] {
        self->m_heart = false;
        self->redraw();
    });
}

// With a panel open, the tap only closes it. Otherwise it toggles pause, unless the zoom was just
// moved, so that the end of a pan does not pause the video.
void VideoPost::tap()
{
    if (!m_pop.isEmpty()) {
        m_pop.clear();
        redraw();
        return;
    }
    if (!m_zoom->justMoved())
        togglePause();
}

void VideoPost::togglePause()
{
    m_paused = !m_paused;
    redraw();
    sync();
}

// Kept apart from m_paused so that letting go of the seek bar restores what was there before: a
// paused video stays paused, a playing one goes on.
void VideoPost::hold(bool pressed)
{
    m_held = pressed;
    redraw();
    sync();
}

// Moves by whole seconds within the video. In a 10 s video at 8 s, skip(5) asks for 13 s and lands
// at 9.95 s; at 3 s, skip(-5) lands at 0. The second lower bound matters for a video shorter than
// the end margin, where the upper limit is negative.
void VideoPost::skip(int seconds)
{
    if (!isReady())
        return;
    const qint64 duration = m_player->duration();
    qint64 target = m_player->position() + qint64(seconds) * 1'000'000;
    target = std::min(std::max<qint64>(target, 0), duration - kSkipEndMarginUs);
    m_player->seekTo(std::max<qint64>(target, 0));
    const QString sign = seconds < 1 ? QString(kMinusSign) : QStringLiteral("+");
    showFlash(sign + QString::number(std::abs(seconds)) + QStringLiteral(" s"), seconds < 0 ? -0.5 : 0.5);
}

// Speed is shared: setting it reaches each page with a player through applySpeed, this one
// included.
void VideoPost::stepSpeed(bool faster)
{
    const double next = VideoSpeeds::step(VideoState::speed()->value(), faster);
    VideoState::speed()->set(next);
    showFlash(VideoText::speedText(next), 0);
}

void VideoPost::showFlash(const QString &text, double x)
{
    // Each flash has its own number, so an older timer cannot clear a newer text. With flashes at
    // 0 and 300 ms, the timer at 750 ms finds 2 instead of 1 and leaves it; the text goes at 1050
    // ms.
    const int seq = ++m_flashSeq;
    m_flashText = text;
    m_flashX = x;
    setProperty("flashAt", QDateTime::currentMSecsSinceEpoch());
    redraw();
    QPointer<VideoPost> self(this);
    QTimer::singleShot(kFlashMs, this, [self, seq] {
        if (self->m_flashSeq != seq)
            return;
        self->m_flashText.clear();
        self->redraw();
    });
}

// One string holds the open panel, so at most one is open: naming the open one closes it, naming
// another replaces it, and empty means none.
void VideoPost::togglePop(const QString &panel)
{
    m_pop = m_pop == panel ? QString() : panel;
    redraw();
}

void VideoPost::toggleTheater()
{
    m_pop.clear();
    redraw();
    VideoState::theater()->set(!VideoState::theater()->value());
}

void VideoPost::toggleCaption()
{
    m_captionOpen = !m_captionOpen;
    redraw();
}

// Tries the visible side panel first, then the installed opener, then the sheet. A given focusId
// skips the side panel, since focusing its text field would not lead to that comment.
void VideoPost::comments(const QString &focusId)
{
    // The wide feed's side panel already shows them: type there. Only from
    // a page nothing covers, whose panel is on screen (a viewer over the feed
    // opens its own sheet).
    QWidget *field = VideoComments::focusTarget();
    if (focusId.isEmpty() && VideoState::sidePanel()->value() && isWideLayout(this) && field && field->isVisible()
        && LiveFocus::covers()->value() <= m_level) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (commentsOpener()) {
        commentsOpener()(this, focusId);
        return;
    }
    QPointer<VideoPost> self(this);
    VideoRef video = m_video;
    showVideoComments(this, video, [self, video](int total) {
        if (self)
            video->set(QStringLiteral("comments"), total);
    }, focusId);
}

void VideoPost::applyVolume()
{
    if (m_player)
        m_player->setVolume(VideoState::muted()->value() ? 0 : 1);
}

void VideoPost::applySpeed()
{
    if (m_player)
        m_player->setPlaybackSpeed(VideoState::speed()->value());
    redraw();
}

// The player's clock ticks repaint the time and progress only; the controls
// are placed again when what they show changed.
void VideoPost::onPlayerChanged()
{
    // Without a player this is all false with an empty size, so losing the player counts as a
    // change too.
    const PlayerLook look{isReady(), m_player && m_player->isPlaying(), m_player ? m_player->size() : QSize()};
    if (look == m_playerLook) {
        // While it plays, every new frame repaints the box, progress and
        // time included: a tick between frames would paint it once more.
        if (!look.playing)
            updatePicture();
        return;
    }
    m_playerLook = look;
    redraw();
}

void VideoPost::updatePicture()
{
    // Rounded out to whole pixels plus one on each side, so the edges of a box at fractional
    // coordinates are repainted as well.
    update(surfaceRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

// For changes of state: the signal lets listeners such as the controls follow, and the whole page
// repaints. Frames use updatePicture() instead.
void VideoPost::redraw()
{
    emit stateChanged();
    update();
}

// Space, arrows and Escape go by key code, the rest by the typed character, so they follow the
// keyboard layout. Returning false leaves the key to the caller.
bool VideoPost::onKey(QKeyEvent *event)
{
    const QString ch = event->text();
    const auto typed = [&ch](const char *a, const char *b) {
        return ch == QLatin1String(a) || ch == QLatin1String(b);
    };
    const double scale = m_zoom->scale();
    switch (event->key()) {
    case Qt::Key_Space:
        togglePause();
        return true;
    case Qt::Key_Right:
        skip(5);
        return true;
    case Qt::Key_Left:
        skip(-5);
        return true;
    // Each press undoes one layer: the open panel, then the zoom, then theater mode. With none
    // left the key is not taken, so the caller can use it.
    case Qt::Key_Escape:
        if (!m_pop.isEmpty()) {
            m_pop.clear();
            redraw();
        } else if (m_zoom->zoomed()) {
            m_zoom->reset();
        } else if (VideoState::theater()->value()) {
            VideoState::theater()->set(false);
        } else {
            return false;
        }
        return true;
    default:
        break;
    }
    if (typed(">", "."))
        stepSpeed(true);
    else if (typed("<", ","))
        stepSpeed(false);
    else if (typed("z", "Z"))
        m_zoom->zoomTo(m_zoom->zoomed() ? 1 : 2);
    else if (typed("+", "="))
        m_zoom->zoomTo(scale + 0.5);
    else if (typed("-", "_"))
        m_zoom->zoomTo(scale - 0.5);
    else if (ch == QLatin1String("0"))
        m_zoom->reset();
    else if (typed("f", "F"))
        toggleTheater();
    else if (typed("m", "M"))
        VideoState::muted()->set(!VideoState::muted()->value());
    else if (typed("l", "L"))
        like();
    else if (typed("c", "C"))
        comments();
    else
        return false;
    return true;
}

} // namespace tamvo::app
