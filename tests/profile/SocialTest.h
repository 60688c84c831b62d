#pragma once
// Shared set-up of the profile and social tests: the stand-in service, a
// signed-in demo account and a navigator window to push pages onto.
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/WidgetTestUtil.h"
#include "support/TestEnv.h"

#include "core/Api.h"
#include "core/Session.h"
#include "profile/ReportSheet.h"
#include "ui/Navigator.h"
#include "ui/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace social {

using namespace tamvo::app;

using tamvo::test::bodyOf;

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
        return true;
    }

    // Fresh demo data, a signed-in account and an empty navigator.
    bool begin(const QString &who = QStringLiteral("ana@tamvo.test"))
    {
        nav.reset();
        clearSession();
        service.reset();
        if (!tamvo::test::signInAs(service, who))
            return false;
        nav = std::make_unique<Navigator>();
        nav->resize(600, 900);
        nav->push(new QWidget);
        nav->show();
        return true;
    }

    void clearSession()
    {
        bool done = false;
        Session::instance()->clear(nullptr, [&] { done = true; });
        QTest::qWaitFor([&] { return done; }, 5000);
    }

    template <typename T> T *push(T *page)
    {
        nav->push(page);
        return page;
    }

    QWidget *window() const { return nav.get(); }

    template <typename T = QWidget> T *find(const QString &name) const
    {
        return nav ? nav->findChild<T *>(name) : nullptr;
    }

    // The open sheet of a type (the newest one still shown).
    template <typename T> T *sheet() const { return tamvo::test::openSheet<T>(nav.get()); }

    // The confirmation dialog: answers it when it shows.
    bool confirm(bool yes) { return tamvo::test::answerConfirm(nav.get(), yes); }

    // Whether some text on screen (a notice, a label) reads exactly `text`.
    static bool shows(const QString &text) { return tamvo::test::showsNow(text); }
};

// A click in the middle of a widget, as the mouse gives it.
inline void tap(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

inline void tapButton(QWidget *w) { tamvo::test::press(w); }

} // namespace social
