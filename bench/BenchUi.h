#pragma once

// Finding and pressing what a user sees, as the benchmarks that drive the
// app's screens do.
#include "BenchStats.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace tamvo::bench {

// The shown widget of that name (a rebuilt panel's old ones wait for deletion).
template <typename T = QAbstractButton>
T *shownWidget(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<T *> all = top->findChildren<T *>(name);
        if (auto *w = qobject_cast<T *>(top); w && top->objectName() == name)
            all.prepend(w);
        for (T *w : all)
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

// Clicks the shown button of that name once it is there (5 s at most); a
// button that never shows goes to the log under `bench`. Then runs the
// event loop `settleMs`, or only handles what is pending: a page closed
// meanwhile is deleted by a running loop only.
inline bool clickShown(const char *bench, const QString &name, int settleMs = 0)
{
    QAbstractButton *b = nullptr;
    if (!spin([&] { return (b = shownWidget(name)); }, 5000)) {
        std::fprintf(stderr, "%s: no %s to click\n", bench, qPrintable(name));
        return false;
    }
    b->click();
    if (settleMs > 0)
        runFor(settleMs);
    else
        QCoreApplication::processEvents();
    return true;
}

} // namespace tamvo::bench
