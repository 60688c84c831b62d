// A user's video grid against the stand-in: polling while a video is
// prepared, opening the viewer on the ready ones, the empty states, and the
// profile pages reaching it.
#include "profile/SocialTest.h"

#include "profile/PageRegistry.h"
#include "ui/UiPanels.h"
#include "videos/VideoGrid.h"
#include "videos/VideoPost.h"
#include "videos/VideoState.h"
#include "videos/VideoViewer.h"

using namespace tamvo::app;

// Runs VideoGrid against one fixture that is started once, while f.begin() runs again before each
// test function and each data row. The tests set the service's answers first, then push a grid and
// wait for rows() to hold a value, because the list loads asynchronously. Counting GET requests
// before and after an action shows whether the grid fetched its list again.
class TestVideoGrid : public QObject {
    Q_OBJECT
    social::Fixture f;

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init() { QVERIFY(f.begin()); }

    void pollsWhilePreparingAndOpensReady()
    {
        // Set before the grid is built, so that its first load already finds 201 in preparation.
        f.service.set({{"videoStatus", QJsonObject{{"201", "PROCESSING"}}}});
        auto *grid = new VideoGrid("3", false);
        f.push(grid);
        QTRY_VERIFY(grid->rows().has_value());
        QCOMPARE(grid->rows()->size(), 2);
        QCOMPARE(grid->total(), 2);
        QVERIFY(grid->isPolling());
        QVERIFY(!grid->findChild<QWidget *>("videoGridMore"));

        // The ready second tile opens the viewer at 0 on a list without the
        // one being prepared; a tap on the preparing tile does nothing.
        QTest::mouseClick(grid->findChild<QWidget *>("videoTile_201"), Qt::LeftButton);
        QVERIFY(!f.nav->findChild<VideoViewer *>());
        QTest::mouseClick(grid->findChild<QWidget *>("videoTile_206"), Qt::LeftButton);
        auto *viewer = f.nav->findChild<VideoViewer *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->count(), 1);
        QCOMPARE(viewer->page(0)->video()->id(), QString("206"));
        // 201 is still being prepared, so polls can add requests of their own; hence the check for
        // more than before, not for exactly one more.
        const int loads = f.service.requests("GET", "/video/user/3").size();
        viewer->close();
        QTRY_VERIFY(f.service.requests("GET", "/video/user/3").size() > loads); // reloads on close

        // Ready now: the next poll stops polling.
        f.service.set({{"videoStatus", QJsonValue::Null}});
        QTRY_VERIFY_WITH_TIMEOUT(!grid->isPolling(), 9000);
        // With polling over, the count holds still, and one bump must add exactly one request.
        const int after = f.service.requests("GET", "/video/user/3").size();
        VideoState::bump(VideoState::videosChanged());
        QTRY_COMPARE(f.service.requests("GET", "/video/user/3").size(), after + 1);
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("text");
        QTest::newRow("someone else") << "8" << false << false << "Ainda não postou vídeos.";
        QTest::newRow("own") << "8" << true << false
                             << "Você ainda não postou vídeos. Toque no + para postar o primeiro.";
        // User 3 has two videos in the test above, so the empty list here comes from the refused
        // request alone.
        QTest::newRow("failed load") << "3" << false << true << "Ainda não postou vídeos.";
    }
    void emptyStates()
    {
        QFETCH(QString, user);
        QFETCH(bool, mine);
        QFETCH(bool, failing);
        QFETCH(QString, text);
        if (failing)
            f.service.set({{"fail", QJsonObject{{"/video/user/3", 500}}}});
        auto *grid = new VideoGrid(user, mine);
        f.push(grid);
        // A failed load also gives rows() a value, an empty list, so this wait ends in all three
        // cases.
        QTRY_VERIFY(grid->rows().has_value());
        QVERIFY(grid->rows()->isEmpty());
        QTRY_VERIFY(social::Fixture::shows(text));
        QVERIFY(!grid->isPolling());
    }

    void profileReachesIt()
    {
        // The page is never pushed, so the unique_ptr has to delete it; the cast checks which
        // class stands behind the plain QWidget.
        std::unique_ptr<QWidget> grid(PageRegistry::videoGrid("3", false));
        QVERIFY(qobject_cast<VideoGrid *>(grid.get()));
        std::unique_ptr<QWidget> mine(PageRegistry::myVideos());
        QVERIFY(qobject_cast<MyVideos *>(mine.get()));
    }
};

TAMVO_TEST_MAIN(TestVideoGrid)
#include "tst_video_grid.moc"
