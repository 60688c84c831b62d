/*
 * Keeps the registry of test cases and runs one of them by name. Static TestCase objects fill the
 * registry before main() starts; runTestCase() then sets up the environment, the case's prepare
 * step, the application, the widget look and the test object, in that order.
 */
#include "TestEnv.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tamvo::test {

namespace {

struct Entry {
    QString name;
    QString file;
    AppKind kind;
    QObject *(*make)();
    void (*prepare)();
};

// A function-local static exists from its first use, so cases can register from other source files
// whatever their initialisation order.
std::vector<Entry> &testCases()
{
    static std::vector<Entry> cases;
    return cases;
}

void (*s_widgetLook)() = nullptr;

} // namespace

void setWidgetLook(void (*apply)())
{
    s_widgetLook = apply;
}

TestCase::TestCase(const char *file, AppKind kind, QObject *(*make)(), void (*prepare)())
{
    const QString path = QString::fromUtf8(file);
    testCases().push_back({QFileInfo(path).completeBaseName(), path, kind, make, prepare});
}

int runTestCase(int argc, char **argv)
{
    const Entry *found = nullptr;
    if (argc > 1) {
        for (const Entry &e : testCases()) {
            if (e.name == QString::fromLocal8Bit(argv[1]))
                found = &e;
        }
    }
    if (!found) {
        std::fprintf(stderr, "usage: %s TEST [QtTest options]\ntests:\n", argv[0]);
        for (const Entry &e : testCases())
            std::fprintf(stderr, "  %s\n", qPrintable(e.name));
        return 2;
    }
    // QtTest sees the program as the case itself: its name, then its options.
    std::vector<char *> args(argv, argv + argc);
    // Drops the case name: "prog tst_a -v2" becomes "prog -v2" with a count of 2, taken before the
    // closing null is added.
    args.erase(args.begin() + 1);
    int qtArgc = int(args.size());
    args.push_back(nullptr);

    TestEnv env;
    if (found->prepare)
        found->prepare();
    std::unique_ptr<QCoreApplication> app;
    if (found->kind == AppKind::Widgets) {
        auto *gui = new QApplication(qtArgc, args.data());
        gui->setAttribute(Qt::AA_Use96Dpi, true);
        app.reset(gui);
        if (s_widgetLook)
            s_widgetLook();
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, args.data());
    }
    std::unique_ptr<QObject> test(found->make());
    QTest::setMainSourcePath(qPrintable(found->file));
    const int result = QTest::qExec(test.get(), qtArgc, args.data());
    // Destroys the test while the application still exists.
    test.reset();
    return result;
}

} // namespace tamvo::test

int main(int argc, char **argv)
{
    return tamvo::test::runTestCase(argc, argv);
}
