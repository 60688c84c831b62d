// Battles of three and four broadcasts through the studio's own screens
// against the stand-in service: the invite sheet's format chips, picks,
// sides and random slots, a pick that does not fit refused, all linked, the
// format sheet's start, the stage laid out for the format and its bar moving
// on scripted gifts.
#include "BattleE2eFixture.h"
#include "support/SeenByUser.h"

#include "guests/BattleSeat.h"
#include "guests/BattleStage.h"
#include "ui/BottomSheet.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

using namespace tamvo::app;

namespace {

// The shown child named `name`: a rebuilt sheet leaves its old screen
// hidden until the loop deletes it.
template <typename T = QWidget> T *shownChild(QWidget *in, const QString &name)
{
    for (T *w : in->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

bool clickShown(QWidget *in, const QString &name)
{
    QAbstractButton *b = nullptr;
    if (!QTest::qWaitFor([&] { return (b = shownChild<QAbstractButton>(in, name)) != nullptr; }, 3000))
        return false;
    b->click();
    return true;
}

// Clicks through the window the shown child named `name` once a user sees
// it. The sheet builds its page again as its data comes: it is looked up
// each time.
bool clickSeen(QWidget *in, const QString &name)
{
    QWidget *w = nullptr;
    if (!QTest::qWaitFor([&] { return (w = shownChild(in, name)) && tamvo::test::seenByUser(w); }, 5000))
        return false;
    tamvo::test::clickThrough(w, w->rect().center());
    return true;
}

// Ticks (or unticks) an opponent's box on the invite sheet.
bool tickOpponent(QWidget *sheet, const QString &streamerId)
{
    QWidget *row = nullptr;
    return QTest::qWaitFor([&] { return (row = shownChild(sheet, "battleOpponent_" + streamerId)) != nullptr; }, 3000)
        && clickShown(row, "battlePick");
}

} // namespace

class TestBattleFormats : public QObject, BattleE2eFixture {
    Q_OBJECT

    // On air, the invite sheet on the battle screen with `format`'s chip
    // chosen, the opponents loaded and `picks` ticked.
    BattleInviteSheet *sheetOn(LiveStudio *&studio, const QString &format, const QStringList &picks)
    {
        if (!(studio = onAir()))
            return nullptr;
        studio->openBattle();
        BattleInviteSheet *sheet = inviteSheet(studio);
        if (!sheet || !clickShown(sheet, "battleChoice_battle") || !clickShown(sheet, "battleFormat_" + format))
            return nullptr;
        if (!QTest::qWaitFor([&] { return shownChild(sheet, "battleOpponent_5"); }, 5000))
            return nullptr;
        for (const QString &id : picks)
            if (!tickOpponent(sheet, id))
                return nullptr;
        return sheet;
    }
    // The menu's start, then the format sheet's row whose title and subtitle read so.
    bool startWith(LiveStudio *studio, const QString &title, const QString &subtitle)
    {
        menu(studio, "start");
        BottomSheet *format = nullptr;
        if (!QTest::qWaitFor([&] { return (format = shownChild<BottomSheet>(studio->window(), "battleFormat")) != nullptr; }, 3000))
            return false;
        for (QPushButton *row : format->findChildren<QPushButton *>()) {
            auto *t = row->findChild<QLabel *>("battleRowTitle");
            auto *s = row->findChild<QLabel *>("battleRowSubtitle");
            if (row->objectName().startsWith("battleRow_") && t && t->text() == title && s && s->text() == subtitle) {
                row->click();
                return true;
            }
        }
        return false;
    }
    QJsonObject lastBody(const QString &path) { return tamvo::test::bodyOf(service.requests("POST", path).last()); }

private slots:
    void initTestCase() { startService(); }
    void init()
    {
        resetService();
        service.set({{"battleSeconds", 120}});
        for (const char *id : {"101", "102", "103"})
            script(id, "accept", "accept", 200);
    }
    void cleanup()
    {
        closeWindow();
        AppTheme::instance()->set(ThemeMode::dark);
    }

    // The invite sheet, opened through the window in either theme, is made
    // of the app's own elements as its picture shows: format chips rounded
    // and dark on the dark sheet, the chosen one (one against one) lit; a back arrow of the
    // size of the others that leads back; "Chamar" an outlined button; the
    // main button drawn at full strength.
    void inviteSheetLooks_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void inviteSheetLooks()
    {
        QFETCH(bool, light);
        AppTheme::instance()->set(light ? ThemeMode::light : ThemeMode::dark);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        QVERIFY(clickSeen(studio, "studioBattle"));
        BattleInviteSheet *sheet = inviteSheet(studio);
        QVERIFY(sheet);
        QVERIFY(clickSeen(sheet, "battleChoice_battle"));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = shownChild(sheet, "battleOpponent_3")) && shownChild(sheet, "battleOpponent_5"));
        TAMVO_VERIFY_SEEN(row); // what the rebuilt screen queued has run

        const QImage picture = sheet->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor panel = QColor::fromRgb(0x14141C);
        const auto box = [](const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); };
        const auto near = [](QColor a, QColor b, int by) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= by;
        };
        // Rounded: the panel shows at a chip's corner; dark inside in either theme.
        QStringList chips;
        for (QWidget *c : sheet->findChildren<QWidget *>())
            if (c->objectName().startsWith("battleFormat_") && c->isVisible())
                chips << c->objectName();
        QCOMPARE(chips.size(), 5);
        for (const QString &name : chips) {
            const QRect r = box(shownChild(sheet, name));
            const QColor corner = picture.pixelColor(r.left() + 1, r.top() + 1);
            QVERIFY2(near(corner, panel, 24), qPrintable(name + " corner " + corner.name()));
            const QColor inside = picture.pixelColor(r.left() + r.height() / 2, r.top() + 4);
            QVERIFY2(qGray(inside.rgb()) < 90, qPrintable(name + " inside " + inside.name()));
            const bool lit = inside.red() - inside.blue() > 25;
            QVERIFY2(lit == (name == "battleFormat_2_SOLO"), qPrintable(name + " fill " + inside.name()));
        }
        // The back arrow: a glyph of the pages' size, bright on the sheet.
        QWidget *back = shownChild(sheet, "battleInviteBack");
        TAMVO_VERIFY_SEEN(back);
        int bright = 0;
        const QRect b = box(back);
        for (int y = b.top(); y <= b.bottom(); ++y)
            for (int x = b.left(); x <= b.right(); ++x)
                bright += qGray(picture.pixel(x, y)) > 160;
        QVERIFY2(bright > 40, qPrintable(QString("%1 bright pixels in the back arrow").arg(bright)));
        // "Chamar": an outline at its left end, beside no text.
        QWidget *call = shownChild(row, "battleCall");
        TAMVO_VERIFY_SEEN(call);
        const QRect c = box(call);
        int edge = 0;
        for (int x = c.left(); x <= c.left() + 2; ++x)
            edge += !near(picture.pixelColor(x, c.center().y()), panel, 24);
        QVERIFY2(edge > 0, "Chamar has no outline");
        // The main button at full strength: its red end is the brand red.
        QWidget *main = shownChild(sheet, "battleInviteMain");
        TAMVO_VERIFY_SEEN(main);
        int red = 0;
        const QRect m = box(main);
        for (int x = m.left(); x <= m.right(); ++x) {
            const QColor px = picture.pixelColor(x, m.center().y());
            red = std::max(red, px.red() - px.green());
        }
        QVERIFY2(red > 170, qPrintable(QString("the main button's red end is %1 redder than green").arg(red)));

        // The arrow leads back to the choice.
        QVERIFY(clickSeen(sheet, "battleInviteBack"));
        QTRY_VERIFY(shownChild(sheet, "battleChoice_battle"));
        QCOMPARE(sheet->mode(), QString());
    }

    // Two against one: Luna with me, the slot against us drawn; then the
    // format sheet keeps her on my side and her gifts fill my half of the bar.
    void threeInTeams()
    {
        LiveStudio *studio = nullptr;
        BattleInviteSheet *sheet = sheetOn(studio, "3_TEAMS", {"3", "5"});
        QVERIFY(sheet);
        QWidget *bia = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (bia = shownChild(sheet, "battleOpponent_5")) && shownChild(bia, "battleSideWith"); }, 3000));
        QVERIFY(clickShown(bia, "battleSideWith"));
        QVERIFY(clickShown(sheet, "battleInviteMain")); // three on my side: not a 2 against 1
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("No 2 contra 1, escolha 1 pessoa para o seu time e 1 contra, ou 2 contra você."); }, 3000));
        QCOMPARE(service.requests("POST", "/live/battle").size(), 0);

        QVERIFY(tickOpponent(sheet, "5"));
        QVERIFY(QTest::qWaitFor([&] { return sheet->picked() == QStringList{"3"}; }, 3000));
        QCOMPARE(sheet->mainLabel(), QString("Enviar convites (1 sorteados)"));
        QVERIFY(clickShown(sheet, "battleInviteMain"));
        QVERIFY(QTest::qWaitFor([&] { return studio->state().pendingBattle.has_value(); }, 5000));
        const QJsonObject sent = lastBody("/live/battle");
        QCOMPARE(sent.value("kind").toString(), QString("teams"));
        const QJsonArray invites = sent.value("invites").toArray();
        QCOMPARE(invites.size(), 2);
        QCOMPARE(invites[0].toObject(), (QJsonObject{{"StreamerId", "3"}, {"team", 0}}));
        QCOMPARE(invites[1].toObject(), (QJsonObject{{"random", true}, {"team", 1}}));

        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        const QString me = studio->liveId();
        QStringList others = battleOtherLiveIds(studio->state().battle, me);
        QCOMPARE(others.size(), 2);
        QVERIFY(others.removeOne("101"));
        const QString drawn = others.first();

        QVERIFY(startWith(studio, "2 contra 1", "Seu time: Luna"));
        const QString startPath = QString("/live/battle/%1/start").arg(battleIdText(studio->state().battle->value("id")));
        QVERIFY(QTest::qWaitFor([&] { return service.requests("POST", startPath).size() == 1; }, 3000));
        const QJsonObject start = lastBody(startPath);
        QCOMPARE(start.value("teams").toObject(), (QJsonObject{{me, 0}, {"101", 0}, {drawn, 1}}));
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "ACTIVE"; }, 5000));

        // My team in the left column, the drawn live alone on the right.
        auto *stage = studio->findChild<BattleStage *>();
        auto *bar = stage->findChild<BattleScoreBar *>();
        QVERIFY(QTest::qWaitFor([&] { return bar->isVisible() && stage->seatOf(drawn) && stage->seatOf("101") && stage->seatOf(me); }, 3000));
        QVERIFY(!stage->findChild<BattleMultiScoreBar *>()->isVisible());
        QCOMPARE(stage->seatOf("101")->x(), stage->seatOf(me)->x());
        QVERIFY(stage->seatOf(drawn)->x() > stage->seatOf(me)->x() + stage->seatOf(me)->width() / 2);
        QCOMPARE(stage->seatOf(drawn)->height(), stage->seatRowHeight());
        QVERIFY(stage->seatOf("101")->height() <= stage->seatRowHeight() / 2);

        act(drawn, "gift", {{"to", drawn}, {"userId", 312}});
        QVERIFY(QTest::qWaitFor([&] { return bar->targetShare() < 0.1; }, 5000));
        act("101", "gift", {{"to", "101"}, {"userId", 312}});
        act("101", "gift", {{"to", "101"}, {"userId", 312}});
        QVERIFY(QTest::qWaitFor([&] { return bar->targetShare() > 0.6; }, 5000));
        QCOMPARE(stage->findChild<BattleMvps *>("battleMvpsLeft")->entries().size(), 1);
        QCOMPARE(stage->findChild<BattleMvps *>("battleMvpsRight")->entries().size(), 1);
    }

    // Four each for itself: two picks and the last slot drawn; the gifts of
    // one live widen its own colour on the multi-colour bar.
    void fourEachForItself()
    {
        LiveStudio *studio = nullptr;
        BattleInviteSheet *sheet = sheetOn(studio, "4_SOLO", {"3", "4"});
        QVERIFY(sheet);
        QVERIFY(!shownChild(sheet, "battleSideWith")); // no sides without teams
        QVERIFY(clickShown(sheet, "battleInviteMain"));
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        const QJsonObject sent = lastBody("/live/battle");
        QCOMPARE(sent.value("kind").toString(), QString("solo"));
        QCOMPARE(sent.value("invites").toArray().size(), 3);
        QVERIFY(sent.value("invites").toArray().at(2).toObject().value("random").toBool());
        const QString me = studio->liveId();
        QStringList others = battleOtherLiveIds(studio->state().battle, me);
        others.sort();
        QCOMPARE(others, (QStringList{"101", "102", "103"}));

        QVERIFY(startWith(studio, "Cada um por si (4)", "Quem receber mais moedas vence."));
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "ACTIVE"; }, 5000));
        auto *stage = studio->findChild<BattleStage *>();
        auto *multi = stage->findChild<BattleMultiScoreBar *>();
        QVERIFY(QTest::qWaitFor([&] { return stage->isVisible() && multi->isVisible(); }, 3000));
        QVERIFY(!stage->findChild<BattleScoreBar *>()->isVisible());
        QSet<QRgb> colours;
        for (const QString &id : QStringList{me, "101", "102", "103"}) {
            QVERIFY(stage->seatOf(id));
            QVERIFY(stage->seatOf(id)->look().color);
            colours.insert(stage->seatOf(id)->look().color->rgba());
        }
        QCOMPARE(colours.size(), 4);

        int drawnAt = -1;
        const QList<QJsonObject> order = battleOrder(studio->state().battle, me);
        for (int i = 0; i < order.size(); ++i)
            if (battleIdText(order[i].value("liveId")) == "103")
                drawnAt = i;
        QVERIFY(drawnAt >= 0);
        act("103", "gift", {{"to", "103"}, {"userId", 312}});
        // Every segment keeps a tenth of the bar: all the coins give 0.7.
        QVERIFY(QTest::qWaitFor([&] { return multi->shares().value(drawnAt) > 0.69; }, 5000));
        QCOMPARE(stage->seatOf("103")->look().mvps->size(), 1);
        act("101", "gift", {{"to", "101"}, {"userId", 312}});
        QVERIFY(QTest::qWaitFor([&] { return multi->shares().value(drawnAt) < 0.41; }, 5000));
    }
};

TAMVO_TEST_MAIN(TestBattleFormats)
#include "tst_battle_formats.moc"
