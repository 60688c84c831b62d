// The on-air studio laid out at a phone's size and a wide one, with guests
// seated and a battle run by the stand-in: the grid at its own height, every
// seat of the conversation drawn and answering a click, the battle stage
// whole in its box, and the control column beside the chat, never over the
// stage.
#include "support/SeenByUser.h"
#include "guests/BattleE2eFixture.h"

#include "guests/BattleStage.h"
#include "guests/GuestStage.h"
#include "guests/GuestTile.h"
#include "guests/GuestsState.h"
#include "live/LiveOverlay.h"
#include "media/LiveMediaPublisher.h"
#include "ui/BottomSheet.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QWheelEvent>

using namespace tamvo::app;

class TestStudioScreen : public QObject, BattleE2eFixture {
    Q_OBJECT

    // A scripted guest's act on the studio's broadcast.
    void guest(LiveStudio *studio, int userId, const QString &what, QJsonObject extra = {})
    {
        extra["liveId"] = studio->liveId();
        extra["userId"] = userId;
        extra["act"] = what;
        int status = 0;
        service.call("POST", "/__test/guests/act", extra, &status);
        QCOMPARE(status, 200);
    }

    static QRect onWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

    static QList<QAbstractButton *> airButtons(LiveStudio *studio)
    {
        return studio->findChild<QWidget *>("studioAirControls")->findChildren<QAbstractButton *>();
    }

    // The part of the control column a user sees: the scroll view's box.
    QRect controlsBox(LiveStudio *studio)
    {
        auto *scroll = studio->findChild<QWidget *>("studioControlsScroll");
        return scroll && scroll->isVisible() ? onWindow(scroll) : QRect();
    }

private slots:
    void initTestCase() { startService(); }
    void init() { resetService(); }
    void cleanup() { closeWindow(); }

