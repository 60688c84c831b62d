#pragma once
// Shared helpers of the administrators' list page tests: the panel fixture,
// the form dialogs and the recorded requests.
#include "PanelTest.h"

#include "panel/AdminList.h"
#include "ui/UiFields.h"

#include <QLineEdit>

namespace admintest {

using namespace tamvo::app;
using paneltest::answerForm;
using paneltest::formDialog;
using tamvo::test::bodyOf;
using tamvo::test::queryOf;

// Types into a field and submits it with Enter, as a user would.
inline void submit(Field *field, const QString &text)
{
    QVERIFY(field);
    field->lineEdit()->clear();
    tamvo::test::type(field->lineEdit(), text);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
}

// The cards a list shows now.
inline QList<QWidget *> cardsOf(AdminListBody *body)
{
    return body ? body->cards() : QList<QWidget *>();
}

// The texts of the children named `name` of the cards, in card order.
inline QStringList textsOf(AdminListBody *body, const QString &name)
{
    QStringList out;
    for (QWidget *card : cardsOf(body))
        if (auto *v = card->findChild<TextView *>(name))
            out << v->text();
    return out;
}

// The paths of the requests of one method, in order, from `from` on.
inline QStringList pathsOf(tamvo::test::ServiceFixture &service, const QString &method, int from = 0)
{
    QStringList out;
    const QJsonArray all = service.requests();
    for (int i = from; i < all.size(); ++i) {
        const QJsonObject r = all.at(i).toObject();
        if (r.value("method").toString() == method)
            out << r.value("path").toString();
    }
    return out;
}

} // namespace admintest
