// The home feed against the stand-in: mixing broadcasts into videos, paging
// by skip or page, laps, removal, failed loads; and its screen: the narrow
// pager and its drag, the wide stage with its chrome, keys, wheel and
// trackpad steps, theater mode and broadcasts entered from the side panel.
#include "support/SeenByUser.h"
#include "profile/SocialTest.h"
#include "support/Contrast.h"

#include "core/Clock.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "videos/HomeFeed.h"
#include "videos/HomeFeedParts.h"
#include "videos/VideoPost.h"
#include "videos/VideoState.h"
#include "videos/VideoViewer.h"
#include "live/LiveFocus.h"

#include <QApplication>

#include <QKeyEvent>
#include <QScopeGuard>
#include <QWheelEvent>

using namespace tamvo::app;

namespace {

QStringList feedKeys(const HomeFeedState *s)
{
    QStringList out;
    for (const FeedItemRef &i : *s->items())
        out << i->key();
    return out;
}

// The query of the newest feed request.
QJsonObject lastFeedQuery(tamvo::test::ServiceFixture &service)
{
    return service.requests("GET", "/video/feed").last().toObject().value("query").toObject();
}

void feedWheel(QWidget *w, double pixelsDown)
{
    // A notch of 120 eighths is 20 logical pixels.
    const QPoint angle(0, int(-pixelsDown * 120 / kWheelPixelsPerNotch));
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void feedPan(QWidget *w, Qt::ScrollPhase phase, double dy)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(0, int(dy)), QPoint(0, int(dy * 3)), Qt::NoButton, Qt::NoModifier,
                  phase, false);
    QCoreApplication::sendEvent(w, &e);
}

bool feedSendKey(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

} // namespace

class TestHomeFeed : public QObject {
    Q_OBJECT
    social::Fixture f;

    // A feed on the navigator at a size, the service's order kept.
    HomeFeed *feed(QSize size = {600, 900}, bool keepOrder = true)
    {
        f.nav->resize(size);
        auto *feed = new HomeFeed(true, {});
        if (keepOrder)
            feed->state()->setShuffle([](QList<QJsonObject> &) {});
        f.push(feed);
        return feed;
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        QVERIFY(f.begin());
        VideoState::theater()->set(false);
        VideoState::clean()->set(false);
    }

    // Five videos, a broadcast, five videos, a broadcast; further pages skip
    // what was seen; a dry tab starts a lap with fresh keys.
    void mixesPagesAndLaps()
    {
        f.service.set({{"feedVideos", 14}, {"feedLiveEvery", 5}});
        auto *home = feed();
        HomeFeedState *s = home->state();
        // The shuffle is replaced before the first reply.
        QTRY_VERIFY(s->items().has_value());
        QCOMPARE(s->liveEvery(), 5);
        QStringList keys = feedKeys(s);
        QCOMPARE(keys.size(), 12);
        QCOMPARE(keys.mid(0, 6), QStringList({"v:0:201", "v:0:202", "v:0:203", "v:0:204", "v:0:205", "l:0:103"}));
        QCOMPARE(keys.at(11), QString("l:0:101"));
        QVERIFY(s->more());
        QVERIFY(!lastFeedQuery(f.service).contains("skip"));

        // Near the end: the next page, skipping the ten seen.
        s->changed(8);
        QTRY_COMPARE(s->items()->size(), 23);
        const QJsonObject q = lastFeedQuery(f.service);
        QCOMPARE(q.value("tab").toString(), QString("foryou"));
        QCOMPARE(q.value("skip").toString().split(',').size(), 10);
        QVERIFY(!q.contains("page"));
        QCOMPARE(feedKeys(s).at(17), QString("l:0:102"));

        // Nothing new: the lap ends; the next call starts lap 1.
        s->changed(20);
        QTRY_VERIFY(!s->more());
        QCOMPARE(s->items()->size(), 23);
        s->changed(21);
        QTRY_COMPARE(s->lap(), 1);
        keys = feedKeys(s);
        QCOMPARE(keys.at(23), QString("v:1:201"));
        QVERIFY(keys.contains("l:1:103"));
        QVERIFY(!lastFeedQuery(f.service).contains("skip"));
    }

    void followingPagesByNumber()
    {
        f.service.set({{"feedVideos", 14}});
        auto *home = feed();
        home->state()->select("following");
        QTRY_VERIFY(home->state()->items().has_value() && !home->state()->items()->isEmpty());
        QCOMPARE(lastFeedQuery(f.service).value("tab").toString(), QString("following"));
        home->state()->changed(int(home->state()->items()->size()) - 1);
        QTRY_COMPARE(lastFeedQuery(f.service).value("page").toString(), QString("2"));
        QVERIFY(!lastFeedQuery(f.service).contains("skip"));
    }

