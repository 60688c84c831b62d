/*
 * Runs a vertical pager over the items of HomeFeedState, with videos and broadcasts on a stage and
 * chrome around it. A change of items or index leads to rebuild(), which syncs the pages, lays out
 * the chrome and queues afterBuild() to publish the clean and side panel flags. The state's index
 * is the chosen item, while m_offset is the position on screen, which a turn or a drag moves
 * between whole pages. Keys, wheel and buttons call go(), which animates m_offset. syncPages()
 * decides which pages exist and which one plays; placePages() turns m_offset into geometry.
 */
#include "videos/HomeFeed.h"

#include "core/I18n.h"
#include "core/Json.h"
#include "live/LiveFocus.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "live/LiveSpinner.h"
#include "profile/Report.h"
#include "ui/Message.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"
#include "videos/HomeFeedParts.h"
#include "videos/VideoPost.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoStage.h"
#include "videos/VideoState.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace tamvo::app {

namespace {
constexpr int kFeedSideWidth = 384;
constexpr int kFeedSideGap = 14;
// Compared with the width from layoutSizeOf(), not with the width of this widget; below it the
// stage takes the whole width.
constexpr int kFeedSideFromWidth = 1240;
constexpr int kFeedStageCorner = 22;
constexpr int kFeedTopBarHeight = 56;
// Pulling the first page down this far reloads.
constexpr double kFeedPullReload = 90;
const char16_t kFeedSearchGlyph = 0xe8b6;
const char16_t kFeedUpGlyph = 0xe5d8;
const char16_t kFeedDownGlyph = 0xe5db;
const char16_t kFeedEmptyGlyph = 0xe04a;
const char16_t kFeedRefreshGlyph = 0xe5d5;

// Finds the room behind a page in either layout: the wide one wraps it in a FeedWideLive, the
// narrow one uses it bare. A video page gives null.
LiveRoom *feedRoomOf(QWidget *page)
{
    if (auto *framed = qobject_cast<FeedWideLive *>(page))
        return framed->room();
    return qobject_cast<LiveRoom *>(page);
}
} // namespace

QString HomeFeed::pageKey(const FeedItemRef &item) const
{
    // A broadcast's tap differs between the layouts, so its page does too.
    return item->key() + (item->isLive && wide() ? QStringLiteral("|wide") : QString());
}

