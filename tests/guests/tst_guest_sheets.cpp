// The streamer's guest sheet running one action at a time against the
// stand-in service, and the invitation dialog's answers and its timer.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Timers.h"
#include "guests/GuestDialogs.h"
#include "guests/GuestHostSheet.h"
#include "ui/Message.h"
#include "ui/Theme.h"

#include <QDialog>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <memory>

using namespace tamvo::app;

namespace {
QJsonObject sheetUser(const QString &id, const QString &nick)
{
    return QJsonObject{{"id", id}, {"nickname", nick}, {"username", nick.toLower()}};
}

// Collects the buttons that start an action, picked by object name. The guestSeatPerson button is
// left out on purpose, since it must stay usable while an action runs. Each check calls this
// afresh, so it sees the buttons the sheet holds at that moment.
QList<QPushButton *> sheetActions(QWidget *sheet)
{
    QList<QPushButton *> out;
    for (QPushButton *b : sheet->findChildren<QPushButton *>())
        if (b->objectName().startsWith("guestLayout_") || b->objectName() == "guestAccept" ||
            b->objectName() == "guestDecline" || b->objectName() == "guestMic" || b->objectName() == "guestCam" ||
            b->objectName() == "guestRemove")
            out << b;
    return out;
}
} // namespace

class TestGuestSheets : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<QWidget> window;

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
        I18n::instance()->set("pt");
    }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // The scale is put back here and not at the end of the timer test, because cleanup() also
        // runs after a test that failed halfway.
        Timers::setScale(1);
        window.reset();
    }

    void sheetRunsOneActionAtATime()
    {
        // The third entry is a string, not an object, and must be dropped: two accept buttons are
        // expected below.
        const QJsonArray requests{QJsonObject{{"user", sheetUser("21", "Ana")}}, QJsonObject{{"user", sheetUser("22", "Bia")}},
                                  QString("not a request")};
        const auto state = GuestsState::from(QJsonObject{
            {"liveId", "nolive"},
            {"layout", "GRID4"},
            {"guests", QJsonArray{QJsonObject{{"status", "ACTIVE"}, {"user", sheetUser("31", "Caio")}}}}});
        QStringList opened;
        GuestHostSheet *sheet = GuestHostSheet::open(window.get(), false, "nolive",
                                                     [&](const QJsonObject &u) { opened << u.value("id").toString(); },
                                                     requests, state);
        // The sheet may be deleted while the test waits for the answer. The pointer then turns
        // null and the wait fails instead of reading freed memory.
        QPointer<GuestHostSheet> alive(sheet);
        QCOMPARE(sheet->findChildren<QPushButton *>("guestAccept").size(), 2);
        // The sum is 14: seven layout buttons, accept and decline for each of the two requests,
        // and microphone, camera and remove for the one seated guest.
        QCOMPARE(sheetActions(sheet).size(), 7 + 2 * 2 + 3);
        for (QPushButton *b : sheetActions(sheet))
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));

        QTest::mouseClick(sheet->findChildren<QPushButton *>("guestAccept").first(), Qt::LeftButton);
        // The busy key joins the action and the user, here "a" and id 21. While it is set, every
        // action button is disabled, not just the one clicked.
        QCOMPARE(sheet->busy(), std::optional<QString>("a21"));
        for (QPushButton *b : sheetActions(sheet))
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // The profile stays at hand while an action runs.
        QTest::mouseClick(sheet->findChild<QPushButton *>("guestSeatPerson"), Qt::LeftButton);
        // Caio, id 31, is the seated guest, so the callback must have received his user object.
        QCOMPARE(opened, QStringList{"31"});

        // The service refuses (no such broadcast): the message shows, the state stays.
        QTRY_VERIFY(alive && !sheet->busy());
        // One request reached the service, and the refusal left Caio alone in the state, so
        // accepting does not seat Ana ahead of the answer.
        QCOMPARE(service.requests("POST", "/live/nolive/guests/21/accept").size(), 1);
        QCOMPARE(sheet->state()->guests.size(), 1);
        for (QPushButton *b : sheetActions(sheet))
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        sheet->dismiss();
    }

    void sheetFollowsItsBroadcastOnly()
    {
        // The sheet opens with no state: the note about having no guests shows and no layout
        // button is checked. The second argument is true here, and the battle note is expected
        // with it.
        GuestHostSheet *sheet = GuestHostSheet::open(window.get(), true, "nolive", {}, {}, std::nullopt);
        QVERIFY(sheet->findChild<QWidget *>("guestHostNoGuests"));
        QVERIFY(sheet->findChild<QWidget *>("guestHostBattleNote"));
        for (QPushButton *b : sheetActions(sheet))
            QVERIFY(!b->isChecked());
        const QJsonObject other{{"liveId", "other"}, {"layout", "TALK"},
                                {"guests", QJsonArray{QJsonObject{{"user", sheetUser("5", "E")}}}}};
        sheet->onGuests(other);
        QVERIFY(!sheet->state());
        // The same payload is sent again under the sheet's own live id, so the earlier refusal can
        // be put down to the id. It also carries a max.
        QJsonObject mine = other;
        mine["liveId"] = "nolive";
        mine["max"] = 4;
        sheet->onGuests(mine);
        QVERIFY(sheet->state());
        QVERIFY(sheet->findChild<QPushButton *>("guestLayout_TALK")->isChecked());
        // The guest is seated, but the TALK layout offers no camera button.
        QVERIFY(!sheet->findChild<QPushButton *>("guestCam"));
        // Requests carry a live id too; this one matches and its single entry is taken over.
        sheet->onRequests(QJsonObject{{"liveId", "nolive"}, {"requests", QJsonArray{QJsonObject{{"user", sheetUser("6", "F")}}}}});
        QCOMPARE(sheet->requests().size(), 1);
        sheet->dismiss();
    }

    void inviteAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Entrar") << "guestInviteYes" << true;
        QTest::newRow("Recusar") << "guestInviteNo" << false;
    }
    void inviteAnswers()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        // Starts without a value, so a dialog that never answers cannot pass for one that was
        // declined.
        std::optional<bool> got;
        QWidget *dialog = GuestDialogs::showGuestInvite(window.get(), sheetUser("1", "Streamer"), [&](bool a) { got = a; });
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(got, std::optional<bool>(answer));
    }

    void inviteTimerClosesOnlyItsDialog()
    {
        // A scale of 0.002 makes a wait of ten seconds last 20 ms. It is set before the dialog
        // opens, so the countdown is short from the start.
        Timers::setScale(0.002);
        std::optional<bool> got;
        // Turns null once the dialog is deleted, which is what the later wait checks.
        QPointer<QWidget> invite =
            GuestDialogs::showGuestInvite(window.get(), sheetUser("1", "Streamer"), [&](bool a) { got = a; });
        // Something opens on top before the time is up; it must stay.
        QVBoxLayout *column = nullptr;
        // Opened after the invitation, so it is the topmost dialog when the time runs out; closing
        // whatever is on top would hit this one.
        QPointer<QDialog> onTop = Message::dialog(window.get(), "somethingElse", &column);
        onTop->open();
        QTRY_VERIFY(got.has_value());
        // Running out of time gives the same answer as declining.
        QCOMPARE(*got, false);
        QTRY_VERIFY(!invite);
        QVERIFY(onTop && onTop->isVisible());
        onTop->close();
    }
};

TAMVO_TEST_MAIN(TestGuestSheets)
#include "tst_guest_sheets.moc"
