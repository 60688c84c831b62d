// User notices: where the bottom notice sits, the top toast while a
// broadcast is open, the guard's outcomes and the confirmation dialog.
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/Timers.h"
#include "guests/BattleDialogs.h"
#include "guests/GuestDialogs.h"
#include "panel/WalletAdmin.h"
#include "ui/DialogScrim.h"
#include "ui/FocusRing.h"
#include "ui/Message.h"
#include "ui/Notice.h"
#include "ui/SafeText.h"
#include "ui/SwipeAway.h"
#include "ui/Theme.h"

#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>
#include <QWheelEvent>

using namespace tamvo::app;

namespace {
using Finish = std::function<void(const ApiResult &)>;

// An action that completes on the event loop with the given result.
std::function<void(Finish)> later(const ApiResult &result)
{
    // Both the result and the callback are captured by value, since this runs after the caller's
    // copies may be gone. A delay of 0 still waits for the event loop, so guard() has returned
    // before the answer comes.
    return [result](Finish finish) { QTimer::singleShot(0, [finish, result] { finish(result); }); };
}

// Works for the bottom notice and for the toast, which name their text differently. Gives an empty
// string when neither label is found; the notice itself must not be null.
QString titleOf(QWidget *notice)
{
    auto *label = notice->findChild<SafeText *>("noticeTitle");
    if (!label)
        label = notice->findChild<SafeText *>("toastText");
    return label ? label->text() : QString();
}
} // namespace

// Each test gets a new window, and notices are looked up among its children, so nothing shown by
// one test is found by the next. Timer scale, language and theme are shared by the whole process
// and have to be put back.
class TestMessage : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;

    // Null when no notice is up, which the tests use to check that it has gone.
    BottomNotice *bottom() { return window->findChild<BottomNotice *>(); }
    TopToast *toast() { return window->findChild<TopToast *>(); }

