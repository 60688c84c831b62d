// The stages' geometry (grid cells and heights, the side column's width, the
// conversation's seats) and what the seat elements show for a state.
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/I18n.h"
#include "guests/GuestStage.h"
#include "ui/UiAvatar.h"

#include <QJsonArray>

using namespace tamvo::app;

namespace {
// Builds a TALK, SIDE or GRID state for live id "L" with active guests numbered from 1, nicknamed
// G1, G2 and so on. The payload always has an id, a layout and a guest list, and the result is
// dereferenced without a check.
GuestsState stageState(const QString &layout, int guests, int max = 0, int seats = 8)
{
    QJsonArray list;
    for (int i = 1; i <= guests; ++i)
        list.append(QJsonObject{{"status", "ACTIVE"},
                                {"user", QJsonObject{{"id", QString::number(i)}, {"nickname", QString("G%1").arg(i)}}}});
    return *GuestsState::from(
        QJsonObject{{"liveId", "L"}, {"layout", layout}, {"guests", list}, {"max", max}, {"seats", seats}});
}

using Boxes = QList<QRectF>;

// A widget standing in for a renderer's video.
QWidget *stageFakeVideo()
{
    // Made without a parent, as the seat that asks for it places it. The object name lets
    // tileStatus() find it inside the tile.
    auto *video = new QWidget;
    video->setObjectName(QStringLiteral("fakeVideo"));
    return video;
}
} // namespace

