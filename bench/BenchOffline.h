#pragma once

// What the benchmarks that run screens without the stand-in service share:
// a throw-away home, the offscreen platform and the app's fonts.
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

namespace tamvo::bench {

// Points the home and the desktop's folders into `home`, and Qt at the
// offscreen platform unless another is asked for.
inline void useHome(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the registered benchmarks; `ready` runs once the application exists.
inline int runOffline(int argc, char **argv, const std::function<void()> &ready = {})
{
    QTemporaryDir home;
    useHome(home);
    QApplication app(argc, argv);
    tamvo::app::AppTheme::loadFonts();
    if (ready)
        ready();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tamvo::bench