private slots:
    void init()
    {
        // Some tests shorten the timers or switch to English; setting both here undoes that even
        // when such a test stopped halfway.
        Timers::setScale(1.0);
        I18n::instance()->set("pt");
        window = std::make_unique<QWidget>();
        window->setObjectName("window");
        window->resize(1200, 800);
        window->show();
    }
    // Runs after failed tests too, and takes any notice or dialog still open down with the window.
    void cleanup() { window.reset(); }

    void placement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected"); // height ignored
        // Only x and width are compared. Here the card has a fixed width of 380 in the corner.
        QTest::newRow("wide") << QSize(1200, 800) << QRect(16, 0, 380, 0);
        // Too narrow for the corner card, so it spans the window less 12 on each side: 800 - 24 =
        // 776.
        QTest::newRow("narrow") << QSize(800, 800) << QRect(12, 0, 776, 0);
        // Wide enough but too low, which gives the same full-width form: 1200 - 24 = 1176.
        QTest::newRow("short") << QSize(1200, 480) << QRect(12, 0, 1176, 0);
    }
    void placement()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        window->resize(size);
        Message::show(window.get(), "Salvo!");
        BottomNotice *n = bottom();
        QVERIFY(n);
        QCOMPARE(n->x(), expected.x());
        QCOMPARE(n->width(), expected.width());
        // The corner form needs both at least 900 of width and 500 of height; failing either one
        // brings the smaller gap.
        const int gap = size.width() >= 900 && size.height() >= 500 ? 16 : 10;
        // QRect::bottom() is the last row inside, so one is added to get the edge: with a height
        // of 800 and a gap of 16 that is 784.
        QCOMPARE(n->geometry().bottom() + 1, size.height() - gap);
        QCOMPARE(titleOf(n), QString("Salvo!"));
        QVERIFY(n->findChild<NoticeGlyph *>("noticeSuccessIcon"));
    }

    void oneBottomNoticeAtATime()
    {
        Message::show(window.get(), "Um");
        Message::show(window.get(), "Dois", true);
        // Looked up without waiting, so the first notice must be gone from the window by the time
        // the second call returns.
        const auto all = window->findChildren<BottomNotice *>();
        QCOMPARE(all.size(), 1);
        QCOMPARE(titleOf(all.first()), QString("Dois"));
        QVERIFY(all.first()->findChild<NoticeGlyph *>("noticeErrorIcon"));
    }

    void noticeWithActionAndTimeout()
    {
        Timers::setScale(0.01);
        int acted = 0;
        Message::NoticeOptions options;
        options.action = "Abrir";
        options.body = "corpo";
        options.onAction = [&] { ++acted; };
        Message::notice(window.get(), NoticeIcon::Info, "Título", options);
        QVERIFY(bottom()->findChild<TextView *>("noticeAction"));
        // The click lands on the panel rather than on the action text: the whole card carries out
        // the action.
        QTest::mouseClick(bottom()->panel(), Qt::LeftButton);
        QCOMPARE(acted, 1);
        QTRY_VERIFY(!bottom());
        Message::show(window.get(), "some"); // 4 s -> 40 ms
        QVERIFY(bottom());
        // The limit is below the unscaled 4 s, so a timer that ignored the scale would fail here.
        QTRY_VERIFY_WITH_TIMEOUT(!bottom(), 2000);
    }

    void toastWhileLive()
    {
        Timers::setScale(0.05); // 2.6 s -> 130 ms
        // Only its address matters: it identifies who reported the broadcast.
        QObject room;
        Message::onLive(&room, true);
        // Reporting the same room twice must count once, since the single false further down has
        // to end the live state.
        Message::onLive(&room, true);
        Message::show(window.get(), "Primeiro");
        QVERIFY(toast());
        QVERIFY(!bottom());
        QCOMPARE(toast()->y(), 104);
        // At most 86% of the window: 1032 of 1200 pixels.
        QVERIFY(toast()->width() <= int(1200 * 0.86));
        Message::show(window.get(), "Segundo");
        // The first toast may need a moment to leave, so the count is waited for before the text
        // of the one that remains is read.
        QTRY_COMPARE(window->findChildren<TopToast *>().size(), 1);
        QCOMPARE(titleOf(toast()), QString("Segundo"));
        // Again below the unscaled time, here 2.6 s, so only a scaled timer passes.
        QTRY_VERIFY_WITH_TIMEOUT(!toast(), 2000);
        Message::onLive(&room, false);
        QVERIFY(!Message::inLive());
        Message::show(window.get(), "Fora");
        QVERIFY(bottom());
    }

    void liveNoticeTap()
    {
        int taps = 0;
        auto *picture = new QWidget;
        picture->setFixedSize(36, 36);
        // QPointer turns null when the widget is deleted, which lets the end of the test see that
        // the notice took the picture with it.
        QPointer<QWidget> pictureAlive(picture);
        Message::liveNotice(window.get(), "Abrir", "olá", picture, [&] { ++taps; }, "Ana");
        auto *n = window->findChild<LiveNotice *>();
        QVERIFY(n);
        QVERIFY(n->width() <= 420);
        // The avatar element itself is shown, so it can draw its picture once loaded.
        QCOMPARE(n->findChild<QWidget *>("liveNoticePicture"), picture);
        // Being a child is not enough; a picture that was never shown would stay blank.
        QVERIFY(picture->isVisible());
        QTest::mouseClick(n->panel(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        QTRY_VERIFY(!window->findChild<LiveNotice *>());
        QTRY_VERIFY(!pictureAlive);
    }

    void wheelThrowsTheBottomNoticeAway()
    {
        Message::show(window.get(), "Salvo!");
        BottomNotice *n = bottom();
        QVERIFY(n);
        auto *title = n->findChild<SafeText *>("noticeTitle");
        const QPointF at(title->rect().center());
        // No pixel delta and an angle of -120, which is one notch of an ordinary mouse wheel
        // towards the user. It is sent to the title, so the swipe has to notice a wheel turned
        // over a child of the card.
        QWheelEvent turn(at, title->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(title, &turn);
        // The card counts as gone at once, while its flight is still being drawn; the widget
        // itself is waited for below.
        QVERIFY(n->swipe()->isGone());
        // The card flies over the whole window, not only inside its own box.
        auto *stage = window->findChild<QWidget *>("swipeStage");
        QVERIFY(stage);
        QCOMPARE(stage->geometry(), window->rect());
        QTRY_VERIFY(!bottom());
        // The stage covers the window, so one left behind would lie over the page.
        QVERIFY(!window->findChild<QWidget *>("swipeStage"));
    }

    void darkPanelInBothThemes_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void darkPanelInBothThemes()
    {
        QFETCH(bool, light);
        // The theme changes before the notice is made, so its colours are picked under the theme
        // being tested.
        AppTheme::instance()->set(light ? ThemeMode::light : ThemeMode::dark);
        Message::show(window.get(), "Salvo!");
        BottomNotice *n = bottom();
        QVERIFY(n);
        const QImage picture = n->panel()->grab().toImage();
        // Taken 30 pixels from the right edge at mid-height, away from the icon and the title, to
        // read the plain fill.
        const QColor fill = picture.pixelColor(picture.width() - 30, picture.height() / 2);
        // Compared with the dark palette in both rows, because the panel must not follow the light
        // theme.
        QCOMPARE(fill.rgb(), TamvoPalette::dark().bg2.rgb());
        auto *title = n->findChild<SafeText *>("noticeTitle");
        QCOMPARE(title->color(), TamvoPalette::dark().text);
        // init() doesn't reset the theme, so it is put back here for the tests that follow.
        AppTheme::instance()->set(ThemeMode::dark);
    }

    // A user's name in a notice: its enclosing marks are drawn shapes, as
    // everywhere else the name shows, not loose glyphs.
    void noticeTextsDrawMarksAsShapes()
    {
        // A star followed by the combining enclosing circle, which belongs to the character before
        // it.
        const QString name = QString::fromUtf16(u"Rafa \u2605\u20DD");
        Message::NoticeOptions options;
        options.body = name + QStringLiteral(" te seguiu");
        Message::notice(window.get(), NoticeIcon::Info, name + QStringLiteral(" entrou"), options);
        for (const char *part : {"noticeTitle", "noticeBody"}) {
            auto *text = bottom()->findChild<SafeText *>(part);
            QVERIFY2(text, part);
            // Painting is what fills the list of marks, so the label is drawn once before the list
            // is read.
            text->grab();
            QCOMPARE(text->paintedMarks().size(), 1);
            QCOMPARE(text->paintedMarks().first().first, EnclosingShape::circle);
        }
    }

    void confirmButtonUsesThePalettesYellow()
    {
        AppTheme::instance()->set(ThemeMode::light);
        Message::confirm(window.get(), "Sair da conta", "Deseja sair deste aparelho?", "Sair", [](bool) {});
        // confirm() returns with the dialog open instead of waiting for an answer, so it can be
        // looked up right away.
        auto *dialog = window->findChild<QDialog *>("confirmDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QPushButton *>("confirmAccept")->styleSheet().contains("#a86400"));
        dialog->reject();
        AppTheme::instance()->set(ThemeMode::dark);
    }

    void guard_data()
    {
        QTest::addColumn<ApiResult>("result");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shown");
        // A null value is still a success; the callback's flag, not the value, tells the two
        // apart.
        QTest::newRow("success with null") << ApiResult::success(QJsonValue::Null) << true << "";
        QTest::newRow("success with map") << ApiResult::success(QJsonObject{{"a", 1}}) << true << "";
        QTest::newRow("api error") << ApiResult::failure(ApiException("Moedas insuficientes", "#MSG", 400))
                                   << false << "Moedas insuficientes";
        // The text is shown although the code is a special one, unlike #VERIFY below.
        QTest::newRow("logout shows") << ApiResult::failure(ApiException("Entre de novo.", "#LOGOUT", 401)) << false
                                      << "Entre de novo.";
        // The caller still hears of the failure, but no notice appears.
        QTest::newRow("verify hides") << ApiResult::failure(ApiException("Confirme", "#VERIFY", 403)) << false << "";
    }
    void guard()
    {
        QFETCH(ApiResult, result);
        QFETCH(bool, ok);
        QFETCH(QString, shown);
        // Stays empty until the callback runs, so a failure can't be confused with no answer at
        // all.
        std::optional<std::pair<bool, QJsonValue>> got;
        Message::guard(window.get(), later(result), [&](bool success, const QJsonValue &value) {
            got = std::make_pair(success, value);
        });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->first, ok);
        if (ok)
            QCOMPARE(got->second, result.value());
        // Read as soon as the callback has run, so guard() must have put up its notice by then.
        if (shown.isEmpty())
            QVERIFY(!bottom());
        else
            QCOMPARE(titleOf(bottom()), shown);
    }

    void guardAfterScreenClosed()
    {
        auto *screen = new QWidget(window.get());
        bool called = false;
        Message::guard(screen, later(ApiResult::failure(ApiException("x", "#MSG", 500))),
                       [&](bool, const QJsonValue &) { called = true; });
        // The result is still queued at this point, so it arrives for a screen that no longer
        // exists.
        delete screen;
        QTest::qWait(20);
        QVERIFY(!called);
        // The window is still alive and could have shown the error, yet a closed screen must leave
        // no trace there.
        QVERIFY(!bottom());
    }

    void otherErrorsInTheCurrentLanguage()
    {
        I18n::instance()->set("en");
        // No ApiException to take a message from, so the general text is used, in the language set
        // just above.
        Message::error(window.get(), std::nullopt);
        QCOMPARE(titleOf(bottom()), QString("Oops, something unexpected happened. Please try again."));
    }

    void confirm_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("expected");
        // Each row either clicks the named button or types the keys; an empty name or list skips
        // that part.
        QTest::newRow("confirm") << "confirmAccept" << QList<int>{} << true << true;
        QTest::newRow("cancel") << "confirmCancel" << QList<int>{} << false << false;
        QTest::newRow("escape") << "" << QList<int>{Qt::Key_Escape} << false << false;
        // Enter chooses the main action; after Tab, the button with the ring.
        QTest::newRow("enter") << "" << QList<int>{Qt::Key_Return} << true << true;
        // The main button has the focus first, so one Tab moves it to cancel and Enter then
        // answers no.
        QTest::newRow("tab, enter") << "" << QList<int>{Qt::Key_Tab, Qt::Key_Return} << false << false;
    }
    void confirm()
    {
        QFETCH(QString, press);
        QFETCH(QList<int>, keys);
        QFETCH(bool, danger);
        QFETCH(bool, expected);
        std::optional<bool> answer;
        // Both are installed before the question opens, so they are in place when it is shown and
        // takes the focus.
        DialogScrim::install();
        FocusRing::install();
        Message::confirm(window.get(), "Sair da live?", "Deseja sair?", "Sair",
                         [&](bool yes) { answer = yes; }, danger);
        auto *dialog = window->findChild<QDialog *>("confirmDialog");
        QVERIFY(dialog);
        // The page behind is dimmed while the question is open, whatever ends it.
        QTRY_VERIFY(DialogScrim::of(window.get()));
        QCOMPARE(DialogScrim::of(window.get())->geometry(), window->rect());
        QCOMPARE(dialog->findChild<QPushButton *>("confirmAccept")->property("danger").toBool(), danger);
        auto *cancel = dialog->findChild<QPushButton *>("confirmCancel");
        QCOMPARE(cancel->text(), QString("Cancelar"));
        if (!press.isEmpty())
            QTest::mouseClick(dialog->findChild<QPushButton *>(press), Qt::LeftButton);
        if (!keys.isEmpty()) {
            dialog->activateWindow();
            // Key presses depend on which widget has the focus, and that is only settled once the
            // dialog is the active window.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
        }
        for (int key : keys) {
            // Through the window, so the key reaches whatever has the focus.
            QTest::keyClick(dialog->windowHandle(), Qt::Key(key));
            // With no ring shown this compares null with the cancel button and fails cleanly
            // instead of crashing.
            if (key == Qt::Key_Tab)
                QCOMPARE(FocusRing::shown() ? FocusRing::shown()->parentWidget() : nullptr, cancel);
        }
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        // Checked for every way of closing, since a scrim left behind would keep the page dimmed.
        QTRY_VERIFY(!DialogScrim::of(window.get()));
        QTRY_VERIFY(!window->findChild<QWidget *>("dialogScrim"));
    }

    // Enter chooses the main action of every question the app asks, however
    // it is built; a dialog whose first button is the muted one took that.
    void enterChoosesTheMainAction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("confirmation") << "confirmDialog";
        QTest::newRow("panel form") << "panelForm";
        QTest::newRow("guest invitation") << "guestInvite";
        QTest::newRow("battle invitation") << "battleInvite";
    }
    void enterChoosesTheMainAction()
    {
        QFETCH(QString, name);
        std::optional<bool> answer;
        auto done = [&](bool yes) { answer = yes; };
        const QJsonObject streamer{{"id", 3}, {"nickname", "Luna"}};
        if (name == "confirmDialog") {
            Message::confirm(window.get(), "Sair da live?", "Deseja sair?", "Sair", done);
        } else if (name == "panelForm") {
            QVBoxLayout *body = nullptr;
            // dialog() hands back the layout for the form's content through the last argument; the
            // caller fills it and opens the form.
            QDialog *form = PanelForms::dialog(window.get(), name, "Ajustar saldo", "Salvar", Qt::darkYellow, &body);
            // A text field gets key presses of its own, so this also checks that Enter still
            // reaches the main button from a form with an input.
            body->addWidget(new QLineEdit(form));
            // finished() comes for acceptance and rejection alike, so a wrong choice gives false
            // at once instead of a timeout.
            connect(form, &QDialog::finished, form, [&](int code) { answer = code == QDialog::Accepted; });
            form->open();
        } else if (name == "guestInvite") {
            GuestDialogs::showGuestInvite(window.get(), streamer, done);
        } else {
            showBattleInvite(window.get(), QJsonObject{{"id", 7}}, "1", streamer, done);
        }
        QDialog *dialog = nullptr;
        // Waits, because a dialog need not be up when the call returns. The pointer is assigned
        // inside the condition and tried again until it is found and visible.
        QTRY_VERIFY((dialog = window->findChild<QDialog *>(name)) && dialog->isVisible());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(answer.has_value());
        // An answer alone is not enough: Enter on the muted button would also close the dialog,
        // but with false.
        QVERIFY(*answer);
    }
};

TAMVO_TEST_MAIN(TestMessage)
#include "tst_message.moc"
