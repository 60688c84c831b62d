// The player page against the stand-in: it plays from HTTPS and from the
// cache, reports a view once, likes (a refused like rolls back the shared
// record, even with the page gone), pauses under a covering screen, drops a
// start it no longer wants, and its key table.
#include "support/SeenByUser.h"
#include "profile/SocialTest.h"

#include "core/Clock.h"
#include "core/Timers.h"
#include "engine/media/VideoRenderer.h"
#include "live/LiveFocus.h"
#include "profile/Report.h"
#include "videos/VideoCache.h"
#include "videos/VideoPost.h"
#include "videos/VideoPostControls.h"
#include "videos/VideoSeekBar.h"
#include "videos/VideoState.h"
#include "videos/VideoViewer.h"
#include "videos/ZoomState.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QScopeGuard>
#include <QWheelEvent>

using namespace tamvo::app;

namespace {

bool sendPostKey(VideoPost *page, int key, const QString &text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    return page->onKey(&e);
}

} // namespace

class TestVideoPost : public QObject {
    Q_OBJECT
    social::Fixture f;

    VideoRef fetchVideo(const QString &id)
    {
        int status = 0;
        const QJsonObject r = f.service.call("GET", "/video/" + id, {}, &status, Session::instance()->token().toUtf8());
        return status == 200 ? std::make_shared<VideoRecord>(r) : nullptr;
    }

    VideoPost *page(const VideoRef &v, bool active = true, std::function<void()> removed = {})
    {
        auto *p = new VideoPost(v, active, std::move(removed));
        f.push(p);
        return p;
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        QVERIFY(f.begin());
        VideoState::speed()->set(1.0);
        VideoState::muted()->set(false);
        VideoState::theater()->set(false);
    }

