#pragma once
// Shared set-up of the wallet tests: the stand-in service, a signed-in demo
// account, a navigator window, shortened timers and helpers to find and
// press things.
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "engine/platform/WebView.h"
#include "ui/BottomSheet.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QtTest>
#include <memory>

namespace wallettest {

using namespace tamvo::app;
using tamvo::test::bodyOf;
using tamvo::test::press;
using tamvo::test::queryOf;
using tamvo::test::ShownTexts;
using tamvo::test::type;

class Fixture {
public:
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;

    bool start()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!service.start())
            return false;
        service.exportEnvironment();
        Api::init();
        // The 4-second poll runs every 40 ms, the 25-second load wait in 250 ms.
        Timers::setScale(0.01);
        ShownTexts::instance();
        return true;
    }

    bool begin(const QString &who = QStringLiteral("ana@tamvo.test"))
    {
        nav.reset();
        ShownTexts::instance()->texts.clear();
        bool cleared = false;
        Session::instance()->clear(nullptr, [&] { cleared = true; });
        QTest::qWaitFor([&] { return cleared; }, 5000);
        service.reset();
        if (!tamvo::test::signInAs(service, who))
            return false;
        nav = std::make_unique<Navigator>();
        nav->resize(600, 1000);
        nav->push(new QWidget);
        nav->show();
        return true;
    }

    // Pushes a page and records the result it closes with.
    template <typename T> T *open(T *page, std::optional<QVariant> *result = nullptr)
    {
        openWalletPage(nav->widget(0), page, [result](const QVariant &r) {
            if (result)
                *result = r;
        });
        return page;
    }

    template <typename T = QWidget> T *find(const QString &name) const
    {
        return nav ? nav->findChild<T *>(name) : nullptr;
    }

    // The open sheet of a type (the newest one still shown).
    template <typename T> T *sheet() const { return tamvo::test::openSheet<T>(nav.get()); }

    bool confirm(bool yes) { return tamvo::test::answerConfirm(nav.get(), yes); }

    // Whether a text on screen reads exactly `text`, or did since the test began.
    static bool shows(const QString &text) { return tamvo::test::shown(text); }

    // Whether the page is the one on top of the navigator.
    bool onTop(QWidget *page) const { return nav && nav->currentWidget() == page; }
};

// The web engine needs its settings before the application exists; as root
// its sandbox cannot start (tests only).
inline void prepareWebEngine()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    tamvo::WebView::prepare();
}

} // namespace wallettest

#define WALLET_TEST_MAIN(TestClass) TAMVO_TEST_MAIN_PREPARED(TestClass, wallettest::prepareWebEngine)
