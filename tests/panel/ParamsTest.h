#pragma once
// Shared steps of the parameter pages' tests: a page pushed and loaded, and
// the body of its save as the stand-in service received it.
#include "PanelTest.h"

#include "panel/ParamsForm.h"

namespace paramstest {

// Pushes a page and waits for its first load (null when none came).
template <typename T> T *pushLoaded(paneltest::Fixture &f, T *page)
{
    f.nav->push(page);
    if (!QTest::qWaitFor([&] { return page->isLoaded(); }, 10000))
        return nullptr;
    tamvo::test::ShownTexts::instance()->texts.clear();
    return page;
}

// Saves and returns the PUT body the service received (empty when none).
inline QJsonObject savedBody(paneltest::Fixture &f, tamvo::app::ParamsForm *page)
{
    const int before = f.service.requests("PUT", "/param").size();
    page->save();
    if (!QTest::qWaitFor([&] { return f.service.requests("PUT", "/param").size() > before && !page->isSaving(); }, 10000))
        return {};
    return tamvo::test::bodyOf(f.service.requests("PUT", "/param").last());
}

inline bool shows(const QString &text)
{
    return tamvo::test::ShownTexts::instance()->texts.contains(text);
}

} // namespace paramstest