    // A row whose address is not a web video (a local file, a pipe, plain
    // http) is dropped as it is read; a row with no address stays on its
    // cover.
    void dropsRowsThatAreNoWebVideo()
    {
        const QString web = f.service.apiUrl().toString() + "/media/video/video-201.mp4";
        f.service.set({{"feedReply", QJsonObject{{"rows", QJsonArray{
            QJsonObject{{"id", 1}, {"url", web}, {"status", "READY"}},
            QJsonObject{{"id", 2}, {"url", "file:///tmp/feed-pipe"}, {"status", "READY"}},
            QJsonObject{{"id", 3}, {"url", "http://127.0.0.1:1/video.mp4"}, {"status", "READY"}},
            QJsonObject{{"id", 4}, {"url", "/tmp/video.mp4"}, {"status", "READY"}},
            QJsonObject{{"id", 5}, {"status", "PROCESSING"}},
        }}}}});
        auto *home = feed();
        HomeFeedState *s = home->state();
        QTRY_VERIFY(s->items().has_value());
        QCOMPARE(feedKeys(s).filter(QRegularExpression("^v:")), QStringList({"v:0:1", "v:0:5"}));
    }

    // Only broadcasts: in the service's order, then laps until four follow.
    void broadcastsOnlyFillByLaps()
    {
        f.service.set({{"feedReply", QJsonObject{{"rows", QJsonArray()}}}});
        auto *home = feed();
        HomeFeedState *s = home->state();
        QTRY_VERIFY(s->items().has_value() && s->items()->size() >= 5);
        const QStringList keys = feedKeys(s);
        QCOMPARE(keys.mid(0, 3), QStringList({"l:0:103", "l:0:101", "l:0:102"}));
        QCOMPARE(keys.at(3), QString("l:1:103"));
        QCOMPARE(keys.size(), 6);
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(f.service.requests("GET", "/live").size(), 2);
        // The narrow page of a broadcast is a feed-mode room, current one active.
        QTRY_VERIFY(qobject_cast<LiveRoom *>(home->page(0)));
        QVERIFY(qobject_cast<LiveRoom *>(home->page(0))->params().inFeed);
        QVERIFY(!qobject_cast<LiveRoom *>(home->page(0))->params().onTap);
    }

