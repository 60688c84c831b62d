#pragma once

#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/WidgetTestUtil.h"

#include "ui/Navigator.h"

#include <QWidget>
#include <memory>

namespace tamvo::test {

// Fresh demo data, a signed-in account and a shown navigator with one empty
// page that sheets and buttons open over.
inline bool openSignedInPage(ServiceFixture &service, const QString &who, std::unique_ptr<app::Navigator> &nav,
                             QWidget *&page)
{
    nav.reset();
    ShownTexts::instance()->texts.clear();
    service.reset();
    if (!signInAs(service, who))
        return false;
    nav = std::make_unique<app::Navigator>();
    nav->resize(600, 1000);
    page = new QWidget;
    nav->push(page);
    nav->show();
    return QTest::qWaitForWindowExposed(nav.get());
}

} // namespace tamvo::test