HomeFeed::HomeFeed(bool active, std::function<void()> onSearch, QWidget *parent)
    : QWidget(parent), m_state(new HomeFeedState(this)), m_active(active), m_onSearch(std::move(onSearch)),
      m_stage(new QWidget(this)), m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("homeFeed"));
    setFocusPolicy(Qt::StrongFocus);
    m_stage->setObjectName(QStringLiteral("feedStage"));
    // Home is on top while it builds its feed: every page plays at this level.
    m_level = LiveFocus::covers()->value();
    m_turn->setDuration(kTurnMs);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation tick only moves pages that exist already; building and dropping them is left
    // to syncPages().
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        placePages();
    });
    // With the turn over, the window of kept pages shrinks back around the index, which drops the
    // page that was left. Stopping a turn early does not emit finished, so go() and the drag rely
    // on later syncs for that.
    connect(m_turn, &QVariantAnimation::finished, this, &HomeFeed::syncPages);

    m_spinner = new LiveSpinner(m_stage);
    m_spinner->setObjectName(QStringLiteral("feedSpinner"));

    // Narrow top bar: the logo, the two tabs and the search.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("feedTopBar"));
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(14, 6, 6, 6);
    bar->addWidget(new TamvoLogo(26, true, m_topBar));
    bar->addStretch();
    m_following = new FeedTopTab(QStringLiteral("feedTopFollowing"), m_topBar);
    m_foryou = new FeedTopTab(QStringLiteral("feedTopForyou"), m_topBar);
    bar->addWidget(m_following);
    bar->addWidget(m_foryou);
    bar->addStretch();
    auto *search = new VideoButton(VideoButton::Style::side, QStringLiteral("feedSearch"), m_topBar);
    search->setGlyph(kFeedSearchGlyph);
    search->setToolTip(t(QStringLiteral("Buscar")));
    bar->addWidget(search);
    connect(m_following, &QAbstractButton::clicked, this, [this] { m_state->select(QStringLiteral("following")); });
    connect(m_foryou, &QAbstractButton::clicked, this, [this] { m_state->select(QStringLiteral("foryou")); });
    connect(search, &QAbstractButton::clicked, this, [this] {
        if (m_onSearch)
            m_onSearch();
    });

    // Wide chrome.
    m_pill = new FeedTabsPill([this](const QString &tab) { m_state->select(tab); }, this);
    m_prev = new FeedPagerButton(QStringLiteral("feedPrev"), kFeedUpGlyph, this);
    m_next = new FeedPagerButton(QStringLiteral("feedNext"), kFeedDownGlyph, this);
    // No bounds check is needed here, because go() ignores an index outside the list.
    connect(m_prev, &QAbstractButton::clicked, this, [this] { go(m_state->index() - 1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { go(m_state->index() + 1); });
    m_hint = new FeedKeysHint(this);

    connect(m_state, &HomeFeedState::itemsChanged, this, &HomeFeed::rebuild);
    connect(m_state, &HomeFeedState::indexChanged, this, &HomeFeed::rebuild);
    connect(m_state, &HomeFeedState::enteringChanged, this, &HomeFeed::syncPages);
    connect(m_state, &HomeFeedState::loadFailed, this,
            [this](const std::optional<ApiException> &error) { Message::error(this, error); });
    connect(VideoState::theater(), &BoolNotifier::changed, this, &HomeFeed::rebuild);
    connect(VideoState::clean(), &BoolNotifier::changed, this, &HomeFeed::rebuild);
    // Being inside a broadcast decides just the visibility of the narrow top bar here, so the
    // chrome is laid out again without syncing pages first.
    connect(LiveFocus::inside(), &BoolNotifier::changed, this, &HomeFeed::placeChrome);
    connect(I18n::instance(), &I18n::changed, this, &HomeFeed::rebuild);
    // The side panel bakes the theme's colours in: a new theme builds it again.
    connect(AppTheme::instance(), &AppTheme::changed, this, [this] {
        // Deleting the panel clears the QPointer, so placeChrome() finds none and builds a new one
        // if it is due.
        delete m_side;
        placeChrome();
    });
    // A blocked author's items all leave the feed.
    connect(Report::blockedNow(), &BlockedNow::changed, this, [this] {
        // The emptiness check comes first because last() needs a non-empty list. Just the last
        // entry is acted on, not the whole list.
        if (!Report::blockedNow()->value().isEmpty())
            removeAuthor(Report::blockedNow()->value().last());
    });
    // Loading starts after the connections are made and the widgets exist, so a signal sent during
    // the call already finds its handlers and something to lay out.
    m_state->load();
}

HomeFeed::~HomeFeed()
{
    // Video pages are deactivated before QWidget's destructor deletes the children. A page that is
    // already gone reads as null, which the cast passes through as null.
    for (const auto &p : std::as_const(m_pages)) {
        if (auto *post = qobject_cast<VideoPost *>(p.data()))
            post->setActive(false);
    }
}

void HomeFeed::setActive(bool active)
{
    // An unchanged value returns early, so callers may repeat it freely. A real change starts or
    // stops the current page and then publishes the flags at once, without waiting for the queued
    // call in rebuild().
    if (m_active == active)
        return;
    m_active = active;
    syncPages();
    afterBuild();
}

bool HomeFeed::wide() const { return isWideLayout(this); }

// Returns null for an index outside the list, before the first load, and for an item too far from
// the current one to have a page.
QWidget *HomeFeed::page(int i) const
{
    const auto &items = m_state->items();
    if (!items || i < 0 || i >= items->size())
        return nullptr;
    return m_pages.value(pageKey(items->at(i)));
}

bool HomeFeed::isTurning() const { return m_turn->state() == QAbstractAnimation::Running; }

void HomeFeed::go(int i)
{
    const auto &items = m_state->items();
    if (!items || i < 0 || i >= items->size())
        return;
    // The turn starts from wherever the pages stand, so a new target in mid-turn or after a drag
    // continues without a jump. The start value must be read before changed(): a syncPages() run
    // at that point sees no running turn and sets m_offset to the new index.
    m_turn->stop();
    m_turn->setStartValue(m_offset);
    m_turn->setEndValue(double(i));
    // Going to the current index leaves the state alone and just glides back, which is how a short
    // drag returns to its page.
    if (i != m_state->index())
        m_state->changed(i);
    m_turn->start();
}

void HomeFeed::rebuild()
{
    syncPages();
    placeChrome();
    update();
    // Several signals before the next event loop pass each rebuild the pages, but the flag lets
    // them share a single queued afterBuild().
    if (!m_afterPending) {
        // The notifiers Home reads change after the frame, never during it.
        m_afterPending = true;
        QTimer::singleShot(0, this, [this] {
            m_afterPending = false;
            afterBuild();
        });
    }
}

// Publishes two flags for code outside the feed: a clean view, possible only in the active narrow
// layout, and the side panel, possible only in the wide one. Both are written just when they
// differ, so that repeated calls from resizes do not set them again.
void HomeFeed::afterBuild()
{
    const bool isWide = wide();
    const bool clean = !isWide && m_active && m_state->cleanNow();
    if (VideoState::cleanShown()->value() != clean)
        VideoState::cleanShown()->set(clean);
    const bool side = isWide && sideShown();
    if (VideoState::sidePanel()->value() != side)
        VideoState::sidePanel()->set(side);
}

QWidget *HomeFeed::makePage(const FeedItemRef &item)
{
    // The callbacks given to a page hold the feed and the item weakly. If either is gone when the
    // page reports that its content ended, nothing happens, and a page does not keep a removed
    // item alive.
    QPointer<HomeFeed> self(this);
    std::weak_ptr<FeedItem> weak = item;
    const auto remove = [self, weak] {
        const FeedItemRef held = weak.lock();
        if (self && held)
            self->m_state->remove(held.get());
    };
    QWidget *page = nullptr;
    if (item->isLive) {
        LiveRoom::Params params;
        params.live = item->live;
        // Pages are made inactive; syncPages() activates the right one straight after, so a
        // neighbour built ahead does not start.
        params.active = false;
        params.inFeed = true;
        params.onGone = remove;
        params.level = m_level;
        const bool isWide = wide();
        // A tap handler is set for the wide layout alone. This is why pageKey() differs there: a
        // room made for one layout cannot serve the other.
        if (isWide) {
            const QJsonObject live = item->live;
            params.onTap = [self, live] {
                if (self)
                    self->enterLive(live);
            };
        }
        // The room starts without a parent. FeedWideLive adopts it in the wide layout, and the
        // stage does so below in the narrow one, before show(), since a widget shown without a
        // parent would open as its own window.
        auto *room = new LiveRoom(params, nullptr);
        page = isWide ? static_cast<QWidget *>(new FeedWideLive(item->live, room, m_stage)) : room;
        if (!isWide)
            room->setParent(m_stage);
    } else {
        auto *post = new VideoPost(item->video, false, remove, false, {}, m_stage);
        post->setLevel(m_level);
        page = post;
    }
    // The filter sits on the page itself and feeds eventFilter(), which reads drags there and
    // takes the focus on a press.
    page->installEventFilter(this);
    page->show();
    return page;
}

// Brings m_pages in line with the list. Wanted pages are moved from m_pages to kept, so whatever
// stays behind in m_pages is surplus and is released. Without items, or with an empty list, that
// is all of them.
void HomeFeed::syncPages()
{
    const auto &items = m_state->items();
    QHash<QString, QPointer<QWidget>> kept;
    if (items && !items->isEmpty()) {
        const int index = m_state->index();
        // While a turn runs, the page it leaves stays too.
        const int from = std::min(index, int(std::floor(m_offset))) - 1;
        // At rest on index 4 the range is 3 to 5. When go(5) starts, the index is 5 but m_offset
        // is still 4, so it is 3 to 6; at the end of the turn it is 4 to 6. The loop cuts it to
        // the list.
        const int to = std::max(index, int(std::ceil(m_offset))) + 1;
        for (int k = std::max(0, from); k <= to && k < items->size(); ++k) {
            const FeedItemRef &item = items->at(k);
            const QString key = pageKey(item);
            // The pointer is also null when the key was known but its page has been destroyed, and
            // then the page is built again.
            QPointer<QWidget> p = m_pages.take(key);
            if (!p)
                p = makePage(item);
            kept.insert(key, p);
            // At most one page is on: the current one, while the feed is active and no broadcast
            // is being entered. The others are switched off in the same pass.
            const bool on = m_active && k == index && !m_state->entering();
            if (auto *post = qobject_cast<VideoPost *>(p.data()))
                post->setActive(on);
            else if (LiveRoom *room = feedRoomOf(p))
                room->setActive(on);
        }
    }
    // Pages no longer near the current one (or gone) release their player or
    // room now and go after the event that removed them.
    for (const auto &p : std::as_const(m_pages)) {
        if (!p)
            continue;
        if (auto *post = qobject_cast<VideoPost *>(p.data()))
            post->setActive(false);
        p->hide();
        p->deleteLater();
    }
    m_pages = kept;
    // Outside a turn or a drag the position follows the index, for instance after a removal moved
    // it. During either, m_offset belongs to the gesture and must not be overwritten.
    if (!isTurning() && !m_steps.dragging())
        m_offset = m_state->index();
    placePages();

    const bool loading = !items.has_value();
    m_spinner->setVisible(loading);
    const bool empty = items && items->isEmpty();
    // The empty view's text depends on the tab, so the tab is stored on it as a property and a
    // view made for the other tab is replaced.
    if (empty && (!m_empty || m_empty->property("tab").toString() != m_state->tab())) {
        delete m_empty;
        m_empty = emptyView();
    } else if (!empty && m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
}

QWidget *HomeFeed::emptyView()
{
    const bool following = m_state->tab() == QLatin1String("following");
    auto *refresh = new GhostButton(t(QStringLiteral("Atualizar")), [this] { m_state->load(); });
    refresh->setObjectName(QStringLiteral("feedRefresh"));
    refresh->setIconGlyph(kFeedRefreshGlyph);
    auto *view = new EmptyState(kFeedEmptyGlyph,
                                following ? t(QStringLiteral("Quem você segue ainda não postou vídeos"))
                                          : t(QStringLiteral("Nenhum vídeo ou live agora")),
                                following ? t(QStringLiteral("Siga pessoas para ver os vídeos e as lives delas aqui."))
                                          : t(QStringLiteral("Poste o primeiro vídeo no botão do meio.")),
                                refresh, m_stage);
    view->setObjectName(QStringLiteral("feedEmpty"));
    view->setProperty("tab", m_state->tab());
    view->setGeometry(m_stage->rect());
    view->show();
    return view;
}

void HomeFeed::placePages()
{
    const auto &items = m_state->items();
    const int h = m_stage->height();
    // A page's top is its distance from m_offset in stage heights. With a height of 800 and
    // m_offset at 2.25, page 2 sits at -200 and page 3 at 600, while pages 1 and 4, at -1000 and
    // 1400, are hidden. A stage of height 0 hides them all.
    for (int k = 0; items && !m_pages.isEmpty() && k < items->size(); ++k) {
        QWidget *page = m_pages.value(pageKey(items->at(k)));
        if (!page)
            continue;
        const double at = (k - m_offset) * h;
        page->setGeometry(0, int(std::lround(at)), m_stage->width(), h);
        page->setVisible(std::abs(at) < h);
    }
    m_spinner->move((m_stage->width() - m_spinner->width()) / 2, (m_stage->height() - m_spinner->height()) / 2);
    if (m_empty)
        m_empty->setGeometry(m_stage->rect());
}

// Does not check the layout, so callers pair it with wide(). A true result guarantees a non-empty
// list, which placeChrome() relies on when it dereferences the current item.
bool HomeFeed::sideShown() const
{
    const auto &items = m_state->items();
    return !VideoState::theater()->value() && layoutSizeOf(this).width() >= kFeedSideFromWidth && items
           && !items->isEmpty();
}

QRect HomeFeed::stageRect() const
{
    if (!wide() || !sideShown())
        return rect();
    // At a width of 1300 the stage is 902 wide and the panel starts at 916, which leaves the gap
    // of 14.
    return {0, 0, width() - kFeedSideGap - kFeedSideWidth, height()};
}

void HomeFeed::placeChrome()
{
    const bool isWide = wide();
    const bool theater = VideoState::theater()->value();
    const QRect stage = stageRect();
    m_stage->setGeometry(stage);
    // Pages are plain rectangles that would cover the stage's corners, so the mask cuts them. Its
    // radius matches the one paintEvent() uses for the background; theater has square corners in
    // both places.
    if (isWide && !theater) {
        QPainterPath round;
        round.addRoundedRect(QRectF(QPointF(0, 0), stage.size()), kFeedStageCorner, kFeedStageCorner);
        m_stage->setMask(QRegion(round.toFillPolygon().toPolygon()));
    } else {
        m_stage->clearMask();
    }

    // Narrow top bar.
    m_following->setText(t(QStringLiteral("Seguindo")));
    m_foryou->setText(t(QStringLiteral("Para você")));
    m_following->setSelected(m_state->tab() == QLatin1String("following"));
    m_foryou->setSelected(m_state->tab() == QLatin1String("foryou"));
    m_topBar->setGeometry(0, 0, width(), kFeedTopBarHeight);
    m_topBar->setVisible(!isWide && !LiveFocus::inside()->value() && !m_state->cleanNow());
    m_topBar->raise();

    // Wide chrome.
    const bool chrome = isWide && !theater;
    const auto &items = m_state->items();
    m_pill->setTab(m_state->tab());
    m_pill->resize(m_pill->sizeHint());
    m_pill->move(stage.x() + (stage.width() - m_pill->width()) / 2, stage.y() + 16);
    m_pill->setVisible(chrome);
    const bool paging = chrome && items && items->size() > 1;
    m_prev->setVisible(paging);
    m_next->setVisible(paging);
    if (paging) {
        m_prev->setLive(m_state->index() > 0);
        m_next->setLive(m_state->index() < items->size() - 1);
        m_prev->setToolTip(t(QStringLiteral("Anterior (↑)")));
        m_next->setToolTip(t(QStringLiteral("Próximo (↓)")));
        // QRect::right() is one less than the true edge, hence the + 1. On a stage of 902 by 800
        // with buttons of 44, x is 840 and the tops are 350 and 406, a gap of 12 around the
        // middle.
        const int x = stage.right() + 1 - 18 - m_prev->width();
        const int mid = stage.y() + stage.height() / 2;
        m_prev->move(x, mid - 6 - m_prev->height());
        m_next->move(x, mid + 6);
    }
    // Leaves 20 on either side of a stage too narrow for the hint, which then scales its drawing
    // down. The inner max keeps the width from going negative.
    const int hintWidth = std::min(m_hint->sizeHint().width(), std::max(0, stage.width() - 40));
    m_hint->setGeometry(stage.x() + (stage.width() - hintWidth) / 2, stage.bottom() + 1 - 10 - m_hint->sizeHint().height(),
                        hintWidth, m_hint->sizeHint().height());
    m_hint->setVisible(chrome);
    // These widgets are siblings of the stage and overlap it, so they have to be stacked above it
    // to be seen and clicked.
    for (QWidget *w : {static_cast<QWidget *>(m_pill), static_cast<QWidget *>(m_prev), static_cast<QWidget *>(m_next),
                       static_cast<QWidget *>(m_hint)})
        w->raise();

    // Side panel: kept while the current item is the same row.
    if (isWide && sideShown()) {
        const FeedItemRef item = *m_state->current();
        // The panel is tied to one item for life, so another id means a new panel. Keeping it for
        // the same id spares its comments from being rebuilt at each layout pass.
        if (!m_side || m_side->item()->id() != item->id()) {
            delete m_side;
            QPointer<HomeFeed> self(this);
            m_side = new FeedSidePanel(item, [self](const QJsonObject &live) {
                if (self)
                    self->enterLive(live);
            }, this);
            m_side->show();
        }
        m_side->setGeometry(width() - kFeedSideWidth, 0, kFeedSideWidth, height());
    } else if (m_side) {
        m_side->deleteLater();
        m_side = nullptr;
    }
    // The stage may have a new size, and the page positions are computed from its height.
    placePages();
}

void HomeFeed::removeAuthor(const QString &userId)
{
    const auto &items = m_state->items();
    if (!items || userId.isEmpty())
        return;
    // Matches are collected first, because removing an item while looping over the list would
    // upset the loop.
    QList<const FeedItem *> gone;
    for (const FeedItemRef &item : *items) {
        const QJsonObject who = item->isLive ? item->live.value(QStringLiteral("streamer")).toObject()
                                             : item->video->author();
        if (Json::id(who.value(QStringLiteral("id"))) == userId)
            gone << item.get();
    }
    for (const FeedItem *item : std::as_const(gone))
        m_state->remove(item);
}

void HomeFeed::enterLive(const QJsonObject &live)
{
    // While entering is set, syncPages() keeps the feed's pages inactive under the opened
    // broadcast. The callback clears it again and takes the focus back for the keys, unless the
    // feed has been destroyed meanwhile.
    m_state->setEntering(true);
    QPointer<HomeFeed> self(this);
    LivePage::open(this, Json::id(live.value(QStringLiteral("id"))), live, false, [self] {
        if (!self)
            return;
        self->m_state->setEntering(false);
        self->setFocus();
    });
}

// Paging keys come first, then the video's own keys, and Escape leaves theater only if the video
// did not take it. Paging keys count as handled at the ends of the list too, although go() then
// does nothing.
bool HomeFeed::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_state->items())
        return false;
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_J) {
        go(m_state->index() + 1);
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_K) {
        go(m_state->index() - 1);
        return true;
    }
    if (VideoPost::handleKey(event))
        return true;
    if (key == Qt::Key_Escape && VideoState::theater()->value()) {
        VideoState::theater()->set(false);
        return true;
    }
    return false;
}

