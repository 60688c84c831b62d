#pragma once
// Shared set-up of the profile and social tests: the stand-in service, a
// signed-in demo account and a navigator window to push pages onto.
#include "support/NavFixture.h"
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

class Fixture : public tamvo::test::NavFixture {
public:
    bool begin(const QString &who = QStringLiteral("ana@tamvo.test")) { return NavFixture::begin(who, {600, 900}); }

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
