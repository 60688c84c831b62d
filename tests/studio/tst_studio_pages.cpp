// The streamer's side pages against the stand-in service: becoming a
// streamer (unconfirmed e-mail, refused and accepted CPF, the ready face
// opening the studio in its place), removing moderators, blocked words; and
// the usual schedule as one table in a fixed time zone.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/I18n.h"
#include "core/LiveSchedule.h"
#include "core/Session.h"
#include "studio/GoLive.h"
#include "studio/LiveStudio.h"
#include "studio/StreamerTools.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimeZone>
#include <memory>

using namespace tamvo::app;

namespace {
// The schedule rows are date strings without an offset, which Qt reads as local time, so their
// weekdays and half-hour slots hold only in a known zone. It is handed to the main macro at the
// end of the file rather than called from a test.
void fixTimeZone()
{
    // The schedule is local time; every run reads it in one zone.
    qputenv("TZ", "America/Sao_Paulo");
    qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
}
} // namespace

// One service runs for the whole class: initTestCase starts it and init resets it before each test
// and each data row. The page tests sign in first, which fills the navigator, and only then push
// their page. The schedule and duration tables call LiveSchedule directly and need no sign-in.
class TestStudioPages : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;

    // Needs a signed-in navigator, since nav is empty until then. The returned pointer is only
    // borrowed: once the page has left the stack it must not be used, which is why becomeStreamer
    // stops touching it after opening the studio.
    template <typename Page> Page *pushed()
    {
        auto *page = new Page;
        nav->push(page);
        return page;
    }

