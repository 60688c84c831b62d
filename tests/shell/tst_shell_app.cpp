// The app's start-up against the stand-in service: the version gate, the
// session restore, Home with its rail and bar, and the server actions.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/platform/Preferences.h"

#include "App.h"
#include "chat/Chat.h"
#include "chat/ChatPage.h"
#include "core/Api.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "core/TokenStore.h"
#include "discover/Discover.h"
#include "agency/AgencyDetail.h"
#include "agency/MyAgency.h"
#include "live/GiftCatalog.h"
#include "live/LiveFocus.h"
#include "profile/UserProfile.h"
#include "profile/UserProfileParts.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "shell/CreateSheet.h"
#include "shell/DesktopUpdateDialog.h"
#include "shell/Home.h"
#include "shell/HomeBar.h"
#include "shell/HomeRail.h"
#include "shell/PushRouting.h"
#include "shell/Splash.h"
#include "shell/UpdateRequired.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Notice.h"
#include "ui/UiText.h"
#include "videos/VideoState.h"

#include "engine/Engine.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

class TestShellApp : public QObject {
    Q_OBJECT
    ServiceFixture service;
    tamvo::Engine engine;
    Navigator *nav = nullptr;

    QString top() const { return nav->currentWidget() ? nav->currentWidget()->objectName() : QString(); }

    void storeToken(const QString &token)
    {
        TokenStore store;
        bool done = false;
        if (token.isNull())
            store.remove([&] { done = true; });
        else
            store.write(token, [&] { done = true; });
        QTRY_VERIFY(done);
    }

    QString storedToken()
    {
        TokenStore store;
        std::optional<QString> out;
        store.read([&](const QString &t) { out = t; });
        if (!QTest::qWaitFor([&] { return out.has_value(); }, 5000))
            return QStringLiteral("<none>");
        return *out;
    }

    QString signIn(const QString &login)
    {
        const QJsonObject reply =
            service.call("POST", "/user/login", {{"login", login}, {"password", "tamvo123"}});
        return reply.value("securityToken").toString();
    }

    // Signed out locally, with whatever is stored replaced.
    void signedOut(const QString &stored)
    {
        bool cleared = false;
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTRY_VERIFY(cleared);
        storeToken(stored);
    }

    // Starts the splash afresh as the only page.
    void splash()
    {
        nav->replaceAll(new Splash);
    }