    void failedLoads_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("message");
        QTest::newRow("rows not a list") << QJsonObject{{"feedReply", QJsonObject{{"rows", "x"}}}} << "";
        QTest::newRow("row not a record") << QJsonObject{{"feedReply", QJsonObject{{"rows", QJsonArray{1}}}}} << "";
        QTest::newRow("liveEvery not a number") << QJsonObject{{"feedLiveEvery", true}} << "";
        QTest::newRow("service error")
            << QJsonObject{{"fail", QJsonObject{{"/live", QJsonObject{{"status", 500}, {"msg", "Live fora do ar"}}}}}}
            << "Live fora do ar";
    }
    void failedLoads()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, message);
        f.service.set(settings);
        auto *home = feed();
        QTRY_VERIFY(home->state()->items().has_value());
        QVERIFY(home->state()->items()->isEmpty());
        QTRY_VERIFY(f.find("feedEmpty"));
        QVERIFY(social::Fixture::shows("Nenhum vídeo ou live agora"));
        if (!message.isEmpty())
            QTRY_VERIFY(social::Fixture::shows(message));
        // "Atualizar" loads again.
        f.service.set({{"feedReply", QJsonValue::Null}, {"feedLiveEvery", QJsonValue::Null}, {"fail", QJsonValue::Null}});
        social::tapButton(f.find("feedRefresh"));
        QTRY_VERIFY(home->state()->items().has_value() && !home->state()->items()->isEmpty());
    }

    void liveEveryClamped_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<int>("used");
        QTest::newRow("absent") << QJsonValue("omit") << 5;
        QTest::newRow("zero") << QJsonValue(0) << 1;
        QTest::newRow("fraction") << QJsonValue(3.7) << 3;
        QTest::newRow("too many") << QJsonValue(250) << 100;
    }
    void liveEveryClamped()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(int, used);
        f.service.set({{"feedLiveEvery", sent}});
        auto *home = feed();
        QTRY_VERIFY(home->state()->items().has_value());
        QCOMPARE(home->state()->liveEvery(), used);
    }

    // A removed video leaves every later repeat; the position is clamped.
    void removeDropsLaterRepeats()
    {
        f.service.set({{"feedReply", QJsonObject{{"rows", QJsonArray()}}}});
        auto *home = feed();
        HomeFeedState *s = home->state();
        QTRY_VERIFY(s->items().has_value() && s->items()->size() == 6);
        QTRY_VERIFY(!s->isLoading());
        s->changed(5);
        const FeedItemRef first = s->items()->at(0); // l:0:103, repeated at 3
        s->remove(first.get());
        QCOMPARE(feedKeys(s), QStringList({"l:0:101", "l:0:102", "l:1:101", "l:1:102"}));
        QCOMPARE(s->index(), 3);
    }

    // The narrow screen: top bar, tabs, search, and dragging pages.
    void narrowPager()
    {
        int searches = 0;
        f.nav->resize(600, 900);
        auto *home = new HomeFeed(true, [&] { ++searches; });
        home->state()->setShuffle([](QList<QJsonObject> &) {});
        f.push(home);
        QTRY_VERIFY(qobject_cast<VideoPost *>(home->page(0)));
        auto *first = qobject_cast<VideoPost *>(home->page(0));
        QVERIFY(first->isActive());
        TAMVO_VERIFY_SEEN(f.find("feedTopBar"));
        QVERIFY(!f.find("feedTabsPill")->isVisible());
        social::tapButton(f.find("feedSearch"));
        QCOMPARE(searches, 1);

        // A drag up past a fifth of the height turns to the next page.
        QWidget *pageWidget = home->page(0);
        const QPoint from(300, 600);
        QTest::mousePress(pageWidget, Qt::LeftButton, {}, from);
        for (int dy = 20; dy <= 300; dy += 40)
            QTest::mouseMove(pageWidget, from - QPoint(0, dy));
        QTest::mouseRelease(pageWidget, Qt::LeftButton, {}, from - QPoint(0, 300));
        QCOMPARE(home->state()->index(), 1);
        QTRY_VERIFY(!home->isTurning());
        QVERIFY(!first->isActive() || !home->page(0));
        QTRY_VERIFY(qobject_cast<VideoPost *>(home->page(1)) && qobject_cast<VideoPost *>(home->page(1))->isActive());

        // A locked feed (seek bar held) does not drag.
        QWidget *second = home->page(1);
        QTest::mousePress(second, Qt::LeftButton, {}, from);
        VideoState::feedLocked()->set(true);
        for (int dy = 20; dy <= 300; dy += 40)
            QTest::mouseMove(second, from - QPoint(0, dy));
        QTest::mouseRelease(second, Qt::LeftButton, {}, from - QPoint(0, 300));
        VideoState::feedLocked()->set(false);
        QCOMPARE(home->state()->index(), 1);

        // The tabs reload; the selected one again reloads too.
        const int loads = f.service.requests("GET", "/video/feed").size();
        social::tapButton(f.find("feedTopFollowing"));
        QCOMPARE(home->state()->tab(), QString("following"));
        QTRY_VERIFY(home->state()->items().has_value());
        social::tapButton(f.find("feedTopFollowing"));
        QTRY_COMPARE(f.service.requests("GET", "/video/feed").size(), loads + 2);
    }

    // The narrow feed's tabs stand out from white, yellow and black video.
    void topTabsReadableOverAnyVideo_data()
    {
        QTest::addColumn<QColor>("picture");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(255, 255, 0);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void topTabsReadableOverAnyVideo()
    {
        QFETCH(QColor, picture);
        auto *home = feed();
        for (const char *name : {"feedTopFollowing", "feedTopForyou"}) {
            auto *tab = home->findChild<QWidget *>(name);
            QTRY_VERIFY(tab && tab->width() > 0);
            QImage drawn(tab->size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(picture);
            tab->render(&drawn, {}, {}, QWidget::DrawChildren);
            const double stands = tamvo::test::standsOut(drawn, drawn.rect(), picture);
            QVERIFY2(stands >= 3, qPrintable(QString("%1: %2").arg(name).arg(stands)));
        }
    }

    // The narrow page's side icons and counts keep a dark contour all round
    // over white and yellow video, as the chat over a broadcast does.
    void sideColumnOutlinedOverBrightVideo_data()
    {
        QTest::addColumn<QColor>("picture");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(255, 255, 0);
    }
    void sideColumnOutlinedOverBrightVideo()
    {
        QFETCH(QColor, picture);
        auto *home = feed({480, 860});
        QTRY_VERIFY(qobject_cast<VideoPost *>(home->page(0)));
        for (const char *name : {"videoLike", "videoComments", "videoShare", "videoMute", "videoMore"}) {
            auto *button = home->page(0)->findChild<QWidget *>(name);
            TAMVO_TRY_VERIFY_SEEN(button);
            const auto over = [button](const QColor &under) {
                QImage drawn(button->size(), QImage::Format_ARGB32_Premultiplied);
                drawn.fill(under);
                button->render(&drawn, {}, {}, QWidget::DrawChildren);
                return drawn;
            };
            const double share = tamvo::test::outlined(over(Qt::black), over(picture), picture);
            QVERIFY2(share >= 0.9, qPrintable(QString("%1: %2").arg(name).arg(share)));
        }
    }

    // Tab reaches the page's side buttons (like, comments, share, sound,
    // more), and Enter presses the one it reached.
    void sideButtonsAreTabStops()
    {
        auto *home = feed();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VideoPost *>(home->page(0))
                                     && qobject_cast<VideoPost *>(home->page(0))->isReady(),
                                 10000);
        auto *page = qobject_cast<VideoPost *>(home->page(0));
        f.nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.nav.get()));
        page->setFocus(Qt::MouseFocusReason);
        QSet<QString> reached;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(f.nav->windowHandle(), Qt::Key_Tab);
            if (QWidget *w = QApplication::focusWidget(); w && page->isAncestorOf(w))
                reached << w->objectName();
        }
        for (const char *name : {"videoLike", "videoComments", "videoShare", "videoMute", "videoMore"})
            QVERIFY2(reached.contains(name), name);

        auto *mute = page->findChild<QWidget *>("videoMute");
        const bool muted = VideoState::muted()->value();
        for (int i = 0; i < 40 && QApplication::focusWidget() != mute; ++i)
            QTest::keyClick(f.nav->windowHandle(), Qt::Key_Tab);
        QTest::keyClick(f.nav->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(VideoState::muted()->value(), !muted);
        VideoState::muted()->set(muted);
    }

    // The wide stage: chrome, keys, wheel and trackpad steps, theater.
    void wideStage()
    {
        auto *home = feed({1300, 800});
        QTRY_VERIFY(home->page(0));
        QTRY_VERIFY(home->sidePanel());
        QTRY_VERIFY(VideoState::sidePanel()->value());
        TAMVO_VERIFY_SEEN(f.find("feedTabsPill"));
        QVERIFY(f.find("feedKeysHint")->isVisible());
        QCOMPARE(f.find<FeedKeysHint>("feedKeysHint")->plainText(),
                 QString("[↑][↓] navegar  ·  [←][→] 5 s  ·  [<][>] velocidade  ·  [Z] zoom  ·  [F] tela cheia"));
        auto *prev = f.find<QAbstractButton>("feedPrev");
        auto *next = f.find<QAbstractButton>("feedNext");
        QVERIFY(prev->isVisible() && !prev->isEnabled() && next->isEnabled());

        // Keys: down and "k".
        QVERIFY(feedSendKey(home, Qt::Key_Down));
        QCOMPARE(home->state()->index(), 1);
        QVERIFY(feedSendKey(home, Qt::Key_K, "k"));
        QCOMPARE(home->state()->index(), 0);
        // The side panel follows the current row.
        QTRY_COMPARE(home->sidePanel()->item()->id(), home->state()->items()->at(0)->id());

        // Wheel: 11 px nothing; two of 20 within the gap turn one page. The
        // gap runs on the test's clock: a busy machine may take longer than
        // the gap between two events.
        qint64 now = 0;
        const Clock::Override clock([&now] { return now; });
        feedWheel(home, 11);
        QCOMPARE(home->state()->index(), 0);
        now += HomeFeed::kStepGapMs;
        feedWheel(home, 20);
        feedWheel(home, 20);
        QCOMPARE(home->state()->index(), 1);
        // Trackpad: 30 then 25 down (fingers down) turns one back.
        now += HomeFeed::kStepGapMs;
        feedPan(home, Qt::ScrollBegin, 0);
        feedPan(home, Qt::ScrollUpdate, 30);
        QCOMPARE(home->state()->index(), 1);
        feedPan(home, Qt::ScrollUpdate, 25);
        QCOMPARE(home->state()->index(), 0);

        // Theater: the stage alone; Escape leaves it; Escape again goes on.
        VideoState::theater()->set(true);
        QTRY_VERIFY(!home->sidePanel());
        QVERIFY(!f.find("feedTabsPill")->isVisible() && !prev->isVisible() && !f.find("feedKeysHint")->isVisible());
        QVERIFY(feedSendKey(home, Qt::Key_Escape));
        QVERIFY(!VideoState::theater()->value());
        QVERIFY(!home->handleKey(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier).get()));

        // Home's "Início" again leaves theater mode and reloads.
        VideoState::theater()->set(true);
        const int loads = f.service.requests("GET", "/video/feed").size();
        VideoState::bump(VideoState::homeAgain());
        QVERIFY(!VideoState::theater()->value());
        QTRY_VERIFY(f.service.requests("GET", "/video/feed").size() > loads);

        // 1239 wide: no side panel.
        f.nav->resize(1239, 800);
        QTRY_VERIFY(!home->sidePanel());
        QTRY_VERIFY(!VideoState::sidePanel()->value());
    }

    // A broadcast entered from the side panel: its page opens, the preview
    // stops, and closing it brings the feed back.
    void entersBroadcastFromSidePanel()
    {
        f.service.set({{"feedReply", QJsonObject{{"rows", QJsonArray()}}}});
        auto *home = feed({1300, 800});
        QTRY_VERIFY(home->sidePanel());
        auto *framed = qobject_cast<FeedWideLive *>(home->page(0));
        QVERIFY(framed);
        QVERIFY(framed->room()->params().onTap);
        social::tapButton(f.find("feedSideEnter"));
        QVERIFY(home->state()->entering());
        auto *page = f.nav->findChild<LivePage *>();
        QVERIFY(page);
        f.nav->pop();
        QTRY_VERIFY(!home->state()->entering());
    }

    // A screen raised before the feed's first reply: the page built under it
    // keeps Home's level, so it waits silent until the screen goes.
    void pageBuiltUnderACoverWaits()
    {
        f.service.set({{"delayMs", QJsonObject{{"/video/feed", 400}}}});
        auto *home = feed();
        LiveFocus::cover();
        bool covered = true;
        auto uncover = qScopeGuard([&covered] {
            if (covered)
                LiveFocus::uncover();
        });
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VideoPost *>(home->page(0))
                                     && qobject_cast<VideoPost *>(home->page(0))->isReady(),
                                 10000);
        auto *first = qobject_cast<VideoPost *>(home->page(0));
        QVERIFY(first->isActive());
        QVERIFY(!first->player()->isPlaying());
        LiveFocus::uncover();
        covered = false;
        QVERIFY(first->player()->isPlaying());
    }

    // A viewer opened over the wide feed and closed with its back button:
    // the feed's page takes the player keys again.
    void keysAfterAViewer()
    {
        auto *home = feed({1300, 800});
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VideoPost *>(home->page(0))
                                     && qobject_cast<VideoPost *>(home->page(0))->isReady(),
                                 10000);
        auto *first = qobject_cast<VideoPost *>(home->page(0));
        QTRY_VERIFY(first->player()->isPlaying());
        // As the keyboard gives them: to the window's focus.
        const auto press = [this](char key) {
            QWidget *focused = f.nav->focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, key);
        };
        press(' ');
        QVERIFY(first->isPaused());
        press(' ');
        QVERIFY(!first->isPaused());

        auto *viewer = new VideoViewer({first->video()}, 0);
        f.push(viewer);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page(0)->isReady(), 10000);
        QVERIFY(!first->player()->isPlaying());
        social::tap(viewer->findChild<QWidget *>("videoViewerBack"));
        QTRY_VERIFY(home->isVisible());
        QTRY_VERIFY(first->player()->isPlaying());

        press(' ');
        QVERIFY(first->isPaused());
        press(' ');
        QVERIFY(!first->isPaused());
        const bool muted = VideoState::muted()->value();
        press('m');
        QCOMPARE(VideoState::muted()->value(), !muted);
        VideoState::muted()->set(muted);
        press('f');
        QVERIFY(VideoState::theater()->value());
        press('f');
        QVERIFY(!VideoState::theater()->value());
    }

    void wideLiveFrame_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("short") << QSizeF(500, 300) << QRectF((500 - 110.25) / 2, 64, 110.25, 196);
        QTest::newRow("tall") << QSizeF(200, 900) << QRectF(40, 64 + (796 - 120 * 16.0 / 9) / 2, 120, 120 * 16.0 / 9);
    }
    void wideLiveFrame()
    {
        QFETCH(QSizeF, area);
        QFETCH(QRectF, frame);
        const QRectF got = FeedWideLive::frame(area);
        QVERIFY2(std::abs(got.x() - frame.x()) < 0.01 && std::abs(got.y() - frame.y()) < 0.01
                     && std::abs(got.width() - frame.width()) < 0.01 && std::abs(got.height() - frame.height()) < 0.01,
                 qPrintable(QString("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }
};

TAMVO_TEST_MAIN(TestHomeFeed)
#include "tst_home_feed.moc"