private slots:
    // The order matters: the service has to be up before its environment is exported, and that
    // environment has to be in place before Api::init. A failed start returns here, and Qt Test
    // then skips the tests.
    void initTestCase()
    {
        AppTheme::loadFonts();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    // Request counts below, such as the three streamer POSTs, start from this reset. The expected
    // texts are Portuguese, so the language is set each time, and the recorded texts are cleared
    // so that a message from an earlier test cannot satisfy a later check.
    void init()
    {
        service.reset();
        I18n::instance()->set("pt");
        tamvo::test::ShownTexts::instance()->texts.clear();
    }

    // Runs after a failed test too, so a check that returns early does not leave its pages to the
    // next one.
    void cleanup() { nav.reset(); }

    // Letters and a 12th digit never reach the field; the service's refusals
    // are shown and the form stays; an accepted CPF turns the page into the
    // ready face, whose button opens the studio in the page's place.
    void becomeStreamer()
    {
        QVERIFY(tamvo::test::signInWithNavigator(service, "ana@tamvo.test", nav));
        auto *page = pushed<GoLive>();
        QVERIFY(page->findChild<QWidget *>("goLiveForm"));
        QLineEdit *cpf = page->cpfField()->lineEdit();
        // Dropping the letter leaves 529982247255, twelve digits; the last 5 is then refused,
        // which gives 52998224725.
        tamvo::test::type(cpf, "52a9982247255");
        QCOMPARE(cpf->text(), QString("52998224725"));
        // Eleven digits but a wrong last check digit, so the length alone cannot be the reason for
        // this refusal.
        cpf->setText("52998224724");
        page->findChild<QAbstractButton *>("goLiveBecome")->click();
        QTRY_VERIFY(tamvo::test::shown("Este CPF não é válido. Confira os números."));
        // The refusal must release the page, because the next steps press the same button again.
        QVERIFY(!page->busy());
        cpf->setText("123");
        page->findChild<QAbstractButton *>("goLiveBecome")->click();
        QTRY_VERIFY(tamvo::test::shown("O CPF tem 11 números."));
        QVERIFY(page->findChild<QWidget *>("goLiveForm"));
        page->cpfField()->lineEdit()->setText("52998224725");
        page->findChild<QAbstractButton *>("goLiveBecome")->click();
        QTRY_VERIFY(page->findChild<QWidget *>("goLiveReady"));
        QVERIFY(tamvo::test::shown("Pronto! Agora você é streamer no Tamvo."));
        QVERIFY(Session::instance()->isStreamer());
        // All three presses reached the service, the three-digit number included, so the refusals
        // shown are the service's answers.
        QCOMPARE(service.requests("POST", "/user/me/streamer").size(), 3);
        // The number went in the body and nowhere else.
        for (const QJsonValue &r : service.requests())
            if (r["path"].toString() != "/user/me/streamer")
                QVERIFY(!QJsonDocument(r.toObject()).toJson().contains("52998224725"));

        // The first page and GoLive. The count must still be 2 with the studio open; a studio
        // pushed on top would make it 3, and the pop below would land on the form's page.
        QCOMPARE(nav->count(), 2);
        page->findChild<QAbstractButton *>("goLiveOpenCamera")->click();
        QTRY_VERIFY(qobject_cast<LiveStudio *>(nav->current()));
        QTRY_COMPARE(nav->count(), 2);
        nav->pop();
        QTRY_COMPARE(nav->count(), 1);
    }

    // An unconfirmed e-mail opens its prompt and sends nothing.
    void unconfirmedEmail()
    {
        QVERIFY(tamvo::test::signInWithNavigator(service, "theo@tamvo.test", nav));
        auto *page = pushed<GoLive>();
        page->cpfField()->lineEdit()->setText("52998224725");
        page->findChild<QAbstractButton *>("goLiveBecome")->click();
        // Nothing signals a request that is not sent, so a fixed wait gives a wrong one time to
        // arrive before the count.
        QTest::qWait(200);
        QCOMPARE(service.requests("POST", "/user/me/streamer").size(), 0);
        QVERIFY(page->findChild<QWidget *>("goLiveForm"));
    }

    // Loading shows the spinner; a moderator is removed after the question;
    // an answer without rows is the empty page.
    void moderators()
    {
        QVERIFY(tamvo::test::signInWithNavigator(service, "rafa@tamvo.test", nav));
        QByteArray token = Session::instance()->token().toUtf8();
        // The moderators are added straight through the service with the session's token, so the
        // page meets them on its first load.
        service.call("POST", "/live/moderators", {{"UserId", 301}}, nullptr, token);
        service.call("POST", "/live/moderators", {{"UserId", 302}}, nullptr, token);
        // Holds the list back long enough to catch the spinner. It is set after the two additions
        // and before the page is pushed.
        service.set({{"delayMs", QJsonObject{{"/live/moderators", 400}}}});
        auto *page = pushed<Moderators>();
        QTRY_VERIFY(qobject_cast<Spinner *>(page->findChild<QWidget *>("toolsLoading")));
        QVERIFY(!tamvo::test::showsNow(QStringLiteral("…")));
        // The rows are null until the answer arrives, so the pointer is tested before the size.
        QTRY_VERIFY(page->rows() && page->rows()->size() == 2);
        page->remove(page->rows()->at(0));
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_COMPARE(page->rows()->size(), 1);
        QCOMPARE(service.requests("DELETE", "/live/moderators/301").size(), 1);
        page->remove(page->rows()->at(0));
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_VERIFY(page->rows()->isEmpty());
        QTRY_VERIFY(tamvo::test::shown("Nenhum moderador ainda"));
    }

    // Words go in trimmed and in lower case, once; the 51st is refused
    // without a request; removing saves, and the list shown is the service's.
    void blockedWords()
    {
        QVERIFY(tamvo::test::signInWithNavigator(service, "rafa@tamvo.test", nav));
        auto *page = pushed<BlockedWords>();
        QTRY_VERIFY(page->words());
        QTRY_VERIFY(tamvo::test::shown("Nenhuma palavra bloqueada."));
        page->wordField()->setText("  Feio ");
        page->add();
        QTRY_VERIFY(!page->saving());
        QCOMPARE(*page->words(), QStringList{"feio"});
        // Folds to "feio", which is already listed: no second PUT goes out and the typed text
        // stays in the field.
        page->wordField()->setText("FEIO");
        page->add();
        QCOMPARE(service.requests("PUT", "/user/me/words").size(), 1);
        QCOMPARE(page->wordField()->text(), QString("FEIO"));
        // Starts at 1 because "feio" holds one place: w1 to w49 bring the list to 50. Each save is
        // awaited before the next word is added.
        for (int i = 1; i < BlockedWords::maxWords; ++i) {
            page->wordField()->setText(QStringLiteral("w%1").arg(i));
            page->add();
            QTRY_VERIFY(!page->saving());
        }
        QCOMPARE(page->words()->size(), 50);
        const int puts = service.requests("PUT", "/user/me/words").size();
        page->wordField()->setText("demais");
        page->add();
        QVERIFY(tamvo::test::shown("Você pode ter até 50 palavras."));
        QCOMPARE(service.requests("PUT", "/user/me/words").size(), puts);
        page->remove("feio");
        QTRY_COMPARE(service.requests("PUT", "/user/me/words").size(), puts + 1);
        QTRY_VERIFY(!page->saving());
        QCOMPARE(page->words()->size(), 49);
        QVERIFY(!page->words()->contains("feio"));
    }

    void schedule_data()
    {
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QString>("text");
        // "now" is Wednesday 2026-03-18 12:00 local time.
        QTest::newRow("one broadcast") << QStringList{"2026-03-16T20:10"} << "";
        QTest::newRow("none") << QStringList{} << "";
        // 20:10 goes to the 20:00 slot and 20:20 to 20:30, one broadcast each. The earlier slot
        // gives the time, yet both days are named.
        QTest::newRow("earlier slot wins a tie") << QStringList{"2026-03-16T20:10", "2026-03-11T20:20"} << "seg, qua, por volta das 20:00";
        QTest::newRow("20:15 rounds up") << QStringList{"2026-03-16T20:15", "2026-03-09T20:15"} << "seg, por volta das 20:30";
        // The time wraps to 00:00 but the day stays Monday, when the broadcast began.
        QTest::newRow("23:50 is midnight") << QStringList{"2026-03-16T23:50", "2026-03-09T23:50"} << "seg, por volta das 00:00";
        // Monday has 4 broadcasts, Tuesday 2 and Thursday 1. Half of the busiest day's count is
        // enough, so Tuesday stays and Thursday is dropped.
        QTest::newRow("half as frequent stays")
            << QStringList{"2026-03-16T21:00", "2026-03-09T21:00", "2026-03-02T21:00", "2026-02-23T21:00",
                           "2026-03-17T21:00", "2026-03-10T21:00", "2026-03-12T21:00"}
            << "seg, ter, por volta das 21:00";
        QTest::newRow("every day") << QStringList{"2026-03-16T21:00", "2026-03-17T21:00", "2026-03-11T21:00", "2026-03-12T21:00",
                                                  "2026-03-13T21:00", "2026-03-14T21:00", "2026-03-15T21:00"}
                                   << "Todos os dias, por volta das 21:00";
        // From 16 January 13:00 to now is one hour short of 61 days, so the Friday still counts
        // beside the Monday.
        QTest::newRow("60 days 23 hours counts") << QStringList{"2026-01-16T13:00", "2026-03-16T13:00"} << "seg, sex, por volta das 13:00";
        // Two hours earlier makes it 61 days and 1 hour. That start is left out, and the single
        // one remaining is too few for a schedule.
        QTest::newRow("61 days does not") << QStringList{"2026-01-16T11:00", "2026-03-16T13:00"} << "";
    }
    void schedule()
    {
        QFETCH(QStringList, starts);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 18), QTime(12, 0));
        QList<QDateTime> dates;
        for (const QString &s : starts)
            dates << QDateTime::fromString(s, Qt::ISODate);
        const auto schedule = LiveSchedule::of(dates, now);
        // No schedule becomes a null QString, which compares equal to the empty text in the rows.
        QCOMPARE(schedule ? schedule->text() : QString(), text);
    }

    void pastDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Less than half a minute would round to 0, so 1 minute is the least shown, also for a
        // duration of zero.
        QTest::newRow("29 s") << 29.0 << "1 min";
        QTest::newRow("none") << 0.0 << "1 min";
        // 59.5 minutes rounds up to 60 before the split into hours, giving "1h 00min" and not "60
        // min".
        QTest::newRow("3570 s") << 3570.0 << "1h 00min";
        QTest::newRow("3900 s") << 3900.0 << "1h 05min";
        QTest::newRow("7260 s") << 7260.0 << "2h 01min";
    }
    void pastDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(LiveSchedule::pastLiveDuration(seconds), text);
    }
};

TAMVO_TEST_MAIN_PREPARED(TestStudioPages, fixTimeZone)
#include "tst_studio_pages.moc"
