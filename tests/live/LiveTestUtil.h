#pragma once

#include "support/ServiceFixture.h"
#include "support/SignedIn.h"

#include "ui/Navigator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace tamvo::test {

// A JSON object written inline in a test.
inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Signs a demo account in afresh and puts a new navigator on screen with an
// empty first page.
inline bool signInWithNavigator(ServiceFixture &service, const QString &who, std::unique_ptr<app::Navigator> &nav,
                                QSize size = {600, 900})
{
    using namespace tamvo::app;
    nav.reset();
    if (!signInAs(service, who))
        return false;
    nav = std::make_unique<Navigator>();
    nav->resize(size);
    nav->push(new QWidget);
    nav->show();
    return true;
}

} // namespace tamvo::test
