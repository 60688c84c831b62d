// Both panels with their sections and rights, the count of agencies waiting
// for review, the menu footer and the sign-out, against the stand-in service.
#include "PanelTest.h"

#include "agency/AgencyDetail.h"
#include "agency/AgencySignup.h"
#include "chat/Chat.h"
#include "panel/MenuFooter.h"
#include "panel/PanelIcons.h"
#include "panel/PanelSession.h"
#include "panel/Panels.h"
#include "shell/HomeRail.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace paneltest;

// Drives the platform panel, the agency panel, the menu footer and the sign-out through one
// fixture, started once and begun again by a test that needs a session. A panel test opens its
// panel from the page on top of the navigator, casts the new top page to PanelShell, and compares
// its configuration or steers it with go(). The waiting-agencies count, the unsaved-changes flag
// and the theme are shared by the whole process, so they outlive a test. Tests that depend on one
// therefore set its starting value themselves or put it back afterwards.
class TestPanelPanels : public QObject {
    Q_OBJECT
    Fixture f;

    // Keeps the items' order, so comparing the result catches a section that moved as well as one
    // that is missing or extra.
    static QStringList keysOf(const QList<PanelItem> &items)
    {
        QStringList out;
        for (const PanelItem &i : items)
            out << i.key;
        return out;
    }

    // Waits for the refresh's own callback, so the count read afterwards is settled. The callback
    // is expected in each outcome: after a good reply, after a failure, and when the signed-in
    // user is not asked for at all.
    void refreshed()
    {
        bool done = false;
        refreshPendingAgencies([&] { done = true; });
        QTRY_VERIFY(done);
    }

