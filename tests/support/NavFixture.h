#pragma once
// The stand-in service, the app signed in as a demo user, and a navigator
// window with a blank page to push the pages under test onto. The test
// folders' fixtures build on it.
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/Session.h"
#include "ui/Navigator.h"

#include <QSize>
#include <QtTest>
#include <memory>

namespace tamvo::test {

class NavFixture {
public:
    ServiceFixture service;
    std::unique_ptr<tamvo::app::Navigator> nav;

    bool start()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!service.start())
            return false;
        service.exportEnvironment();
        tamvo::app::Api::init();
        return true;
    }

    // Fresh demo data, `who` signed in and an empty navigator of `size`.
    bool begin(const QString &who, const QSize &size)
    {
        nav.reset();
        if (!clearSession())
            return false;
        service.reset();
        if (!signInAs(service, who))
            return false;
        nav = std::make_unique<tamvo::app::Navigator>();
        nav->resize(size);
        nav->push(new QWidget);
        nav->show();
        return true;
    }

    [[nodiscard]] bool clearSession()
    {
        return doneWithin(5000, [](auto done) { tamvo::app::Session::instance()->clear(nullptr, done); });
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
    template <typename T> T *sheet() const { return openSheet<T>(nav.get()); }

    // The confirmation dialog: answers it when it shows.
    bool confirm(bool yes) { return answerConfirm(nav.get(), yes); }
};

} // namespace tamvo::test