void HomeFeed::keyPressEvent(QKeyEvent *event)
{
    if (wide() && handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void HomeFeed::wheelEvent(QWheelEvent *event)
{
    // Accepted before the checks, so a scroll over the feed does not pass on to a parent even
    // while nothing is loaded.
    event->accept();
    const auto &items = m_state->items();
    if (!items || items->isEmpty())
        return;
    // Fingers on a zoomed picture move the picture.
    if (const int step = m_steps.wheel(event, VideoPost::zoomedNow()))
        go(m_state->index() + step);
}

void HomeFeed::mousePressEvent(QMouseEvent *event)
{
    if (wide() && !hasFocus())
        setFocus();
    QWidget::mousePressEvent(event);
}

void HomeFeed::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (wide())
        setFocus();
}

bool HomeFeed::eventFilter(QObject *watched, QEvent *event)
{
    // Limits the filter to direct children of the stage, which are the pages.
    if (!qobject_cast<QWidget *>(watched) || qobject_cast<QWidget *>(watched)->parentWidget() != m_stage)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            m_steps.press(me->globalPosition());
        // Keys need the focus, but a page that holds it keeps it. The press is not consumed, so
        // the page still receives its taps.
        if (wide() && !hasFocus() && !static_cast<QWidget *>(watched)->hasFocus())
            setFocus();
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const auto &items = m_state->items();
        // Dragging pages belongs to the narrow layout; the wide one leaves mouse moves to the
        // page.
        if (!m_steps.pressed() || wide() || !items || items->isEmpty())
            return false;
        // Read before move(), which can turn a press into a drag. On that first move the running
        // turn is stopped, or its ticks would fight the finger over m_offset.
        const bool started = !m_steps.dragging();
        if (!m_steps.move(me->globalPosition(), VideoState::feedLocked()->value()))
            return false;
        if (started)
            m_turn->stop();
        const double dragDy = m_steps.dragDy();
        const double h = std::max(1, m_stage->height());
        // A drag up by 200 on a height of 800 takes index 2 to 2.25. The clamp stops at the first
        // and last page; the next lines replace it for a pull down on page 0, where m_offset goes
        // negative, to at most 135 pixels.
        m_offset = std::clamp(m_state->index() - dragDy / h, 0.0, double(items->size() - 1));
        if (m_state->index() == 0 && dragDy > 0)
            m_offset = -std::min(dragDy, kFeedPullReload * 1.5) / h; // the pull to reload shows
        // The page under the finger may not be built yet. Since a drag is on, this keeps m_offset
        // and ends in placePages().
        syncPages();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // Both values are read before release(), so they describe the drag whatever release()
        // resets. Without a drag the event goes on to the page as a normal click.
        const bool dragged = m_steps.dragging();
        const double dragDy = m_steps.dragDy();
        const int step = m_steps.release(std::max(1, m_stage->height()));
        if (!dragged)
            return false;
        int target = m_state->index();
        if (target == 0 && dragDy >= kFeedPullReload) {
            m_offset = 0;
            m_state->load();
            return true;
        }
        // A step of 0 makes go() glide back to the current page, and the clamp does the same at
        // either end of the list.
        target += step;
        go(std::clamp(target, 0, int(m_state->items()->size()) - 1));
        return true;
    }
    default:
        return false;
    }
}

void HomeFeed::resizeEvent(QResizeEvent *)
{
    // The layout follows the window: broadcast pages are made for one.
    syncPages();
    placeChrome();
    afterBuild();
}

void HomeFeed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The narrow layout is plain black. The wide one fills the window background and draws the
    // stage shape, in line with the mask on m_stage.
    if (!wide()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const QRect stage = stageRect();
    const bool dark = stagePalette().isDark();
    p.fillRect(rect(), AppTheme::instance()->palette().bg);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? LiveColors::stage : QColor(Qt::white));
    const double r = VideoState::theater()->value() ? 0 : kFeedStageCorner;
    p.drawRoundedRect(QRectF(stage), r, r);
}

} // namespace tamvo::app
