#pragma once
// Shared set-up of the wallet tests: the stand-in service, a signed-in demo
// account, a navigator window, shortened timers and helpers to find and
// press things.
#include "support/NavFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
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

class Fixture : public tamvo::test::NavFixture {
public:
    bool start()
    {
        if (!NavFixture::start())
            return false;
        // The 4-second poll runs every 40 ms.
        Timers::setScale(0.01);
        ShownTexts::instance();
        return true;
    }

    bool begin(const QString &who = QStringLiteral("ana@tamvo.test"))
    {
        ShownTexts::instance()->texts.clear();
        return NavFixture::begin(who, {600, 1000});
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


    // Whether a text on screen reads exactly `text`, or did since the test began.
    static bool shows(const QString &text) { return tamvo::test::shown(text); }

    // Whether the page is the one on top of the navigator.
    bool onTop(QWidget *page) const { return nav && nav->currentWidget() == page; }
};

// As root the web engine's sandbox cannot start (tests only).
inline void prepareWebEngine()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace wallettest

#define WALLET_TEST_MAIN(TestClass) TAMVO_TEST_MAIN_PREPARED(TestClass, wallettest::prepareWebEngine)
