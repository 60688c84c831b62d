/*
 * Shows a list of videos as a vertical pager that keeps only the current page and its direct
 * neighbours alive. Wheel steps and finished drags go through turn() to showPage(), which builds,
 * drops and activates pages, then has placePages() lay them out. Pages are stored by video id
 * rather than index, so they survive removals from the list. The viewer holds one LiveFocus cover
 * from construction until close() or the destructor, whichever comes first.
 */
#include "videos/VideoViewer.h"

#include "core/Api.h"
#include "live/LiveFocus.h"
#include "profile/Report.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"
#include "ui/UiMisc.h"
#include "ui/UiBase.h"
#include "videos/VideoCache.h"
#include "videos/VideoPost.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoStage.h"
#include "videos/VideoState.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tamvo::app {

VideoViewer::VideoViewer(QList<VideoRef> videos, int index, bool openComments, const QString &commentId,
                         QWidget *parent)
    : QWidget(parent), m_list(std::move(videos)), m_index(index), m_current(index), m_openComments(openComments),
      m_commentId(commentId)
{
    setObjectName(QStringLiteral("videoViewer"));
    // Counted before the first page decides, so its pages may play and the
    // ones underneath stop.
    m_level = LiveFocus::cover() + 1;
    m_back = new VideoButton(VideoButton::Style::side, QStringLiteral("videoViewerBack"), this);
    m_back->setGlyph(0xe5c4);
    connect(m_back, &QAbstractButton::clicked, this, &VideoViewer::close);
    connect(VideoState::clean(), &BoolNotifier::changed, this, &VideoViewer::refreshBack);
    // The back button's colour follows the stage's look: theater and theme.
    connect(VideoState::theater(), &BoolNotifier::changed, this, &VideoViewer::refreshBack);
    connect(AppTheme::instance(), &AppTheme::changed, this, &VideoViewer::refreshBack);
    // A blocked author's videos all leave the viewer.
    connect(Report::blockedNow(), &BlockedNow::changed, this, [this] {
        // The last entry is taken as the author just blocked; an emptied list has nobody to
        // remove.
        const QStringList &blocked = Report::blockedNow()->value();
        if (blocked.isEmpty())
            return;
        const QString author = blocked.last();
        // Gathered first because remove() edits m_list, which must not change while it is being
        // walked. Each raw pointer stays valid until its own remove() call, as the list still
        // holds that record.
        QList<const VideoRecord *> gone;
        for (const VideoRef &v : std::as_const(m_list)) {
            if (v->authorId() == author)
                gone << v.get();
        }
        for (const VideoRecord *v : std::as_const(gone))
            remove(v);
    });
    // An empty list clamps to 0, and showPage() then returns without building anything.
    showPage(std::clamp(index, 0, std::max(0, count() - 1)));
}

VideoViewer::~VideoViewer()
{
    // close() has already given the cover back, and a second uncover() would unbalance the count.
    if (!m_closed)
        LiveFocus::uncover();
}

VideoPost *VideoViewer::page(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    // Null as well for a video in range whose page is not built or has been deleted.
    return m_pages.value(m_list.at(i)->id());
}

void VideoViewer::showPage(int i)
{
    if (m_list.isEmpty() || i < 0 || i >= count())
        return;
    m_current = i;
    for (int k = 0; k < count(); ++k) {
        const VideoRef &v = m_list.at(k);
        // The lookup adds an empty entry for a video seen for the first time. It is a reference,
        // so the assignments below fill or clear the stored pointer itself.
        QPointer<VideoPost> &p = m_pages[v->id()];
        // Only the current page and its neighbours are built.
        if (std::abs(k - i) > 1) {
            // The QPointer turns null by itself on deletion, so coming back to this video builds a
            // new page.
            delete p;
            continue;
        }
        if (!p) {
            // Comments open by themselves only on the video the viewer was opened at, and only if
            // that page is built as the current one, not as a neighbour.
            const bool first = k == m_index;
            const VideoRecord *raw = v.get();
            QPointer<VideoViewer> self(this);
            // The page may call back after the viewer is gone, hence the guarded pointer. The raw
            // record serves only as an identity for remove() to compare.
            p = new VideoPost(v, k == i, [self, raw] {
                if (self)
                    self->remove(raw);
            }, m_openComments && first && k == i, first ? m_commentId : QString(), this);
            p->installEventFilter(this);
            // Built under a screen over the viewer, it still plays at the viewer's level.
            p->setLevel(m_level);
        }
        // Runs for pages that already existed too, which is how the page just left is switched
        // off.
        p->setActive(k == i);
    }
    placePages();
    preload(i);
    refreshBack();
}

void VideoViewer::preload(int i)
{
    for (int k = i + 1; k <= i + 2 && k < count(); ++k)
        VideoCache::preload(m_list.at(k)->url());
}

void VideoViewer::placePages()
{
    // A drag shows the neighbour it pulls in.
    const int dy = m_steps.dragging() ? int(m_steps.dragDy()) : 0;
    for (int k = 0; k < count(); ++k) {
        if (VideoPost *p = page(k)) {
            // With a height of 800, page 2 current and a drag of -100, page 2 sits at -100, page 3
            // at 700 and page 1 at -900. Pages 2 and 3 overlap the view and are shown; page 1 is
            // hidden. At rest only the current page is visible.
            const int y = (k - m_current) * height() + dy;
            p->setGeometry(0, y, width(), height());
            p->setVisible(std::abs(y) < height() && (k == m_current || dy != 0));
        }
    }
    // Pages are created after the button and would otherwise stack above it.
    m_back->raise();
}