// Most checks here read what a stage reports after set(): the seats it drew, the look it gave them
// and the callbacks it ran. The pure geometry is tested through static functions that need no
// widget.
class TestGuestStage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { I18n::instance()->set("pt"); }

    void gridCells_data()
    {
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<Boxes>("cells");
        // The gap between cells is 2, so a width of 302 leaves 300 for two cells of 150.
        QTest::newRow("2: one row") << 2 << QSizeF(302, 200) << Boxes{{0, 0, 150, 200}, {152, 0, 150, 200}};
        QTest::newRow("4: two rows of two")
            << 4 << QSizeF(302, 302) << Boxes{{0, 0, 150, 150}, {152, 0, 150, 150}, {0, 152, 150, 150}, {152, 152, 150, 150}};
        // Less one gap, 305 x 302 leaves 303 x 300. Two thirds of that is the streamer's 202 x
        // 200, and the column beside it is 101 wide with two cells of (200 - 2) / 2 = 99. The
        // bottom row has two gaps, so its cells are (305 - 4) / 3 = 100.333 wide.
        QTest::newRow("6: streamer two thirds, column, row of three")
            << 6 << QSizeF(305, 302)
            << Boxes{{0, 0, 202, 200}, {204, 0, 101, 99}, {204, 101, 101, 99}, {0, 202, 100.333, 100},
                     {102.333, 202, 100.333, 100}, {204.667, 202, 100.333, 100}};
        // Cells run row by row from the left. Each step is 102, a cell of 100 and its gap, and 3 x
        // 100 + 2 x 2 gives the box side of 304.
        Boxes nine;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                nine << QRectF(c * 102, r * 102, 100, 100);
        QTest::newRow("9: three rows of three") << 9 << QSizeF(304, 304) << nine;
    }
    void gridCells()
    {
        QFETCH(int, arrangement);
        QFETCH(QSizeF, box);
        QFETCH(Boxes, cells);
        const Boxes got = GuestGrid::cells(arrangement, box);
        // The sizes must match before the loop, which reads both lists with the same index.
        QCOMPARE(got.size(), cells.size());
        for (int i = 0; i < got.size(); ++i) {
            // The expected thirds are written with three decimals, so the edges are compared with
            // a tolerance of 0.01 and not for equality.
            const QRectF a = got[i], b = cells[i];
            QVERIFY2(qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01 &&
                         qAbs(a.height() - b.height()) < 0.01,
                     qPrintable(QString("cell %1: %2,%3 %4x%5").arg(i).arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())));
        }
    }

    void gridHeight_data()
    {
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("height");
        // The smaller of two shares wins. On this phone the width gives 0.78 x 360 = 280.8 and the
        // height would give 0.42 x 800 = 336.
        QTest::newRow("2 on a phone: by width") << 2 << QSizeF(360, 800) << 0.78 * 360;
        // Here the width would give 780, more than the whole window, so the height share of 252
        // decides.
        QTest::newRow("2 on a wide window: by height") << 2 << QSizeF(1000, 600) << 0.42 * 600;
        QTest::newRow("4 on a phone: by width") << 4 << QSizeF(360, 800) << 1.02 * 360;
        QTest::newRow("9 on a wide window: by height") << 9 << QSizeF(1280, 800) << 0.52 * 800;
    }
    void gridHeight()
    {
        QFETCH(int, arrangement);
        QFETCH(QSizeF, screen);
        QFETCH(qreal, height);
        QCOMPARE(GuestGrid::heightOn(arrangement, screen), height);
    }

    void gridArrangement_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("arrangement");
        QTest::newRow("GRID2") << "GRID2" << 2;
        QTest::newRow("GRID6") << "GRID6" << 6;
        QTest::newRow("GRID without a number") << "GRID" << 4;
        // There is no arrangement of five cells, so the size goes up to the next one, six, and
        // nobody loses a seat.
        QTest::newRow("GRID5 takes the next") << "GRID5" << 6;
        QTest::newRow("a huge grid stays at nine") << "GRID100000" << 9;
    }
    void gridArrangement()
    {
        QFETCH(QString, layout);
        QFETCH(int, arrangement);
        // Goes through both steps, reading the size out of the layout's name and then fitting it
        // to an arrangement, so the rows hold for the two together.
        QCOMPARE(GuestGrid::arrangement(stageState(layout, 0).gridSize()), arrangement);
    }

    void gridSeats_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("free");
        // The streamer takes one cell, so GRID6 has five for others: two guests leave 6 - 1 - 2 =
        // 3 free.
        QTest::newRow("GRID6, two guests: three free") << "GRID6" << 2 << 2 << 3;
        // GRID4 has three cells besides the streamer's. The fourth and fifth guests are not drawn,
        // and the free count stops at 0 instead of going below it.
        QTest::newRow("GRID4, five guests: three shown, none free") << "GRID4" << 5 << 3 << 0;
        QTest::newRow("GRID9, forty guests") << "GRID9" << 40 << 8 << 0;
        QTest::newRow("GRID2, none") << "GRID2" << 0 << 0 << 1;
    }
    void gridSeats()
    {
        QFETCH(QString, layout);
        QFETCH(int, guests);
        QFETCH(int, tiles);
        QFETCH(int, free);
        GuestGrid grid;
        grid.resize(360, 360);
        int freeAsked = 0;
        QStringList tileIds;
        // The counters show that the grid asks for a look once for each seat it draws: the guest
        // callback must not run for guests beyond the last cell, nor the free one when the grid is
        // full.
        grid.set(stageState(layout, guests),
                 {GuestSeat{QJsonObject{{"id", "host"}}},
                  [&](const GuestInfo &g) {
                      tileIds << g.id();
                      return GuestSeat{g.user};
                  },
                  [&] {
                      ++freeAsked;
                      return EmptySeatLook{"Vaga livre"};
                  }});
        // The 1 is the streamer's own seat.
        QCOMPARE(grid.seats().size(), 1 + tiles + free);
        QCOMPARE(tileIds.size(), tiles);
        // first() must not be called on an empty list, which is what the row without guests gives.
        if (tiles > 0)
            QCOMPARE(tileIds.first(), QString("1"));
        QCOMPARE(freeAsked, free);
        QCOMPARE(grid.findChildren<EmptySeat *>().size(), free);
    }

    void gridKeepsTilesOfTheSameGuests()
    {
        // A video's widget survives a new state for the same guest.
        GuestGrid grid;
        grid.resize(360, 360);
        int made = 0;
        auto tile = [&](const GuestInfo &g) {
            GuestSeat s{g.user};
            // The source is the same address in both calls to set(), so the second call brings no
            // new video for guests 1 and 2.
            s.videoSource = &grid;
            s.makeVideo = [&] {
                ++made;
                return stageFakeVideo();
            };
            return s;
        };
        grid.set(stageState("GRID4", 2), {GuestSeat{}, tile, [] { return EmptySeatLook{}; }});
        grid.set(stageState("GRID4", 3), {GuestSeat{}, tile, [] { return EmptySeatLook{}; }});
        // The first state makes two videos and the second makes one, for guest 3. Tiles built anew
        // each time would bring the count to 5.
        QCOMPARE(made, 3);
    }

    void sideWidth_data()
    {
        QTest::addColumn<qreal>("screen");
        QTest::addColumn<qreal>("width");
        // The width is 17% of the screen held between 56 and 68: 300 would give 51 and is raised
        // to 56, 360 gives 61.2, and 1280 would give 217.6 and is cut to 68.
        QTest::newRow("300") << 300.0 << 56.0;
        QTest::newRow("360") << 360.0 << 61.2;
        QTest::newRow("400") << 400.0 << 68.0;
        QTest::newRow("1280") << 1280.0 << 68.0;
    }
    void sideWidth()
    {
        QFETCH(qreal, screen);
        QFETCH(qreal, width);
        QVERIFY(qAbs(GuestSide::widthOf(screen) - width) < 1e-9);
    }

    void sideColumn_data()
    {
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("more");
        QTest::addColumn<int>("pillAvatars");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<bool>("free");
        // The column draws at most three guests, and the pill counts the others: 5 - 3 = 2.
        QTest::newRow("five: pill +2") << 5 << 8 << 2 << 2 << 3 << false;
        // The pill counts four but shows two avatars, its limit.
        QTest::newRow("seven: pill +4") << 7 << 8 << 4 << 2 << 3 << false;
        QTest::newRow("four: pill +1, one avatar") << 4 << 8 << 1 << 1 << 3 << false;
        // A free seat needs both room under max, here 2 of 3, and a place among the three tiles.
        QTest::newRow("two with room: free seat") << 2 << 3 << 0 << 0 << 2 << true;
        QTest::newRow("two, full: no free seat") << 2 << 2 << 0 << 0 << 2 << false;
        // There is room for five more guests, but the three tiles are taken, so no free seat is
        // drawn.
        QTest::newRow("three: no free seat") << 3 << 8 << 0 << 0 << 3 << false;
    }
    void sideColumn()
    {
        QFETCH(int, guests);
        QFETCH(int, max);
        QFETCH(int, more);
        QFETCH(int, pillAvatars);
        QFETCH(int, tiles);
        QFETCH(bool, free);
        QWidget window;
        window.resize(360, 640);
        // The window is the parent and deletes the column when the test ends.
        auto *side = new GuestSide(&window);
        int moreTaps = 0;
        side->set(stageState("SIDE", guests, max), {[](const GuestInfo &g) { return GuestSeat{g.user}; },
                                                    EmptySeatLook{"Vaga livre", true}, [&] { ++moreTaps; }});
        QCOMPARE(side->moreCount(), more);
        QCOMPARE(side->findChildren<Avatar *>(QStringLiteral("guestSidePillAvatar")).size(), pillAvatars);
        QCOMPARE(side->tiles().size(), tiles);
        QCOMPARE(side->emptyShown(), free);
        // The width for a 360 screen is 61.2, and a widget has whole pixels, so a difference of
        // one is allowed.
        QVERIFY(qAbs(side->width() - 62) <= 1);
        if (more > 0) {
            // The click goes to the column itself, at a point halfway down the pill.
            QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(20, GuestSide::pillHeight / 2));
            QCOMPARE(moreTaps, 1);
            // With a pill shown the first tile starts below it and one gap; the pill must not
            // cover a guest.
            QCOMPARE(side->tiles().first()->y(), GuestSide::pillHeight + GuestSide::gap);
        }
    }

    void talkSeats_data()
    {
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("free");
        QTest::addColumn<bool>("dense");
        // The number drawn is the larger of seats and guests, and what the guests leave over is
        // free: 8 - 3 = 5.
        QTest::newRow("eight seats, three guests") << 8 << 3 << 8 << 5 << false;
        // Ten guests outgrow eight seats, so seats are added and nobody is dropped. Ten drawn
        // seats already count as dense, while eight do not.
        QTest::newRow("eight seats, ten guests: ten, dense") << 8 << 10 << 10 << 0 << true;
        QTest::newRow("twelve seats, none seated") << 12 << 0 << 12 << 12 << true;
    }
    void talkSeats()
    {
        QFETCH(int, seats);
        QFETCH(int, guests);
        QFETCH(int, drawn);
        QFETCH(int, free);
        QFETCH(bool, dense);
        TalkStage stage;
        // Tall enough for every row of seats, so no row here loses seats or shrinks them for lack
        // of height.
        stage.resize(400, 900);
        const GuestsState state = stageState("TALK", guests, 0, seats);
        stage.set(state, {QJsonObject{{"id", "host"}, {"nickname", "Host"}}, "Papo", {}, "Vaga livre", {}, {}, {}, {}});
        QCOMPARE(stage.seatsDrawn(), drawn);
        QCOMPARE(stage.findChildren<TalkSeat *>(QStringLiteral("talkFreeSeat")).size(), free);
        QCOMPARE(TalkStage::dense(TalkStage::seatCount(state)), dense);
        // Density also shrinks the host's avatar, from 76 to 64.
        QCOMPARE(stage.hostSeat()->look().avatar, dense ? 64 : 76);
    }

    void talkFits_data()
    {
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("guests");
        QTest::addColumn<qreal>("room");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<int>("avatar");
        QTest::addColumn<int>("more");
        // 400 wide: a cell is 100 x 108.7 (sparse) or 100 x 95.2 (dense);
        // the smallest seat is 28 + 55 high.
        QTest::newRow("all fit") << 8 << 3 << 300.0 << 8 << 54 << 0;
        // Eight seats make two rows, and 180 leaves 90 for each. Less the 55 a seat needs besides
        // its avatar, that gives an avatar of 35.
        QTest::newRow("lower rows, smaller avatars") << 8 << 6 << 180.0 << 8 << 35 << 0;
        // Room alone does not limit the free seats; they stop at 64, so a huge seat number cannot
        // create a widget for each.
        QTest::newRow("a tall stage still stops free seats") << 1000000 << 0 << 1e6 << 64 << 44 << 0;
        // Two rows of the smallest seat need 2 x 83 = 166, more than 100, so one row of four is
        // left. It holds the three guests and one free seat.
        QTest::newRow("short: free seats left out first") << 12 << 3 << 100.0 << 4 << 28 << 0;
        // One row of four has to serve seven guests. Three are drawn and the last seat counts the
        // others: 7 - 3 = 4.
        QTest::newRow("short: guests counted on the last seat") << 8 << 7 << 100.0 << 4 << 28 << 4;
        // Twelve guests make three dense rows, 3 x 95.2 = 285.6, which fits in 400 without smaller
        // avatars.
        QTest::newRow("more guests than seats, all drawn") << 4 << 12 << 400.0 << 12 << 44 << 0;
    }
    void talkFits()
    {
        QFETCH(int, seats);
        QFETCH(int, guests);
        QFETCH(qreal, room);
        QFETCH(int, drawn);
        QFETCH(int, avatar);
        QFETCH(int, more);
        const TalkStage::Fit f = TalkStage::fit(seats, guests, 400, room);
        QCOMPARE(f.drawn, drawn);
        QCOMPARE(f.avatar, avatar);
        QCOMPARE(f.more, more);
        // Rounds up, so a row that is partly filled counts as a row.
        const int rows = (drawn + TalkStage::perRow - 1) / TalkStage::perRow;
        // Two or more rows must fit the room, with 0.01 allowed for rounding. A single row is
        // exempt, since the stage keeps one even when there is too little height for it.
        QVERIFY(rows == 1 || rows * f.cellHeight <= room + 0.01);
    }

    // A stage too short for its seats draws every guest smaller, and counts
    // those it cannot draw on the last seat, whose tap opens the guest list.
    void talkShortStageKeepsGuests()
    {
        TalkStage stage;
        const GuestsState state = stageState("TALK", 6, 0, 8);
        int lists = 0;
        TalkStage::Inputs in{QJsonObject{{"id", "host"}, {"nickname", "Host"}}, {}, {}, "Vaga livre", {}, {}, {}, {}};
        in.onMore = [&lists] { ++lists; };
        // At this height the six guests still fit in two rows, but with avatars below the usual
        // 54.
        stage.resize(400, 330);
        stage.set(state, in);
        QCOMPARE(stage.findChildren<TalkSeat *>(QStringLiteral("talkGuestSeat")).size(), 6);
        for (TalkSeat *seat : stage.seatWidgets())
            QVERIFY(stage.rect().contains(seat->geometry()));
        QVERIFY(stage.fitted().avatar < 54);
        stage.resize(400, 250);
        // A widget that is not on screen gets its resize event only when shown, so set() is called
        // again to fit the seats to the new height.
        stage.set(state, in);
        QCOMPARE(stage.findChildren<TalkSeat *>(QStringLiteral("talkGuestSeat")).size(), 3);
        const auto more = stage.findChildren<TalkSeat *>(QStringLiteral("talkMoreSeat"));
        QCOMPARE(more.size(), 1);
        // One row of four is left: three guests and the counting seat, which stands for the other
        // 6 - 3 = 3.
        QCOMPARE(more.first()->look().more, 3);
        // The stage is shown only now, since the checks above read geometry that set() has already
        // worked out, while the tap is made on an exposed window.
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        tamvo::test::clickThrough(more.first(), more.first()->rect().center());
        QCOMPARE(lists, 1);
    }

    void talkTaps()
    {
        TalkStage stage;
        stage.resize(400, 900);
        QStringList taps;
        int empties = 0;
        TalkStage::Inputs in;
        in.host = QJsonObject{{"id", "host"}, {"nickname", "Host"}};
        // A guest's tap carries the guest's info and the host's does not; the suffix makes that
        // difference visible in the list.
        in.onTap = [&](const QJsonObject &user, const std::optional<GuestInfo> &g) {
            taps << user.value("id").toString() + (g ? "+info" : "");
        };
        in.onEmpty = [&] { ++empties; };
        in.speaking = {"1"};
        stage.set(stageState("TALK", 2), in);
        QTest::mouseClick(stage.hostSeat(), Qt::LeftButton);
        // seatWidgets() holds the guests first, in order, and then the free seats; the host is
        // apart. So index 1 is guest 2, and index 5 is past the two guests and free.
        QTest::mouseClick(stage.seatWidgets()[1], Qt::LeftButton);
        QTest::mouseClick(stage.seatWidgets()[5], Qt::LeftButton);
        QCOMPARE(taps, QStringList({"host", "2+info"}));
        QCOMPARE(empties, 1);
        // Speaking is matched by id: "1" is the first guest, and the ring beside it must stay
        // still.
        QVERIFY(stage.seatWidgets()[0]->ring()->pulsing());
        QVERIFY(!stage.seatWidgets()[1]->ring()->pulsing());
    }

    void ringStopsAtOnce()
    {
        SpeakingRing ring(new QWidget);
        ring.setSpeaking(true);
        QVERIFY(ring.pulsing());
        // The next check follows with no wait between, so the ring may not finish a pulse before
        // it stops.
        ring.setSpeaking(false);
        QVERIFY(!ring.pulsing());
    }

    void tileStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<QStringList>("notice");
        // The seat has a video, but "away" hides it behind the avatar.
        QTest::newRow("away with a video: avatar and notice")
            << "away" << false << 300 << false << false << false
            << QStringList{"Volta logo", "Saiu do app por um instante."};
        // Trouble keeps the video on screen. At 120 wide the notice is one short line, where the
        // 300 wide tile of the next row has room for a title and a text.
        QTest::newRow("trouble, 120 wide: compact notice")
            << "trouble" << false << 120 << false << true << false << QStringList{"Reconectando..."};
        QTest::newRow("trouble, large") << "trouble" << false << 300 << false << true << false
                                        << QStringList{"Problema na conexão", "Tentando reconectar..."};
        // The compact flag shortens the notice even in a wide tile.
        QTest::newRow("compact away") << "away" << false << 300 << true << false << false << QStringList{"Volta logo"};
        // The status wins over pending: the notice already says what is going on, so the spinner
        // stays away.
        QTest::newRow("pending with a status: no spinner") << "trouble" << true << 300 << false << true << false
                                                           << QStringList{"Problema na conexão", "Tentando reconectar..."};
        QTest::newRow("pending") << "" << true << 300 << false << true << true << QStringList{};
    }
    void tileStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, pending);
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(bool, video);
        QFETCH(bool, spinner);
        QFETCH(QStringList, notice);
        GuestTile tile;
        tile.resize(width, 300);
        GuestSeat seat{QJsonObject{{"id", "1"}, {"nickname", "Ana"}}};
        // Each row gets a video source, so where the avatar shows instead, the status is the
        // reason.
        seat.videoSource = &tile;
        seat.makeVideo = [] { return stageFakeVideo(); };
        seat.status = status;
        seat.pending = pending;
        seat.compact = compact;
        tile.set(seat);
        // isVisible() is false for the children of a hidden widget, so the tile has to be shown
        // before the checks below.
        tile.show();
        QCOMPARE(tile.videoShown(), video);
        // The widget must exist even in the away rows: the tile hides the video and does not drop
        // it.
        QCOMPARE(tile.findChild<QWidget *>("fakeVideo")->isVisible(), video);
        // Avatar and video exclude each other, so exactly one of them is visible in each row.
        QCOMPARE(tile.findChild<Avatar *>()->isVisible(), !video);
        QCOMPARE(tile.spinnerShown(), spinner);
        // An empty list in a row means that no notice is shown; its lines are compared only when
        // there is one.
        QCOMPARE(tile.notice()->isVisible(), !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(tile.notice()->lines(), notice);
    }

    void tileTap()
    {
        GuestTile tile;
        tile.resize(100, 100);
        int taps = 0;
        GuestSeat seat{QJsonObject{{"id", "1"}}};
        seat.onTap = [&] { ++taps; };
        tile.set(seat);
        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }
};

TAMVO_TEST_MAIN(TestGuestStage)
#include "tst_guest_stage.moc"