    // The footer's buttons and avatar from top to bottom.
    static QStringList columnOrder(MenuFooter *footer)
    {
        // Positions are mapped into the footer's coordinates because the buttons and the avatar
        // may have different parents. The pairs sort by y first, and two widgets at the same
        // height fall back to the order of their labels.
        QList<QPair<int, QString>> at;
        for (auto *b : footer->findChildren<MenuIconButton *>())
            at.append({b->mapTo(footer, QPoint()).y(), b->action().label});
        at.append({footer->findChild<QWidget *>("menuAvatar")->mapTo(footer, QPoint()).y(), "avatar"});
        std::sort(at.begin(), at.end());
        QStringList out;
        for (const auto &p : at)
            out << p.second;
        return out;
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    // footerForms switches to the light theme. Qt Test runs this after each data row too, so the
    // next row again starts dark and finds the "Modo claro" label it expects.
    void cleanup() { AppTheme::instance()->set(ThemeMode::dark); }

    void platformPanel()
    {
        QVERIFY(f.begin());
        // Starting from 0 means the 3 waited for below has to come from the request that opening
        // the panel makes.
        pendingAgencies()->set(0);
        openPlatformPanel(f.nav->currentWidget());
        auto *shell = qobject_cast<PanelShell *>(f.nav->currentWidget());
        QVERIFY(shell);
        QCOMPARE(keysOf(shell->config().items), QStringList({"home", "finance", "users", "agencies", "withdrawals",
                                                             "reports", "inbox", "statement", "withdraw"}));
        QCOMPARE(keysOf(shell->config().settings),
                 QStringList({"general", "payments", "integrations", "comms", "videos", "catalog", "history"}));
        QVERIFY(!shell->config().subtitle);
        // The count of waiting agencies on "Agências" and on the home rail's entry.
        QTRY_COMPARE_WITH_TIMEOUT(pendingAgencies()->value(), 3, 10000);
        // One request serves both places that show the count; the menu and the rail read the
        // shared notifier.
        QCOMPARE(f.service.requests("GET", "/agency/pending/count").size(), 1);
        PanelMenuButton *agencies = nullptr;
        for (auto *b : shell->menuColumn()->findChildren<PanelMenuButton *>())
            if (b->label() == QString("Agências"))
                agencies = b;
        QVERIFY(agencies);
        QCOMPARE(agencies->badgeCount(), 3);
        // The rail is given two plain entries, yet it also holds the administration button looked
        // for below: it adds that one itself. Built after the count reached 3, it must show the
        // badge from the start, without a change to react to.
        HomeRail rail(false, 0, {{"Início", 0xe88a, 0xe88a, nullptr}, {"Perfil", 0xe7fd, 0xe7fd, nullptr}}, [](int) {}, [] {});
        MenuIconButton *admin = nullptr;
        for (auto *b : rail.findChildren<MenuIconButton *>())
            if (b->action().label == QString("Painel administrativo"))
                admin = b;
        QVERIFY(admin);
        QVERIFY(!admin->badgeBox().isEmpty());
        // Sections whose pages come later are named placeholders.
        shell->go("users");
        QTRY_COMPARE(Fixture::routeOf(shell->content()->widget(0)), QString("adminUsers"));
        // The "settings:" prefix leads to a key from the settings list instead of the main items.
        shell->go("settings:history");
        QTRY_VERIFY(shell->content()->widget(0)->findChild<TwoViews *>());
        // The history's first view is the change log itself.
        QCOMPARE(Fixture::routeOf(shell->content()->widget(0)->findChild<TwoViews *>()->viewPage()), QString("paramHistory"));
    }

    void agencySections_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QJsonObject>("access");
        QTest::addColumn<QStringList>("keys");
        const QJsonObject base{{"id", 7}, {"tradeName", "Agência Estrela"}, {"status", "APPROVED"}};
        // Copies the base record and lays the extra keys over it, an equal key replacing the
        // base's. Each row thus states just the role and the rights it is about.
        auto with = [&](QJsonObject extra) {
            QJsonObject o = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        const QStringList all{"home", "finance", "streamers", "statement", "withdraw"};
        // canWithdraw opens "withdraw" and nothing else. Home and streamers need no right, so this
        // member ends with three of the five sections.
        QTest::newRow("member who may withdraw")
            << "luna@tamvo.test" << with({{"role", "MANAGER"}, {"canWithdraw", true}, {"canFinance", false}})
            << QStringList{"home", "streamers", "withdraw"};
        QTest::newRow("owner, no flags") << "luna@tamvo.test" << with({{"role", "OWNER"}}) << all;
        QTest::newRow("administrator") << "admin@tamvo.test" << with({{"role", "MANAGER"}}) << all;
        // A right counts when it is the JSON value true. The text "true" and the number 1 both
        // grant nothing, which leaves the two sections that need no right.
        QTest::newRow("right as text counts as false")
            << "luna@tamvo.test" << with({{"role", "MANAGER"}, {"canFinance", "true"}, {"canWithdraw", 1}})
            << QStringList{"home", "streamers"};
        // canFinance opens two sections at once, "finance" and "statement", while "withdraw" stays
        // out because it has its own right.
        QTest::newRow("member with finance")
            << "luna@tamvo.test" << with({{"role", "MANAGER"}, {"canFinance", true}})
            << QStringList{"home", "finance", "streamers", "statement"};
    }
    void agencySections()
    {
        QFETCH(QString, who);
        QFETCH(QJsonObject, access);
        QFETCH(QStringList, keys);
        QVERIFY(f.begin(who));
        openAgencyPanel(f.nav->currentWidget(), access);
        auto *shell = qobject_cast<PanelShell *>(f.nav->currentWidget());
        QVERIFY(shell);
        QCOMPARE(keysOf(shell->config().items), keys);
        QCOMPARE(keysOf(shell->config().settings), QStringList({"data", "team"}));
        // The "?" stands in for an absent subtitle, so a missing name fails the comparison with a
        // readable value.
        QCOMPARE(shell->config().subtitle.value_or("?"), QString("Agência Estrela"));
        // No agency section has a badge.
        for (const PanelItem &i : shell->config().items)
            QVERIFY(!i.badge);
        // A section the rights leave out does nothing, without the guard.
        if (!keys.contains("finance")) {
            // With the flag up, a go() that reached the leave guard would open a dialog. No dialog
            // and an unchanged current section together show that the key is turned down before
            // the guard is consulted.
            Ui::panelDirty()->set(true);
            shell->go("finance");
            QCoreApplication::processEvents();
            QVERIFY(!f.dialog());
            QCOMPARE(shell->current(), QString("home"));
            // The flag has to be down again before the go() below, which leads to a section that
            // exists and could otherwise meet the guard's question.
            Ui::panelDirty()->set(false);
        }
        shell->go("streamers");
        QTRY_VERIFY(shell->content()->widget(0));
        auto *detail = qobject_cast<AgencyDetail *>(shell->content()->widget(0));
        // The section's page may be the detail itself or a page that contains it; both are
        // accepted.
        if (!detail)
            detail = shell->content()->widget(0)->findChild<AgencyDetail *>();
        QVERIFY(detail);
        // The record's id went in as the number 7 and comes out as text. Joining both values in
        // one comparison makes a failure show the id and the section together.
        QCOMPARE(detail->id() + "/" + detail->section(), QString("7/streamers"));
    }

    void signupInsteadOfPanel_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<bool>("panel");
        QTest::newRow("pending") << "luna@tamvo.test" << QJsonValue("PENDING") << false;
        QTest::newRow("rejected") << "luna@tamvo.test" << QJsonValue("REJECTED") << false;
        QTest::newRow("draft") << "luna@tamvo.test" << QJsonValue("DRAFT") << false;
        QTest::newRow("approved") << "luna@tamvo.test" << QJsonValue("APPROVED") << true;
        // A null value here means the key is left out of the record altogether. An agency without
        // a status gets the panel, just as an approved one does.
        QTest::newRow("no status") << "luna@tamvo.test" << QJsonValue() << true;
        // The administrator gets the panel even for an agency that would send its owner to the
        // sign-up page.
        QTest::newRow("administrator, pending") << "admin@tamvo.test" << QJsonValue("PENDING") << true;
    }
    void signupInsteadOfPanel()
    {
        QFETCH(QString, who);
        QFETCH(QJsonValue, status);
        QFETCH(bool, panel);
        QVERIFY(f.begin(who));
        // The id is text here, while agencySections passes a number; both forms must end up as
        // "7".
        QJsonObject access{{"id", "7"}, {"tradeName", "Agência Estrela"}, {"role", "OWNER"}};
        if (!status.isNull())
            access.insert("status", status);
        openAgencyPanel(f.nav->currentWidget(), access);
        if (panel)
            QVERIFY(qobject_cast<PanelShell *>(f.nav->currentWidget()));
        else
            QTRY_COMPARE(qobject_cast<AgencySignup *>(f.nav->currentWidget())->id().value_or(""), QString("7"));
    }

