#pragma once

// What the benchmarks that run the app against the stand-in service share:
// a throw-away home, the offscreen platform, the service and the engine.
#include "BenchOffline.h"
#include "support/ServiceFixture.h"

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace tamvo::bench {

struct BenchWorld {
    tamvo::test::ServiceFixture &service;
    tamvo::Engine &engine;
};

// Runs the registered benchmarks. `beforeApp` runs before the application
// exists (settings some libraries read only then); `ready` once the service
// and the engine are up, before the first benchmark; `after` once they ran,
// while the application still exists.
inline int runWithService(int argc, char **argv, const char *name, const std::function<void()> &beforeApp,
                          const std::function<void(BenchWorld &)> &ready, const std::function<void()> &after = {})
{
    QTemporaryDir home;
    useHome(home);
    if (beforeApp)
        beforeApp();
    QApplication app(argc, argv);
    tamvo::test::ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "%s: the stand-in service did not start: %s\n", name, qPrintable(service.error()));
        return 1;
    }
    service.exportEnvironment();
    tamvo::Engine engine;
    BenchWorld world{service, engine};
    if (ready)
        ready(world);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

} // namespace tamvo::bench
