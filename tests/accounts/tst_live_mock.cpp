// The showcase phone: the canned broadcast's values per tick, its scale, and
// its place in the wide sign-in frame.
#include "support/TestEnv.h"

#include "accounts/LiveMock.h"
#include "accounts/Login.h"
#include "core/I18n.h"
#include "ui/Theme.h"
#include "ui/UiFields.h"

using namespace tamvo::app;

// Checks the showcase phone at two levels. The first tests call static functions of LiveMock that
// turn a tick into rows, gift and viewer count, so they need no window and no waiting. The later
// ones put the widget in real windows and check its scale, when it animates and at what width the
// sign-in page shows it.
class TestLiveMock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTheme::loadFonts();
        // The expected texts below are Portuguese, so the language is set before any test runs.
        I18n::instance()->set(QStringLiteral("pt"));
    }

    void tickZero()
    {
        const auto rows = LiveMock::chatRows(0);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].text, QStringLiteral("Que energia boa hoje!"));
        QCOMPARE(rows[2].handle, QStringLiteral("som.ligado"));
        QVERIFY(rows[3].gift);
        QCOMPARE(rows[3].handle, QStringLiteral("brisa"));
        QCOMPARE(rows[3].text, QStringLiteral("enviou Coração x5"));
        QCOMPARE(rows[4].text, QStringLiteral("Mandando um salve do Recife"));
        // Ids are numbers of the rows themselves: at tick 0 the fifth and last row has id 4.
        QCOMPARE(rows[4].id, 4);
        QCOMPARE(LiveMock::featuredGift(0).handle, QStringLiteral("som.ligado"));
        QVERIFY(LiveMock::giftShown(0));
        // The flag picks the notation: true gives "12.4K", false the Portuguese "12,4 mil" for the
        // same count.
        QCOMPARE(LiveMock::viewers(0, true), QStringLiteral("12.4K"));
        QCOMPARE(LiveMock::viewers(0, false), QStringLiteral("12,4 mil"));
    }

    void giftCardAndViewersCycle()
    {
        QVERIFY(!LiveMock::giftShown(2));
        QVERIFY(LiveMock::giftShown(3));
        QCOMPARE(LiveMock::featuredGift(3).handle, QStringLiteral("fase.final"));
        QCOMPARE(LiveMock::viewers(6, true), QStringLiteral("13.0K"));
        // The count wraps: tick 7 reads like tick 0 again, after 13.0K at tick 6.
        QCOMPARE(LiveMock::viewers(7, true), QStringLiteral("12.4K"));
        // Rows keep their identity as they move up.
        QCOMPARE(LiveMock::chatRows(1)[0].id, LiveMock::chatRows(0)[1].id);
    }

    void shrinksNeverGrows()
    {
        LiveMock mock;
        mock.resize(490, 350);
        QCOMPARE(mock.scale(), 0.5);
        // The frame is about four times larger than before, yet the scale stops at 1.0.
        mock.resize(2000, 1400);
        QCOMPARE(mock.scale(), 1.0);
    }

    void animatesOnlyWhileSeen()
    {
        QWidget window;
        window.resize(1000, 700);
        auto *mock = new LiveMock(&window);
        mock->resize(1000, 700);
        QVERIFY(!mock->animating());
        window.show();
        QTRY_VERIFY(mock->animating());
        window.showMinimized();
        QTRY_VERIFY(!mock->animating());
        window.showNormal();
        QTRY_VERIFY(mock->animating());
        mock->hide();
        QTRY_VERIFY(!mock->animating());
        mock->show();
        QTRY_VERIFY(mock->animating());
        window.hide();
        QTRY_VERIFY(!mock->animating());
    }

    void wideSignInShowsThePhone()
    {
        QWidget window;
        auto *login = new Login(&window);
        window.resize(1000, 700);
        login->resize(1000, 700);
        window.show();
        QTRY_VERIFY(window.findChild<LiveMock *>());
        QVERIFY(window.findChild<LiveMock *>()->isVisible());
        auto *form = window.findChild<QWidget *>(QStringLiteral("loginForm"));
        QTRY_VERIFY(form->isVisible());
        // The form and what was typed survive the switch to the narrow page.
        window.findChild<Field *>(QStringLiteral("loginField"))->setText(QStringLiteral("ana@tamvo.test"));
        // One pixel decides: 1000 wide shows the phone, 999 does not. Either a deleted or a hidden
        // phone passes.
        window.resize(999, 700);
        login->resize(999, 700);
        QTRY_VERIFY(!window.findChild<LiveMock *>() || !window.findChild<LiveMock *>()->isVisible());
        QTRY_VERIFY(form->isVisible());
        QCOMPARE(window.findChild<Field *>(QStringLiteral("loginField"))->text(), QStringLiteral("ana@tamvo.test"));
    }
};

TAMVO_TEST_MAIN(TestLiveMock)
#include "tst_live_mock.moc"