    // The count stands at 9 before each request, which tells the outcomes apart. A result of 0
    // means the reply was read as none waiting (no key, null, or an array instead of a record); 9
    // means the old count was left alone (unreadable text or a failed request).
    void pendingCount_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::newRow("three waiting") << QJsonValue(QJsonObject{{"pending", 3}}) << 200 << 3;
        QTest::newRow("no pending key") << QJsonValue(QJsonObject{}) << 200 << 0;
        QTest::newRow("null pending") << QJsonValue(QJsonObject{{"pending", QJsonValue()}}) << 200 << 0;
        QTest::newRow("not a record") << QJsonValue(QJsonArray{1, 2}) << 200 << 0;
        QTest::newRow("not a number keeps the count") << QJsonValue(QJsonObject{{"pending", "x"}}) << 200 << 9;
        QTest::newRow("failure keeps the count") << QJsonValue() << 500 << 9;
    }
    void pendingCount()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, status);
        QFETCH(int, count);
        QVERIFY(f.begin());
        pendingAgencies()->set(9);
        // Rows with status 200 replace the reply's body; the other row makes the same path fail
        // with its status.
        if (status == 200)
            f.service.set({{"dashboardReplies", QJsonObject{{"/agency/pending/count", reply}}}});
        else
            f.service.set({{"fail", QJsonObject{{"/agency/pending/count", status}}}});
        refreshed();
        QCOMPARE(pendingAgencies()->value(), count);
        // The count is asked in the background: a failure is never told.
        for (const char *error : {"Opa, deu um erro inesperado. Tente de novo em instantes.", "Opa, deu um erro inesperado. Tente de novo."})
            QVERIFY2(!tamvo::test::shown(error), error);
    }

    void pendingCountNotAskedForOthers()
    {
        QVERIFY(f.begin("ana@tamvo.test"));
        // 4 differs from both 0 and the 3 seen in platformPanel, so an unwanted reset or request
        // would show in the comparison.
        pendingAgencies()->set(4);
        refreshed();
        QCOMPARE(pendingAgencies()->value(), 4);
        QVERIFY(f.service.requests("GET", "/agency/pending/count").isEmpty());
    }

    void footerForms_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("compact") << true;
        QTest::newRow("full") << false;
    }
    void footerForms()
    {
        QFETCH(bool, compact);
        QVERIFY(f.begin());
        PanelShell *shell = platformPanel_();
        // The form follows the window's width: 1100 gives the compact column and 1400 the full
        // menu. The change arrives after the resize, hence the wait before the footer is looked
        // up.
        f.resize({compact ? 1100 : 1400, 900});
        QTRY_COMPARE(shell->isCompact(), compact);
        auto *footer = shell->menuColumn()->findChild<MenuFooter *>();
        QVERIFY(footer);
        if (compact) {
            // The compact footer is one column with no room for the name, so the avatar's tooltip
            // carries it.
            QCOMPARE(columnOrder(footer), QStringList({"Notificações", "Modo claro", "Voltar ao app", "Configurações",
                                                       "avatar", "Sair"}));
            QCOMPARE(footer->findChild<QWidget *>("menuAvatar")->toolTip(), QString("Equipe Tamvo"));
        } else {
            QCOMPARE(footer->findChild<TextView *>("menuNickname")->text(), QString("Equipe Tamvo"));
            QCOMPARE(footer->findChild<TextView *>("menuUsername")->text(), QString("@admin"));
        }
        // The bell rings with a badge from 1 up; "99+" from 100.
        auto *bell = footer->findChild<MenuIconButton *>("menuNotifications");
        IntNotifier *unread = Chat::instance()->activityUnread();
        // The icon and the badge are compared right after each set() without waiting, so the
        // button has to follow the notifier at once.
        unread->set(150);
        QCOMPARE(bell->action().icon, PanelIcons::bellRinging);
        QVERIFY(!bell->badgeBox().isEmpty());
        unread->set(0);
        QCOMPARE(bell->action().icon, PanelIcons::bell);
        QVERIFY(bell->badgeBox().isEmpty());
        // The theme switch.
        press(footer->findChild<QWidget *>("menuTheme"));
        QCOMPARE(AppTheme::instance()->brightness(), Brightness::light);
        // The menu is drawn again with the other switch.
        QTRY_VERIFY(footer = shell->menuColumn()->findChild<MenuFooter *>());
        // The footer pointer was fetched again by the wait above; the bell found earlier belongs
        // to the menu that was replaced. The label names the theme a press leads to, so in light
        // mode it offers the dark one.
        QCOMPARE(footer->findChild<MenuIconButton *>("menuTheme")->action().label, QString("Modo escuro"));
        // Notifications open above the panel, not in its content area.
        const int pages = f.nav->count();
        press(footer->findChild<QWidget *>("menuNotifications"));
        QCOMPARE(f.nav->count(), pages + 1);
        QCOMPARE(Fixture::routeOf(f.nav->currentWidget()), QString("activityPage"));
        QCOMPARE(shell->content()->count(), 1);
    }

    void footerSignedOut()
    {
        QVERIFY(f.begin());
        bool cleared = false;
        // The footer below is built after the session is empty, so it must cope with having no
        // user: an empty nickname, and the "@" mark with nothing behind it.
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTRY_VERIFY(cleared);
        MenuFooter footer(false, {});
        QCOMPARE(footer.findChild<TextView *>("menuNickname")->text(), QString());
        QCOMPARE(footer.findChild<TextView *>("menuUsername")->text(), QString("@"));
    }

    void footerActionsScroll()
    {
        QVERIFY(f.begin());
        QList<MenuAction> many;
        // Twelve buttons cannot fit in a footer 248 wide, which gives the row something to scroll.
        // The check on the scroll bar's maximum confirms it before the wheel is tried.
        for (int i = 0; i < 12; ++i)
            many.append({PanelIcons::flag, QString("Ação %1").arg(i), [] {}});
        MenuFooter footer(false, many);
        footer.resize(248, 120);
        footer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footer));
        auto *logout = footer.findChild<QWidget *>("menuLogout");
        // The sign-out stays at the end, outside the scrolling row.
        QCOMPARE(logout->mapTo(&footer, QPoint()).x() + logout->width(), footer.width());
        QVERIFY(!footer.findChild<QWidget *>("menuActions")->isAncestorOf(logout));
        // An up-and-down wheel over the row moves it sideways, and back.
        auto *row = footer.findChild<QScrollArea *>("menuActions");
        QWidget *first = row->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0);
        QVERIFY(row->horizontalScrollBar()->maximum() > 0);
        // A made-up wheel event is not passed up from the button, so it goes
        // where a real one ends: the row's viewport under the first button.
        auto turn = [&](int angle) {
            const QPointF at(first->geometry().center());
            QWheelEvent e(at, row->viewport()->mapToGlobal(at), {}, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(row->viewport(), &e);
        };
        // A wheel turned down reports a negative angle, and 120 is one ordinary notch. Down must
        // raise the horizontal position, and one notch up must return it to 0.
        turn(-120);
        QVERIFY(row->horizontalScrollBar()->value() > 0);
        turn(120);
        QCOMPARE(row->horizontalScrollBar()->value(), 0);
    }

    void signOut()
    {
        QVERIFY(f.begin());
        PanelShell *shell = platformPanel_();
        // With unsaved changes pending, the sign-out would have a second question to raise. The
        // single answer given below has to be enough to reach the login page.
        Ui::panelDirty()->set(true);
        auto *logout = shell->menuColumn()->findChild<QWidget *>("menuLogout");
        press(logout);
        QVERIFY(f.answer(false));
        QVERIFY(Session::instance()->hasUser());
        QCOMPARE(f.nav->currentWidget(), shell);
        press(logout);
        // No unsaved-changes question: the sign-out confirmation alone.
        QVERIFY(f.answer(true));
        // The login page replaces the whole stack, so the count must be 1 and no panel is left to
        // go back to.
        QTRY_COMPARE(f.nav->currentWidget()->objectName(), QString("login"));
        QCOMPARE(f.nav->count(), 1);
        QVERIFY(!Session::instance()->hasUser());
        QCOMPARE(f.service.requests("POST", "/user/logout").size(), 1);
        Ui::panelDirty()->set(false);
    }

private:
    // Opens the panel over the current page and lets queued events run before handing it back. The
    // result is null when the page on top is not a panel.
    PanelShell *platformPanel_()
    {
        openPlatformPanel(f.nav->currentWidget());
        auto *shell = qobject_cast<PanelShell *>(f.nav->currentWidget());
        QCoreApplication::processEvents();
        return shell;
    }
};

TAMVO_TEST_MAIN(TestPanelPanels)
#include "tst_panel_panels.moc"