    // Streams from HTTPS, frames reach the page, the view goes out once.
    void playsAndCountsTheView()
    {
        VideoRef v = fetchVideo("201");
        QVERIFY(v);
        const qint64 views = v->views();
        VideoPost *p = page(v);
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady(), 10000);
        QTRY_VERIFY(p->player()->isPlaying());
        QVERIFY(p->player()->isLooping());
        QTRY_VERIFY(p->renderer()->framesShown() > 5);
        QCOMPARE(p->player()->source().scheme(), QString("https"));
        // Frames arrive at the size they are drawn (the clip fills the page);
        // zoomed, whole, for the zoom to scale.
        const QSize drawn = (QSizeF(360, 640).scaled(p->size(), Qt::KeepAspectRatioByExpanding)
                             * p->devicePixelRatioF()).toSize();
        QTRY_COMPARE(p->renderer()->frame().size(), drawn);
        QCOMPARE(p->player()->size(), QSize(360, 640));
        p->zoom()->zoomTo(2);
        QTRY_COMPARE(p->renderer()->frame().size(), QSize(360, 640));
        p->zoom()->reset();
        QTRY_COMPARE(p->renderer()->frame().size(), drawn);
        QTRY_VERIFY_WITH_TIMEOUT(p->isViewed(), 4000);
        QTRY_COMPARE(v->views(), views + 1);
        p->setActive(false);
        QVERIFY(!p->player());
        p->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady(), 10000);
        QTest::qWait(2300);
        QCOMPARE(f.service.requests("POST", "/video/201/view").size(), 1);
    }

    // A preloaded video starts from its file on disk.
    void playsFromTheCache()
    {
        VideoRef v = fetchVideo("202");
        auto done = VideoCache::preload(v->url());
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
        QVERIFY(!done.result().isEmpty());
        VideoPost *p = page(v);
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady(), 10000);
        QVERIFY(p->player()->source().isLocalFile());
    }

    // Active then inactive before the player is ready: nothing plays.
    void dropsAStaleStart()
    {
        f.service.set({{"videoDelayMs", 400}});
        VideoRef v = fetchVideo("203");
        VideoPost *p = page(v);
        QPointer<tamvo::media::VideoPlayer> first = p->player();
        QVERIFY(first);
        p->setActive(false);
        QVERIFY(!p->player());
        QTRY_VERIFY(!first); // released and gone
        QVERIFY(!p->isViewed());
    }

    void noAddressNeverStarts()
    {
        VideoPost *p = page(std::make_shared<VideoRecord>(QJsonObject{{"id", 999}}));
        QVERIFY(!p->player());
        QVERIFY(!p->hasFailed());
        QCOMPARE(p->video()->id(), QString("999"));
    }

    // A file that does not decode gives the retry button.
    void brokenFileOffersRetry()
    {
        VideoPost *p = page(std::make_shared<VideoRecord>(
            QJsonObject{{"id", 1}, {"url", f.service.apiUrl().resolved(QUrl("/media/video/none.mp4")).toString()}}));
        QTRY_VERIFY_WITH_TIMEOUT(p->hasFailed(), 10000);
        auto *retry = p->findChild<QAbstractButton *>("videoRetry");
        TAMVO_VERIFY_SEEN(retry);
    }

    // A covering screen opened later pauses; closing it resumes.
    void pausesUnderACover()
    {
        VideoPost *p = page(fetchVideo("204"));
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady() && p->player()->isPlaying(), 10000);
        LiveFocus::cover();
        QVERIFY(!p->player()->isPlaying());
        LiveFocus::uncover();
        QVERIFY(p->player()->isPlaying());
        p->togglePause();
        QVERIFY(!p->player()->isPlaying());

        // A screen opened before the first frame: the video stays stopped.
        VideoPost *q = page(fetchVideo("203"));
        LiveFocus::cover();
        QTRY_VERIFY_WITH_TIMEOUT(q->isReady(), 10000);
        QVERIFY(!q->player()->isPlaying());
        LiveFocus::uncover();
        QVERIFY(q->player()->isPlaying());
        delete q;
        p->hold(true);
        p->hold(false);
        QVERIFY(!p->player()->isPlaying()); // the user's pause stays
    }

    // A like shows at once; a refused one restores heart and count and says
    // why, also when its page is gone by then.
    void likes()
    {
        VideoRef v = fetchVideo("205");
        VideoPost *p = page(v, false);
        const qint64 likes = v->likes();
        p->like();
        QVERIFY(v->liked());
        QCOMPARE(v->likes(), likes + 1);
        QTRY_COMPARE(f.service.requests("POST", "/video/205/like").size(), 1);
        p->doubleTap(); // never unlikes
        QVERIFY(v->liked() && p->heartShown());
        QTRY_VERIFY(!p->heartShown());

        f.service.set({{"delayMs", QJsonObject{{"/video/205/like", 300}}},
                       {"fail", QJsonObject{{"/video/205/like", QJsonObject{{"status", 403}, {"msg", "Não pode."}}}}}});
        p->like(); // unlike, refused
        QVERIFY(!v->liked());
        QTRY_VERIFY(v->liked());
        QCOMPARE(v->likes(), likes + 1);
        QTRY_VERIFY(social::Fixture::shows("Não pode."));

        p->like();
        delete p; // gone before the refusal arrives
        QVERIFY(!v->liked());
        QTRY_VERIFY(v->liked());
        QCOMPARE(v->likes(), likes + 1);
    }

    void keys()
    {
        VideoRef v = fetchVideo("206");
        VideoPost *p = page(v);
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady(), 10000);
        QVERIFY(!sendPostKey(p, Qt::Key_Escape)); // nothing to undo
        VideoState::speed()->set(2.0);
        QVERIFY(sendPostKey(p, Qt::Key_Greater, ">"));
        QCOMPARE(VideoState::speed()->value(), 2.0);
        QVERIFY(sendPostKey(p, Qt::Key_Comma, ","));
        QCOMPARE(VideoState::speed()->value(), 1.5);
        QCOMPARE(p->flashText(), QString("1,5x"));
        QVERIFY(sendPostKey(p, Qt::Key_Z, "z"));
        QCOMPARE(p->zoom()->scale(), 2.0);
        QVERIFY(sendPostKey(p, Qt::Key_Escape)); // resets the zoom first
        QCOMPARE(p->zoom()->scale(), 1.0);
        QVERIFY(sendPostKey(p, Qt::Key_F, "f"));
        QVERIFY(VideoState::theater()->value());
        QVERIFY(sendPostKey(p, Qt::Key_Escape));
        QVERIFY(!VideoState::theater()->value());
        QVERIFY(sendPostKey(p, Qt::Key_M, "m"));
        QVERIFY(VideoState::muted()->value());
        QCOMPARE(p->player()->volume(), 0.0);
        QVERIFY(!sendPostKey(p, Qt::Key_Q, "q"));

        // Skips: 5 s back from the start lands on 0 with a minus sign.
        QVERIFY(sendPostKey(p, Qt::Key_Left));
        QCOMPARE(p->flashText(), QString(QChar(0x2212)) + "5 s");
        QCOMPARE(p->flashX(), -0.5);
        QTRY_VERIFY(p->player()->position() < 1'000'000);
        VideoPost::current()->player()->seekTo(p->player()->duration() - 2'000'000);
        QTRY_VERIFY(p->player()->position() > 2'500'000);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QVERIFY(VideoPost::handleKey(&right));
        QCOMPARE(p->flashText(), QString("+5 s"));
    }

    // The wide card's control bar fades in with the pointer over the card
    // while the meta block rises; leaving, the bar takes no input as it fades
    // and is gone at the end; a page hidden midway stops at an end state.
    void wideControlsAnimate()
    {
        f.nav->resize(1280, 800);
        auto restore = qScopeGuard([this] { f.nav->resize(600, 900); });
        VideoPost *p = page(fetchVideo("205"));
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady() && p->player()->isPlaying(), 10000);
        QVERIFY(p->wide());
        auto *controls = p->findChild<VideoPostControls *>();
        auto *play = p->findChild<VideoButton *>("videoPlayPause");
        QVERIFY(controls && play);
        const auto cross = [p](bool in) {
            QEnterEvent enter(QPointF(300, 300), QPointF(300, 300), p->mapToGlobal(QPointF(300, 300)));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(p, in ? static_cast<QEvent *>(&enter) : &leave);
        };
        // The pointer starts elsewhere.
        cross(false);
        QTRY_VERIFY(!play->isVisible() && controls->barFade()->state() == QAbstractAnimation::Stopped);
        QCOMPARE(controls->barOpacity(), 0.0);
        QTRY_COMPARE(controls->metaLift(), 20.0);

        QSignalSpy faded(controls->barFade(), &QAbstractAnimation::finished);
        QSignalSpy moved(controls->metaMove(), &QAbstractAnimation::finished);
        cross(true);
        QVERIFY(faded.wait(3000));
        QTRY_COMPARE(moved.size(), 1);
        QCOMPARE(controls->barOpacity(), 1.0);
        QCOMPARE(controls->metaLift(), 88.0);
        TAMVO_VERIFY_SEEN(play);
        QCOMPARE(play->fade(), 1.0);
        QVERIFY(!play->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!controls->seekBar()->testAttribute(Qt::WA_TransparentForMouseEvents));

        cross(false);
        TAMVO_VERIFY_SEEN(play);
        QTRY_VERIFY(play->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(faded.wait(3000));
        QTRY_COMPARE(moved.size(), 2);
        QVERIFY(!play->isVisible());
        QCOMPARE(controls->barOpacity(), 0.0);
        QCOMPARE(controls->metaLift(), 20.0);

        cross(true);
        QTRY_COMPARE(controls->barFade()->state(), QAbstractAnimation::Running);
        p->hide();
        QCOMPARE(controls->barFade()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(controls->metaMove()->state(), QAbstractAnimation::Stopped);
        // Hiding may also take the pointer away: the end is the one for the state now.
        const bool shown = controls->controlsShown();
        QCOMPARE(controls->barOpacity(), shown ? 1.0 : 0.0);
        QCOMPARE(controls->metaLift(), shown ? 88.0 : 20.0);
    }

    // With the pointer resting on the wide card, showing, hiding, resizing
    // and hovering it over and over never lays it out from inside an enter
    // or leave event (that looped until the stack ran out), and the
    // placements stop once the bar has settled.
    void wideHoverStorm()
    {
        f.nav->resize(1280, 800);
        auto restore = qScopeGuard([this] { f.nav->resize(600, 900); });
        VideoPost *p = page(fetchVideo("205"));
        QTRY_VERIFY_WITH_TIMEOUT(p->isReady() && p->player()->isPlaying(), 10000);
        QVERIFY(p->wide());
        auto *controls = p->findChild<VideoPostControls *>();
        auto *play = p->findChild<VideoButton *>("videoPlayPause");
        QVERIFY(controls && play);
        const QPoint inside = p->mapTo(p->window(), controls->cardRect().center().toPoint());
        QCursor::setPos(p->window()->mapToGlobal(inside));
        QTest::mouseMove(p->window(), inside);
        TAMVO_TRY_VERIFY_SEEN(play);
        for (int i = 0; i < 60; ++i) {
            // Onto the play button and back onto the card.
            const QPoint onPlay = play->mapTo(p->window(), play->rect().center());
            QCursor::setPos(p->window()->mapToGlobal(onPlay));
            QTest::mouseMove(p->window(), onPlay);
            QCursor::setPos(p->window()->mapToGlobal(inside));
            QTest::mouseMove(p->window(), inside);
            p->hide();
            p->show();
            f.nav->resize(i % 2 ? 1280 : 1300, i % 2 ? 800 : 820);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(p, &leave);
            const bool before = play->isVisible();
            const QPointF local = p->mapFrom(p->window(), inside);
            QEnterEvent enter{local, local, p->mapToGlobal(local)};
            QCoreApplication::sendEvent(p, &enter);
            QCOMPARE(play->isVisible(), before); // placed after the event, not inside it
            if (i % 3 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_VERIFY(play->isVisible() && controls->barFade()->state() == QAbstractAnimation::Stopped);
        QCOMPARE(controls->barOpacity(), 1.0);
        // No placement asks for another: the count settles.
        const int placed = controls->placements();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(controls->placements() - placed <= 1);
    }

    // Two fingers scale by the ratio of their spread about their midpoint,
    // within 1..4, and hold the feed while down; the zoom keeps it held.
    void touchPinch_data()
    {
        QTest::addColumn<QPointF>("mid");     // fractions of the page
        QTest::addColumn<double>("from");     // spread at the second finger's touch
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("center");
        QTest::newRow("doubles about the middle") << QPointF(0.5, 0.5) << 100.0 << 200.0 << 2.0 << QPointF(0.5, 0.5);
        QTest::newRow("doubles about a corner") << QPointF(0.25, 0.25) << 80.0 << 160.0 << 2.0 << QPointF(0.375, 0.375);
        QTest::newRow("stops at four") << QPointF(0.5, 0.5) << 40.0 << 400.0 << 4.0 << QPointF(0.5, 0.5);
        QTest::newRow("never below one") << QPointF(0.5, 0.5) << 200.0 << 50.0 << 1.0 << QPointF(0.5, 0.5);
    }
    void touchPinch()
    {
        QFETCH(QPointF, mid);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, scale);
        QFETCH(QPointF, center);
        static QPointingDevice *fingers = QTest::createTouchDevice();
        VideoPost *p = page(std::make_shared<VideoRecord>(QJsonObject{{"id", 999}}));
        QVERIFY(QTest::qWaitForWindowExposed(p->window()));
        const QPointF c(mid.x() * p->width(), mid.y() * p->height());
        const auto at = [&c](double spread, int side) { return (c + QPointF(side * spread / 2, 0)).toPoint(); };
        QTest::touchEvent(p, fingers).press(0, at(from, -1), p);
        QVERIFY(!VideoState::feedLocked()->value());
        QTest::touchEvent(p, fingers).stationary(0).press(1, at(from, 1), p);
        QVERIFY(VideoState::feedLocked()->value());
        QTest::touchEvent(p, fingers).move(0, at((from + to) / 2, -1), p).move(1, at((from + to) / 2, 1), p);
        QTest::touchEvent(p, fingers).move(0, at(to, -1), p).move(1, at(to, 1), p);
        QCOMPARE(p->zoom()->scale(), scale);
        QVERIFY(qAbs(p->zoom()->center().x() - center.x()) < 0.01);
        QVERIFY(qAbs(p->zoom()->center().y() - center.y()) < 0.01);
        QTest::touchEvent(p, fingers).release(0, at(to, -1), p).release(1, at(to, 1), p);
        QCOMPARE(VideoState::feedLocked()->value(), p->zoom()->zoomed());
        QVERIFY(!p->isPaused()); // a pinch is no tap
    }

    // After a pinch one finger drags the zoomed picture; the finger that
    // stays down takes over the drag. A still finger taps (pause), unless it
    // comes right after a move or wanders off.
    void touchDragAndTap()
    {
        static QPointingDevice *fingers = QTest::createTouchDevice();
        qint64 now = 1'000'000;
        const Clock::Override clock([&now] { return now; });
        VideoPost *p = page(std::make_shared<VideoRecord>(QJsonObject{{"id", 999}}));
        QVERIFY(QTest::qWaitForWindowExposed(p->window()));
        const int w = p->width();
        QTest::touchEvent(p, fingers).press(0, QPoint(200, 400), p).press(1, QPoint(300, 400), p);
        QTest::touchEvent(p, fingers).move(0, QPoint(150, 400), p).move(1, QPoint(350, 400), p);
        QCOMPARE(p->zoom()->scale(), 2.0);
        const double cx = p->zoom()->center().x();
        QTest::touchEvent(p, fingers).stationary(0).release(1, QPoint(350, 400), p);
        QTest::touchEvent(p, fingers).move(0, QPoint(250, 400), p);
        QVERIFY(qAbs(p->zoom()->center().x() - (cx - 100.0 / w / 2)) < 1e-6);
        QTest::touchEvent(p, fingers).release(0, QPoint(250, 400), p);
        QVERIFY(VideoState::feedLocked()->value()); // still zoomed

        // Right after the move a tap does nothing; later it pauses.
        QTest::touchEvent(p, fingers).press(2, QPoint(300, 500), p);
        QTest::touchEvent(p, fingers).release(2, QPoint(302, 500), p);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!p->isPaused());
        now += 1000;
        QTest::touchEvent(p, fingers).press(3, QPoint(300, 500), p);
        QTest::touchEvent(p, fingers).release(3, QPoint(300, 500), p);
        QTRY_VERIFY(p->isPaused());

        // A finger that wanders past the slop is no tap.
        QTest::touchEvent(p, fingers).press(4, QPoint(300, 500), p);
        QTest::touchEvent(p, fingers).move(4, QPoint(300, 540), p);
        QTest::touchEvent(p, fingers).release(4, QPoint(300, 540), p);
        now += 1000;
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(p->isPaused());
    }

    // The viewer: its own copy of the list, the current page active, the
    // next two preloaded, removals, and its back button in clean mode.
    void viewer()
    {
        QDir cache(VideoCache::folder());
        for (const QString &name : cache.entryList(QDir::Files))
            cache.remove(name);
        QList<VideoRef> list;
        for (const char *id : {"201", "202", "203", "204", "205"})
            list << fetchVideo(id);
        const int covers = LiveFocus::covers()->value();
        auto *viewer = new VideoViewer(list, 3);
        f.push(viewer);
        QCOMPARE(LiveFocus::covers()->value(), covers + 1);
        QVERIFY(viewer->page(3)->isActive());
        QVERIFY(!viewer->page(2)->isActive());
        QTRY_COMPARE(VideoCache::running(), 0);
        QCOMPARE(f.service.requests("GET", "/media/video/video-205.mp4").size(), 1);
        QCOMPARE(f.service.requests("GET", "/media/video/video-203.mp4").size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page(3)->isReady(), 10000);
        QVERIFY(viewer->page(3)->player()->isPlaying()); // its level counts the viewer's cover

        viewer->showPage(0);
        QVERIFY(viewer->page(0)->isActive());
        QTRY_COMPARE(VideoCache::running(), 0);
        QCOMPARE(f.service.requests("GET", "/media/video/video-203.mp4").size(), 1);

        viewer->showPage(4);
        viewer->remove(list[4].get());
        QCOMPARE(viewer->count(), 4);
        QCOMPARE(viewer->current(), 3);
        QVERIFY(viewer->page(3)->isActive());
        QCOMPARE(list.size(), 5); // the caller's list stays

        VideoState::clean()->set(true);
        auto *back = viewer->findChild<QAbstractButton *>("videoViewerBack");
        QVERIFY(!back->isVisible());
        f.nav->resize(1280, 800);
        TAMVO_TRY_VERIFY_SEEN(back);
        VideoState::clean()->set(false);
        f.nav->resize(600, 900);

        // Blocking an author takes all their videos out (201 is Luna's).
        Report::blockedNow()->append(list[0]->authorId());
        QCOMPARE(viewer->count(), 3);
        for (int i = 1; i < 4; ++i)
            viewer->remove(list[i].get());
        QCOMPARE(LiveFocus::covers()->value(), covers);
        QTRY_VERIFY(f.nav->currentWidget() != viewer);
    }

    // The viewer pages by the feed's rules: a 200 px trackpad flick turns
    // one page, however many updates carry it; a drag past a fifth of the
    // height turns one more.
    void viewerFlickTurnsOnePage()
    {
        QList<VideoRef> list;
        for (const char *id : {"201", "202", "203", "204", "205", "206"})
            list << fetchVideo(id);
        auto *viewer = new VideoViewer(list, 0);
        f.push(viewer);
        QCOMPARE(viewer->current(), 0);
        // What the page under the pointer leaves (not zoomed) reaches the viewer.
        const auto pan = [viewer](Qt::ScrollPhase phase, int dy) {
            const QPointF at(viewer->width() / 2.0, viewer->height() / 2.0);
            QWheelEvent e(at, viewer->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy * 3), Qt::NoButton, Qt::NoModifier,
                          phase, false);
            QCoreApplication::sendEvent(viewer, &e);
        };
        // One flick, however long a busy machine takes to deliver it: the
        // step window runs on the test's clock, held still.
        const Clock::Override still([] { return qint64(0); });
        pan(Qt::ScrollBegin, 0);
        for (int i = 0; i < 10; ++i)
            pan(Qt::ScrollUpdate, -20);
        pan(Qt::ScrollEnd, 0);
        QCOMPARE(viewer->current(), 1);

        // Dragged up by a third of the height: the next page.
        QWidget *page = viewer->page(1);
        const QPoint from(page->width() / 2, page->height() * 2 / 3);
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        for (int dy = 20; dy <= page->height() / 3; dy += 40)
            QTest::mouseMove(page, from - QPoint(0, dy));
        QTest::mouseRelease(page, Qt::LeftButton, {}, from - QPoint(0, page->height() / 3));
        QCOMPARE(viewer->current(), 2);
    }

    // A page the viewer builds while a screen covers it still plays at the
    // viewer's level: once that screen is gone, a single screen over the
    // viewer stops it, sound and all.
    void viewerPagesBuiltUnderACover()
    {
        QList<VideoRef> list;
        for (const char *id : {"201", "202", "203"})
            list << fetchVideo(id);
        auto *viewer = new VideoViewer(list, 0);
        f.push(viewer);
        QVERIFY(!viewer->page(2));
        const QPoint at(viewer->width() / 2, viewer->height() / 2);
        const auto drag = [viewer, at] {
            QWidget *page = viewer->page(viewer->current());
            QTest::mousePress(page, Qt::LeftButton, {}, at);
            for (int dy = 20; dy <= viewer->height() / 3; dy += 40)
                QTest::mouseMove(page, at - QPoint(0, dy));
            QTest::mouseRelease(page, Qt::LeftButton, {}, at - QPoint(0, viewer->height() / 3));
        };
        LiveFocus::cover(); // a screen over the viewer
        drag();
        QCOMPARE(viewer->current(), 1);
        QVERIFY(viewer->page(2)); // built under it
        LiveFocus::uncover();
        drag();
        QCOMPARE(viewer->current(), 2);
        VideoPost *third = viewer->page(2);
        QTRY_VERIFY_WITH_TIMEOUT(third->isReady() && third->player()->isPlaying(), 10000);
        LiveFocus::cover();
        const auto uncover = qScopeGuard([] { LiveFocus::uncover(); });
        QTRY_VERIFY(!third->player()->isPlaying());
    }

    // Opening by id: one video, its comments asked for with the comment.
    void opensById()
    {
        QString asked;
        VideoPost::setCommentsOpener([&asked](VideoPost *page, const QString &focus) {
            asked = page->video()->id() + "/" + focus;
        });
        openVideo(f.nav.get(), "202", true, "c9");
        QTRY_COMPARE(asked, QString("202/c9"));
        auto *viewer = f.nav->findChild<VideoViewer *>();
        QVERIFY(viewer && viewer->count() == 1);
        viewer->close();
        QTRY_VERIFY(!f.nav->findChild<VideoViewer *>());
        VideoPost::setCommentsOpener({});
    }

    // Deleting the own video: confirmed, the list drops it and grids hear.
    void deletesOwnVideo()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        VideoRef v = fetchVideo("201");
        QVERIFY(v->isMine());
        bool removed = false;
        VideoPost *p = page(v, false, [&removed] { removed = true; });
        const int changes = VideoState::videosChanged()->value();
        p->options();
        auto *del = f.nav->findChild<QPushButton *>("videoOption_delete");
        QVERIFY(del);
        QVERIFY(!f.nav->findChild<QPushButton *>("videoOption_report"));
        del->click();
        QVERIFY(f.confirm(true));
        QTRY_VERIFY(removed);
        QCOMPARE(VideoState::videosChanged()->value(), changes + 1);
        QCOMPARE(f.service.requests("DELETE", "/video/201").size(), 1);
    }
};

TAMVO_TEST_MAIN(TestVideoPost)
#include "tst_video_post.moc"