void VideoViewer::remove(const VideoRecord *video)
{
    const auto at = std::find_if(m_list.begin(), m_list.end(), [video](const VideoRef &v) { return v.get() == video; });
    if (at == m_list.end())
        return;
    // Copied before the erase, which may release the last reference to the record.
    const QString id = (*at)->id();
    m_list.erase(at);
    if (QPointer<VideoPost> p = m_pages.take(id))
        p->deleteLater();
    if (m_list.isEmpty()) {
        close();
        return;
    }
    // When the current video goes, the one that slid into its index is shown; if it was the last,
    // the pager steps back by one.
    showPage(std::min(m_current, count() - 1));
}

void VideoViewer::close()
{
    // Lets repeated calls through, while the cover is given back and the page popped just once.
    if (m_closed)
        return;
    m_closed = true;
    LiveFocus::uncover();
    // Pages are switched off here, without waiting for the widgets to be destroyed.
    for (const auto &p : std::as_const(m_pages)) {
        if (p)
            p->setActive(false);
    }
    // The page on the navigator may be a wrapper around the viewer.
    QWidget *top = this;
    // Climbs to the direct child of the Navigator, such as the DarkWorld that openVideo() puts
    // around the viewer. If there is no Navigator above, it ends at the top-level widget.
    while (top->parentWidget() && !qobject_cast<Navigator *>(top->parentWidget()))
        top = top->parentWidget();
    auto *nav = qobject_cast<Navigator *>(top->parentWidget());
    // Popped only while it is the page on top, so a screen opened over it is not popped in its
    // place. Outside a Navigator the viewer deletes itself.
    if (nav && nav->currentWidget() == top)
        nav->pop();
    else if (!nav)
        deleteLater();
}

void VideoViewer::refreshBack()
{
    const bool wide = isWideLayout(this);
    // Clean mode hides the button only in the narrow layout.
    m_back->setVisible(wide || !VideoState::clean()->value());
    // Dark text is needed just where paintEvent() fills white: wide layout with a light stage. The
    // two conditions must stay the same.
    m_back->setColor(wide && !stagePalette().isDark() ? TamvoPalette::light().text : QColor(Qt::white));
    m_back->setGeometry(8, 8, 48, 48);
    update();
}

void VideoViewer::resizeEvent(QResizeEvent *)
{
    placePages();
    refreshBack();
}

void VideoViewer::wheelEvent(QWheelEvent *event)
{
    // What a page leaves (not zoomed) turns the pager, by the feed's rules.
    event->accept();
    if (const int step = m_steps.wheel(event, VideoPost::zoomedNow()))
        turn(step);
}

void VideoViewer::turn(int step)
{
    const int next = m_current + step;
    // A step of 0 goes through showPage() and puts the current page back in place. Past either end
    // only the layout is redone, which undoes the shift of a drag.
    if (next >= 0 && next < count())
        showPage(next);
    else
        placePages();
}

// A narrow viewer drags from page to page as the feed does.
bool VideoViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (!qobject_cast<VideoPost *>(watched) || isWideLayout(this))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is noted but passed on, so the page still receives it.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_steps.press(static_cast<QMouseEvent *>(event)->globalPosition());
        return false;
    case QEvent::MouseMove:
        // Until the move counts as a drag the page keeps getting the events; afterwards they are
        // consumed here.
        if (!m_steps.move(static_cast<QMouseEvent *>(event)->globalPosition(), VideoState::feedLocked()->value()))
            return false;
        placePages();
        return true;
    case QEvent::MouseButtonRelease: {
        // Read before release() so that the answer describes the gesture now ending; it decides
        // whether the page sees this event.
        const bool dragged = m_steps.dragging();
        const int step = m_steps.release(std::max(1, height()));
        if (!dragged)
            return false;
        turn(step);
        return true;
    }
    default:
        return false;
    }
}

void VideoViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool light = isWideLayout(this) && !stagePalette().isDark();
    p.fillRect(rect(), light ? QColor(Qt::white) : QColor(Qt::black));
}

void openVideo(QWidget *context, const QString &videoId, bool openComments, const QString &commentId)
{
    // The context can be destroyed before the reply arrives, and then nothing opens.
    QPointer<QWidget> place(context);
    Message::guard(context, Api::get(Api::path(QStringLiteral("/video/{}"), {videoId})),
                   [place, openComments, commentId](bool ok, const QJsonValue &reply) {
                       if (!ok || !place)
                           return;
                       // A record the player could not fetch fails as any other failure to open it.
                       if (!reply.isObject() || !VideoRecord::acceptable(reply.toObject())) {
                           Message::error(place, std::nullopt);
                           return;
                       }
                       auto video = std::make_shared<VideoRecord>(reply.toObject());
                       openPage(place, new DarkWorld(new VideoViewer({video}, 0, openComments, commentId)));
                   });
}

} // namespace tamvo::app
