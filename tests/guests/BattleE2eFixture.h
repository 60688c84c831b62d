#pragma once
// The studio's battles against the stand-in service with test sources: the
// app signed in as rafa (a streamer without a broadcast of its own) on air,
// the demo broadcasts 101–103 as scripted opponents, and the dialogs and
// sheets the studio opens.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "guests/Battle.h"
#include "guests/BattleSheets.h"
#include "live/LiveFocus.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QtTest>
#include <memory>

class BattleE2eFixture {
protected:
    tamvo::test::ServiceFixture service;
    std::unique_ptr<tamvo::app::Navigator> nav;

    void startService()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        tamvo::app::AppTheme::loadFonts();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        tamvo::app::Api::init();
    }
    void resetService()
    {
        tamvo::app::Timers::setScale(100.0); // the heartbeat and dialog timers stay out of the way
        service.reset();
        tamvo::app::I18n::instance()->set("pt");
        tamvo::test::ShownTexts::instance()->texts.clear();
    }
    void closeWindow()
    {
        nav.reset();
        QTRY_COMPARE(tamvo::app::LiveFocus::covers()->value(), 0);
    }

    tamvo::app::LiveStudio *onAir(QSize window = {480, 860})
    {
        using namespace tamvo::app;
        if (!tamvo::test::signInWithNavigator(service, "rafa@tamvo.test", nav, window))
            return nullptr;
        Realtime::instance()->connect();
        if (!QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000))
            return nullptr;
        LiveStudio::open(nav.get());
        LiveStudio *studio = nullptr;
        if (!QTest::qWaitFor([&] { return (studio = qobject_cast<LiveStudio *>(nav->current())) && studio->state().cameraReady; }, 10000))
            return nullptr;
        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        if (!QTest::qWaitFor([&] { return studio->onAir() && studio->subscriptionCount() == 19; }, tamvo::test::mediaWaitMs(20000)))
            return nullptr;
        return studio;
    }
    // A scripted opponent's act (invite, request, accept, decline, leave, freeze, gift).
    QJsonObject act(const QString &liveId, const QString &what, QJsonObject extra = {})
    {
        extra["liveId"] = liveId;
        extra["act"] = what;
        return service.call("POST", "/__test/battle/act", extra);
    }
    // How a demo broadcast answers invitations and start requests.
    void script(const QString &liveId, const char *invite, const char *request, int delayMs)
    {
        service.call("POST", "/__test/battle/script", {{"liveId", liveId}, {"invite", invite}, {"request", request}, {"delayMs", delayMs}});
    }
    QString status(const tamvo::app::LiveStudio *studio) const
    {
        return studio->state().battle ? studio->state().battle->value("status").toString() : QString();
    }
    QDialog *inviteDialog(int nth = 0)
    {
        QList<QDialog *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == "battleInvite" && d->isVisible())
                open.append(d);
        return open.value(nth);
    }
    int openInvites()
    {
        int n = 0;
        while (inviteDialog(n))
            ++n;
        return n;
    }
    // The newest invite sheet still on screen.
    tamvo::app::BattleInviteSheet *inviteSheet(QWidget *within)
    {
        tamvo::app::BattleInviteSheet *found = nullptr;
        const bool seen = QTest::qWaitFor([&] {
            const auto all = within->window()->findChildren<tamvo::app::BattleInviteSheet *>();
            for (auto it = all.rbegin(); it != all.rend() && !found; ++it)
                if ((*it)->isVisible())
                    found = *it;
            return found != nullptr;
        }, 3000);
        return seen ? found : nullptr;
    }
    // The battle button of a studio without a link: the invite sheet, on `mode`.
    tamvo::app::BattleInviteSheet *openInviteSheet(tamvo::app::LiveStudio *studio, const QString &mode)
    {
        studio->openBattle();
        tamvo::app::BattleInviteSheet *sheet = inviteSheet(studio);
        if (sheet)
            sheet->choose(mode);
        return sheet;
    }
    // Opens the studio's battle menu and taps one of its rows.
    void menu(tamvo::app::LiveStudio *studio, const QString &row)
    {
        studio->openBattle();
        QWidget *button = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (button = studio->window()->findChild<QWidget *>("battleRow_" + row)) && button->isVisible(); }, 3000));
        static_cast<QAbstractButton *>(button)->click();
    }
    // The menu's rows on screen now.
    QStringList menuRows(tamvo::app::LiveStudio *studio)
    {
        QStringList rows;
        for (QWidget *w : studio->window()->findChildren<QWidget *>())
            if (w->objectName().startsWith("battleRow_") && w->isVisible())
                rows.append(w->objectName().mid(10));
        return rows;
    }
    int chatLines(const tamvo::app::LiveStudio *studio, const QString &text) const
    {
        int n = 0;
        for (const tamvo::app::LiveEvent &e : studio->state().chat)
            n += e.text == text;
        return n;
    }
};