    void sizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("phone") << QSize(480, 860);
        QTest::newRow("wide") << QSize(1280, 800);
    }

    // Four seats of a grid take the height the layout gives them, with the
    // controls below the grid and a bottom button in reach.
    void grid_data() { sizes_data(); }
    void grid()
    {
        QFETCH(QSize, window);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        guest(studio, 301, "layout", {{"layout", "GRID4"}});
        for (int id : {301, 302, 303})
            guest(studio, id, "sit", {{"tone", false}});
        QTRY_VERIFY(studio->state().guests && studio->state().guests->guests.size() == 3);
        auto *grid = studio->findChild<GuestGrid *>();
        TAMVO_TRY_VERIFY_SEEN(grid);
        const int expected = int(GuestGrid::heightOn(4, QSizeF(window)));
        QTRY_COMPARE(grid->height(), expected);
        QTRY_COMPARE(grid->findChildren<GuestTile *>().size(), 4);
        const QRect controls = controlsBox(studio);
        QVERIFY(!controls.isEmpty());
        QVERIFY(!controls.intersects(onWindow(grid)));
        QVERIFY(QRect(QPoint(), window).contains(controls));
        // The lowest button shows first and answers a click.
        auto *camera = studio->findChild<QWidget *>("studioAirControls")->findChild<QAbstractButton *>("studioCamera");
        QVERIFY2(controls.contains(onWindow(camera).center()),
                 qPrintable(QString("controls %1,%2 %3x%4, camera %5,%6 %7x%8")
                                .arg(controls.x()).arg(controls.y()).arg(controls.width()).arg(controls.height())
                                .arg(onWindow(camera).x()).arg(onWindow(camera).y()).arg(camera->width()).arg(camera->height())));
        const bool before = studio->publisher()->video;
        QTest::mouseClick(camera, Qt::LeftButton, {}, camera->rect().center());
        QTRY_COMPARE(studio->publisher()->video, !before);
    }

    // Without guests every on-air button is in view, whole, the column over
    // no part of the pills or the chat input.
    void controls_data() { sizes_data(); }
    void controls()
    {
        QFETCH(QSize, window);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        const QList<QAbstractButton *> buttons = airButtons(studio);
        QCOMPARE(buttons.size(), 9);
        for (QAbstractButton *b : buttons)
            TAMVO_TRY_VERIFY_SEEN(b);
        const QRect input = onWindow(studio->findChild<QWidget *>("studioChatInput"));
        QVERIFY(controlsBox(studio).bottom() < input.top());
    }

    // Six guests talking: six seats drawn inside the stage, each opening the
    // streamer's menu on that guest.
    void talk_data() { sizes_data(); }
    void talk()
    {
        QFETCH(QSize, window);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        guest(studio, 301, "layout", {{"layout", "TALK"}});
        const QList<int> ids = {301, 302, 303, 304, 305, 306};
        for (int id : ids)
            guest(studio, id, "sit", {{"tone", false}});
        QTRY_VERIFY(studio->state().guests && studio->state().guests->guests.size() == 6);
        auto *talk = studio->findChild<TalkStage *>();
        TAMVO_TRY_VERIFY_SEEN(talk);
        QList<TalkSeat *> seated;
        QTRY_COMPARE((seated = talk->findChildren<TalkSeat *>("talkGuestSeat")).size(), 6);
        const QRect stage = onWindow(studio->findChild<QWidget *>("studioStageArea"));
        const QRect controls = controlsBox(studio);
        QStringList tapped;
        for (TalkSeat *seat : seated) {
            TAMVO_VERIFY_SEEN(seat);
            const QRect box = onWindow(seat);
            QVERIFY2(stage.contains(box), qPrintable(QString("seat %1,%2 %3x%4 outside the stage").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
            QVERIFY(!controls.intersects(box));
            QTest::mouseClick(seat, Qt::LeftButton, {}, seat->rect().center());
            BottomSheet *menu = nullptr;
            QTRY_VERIFY((menu = studio->window()->findChild<BottomSheet *>("hostGuestMenu")) && menu->isVisible());
            tapped << seat->look().user.value("id").toVariant().toString();
            menu->dismiss();
            QTRY_VERIFY(!studio->window()->findChild<BottomSheet *>("hostGuestMenu"));
        }
        QCOMPARE(tapped, QStringList({"301", "302", "303", "304", "305", "306"}));
    }

    // A horizontal drag over the on-air screen, as a finger clears it.
    void dragAcross(LiveStudio *studio, int dx)
    {
        QWidget *on = studio->findChild<QWidget *>("studioOnAir");
        const QPoint from(on->width() / 2 - dx / 2, on->height() / 3);
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i) {
            QTest::qWait(40);
            const QPointF at(from + QPoint(dx * i / 6, 0));
            QMouseEvent move(QEvent::MouseMove, at, on->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(on, &move);
        }
        QTest::qWait(150);
        QTest::mouseRelease(on, Qt::LeftButton, {}, from + QPoint(dx, 0));
    }

    // Takes the studio into one of the states of the control table.
    void reach(LiveStudio *studio, const QString &state)
    {
        if (state == "requests") {
            for (int id : {301, 302})
                guest(studio, id, "request");
            QTRY_COMPARE(studio->state().requests.size(), 2);
            return;
        }
        if (state == "invite three") {
            BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
            QVERIFY(sheet);
            QTRY_VERIFY(sheet->findChild<QWidget *>("battleOpponent_4"));
            sheet->setFormat({3, "SOLO"});
            sheet->togglePick("3");
            sheet->togglePick("4");
            sheet->inviteMany();
            QTRY_VERIFY(studio->state().pendingBattle);
            return;
        }
        if (state == "none")
            return;
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        sheet->invite(QString("3"));
        if (state == "invite two") {
            QTRY_VERIFY(studio->state().pendingBattle);
            return;
        }
        QTRY_COMPARE(status(studio), QString("LINKED"));
        if (state == "linked")
            return;
        menu(studio, "start");
        if (state == "start asked") {
            QTRY_COMPARE(battleRequest(studio->state().battle, studio->liveId()), QString("mine"));
            return;
        }
        QTRY_COMPARE(status(studio), QString("ACTIVE"));
        if (state == "result")
            QTRY_COMPARE_WITH_TIMEOUT(status(studio), QString("RESULT"), 8000);
    }

    // The control buttons and pills by the studio's state: the battle
    // button's icon, label and highlight, the guests button's red count, and
    // the battle pills, which leave with the overlay when it is cleared.
    void controlStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("linkIcon");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("pill");
        QTest::newRow("nothing") << "none" << "Batalha ou live juntos" << false << false << "" << "";
        QTest::newRow("guest requests") << "requests" << "Batalha ou live juntos" << false << false << "2" << "";
        QTest::newRow("invitation of two") << "invite two" << "Cancelar convite" << false << true << "" << "studioBattleInvitePill";
        QTest::newRow("invitations of three") << "invite three" << "Convites" << false << true << "" << "studioBattleInvitePill";
        QTest::newRow("linked") << "linked" << "Conectados" << true << true << "" << "";
        QTest::newRow("start asked") << "start asked" << "Conectados" << true << true << "" << "studioBattleWaitPill";
        QTest::newRow("scoring") << "scoring" << "Batalha" << false << true << "" << "";
        QTest::newRow("result") << "result" << "Batalha" << false << true << "" << "";
    }
    void controlStates()
    {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QFETCH(bool, linkIcon);
        QFETCH(bool, lit);
        QFETCH(QString, count);
        QFETCH(QString, pill);
        service.set({{"battleSeconds", 2}, {"battleResultMs", 60000}});
        // Opponents that keep an invitation or a start request waiting, or answer at once.
        const bool waits = state.startsWith("invite") || state == "start asked";
        script("101", waits && state != "start asked" ? "ignore" : "accept", state == "start asked" ? "ignore" : "accept", 0);
        script("102", "ignore", "ignore", 0);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        reach(studio, state);
        if (QTest::currentTestFailed())
            return;
        auto *battle = studio->findChild<LiveRoundButton *>("studioBattle");
        QTRY_COMPARE(battle->toolTip(), label);
        QCOMPARE(battle->glyph(), char16_t(linkIcon ? 0xf223 : 0xea0b));
        QCOMPARE(battle->highlighted(), lit);
        auto *guests = studio->findChild<QWidget *>("studioGuests");
        QWidget *badge = guests->findChild<QWidget *>("studioGuestsCount");
        QTRY_COMPARE(badge->isVisible(), !count.isEmpty());
        if (!count.isEmpty()) {
            QTRY_COMPARE(badge->accessibleName(), count);
            QVERIFY(guests->rect().contains(badge->geometry()));
        }
        for (const char *name : {"studioBattleInvitePill", "studioBattleWaitPill"}) {
            QWidget *p = studio->findChild<QWidget *>(name);
            // The screen draws on the next turn of the loop after the state changed.
            QTRY_COMPARE(p->isVisible(), pill == name);
        }
        if (pill.isEmpty())
            return;
        QWidget *shown = studio->findChild<QWidget *>(pill);
        QVERIFY(shown->findChild<QWidget *>("studioPillIcon"));
        QVERIFY(!shown->accessibleName().isEmpty());
        dragAcross(studio, 80);
        QTRY_COMPARE(studio->state().clear, 1);
        QTRY_VERIFY(shown->x() >= shown->width()); // slid out of its place
        dragAcross(studio, -80);
        QTRY_COMPARE(studio->state().clear, 0);
        QTRY_COMPARE(shown->x(), 0);
    }

    // An opponent who accepts at once: the link's event reaches the studio
    // before the invitation's own reply, which then must not bring back a
    // pill waiting for an answer already given.
    void anInvitationAnsweredAtOnceLeavesNoWaitingPill()
    {
        script("101", "accept", "ignore", 0);
        service.set({{"replyDelayMs", QJsonObject{{"/live/battle", 700}}}});
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        const auto tap = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
        auto *battleButton = studio->findChild<QWidget *>("studioBattle");
        TAMVO_TRY_VERIFY_SEEN(battleButton);
        tap(battleButton);
        QPointer<BattleInviteSheet> sheet = inviteSheet(studio);
        QVERIFY(sheet);
        // The sheet builds its page again as the opponents load: a control is
        // looked up each time until a user sees it, then tapped.
        const auto tapSeen = [&](const char *row, const char *button) {
            QPointer<QWidget> w;
            const bool seen = QTest::qWaitFor([&] {
                QWidget *r = sheet ? sheet->findChild<QWidget *>(row) : nullptr;
                w = r && button ? r->findChild<QWidget *>(button) : r;
                if (!w)
                    return false;
                tamvo::test::scrollIntoView(w);
                return tamvo::test::seenByUser(w);
            }, 5000);
            if (seen)
                tap(w);
            return seen;
        };
        QVERIFY(tapSeen("battleChoice_battle", nullptr));
        QVERIFY(tapSeen("battleOpponent_3", "battleCall"));
        QTRY_COMPARE(status(studio), QString("LINKED"));
        // The reply came after the link: the sheet closes with it.
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTRY_COMPARE(studio->findChild<LiveRoundButton *>("studioBattle")->toolTip(), QString("Conectados"));
        QVERIFY(!studio->findChild<QWidget *>("studioBattleInvitePill")->isVisible());
        QVERIFY(!studio->state().pendingBattle);
    }

    // Viewers' likes float hearts at the right above the chat, and the
    // window's picture shows them there, on a phone and on a wide window.
    void heartsRise_data() { tamvo::test::heartsWindowRows(); }
    void heartsRise()
    {
        QFETCH(QSize, window);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        auto *hearts = studio->findChild<FloatingHearts *>("studioHearts");
        QVERIFY(hearts);
        const int before = tamvo::test::heartPixelsSeen(hearts);
        int status = 0;
        service.call("POST", "/__test/studio/viewer", {{"liveId", studio->liveId()}, {"userId", 309}, {"act", "like"}, {"count", 3}}, &status);
        QCOMPARE(status, 200);
        QTRY_VERIFY(hearts->count() > 0);
        QString why;
        QVERIFY2(tamvo::test::heartsRiseSeen(hearts, before, &why), qPrintable(why));
    }

    // Turns the wheel over the control column: up for positive notches.
    void wheelControls(LiveStudio *studio, int notches)
    {
        QWidget *view = studio->findChild<QScrollArea *>("studioControlsScroll")->viewport();
        const QPointF at = view->rect().center();
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent wheel(at, view->mapToGlobal(at), {}, QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
    }

    // Through a pairing and a battle the battle button comes into view at
    // each new state, though the column was scrolled to its bottom before;
    // while buttons lie above, a chevron at the column's top says so and a
    // click on it scrolls up to them.
    void battleButtonInView_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("phone") << QSize(480, 860);
        QTest::newRow("wide") << QSize(1280, 800);
        QTest::newRow("large") << QSize(1600, 1000);
    }
    void battleButtonInView()
    {
        QFETCH(QSize, window);
        service.set({{"battleSeconds", 2}, {"battleResultMs", 60000}});
        script("101", "ignore", "accept", 0);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        auto *battleButton = studio->findChild<QAbstractButton *>("studioBattle");
        auto *scroll = studio->findChild<QScrollArea *>("studioControlsScroll");
        QVERIFY(battleButton && scroll);
        const auto scrolledDown = [&] {
            wheelControls(studio, -12);
            const QScrollBar *bar = scroll->verticalScrollBar();
            return bar->value() == bar->maximum();
        };
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        sheet->invite(QString("3"));
        QTRY_VERIFY(studio->state().pendingBattle);
        TAMVO_TRY_VERIFY_SEEN(battleButton);

        QVERIFY(scrolledDown());
        act("101", "accept");
        QTRY_COMPARE(status(studio), QString("LINKED"));
        TAMVO_TRY_VERIFY_SEEN(battleButton);

        // The stage takes the height: the column is cut, and scrolled to its
        // bottom it shows the chevron above its buttons.
        QVERIFY(scrolledDown());
        auto *more = studio->findChild<QAbstractButton *>("studioControlsMore");
        QVERIFY(more);
        TAMVO_TRY_VERIFY_SEEN(more);
        const QRect chevron(more->mapTo(more->window(), QPoint()), more->size());
        const QImage picture = more->window()->grab().toImage();
        int white = 0;
        for (int y = chevron.top(); y <= chevron.bottom(); ++y)
            for (int x = chevron.left(); x <= chevron.right(); ++x)
                white += qGray(picture.pixel(x, y)) > 200;
        QVERIFY2(white > 10, qPrintable(QString("%1 white pixels in the chevron").arg(white)));
        auto *top = studio->findChild<QAbstractButton *>("studioGuests");
        QVERIFY(!tamvo::test::seenByUser(top));
        for (int i = 0; i < 6 && !tamvo::test::seenByUser(top); ++i)
            tamvo::test::clickThrough(more, more->rect().center());
        TAMVO_VERIFY_SEEN(top);
        QVERIFY(!tamvo::test::seenByUser(more)); // nothing more above

        QVERIFY(scrolledDown());
        menu(studio, "start");
        QTRY_COMPARE(status(studio), QString("ACTIVE"));
        TAMVO_TRY_VERIFY_SEEN(battleButton);

        QVERIFY(scrolledDown());
        QTRY_COMPARE_WITH_TIMEOUT(status(studio), QString("RESULT"), 8000);
        TAMVO_TRY_VERIFY_SEEN(battleButton);
    }

    // The rates come with the guest state: a grid of two sends the
    // streamer's half at the state's 500, not at the start reply's 450.
    void tierFromGuestState()
    {
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        guest(studio, 301, "layout", {{"layout", "GRID2"}});
        QTRY_COMPARE(studio->publisher()->tier, QString("half"));
        QCOMPARE(studio->publisher()->kbps.value("half"), 500);
        QCOMPARE(studio->publisher()->kbps.value("full"), 1500);
    }

    // Away and back at once while the first answer is slow: the second flag
    // waits for it, so the service ends with the streamer back.
    void awayAndBackInOrder()
    {
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        const QString id = studio->liveId();
        QList<bool> pushed;
        Realtime::instance()->on("live:guests", studio, [&](const QJsonValue &p) {
            if (auto s = GuestsState::from(p); s && s->liveId == id)
                pushed.append(s->hostAway);
        });
        service.set({{"delayMs", QJsonObject{{"/live/:id/guests/media", QJsonArray{400}}}}});
        studio->appLifecycle(true);
        studio->appLifecycle(false);
        QTRY_COMPARE(pushed.size(), 2);
        QCOMPARE(pushed, QList<bool>({true, false}));
        const QJsonArray sent = service.requests("PUT", "/live/" + id + "/guests/media");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(tamvo::test::bodyOf(sent.at(1)), tamvo::test::json(R"({"away":false})"));
    }

    // A scoring battle: bar, seats and the gifters row inside the stage's
    // box, which ends above the chat; no control over the other side's video.
    void battle_data() { sizes_data(); }
    void battle()
    {
        QFETCH(QSize, window);
        script("101", "accept", "accept", 0);
        LiveStudio *studio = onAir(window);
        QVERIFY(studio);
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        sheet->invite(QString("3"));
        QTRY_COMPARE(status(studio), QString("LINKED"));
        menu(studio, "start");
        QTRY_COMPARE(status(studio), QString("ACTIVE"));
        auto *stage = studio->findChild<BattleStage *>();
        TAMVO_TRY_VERIFY_SEEN(stage);
        auto *gifters = stage->findChild<QWidget *>("battleMvpsLeft");
        TAMVO_TRY_VERIFY_SEEN(gifters);
        const QRect box = onWindow(stage);
        QVERIFY(QRect(QPoint(), window).contains(box));
        QVERIFY(box.contains(onWindow(gifters)));
        QVERIFY(box.contains(onWindow(stage->findChild<QWidget *>("battleMvpsRight"))));
        QVERIFY(box.contains(onWindow(stage->seatOf("101"))));
        const QRect controls = controlsBox(studio);
        QVERIFY(!controls.isEmpty());
        QVERIFY(!controls.intersects(box));
        QVERIFY(onWindow(studio->findChild<QWidget *>("studioChat")).top() >= box.bottom());
        // Below the stage the column shows whole buttons from the bottom and
        // scrolls up to the battle button.
        // The column settles once the battle's stage has taken its height.
        const auto halfHidden = [&]() -> QString {
            const QRect view = onWindow(studio->findChild<QScrollArea *>("studioControlsScroll")->viewport());
            for (QAbstractButton *b : airButtons(studio))
                if (!tamvo::test::seenByUser(b) && view.intersects(onWindow(b)))
                    return tamvo::test::unseenWhy(b);
            return {};
        };
        QTRY_VERIFY2(halfHidden().isEmpty(), qPrintable(halfHidden()));
        int seen = 0;
        for (QAbstractButton *b : airButtons(studio))
            seen += tamvo::test::seenByUser(b) ? 1 : 0;
        QVERIFY(seen >= 3);
        auto *battleButton = studio->findChild<QAbstractButton *>("studioBattle");
        QWidget *view = studio->findChild<QScrollArea *>("studioControlsScroll")->viewport();
        for (int i = 0; i < 10 && !tamvo::test::seenByUser(battleButton); ++i) {
            const QPointF at = view->rect().center();
            QWheelEvent wheel(at, view->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        TAMVO_VERIFY_SEEN(battleButton);

        // The own guests over my seat: one alone is a full seat with the own
        // side's colour; two are compact, rounded 8 and framed, without it.
        guest(studio, 301, "sit", {{"tone", false}});
        GuestTile *one = nullptr;
        QTRY_VERIFY((one = stage->findChild<GuestTile *>("ownGuestTile")));
        TAMVO_TRY_VERIFY_SEEN(one);
        QVERIFY(!one->seat().compact);
        QVERIFY(one->seat().teamColor == GuestColors::ownSide());
        QVERIFY(!one->seat().coins);
        guest(studio, 302, "sit", {{"tone", false}});
        QTRY_COMPARE(stage->findChildren<GuestTile *>("ownGuestTile").size(), 2);
        for (GuestTile *tile : stage->findChildren<GuestTile *>("ownGuestTile")) {
            QTRY_VERIFY(tile->seat().compact);
            QCOMPARE(tile->radius(), 8.0);
            QVERIFY(tile->seat().framed);
            QVERIFY(!tile->seat().teamColor);
            QVERIFY(box.contains(onWindow(tile)));
        }
    }
};

TAMVO_TEST_MAIN(TestStudioScreen)
#include "tst_studio_screen.moc"
