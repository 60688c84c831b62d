#pragma once
// Shared set-up of the agency tests: the panel tests' app and service, plus
// the file selector driven as a user would and a signed-in call to the
// stand-in as another account.
#include "panel/PanelTest.h"

#include "agency/AgencyRecord.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>

namespace agencytest {

using namespace tamvo::app;
using paneltest::Fixture;
using paneltest::answerForm;
using paneltest::formDialog;
using paneltest::press;
using tamvo::test::bodyOf;
using tamvo::test::queryOf;

// Chooses a file in the file selector once it shows; false when none came.
inline bool chooseFile(const QString &path)
{
    QFileDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->objectName() == QLatin1String("fileSelector") && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }, 5000))
        return false;
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept(); // a protected override, reached as a dialog
    return true;
}

inline void setField(QWidget *within, const QString &name, const QString &text)
{
    auto *f = within ? within->findChild<Field *>(name) : nullptr;
    QVERIFY2(f, qPrintable(name));
    f->setText(text);
}

// A session token of another demo account, for the stand-in's own calls.
inline QByteArray tokenOf(tamvo::test::ServiceFixture &service, const QString &who)
{
    const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}});
    return reply.value("securityToken").toString().toUtf8();
}

} // namespace agencytest