    Home *openHome(const QSize &size)
    {
        signedOut(signIn("ana@tamvo.test"));
        // The old Home goes first: resized while signed out, its feed would
        // ask the service without a session.
        splash();
        nav->resize(size);
        if (!QTest::qWaitFor([&] { return top() == "home"; }, tamvo::test::mediaWaitMs(10000))) {
            qWarning() << "not at home: the top page is" << top();
            return nullptr;
        }
        return qobject_cast<Home *>(nav->currentWidget());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        // The texts below are checked in Portuguese.
        tamvo::Preferences().setString("tamvo.lang", "pt");
        QWidget *root = App::start(&engine, nullptr);
        nav = qobject_cast<Navigator *>(root);
        QVERIFY(nav);
        nav->resize(900, 700);
        nav->show();
        QVERIFY(QTest::qWaitForWindowExposed(nav));
        // The first splash runs with no stored session.
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("login"), 10000);
    }

    // The reset ends the service's sessions. Nothing of the last test may ask
    // it meanwhile: a refusal answering the still current session is a real
    // sign-out, which lands on the sign-in page after the next test has
    // started its own.
    void init()
    {
        auto *blank = new QWidget;
        blank->setObjectName("blank");
        nav->replaceAll(blank);
        bool cleared = false;
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTRY_VERIFY(cleared);
        service.reset();
    }
    void cleanup()
    {
        Timers::setScale(1.0);
        Timers::setGuardScale(1.0);
    }

    // Our build is 100.
    void gate_data()
    {
        QTest::addColumn<QJsonValue>("minBuild");
        QTest::addColumn<QJsonValue>("fail");
        QTest::addColumn<QString>("page");
        QTest::newRow("minimum above ours") << QJsonValue(101) << QJsonValue() << "updateRequired";
        QTest::newRow("fractional minimum above") << QJsonValue(100.5) << QJsonValue() << "updateRequired";
        QTest::newRow("minimum equal") << QJsonValue(100) << QJsonValue() << "home";
        QTest::newRow("no minimum") << QJsonValue(0) << QJsonValue() << "home";
        QTest::newRow("gate fails") << QJsonValue(999) << QJsonValue(500) << "home";
        QTest::newRow("gate not a map") << QJsonValue(999) << QJsonValue(QJsonObject{{"status", 200}, {"text", "ok"}})
                                        << "home";
    }
    void gate()
    {
        QFETCH(QJsonValue, minBuild);
        QFETCH(QJsonValue, fail);
        QFETCH(QString, page);
        signedOut(signIn("ana@tamvo.test"));
        QJsonObject settings{{"minBuild", minBuild}, {"whatsNew", "Novidades do mês"}};
        if (!fail.isUndefined() && !fail.isNull())
            settings.insert("fail", QJsonObject{{"/version/macos", fail}});
        service.set(settings);
        splash();
        QTRY_COMPARE_WITH_TIMEOUT(top(), page, 10000);
        QCOMPARE(nav->count(), 1);
        if (page == "updateRequired") {
            // Nothing after the gate: no session restore at all.
            QTest::qWait(300);
            QCOMPARE(service.requests("GET", "/user/me").size(), 0);
            QCOMPARE(service.requests("GET", "/downloads/latest-macos.json").size(), 0);
            QVERIFY(nav->currentWidget()->findChild<QWidget *>("updateNews"));
            auto *message = nav->currentWidget()->findChild<TextView *>("updateMessage");
            QCOMPARE(message->text(), QString("Atualize o app para continuar."));
        } else {
            QCOMPARE(service.requests("GET", "/user/me").size(), 1);
        }
    }


    void newerDesktopBuild()
    {
        signedOut(signIn("ana@tamvo.test"));
        service.set({{"manifest", QJsonObject{{"build", 300}}}});
        splash();
        QTRY_VERIFY_WITH_TIMEOUT(DesktopUpdateDialog::isShown(), 10000);
        // The offer comes first; the session waits for "Mais tarde".
        QTest::qWait(200);
        QCOMPARE(service.requests("GET", "/user/me").size(), 0);
        QCOMPARE(top(), QString("splash"));
        DesktopUpdateDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<DesktopUpdateDialog *>(w); d && d->isVisible())
                dialog = d;
        QVERIFY(dialog);
        dialog->reject();
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("home"), 10000);
        QCOMPARE(service.requests("GET", "/user/me").size(), 1);
    }

    void restore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("no token") << QString() << "login" << false;
        QTest::newRow("dead token") << "0123456789abcdef" << "login" << false;
    }
    void restore()
    {
        QFETCH(QString, stored);
        QFETCH(QString, page);
        QFETCH(bool, tokenKept);
        signedOut(stored);
        splash();
        QTRY_COMPARE_WITH_TIMEOUT(top(), page, 10000);
        // Whatever ran (the restore and the "#LOGOUT" of the 401), one page is left.
        QTRY_COMPARE(nav->count(), 1);
        QTRY_COMPARE(storedToken().isEmpty(), !tokenKept);
        QVERIFY(Session::instance()->token().isNull());
    }

    void restoreWithoutConnection()
    {
        const QString token = signIn("ana@tamvo.test");
        signedOut(token);
        service.set({{"fail", QJsonObject{{"/user/me", QJsonObject{{"status", 502}, {"text", "down"}}}}}});
        splash();
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("login"), 10000);
        // A start that could not check the session keeps it for the next one.
        QCOMPARE(storedToken(), token);
    }

    void homeRestored()
    {
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QCOMPARE(Session::instance()->user().value("username").toString(), QString("ana"));
        const QJsonArray me = service.requests("GET", "/user/me");
        QVERIFY(!me.isEmpty());
        QVERIFY(!me.first().toObject().value("headers").toObject().value("security-token").toString().isEmpty());
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1000x600 compact rail") << QSize(1000, 600) << true << true;
        QTest::newRow("1300x800 full rail") << QSize(1300, 800) << true << false;
        QTest::newRow("880 wide bar") << QSize(880, 800) << false << false;
        QTest::newRow("short window bar") << QSize(1300, 480) << false << false;
    }
    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, rail);
        QFETCH(bool, compact);
        Home *home = openHome(size);
        QVERIFY(home);
        QTRY_COMPARE(home->rail() != nullptr, rail);
        QCOMPARE(home->bottomBar() != nullptr, !rail);
        if (rail) {
            QCOMPARE(home->rail()->isCompact(), compact);
            QCOMPARE(home->rail()->width(), compact ? HomeRail::compactWidth : HomeRail::wideWidth);
        }
        // A broadcast entered in the feed hides the chrome, on "Início" only.
        LiveFocus::inside()->set(true);
        QVERIFY(!home->rail() && !home->bottomBar());
        home->select(1);
        QVERIFY(home->rail() || home->bottomBar());
        LiveFocus::inside()->set(false);
        home->select(0);
        QVERIFY(home->rail() || home->bottomBar());
    }

    void railRefresh()
    {
        // The rail's requests (the feed asks /live too, without a limit).
        const auto railLives = [this] {
            QJsonArray out;
            for (const QJsonValue &r : service.requests("GET", "/live")) {
                if (r.toObject().value("query").toObject().contains("limit"))
                    out.append(r);
            }
            return out;
        };
        // The rail's 45 s become 450 ms.
        Timers::setScale(0.01);
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        Timers::setScale(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(railLives().size() >= 3, 10000);
        const QJsonObject query = railLives().first().toObject().value("query").toObject();
        QCOMPARE(query.value("tab").toString(), QString("foryou"));
        QCOMPARE(query.value("limit").toString(), QString("12"));
        QTRY_COMPARE(home->rail()->rows().size(), 3);
        QCOMPARE(home->rail()->findChildren<HomeRailLive *>().size(), 3);
        QVERIFY(home->rail()->findChild<QWidget *>("railLiveHeader"));

        // A failing refresh keeps the list; a narrow window drops the rail and its timer.
        service.set({{"fail", QJsonObject{{"/live", 500}}}});
        const int before = railLives().size();
        QTRY_VERIFY_WITH_TIMEOUT(railLives().size() > before, 5000);
        QTest::qWait(100);
        QCOMPARE(home->rail()->rows().size(), 3);
        nav->resize(800, 700);
        QTRY_VERIFY(!home->rail());
        QTest::qWait(50);
        const int after = railLives().size();
        QTest::qWait(1000);
        QCOMPARE(railLives().size(), after);
    }

    // The rail from the keyboard: Enter on "Buscar" opens the search and
    // Escape brings the focus back to it; typing on it opens the search with
    // the letters in its field. Its broadcasts show no scroll bar beside them.
    void railKeysAndLives()
    {
        Home *home = openHome({1600, 1000});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        QTRY_COMPARE(home->rail()->findChildren<HomeRailLive *>().size(), 3);
        nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav));

        auto *lives = home->rail()->findChild<QScrollArea *>("railLives");
        QVERIFY(lives);
        QTRY_VERIFY(lives->widget() && lives->widget()->isVisible());
        QCoreApplication::processEvents(); // the layout pass after the rows came
        QVERIFY(!lives->verticalScrollBar()->isVisible());

        // Escape once the search has its field focused, and at once, before
        // the page's first tick (Space opens it without Enter's animated
        // press): either way the keys come back to "Buscar".
        for (const bool settled : {true, false}) {
            auto *search = home->rail()->findChild<QWidget *>("railSearch");
            search->setFocus(Qt::TabFocusReason);
            if (settled) {
                QTest::keyClick(nav->windowHandle(), Qt::Key_Return);
                QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            } else {
                QTest::keyClick(nav->windowHandle(), Qt::Key_Space);
            }
            QCOMPARE(top(), QString("searchPage"));
            QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
            QCOMPARE(top(), QString("home"));
            search = home->rail()->findChild<QWidget *>("railSearch");
            QTRY_COMPARE(QApplication::focusWidget(), search);
            QTest::qWait(50); // the popped page's queued work has run
            QCOMPARE(QApplication::focusWidget(), search);
        }

        QTest::keyClick(nav->windowHandle(), Qt::Key_L);
        QTRY_COMPARE(top(), QString("searchPage"));
        QLineEdit *field = nullptr;
        QTRY_VERIFY((field = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        QTRY_COMPARE(field->text(), QString("l"));
        nav->pop();
    }

    // The rail refreshes (and rebuilds its footer) while the sign-out
    // question is open; confirming still ends on the sign-in page alone.
    void signOutSurvivesRailRefresh()
    {
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        // Off the feed, so no refused request after the sign-out leads to the
        // sign-in page by another road.
        home->select(1);
        QPointer<QWidget> logout = home->rail()->findChild<QWidget *>("menuLogout");
        QVERIFY(logout);
        QTest::mouseClick(logout, Qt::LeftButton, {}, logout->rect().center());
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = nav->findChild<QDialog *>("confirmDialog")) && dialog->isVisible());
        const int before = service.requests("GET", "/live").size();
        // The rail's refresh comes due once under the dialog.
        auto *refresh = home->rail()->findChild<QTimer *>("railRefresh");
        refresh->start(0);
        QTRY_VERIFY(service.requests("GET", "/live").size() > before);
        refresh->stop();
        QTRY_VERIFY(!logout);
        auto *accept = dialog->findChild<QPushButton *>("confirmAccept");
        QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
        QTRY_COMPARE(top(), QString("login"));
        QCOMPARE(nav->count(), 1);
        QVERIFY(!Session::instance()->hasUser());
        QVERIFY(storedToken().isEmpty());
        QCOMPARE(service.requests("POST", "/user/logout").size(), 1);
    }

    // Escape on a pushed page goes back to Home, as a desktop's back key.
    void escapeGoesBack_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("profile") << "profile";
        QTest::newRow("search") << "search";
        QTest::newRow("conversation") << "conversation";
    }
    void escapeGoesBack()
    {
        QFETCH(QString, page);
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        home->select(1);
        nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav));
        if (page == "profile")
            openPage(home, new UserProfile("luna"));
        else if (page == "search")
            openSearch();
        else
            openChat(home, "c3");
        QTRY_COMPARE(nav->count(), 2);
        QWidget *pushed = nav->currentWidget();
        // Whatever on the page has the keys (the search field has them).
        QTRY_VERIFY(pushed->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == pushed);
        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(nav->count(), 1);
        QCOMPARE(top(), QString("home"));
        // On Home itself Escape changes nothing.
        QTest::keyClick(nav->windowHandle(), Qt::Key_Escape);
        QCOMPARE(top(), QString("home"));
    }

    // A server that ignores the limit: the rail keeps to the 12 it asked for.
    // A tap on the rail watches that broadcast: the page joins it and draws
    // its snapshot; closing it leaves.
    void railOpensBroadcast()
    {
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        QTRY_COMPARE(home->rail()->findChildren<HomeRailLive *>().size(), 3);
        HomeRailLive *entry = home->rail()->findChildren<HomeRailLive *>().first();
        const QString id = entry->live().value("id").toVariant().toString();
        GiftCatalog::forget();
        entry->click();
        auto *page = qobject_cast<LivePage *>(nav->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->liveId(), id);
        QTRY_VERIFY(page->room() && page->room()->state().running);
        QCOMPARE(LiveFocus::covers()->value(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(page->room()->state().likes > 0, 10000);
        QCOMPARE(service.requests("GET", "/live/" + id).size(), 0); // the rail gave the record
        // The room's parts that show gifts asked for the catalogue once between them.
        QCOMPARE(service.requests("GET", "/wallet/gifts").size(), 1);
        nav->pop();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
        QTest::qWait(300);
    }

    void railKeepsToItsPage()
    {
        service.set({{"liveRows", 10000}});
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        QTRY_COMPARE_WITH_TIMEOUT(home->rail()->rows().size(), HomeRail::kRailLives, 10000);
        QCOMPARE(home->rail()->findChildren<HomeRailLive *>().size(), HomeRail::kRailLives);
    }

    // A server that trickles a byte now and then cannot hold the splash:
    // the gate is passed and the restore ends as without a connection.
    void startDeadlines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("stored");
        QTest::newRow("gate") << "/version/macos" << false;
        QTest::newRow("session restore") << "/user/me" << true;
    }
    void startDeadlines()
    {
        QFETCH(QString, path);
        QFETCH(bool, stored);
        const QString token = stored ? signIn("ana@tamvo.test") : QString();
        signedOut(token);
        service.set({{"hostile", QJsonObject{{path, QJsonObject{{"kind", "trickle"}, {"ms", 40}, {"bytes", 300}}}}}});
        // 30 s become 300 ms; the per-request time-outs keep being renewed by
        // the trickle, so only the total deadline can end the wait.
        Timers::setGuardScale(0.01);
        splash();
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("login"), 8000);
        QCOMPARE(nav->count(), 1);
        QCOMPARE(storedToken(), token.isNull() ? QString() : token);
    }

    void railEmpty()
    {
        service.set({{"noLives", true}});
        Home *home = openHome({1300, 800});
        QVERIFY(home);
        QTRY_VERIFY(home->rail());
        QTRY_VERIFY(!service.requests("GET", "/live").isEmpty());
        QTest::qWait(200);
        QVERIFY(home->rail()->rows().isEmpty());
        QVERIFY(!home->rail()->findChild<QWidget *>("railLiveHeader"));
        QVERIFY(home->rail()->findChildren<HomeRailLive *>().isEmpty());
    }

    void selectTabs()
    {
        Home *home = openHome({880, 700});
        QVERIFY(home);
        const int again = VideoState::homeAgain()->value();
        home->select(0);
        QCOMPARE(VideoState::homeAgain()->value(), again + 1);
        home->select(2);
        home->select(2);
        QCOMPARE(VideoState::homeAgain()->value(), again + 1);
        QCOMPARE(home->index(), 2);
        QTRY_VERIFY(home->bottomBar() && !home->bottomBar()->isDark());
        home->select(0);
        QTRY_VERIFY(home->bottomBar() && home->bottomBar()->isDark());
        // The bar's items select tabs.
        auto *item = home->bottomBar()->findChild<QAbstractButton *>("barTab1");
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        QCOMPARE(home->index(), 1);
    }

    void createSheet()
    {
        Home *home = openHome({880, 700});
        QVERIFY(home);
        const int covers = LiveFocus::cover();
        LiveFocus::uncover();
        home->create();
        auto *sheet = nav->findChild<CreateSheet *>("createSheet");
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(LiveFocus::cover(), covers + 1);
        LiveFocus::uncover();
        // Ana is not a streamer.
        auto *live = sheet->findChild<QWidget *>("createLive");
        QCOMPARE(live->findChild<TextView *>("choiceSubtitle")->text(),
                 QString("Comece a transmitir (precisa do CPF)"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!nav->findChild<CreateSheet *>("createSheet"));
        QCOMPARE(LiveFocus::cover(), covers);
        LiveFocus::uncover();
        QCOMPARE(top(), QString("home"));
    }

    void serverActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("#LOGOUT") << "#LOGOUT" << "login" << true;
        QTest::newRow("#UPGRADE") << "#UPGRADE" << "updateRequired" << false;
        QTest::newRow("#MSG") << "#MSG" << "home" << false;
    }
    void serverActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, page);
        QFETCH(bool, signedOut);
        Home *home = openHome({880, 700});
        QVERIFY(home);
        nav->push(new QWidget);
        QCOMPARE(nav->count(), 2);
        service.set({{"fail", QJsonObject{{"/__test/echo", QJsonObject{{"status", action == "#UPGRADE" ? 426 : 401},
                                                                        {"msg", "Mensagem do servidor"},
                                                                        {"action", action}}}}}});
        Api::get("/__test/echo");
        if (page == "home") {
            QTest::qWait(500);
            QCOMPARE(nav->count(), 2);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(top(), page, 10000);
        QTRY_COMPARE(nav->count(), 1);
        QCOMPARE(storedToken().isEmpty(), signedOut);
        QCOMPARE(Session::instance()->token().isNull(), signedOut);
        if (page == "updateRequired") {
            auto *screen = qobject_cast<UpdateRequired *>(nav->currentWidget());
            QCOMPARE(screen->findChild<TextView *>("updateMessage")->text(), QString("Mensagem do servidor"));
            QVERIFY(!screen->findChild<QWidget *>("updateNews"));
            QVERIFY(screen->target().startsWith("https://"));
        }
    }


    void pushRoutes_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("route"); // empty: nothing opens
        QTest::newRow("live") << QVariantMap{{"type", "live"}, {"liveId", "101"}} << "LivePage:101";
        QTest::newRow("live without id") << QVariantMap{{"type", "live"}} << "";
        QTest::newRow("chat") << QVariantMap{{"type", "chat"}, {"conversationId", "7"}} << "ChatPage:7";
        QTest::newRow("chat without id") << QVariantMap{{"type", "chat"}} << "";
        QTest::newRow("inbox") << QVariantMap{{"type", "inbox"}, {"conversationId", "3"}} << "inboxChat";
        QTest::newRow("inbox empty id") << QVariantMap{{"type", "inbox"}, {"conversationId", ""}} << "";
        QTest::newRow("own agency") << QVariantMap{{"type", "agency"}} << "myAgency";
        QTest::newRow("agency") << QVariantMap{{"type", "agency"}, {"agencyId", "5"}} << "agencyDetail:5";
        QTest::newRow("follow") << QVariantMap{{"type", "activity"}, {"kind", "FOLLOW"}, {"username", "luna"}}
                                << "userProfile";
        QTest::newRow("comment") << QVariantMap{{"type", "activity"}, {"activityId", "12"}, {"kind", "COMMENT"},
                                                {"videoId", "201"}, {"commentId", "9"}}
                                 << "videoViewer";
        QTest::newRow("unknown type") << QVariantMap{{"type", "promo"}} << "";
    }
    void pushRoutes()
    {
        QFETCH(QVariantMap, data);
        QFETCH(QString, route);
        Home *home = openHome({880, 700});
        QVERIFY(home);
        PushData push;
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            push.insert(it.key(), it.value().toString());

        // In front: a notice; its action opens the same page.
        PushRouting::foreground("Título", "Corpo", push);
        auto *notice = nav->findChild<BottomNotice *>();
        QVERIFY(notice);
        const QString type = push.value("type");
        QCOMPARE(PushRouting::actionLabel(type).isEmpty(), type == "promo");
        delete notice;

        PushRouting::openFromPush(push);
        if (route.isEmpty()) {
            QCOMPARE(nav->count(), 1);
            return;
        }
        if (route == "userProfile" || route == "videoViewer" || route == "inboxChat") {
            // The profile at once; the video once its record came.
            QTRY_COMPARE(nav->count(), 2);
            QTRY_VERIFY(nav->currentWidget()->objectName() == route || nav->currentWidget()->findChild<QWidget *>(route));
            if (push.contains("activityId"))
                QTRY_COMPARE(service.requests("POST", "/activity/12/seen").size(), 1);
            return;
        }
        QCOMPARE(nav->count(), 2);
        if (route.startsWith("ChatPage:")) {
            auto *chat = qobject_cast<ChatPage *>(nav->currentWidget());
            QVERIFY(chat);
            QCOMPARE("ChatPage:" + chat->id(), route);
            return;
        }
        if (route.startsWith("LivePage:")) {
            auto *live = qobject_cast<LivePage *>(nav->currentWidget());
            QVERIFY(live);
            QCOMPARE("LivePage:" + live->liveId(), route);
            // The room leaves before the next test resets the service's sessions.
            nav->pop();
            QTest::qWait(300);
            return;
        }
        if (auto *detail = qobject_cast<AgencyDetail *>(nav->currentWidget())) {
            QCOMPARE("agencyDetail:" + detail->id(), route);
            return;
        }
        if (route == "myAgency") {
            QVERIFY(qobject_cast<MyAgency *>(nav->currentWidget()));
            return;
        }
        QFAIL(qPrintable("no check for the route " + route));
    }

    void chatPushDuringBroadcast()
    {
        Home *home = openHome({880, 700});
        QVERIFY(home);
        QObject screen;
        Message::onLive(&screen, true);
        PushRouting::foreground("Nova mensagem", "oi", {{"type", "chat"}, {"conversationId", "7"}});
        QVERIFY(!nav->findChild<BottomNotice *>());
        // A message of someone else during a broadcast raises the live alert; mine never does.
        QJsonObject event{{"event", "chat:message"}, {"alert", true}, {"conversationId", "7"},
                          {"message", QJsonObject{{"text", "oi"}, {"mine", true}}},
                          {"from", QJsonObject{{"nickname", "Luna"}}}};
        emit Chat::instance()->events(event);
        QVERIFY(!nav->findChild<LiveNotice *>());
        event["message"] = QJsonObject{{"text", "oi"}, {"mine", false}};
        emit Chat::instance()->events(event);
        QVERIFY(nav->findChild<LiveNotice *>());
        Message::onLive(&screen, false);
        delete nav->findChild<LiveNotice *>();
    }

    void updateTarget_data()
    {
        QTest::addColumn<QString>("storeUrl");
        QTest::addColumn<bool>("taken");
        QTest::newRow("web address") << "https://tamvo.test/baixar" << true;
        QTest::newRow("none") << "" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("other scheme") << "javascript:alert(1)" << false;
    }
    void updateTarget()
    {
        QFETCH(QString, storeUrl);
        QFETCH(bool, taken);
        UpdateRequired screen({}, storeUrl, {});
        if (taken)
            QCOMPARE(screen.target(), storeUrl);
        else
            QVERIFY(screen.target().startsWith("https://") && screen.target() != storeUrl);
    }
};

TAMVO_TEST_MAIN(TestShellApp)
#include "tst_shell_app.moc"
