#pragma once
// Shared set-up of the panel tests: the stand-in service, the app started as
// the host starts it (its navigator and the panel's links), a signed-in demo
// account, and helpers to find, press and answer dialogs.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "support/WidgetTestUtil.h"

#include "engine/Engine.h"
#include "engine/platform/Preferences.h"

#include "App.h"
#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "panel/PanelShell.h"
#include "ui/Navigator.h"
#include "ui/Ui.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace paneltest {

using namespace tamvo::app;
using tamvo::test::ShownTexts;

class Fixture {
public:
    tamvo::test::ServiceFixture service;
    tamvo::Engine engine;
    Navigator *nav = nullptr;

    bool start()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!service.start())
            return false;
        service.exportEnvironment();
        tamvo::Preferences().setString("tamvo.lang", "pt");
        nav = qobject_cast<Navigator *>(App::start(&engine, nullptr));
        if (!nav)
            return false;
        nav->resize(1400, 900);
        nav->show();
        ShownTexts::instance();
        if (!QTest::qWaitForWindowExposed(nav))
            return false;
        // The start-up ends on the sign-in screen (nothing is stored); only
        // then do the tests' pages stay where they put them.
        return QTest::qWaitFor([this] {
            return nav->currentWidget() && nav->currentWidget()->objectName() == QLatin1String("login");
        }, 10000);
    }

    // Signed in as `who` with only a blank page on the navigator.
    bool begin(const QString &who = QStringLiteral("admin@tamvo.test"))
    {
        Timers::setScale(1.0);
        Ui::panelDirty()->set(false);
        if (!tamvo::test::doneWithin(5000, [](auto done) { Session::instance()->clear(nullptr, done); }))
            return false;
        service.reset();
        int status = 0;
        const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}}, &status);
        if (status != 200)
            return false;
        const auto started = tamvo::test::answerWithin<ApiResult>(
            10000, [&](auto done) { Session::instance()->start(reply, nullptr, done); });
        if (!started || !started->ok())
            return false;
        auto *blank = new QWidget;
        blank->setObjectName(QStringLiteral("blank"));
        nav->replaceAll(blank);
        QCoreApplication::processEvents();
        ShownTexts::instance()->texts.clear();
        return true;
    }

    void resize(const QSize &size)
    {
        nav->resize(size);
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget> T *find(const QString &name) const { return nav->findChild<T *>(name); }

    // The visible child of a type and name, newest first.
    template <typename T = QWidget> T *shown(const QString &name) const
    {
        const auto all = nav->findChildren<T *>(name);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }

    QDialog *dialog() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                return qobject_cast<QDialog *>(w);
        for (auto *d : nav->findChildren<QDialog *>(QStringLiteral("confirmDialog")))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    bool answer(bool yes)
    {
        QDialog *d = nullptr;
        if (!QTest::qWaitFor([&] { return (d = dialog()) != nullptr; }, 5000))
            return false;
        auto *button = d->findChild<QPushButton *>(yes ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"));
        if (!button)
            return false;
        QPointer<QDialog> answered(d);
        button->click();
        // This dialog closes; the answer may open the next one.
        return QTest::qWaitFor([&] { return !answered || !answered->isVisible(); }, 2000);
    }

    // The name of a page on top of a navigator.
    static QString routeOf(QWidget *page) { return page ? page->objectName() : QString(); }
};

// The shown form dialog of a name ("dialogAccept" and "dialogCancel").
inline QDialog *formDialog(const QString &name)
{
    QDialog *found = nullptr;
    return QTest::qWaitFor([&] { return (found = tamvo::test::openDialog(name)) != nullptr; }, 5000) ? found : nullptr;
}

inline bool answerForm(const QString &name, bool yes)
{
    QDialog *d = formDialog(name);
    if (!d)
        return false;
    auto *button = d->findChild<QPushButton *>(yes ? QStringLiteral("dialogAccept") : QStringLiteral("dialogCancel"));
    if (!button)
        return false;
    button->click();
    return true;
}

inline void press(QWidget *w)
{
    QVERIFY(w);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace paneltest
