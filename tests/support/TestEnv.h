#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace tamvo::test {

// Gives the test process a private HOME and XDG tree, a fixed locale and the
// offscreen platform. Must run before the QApplication exists.
class TestEnv {
public:
    TestEnv();
    QString home() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A wait on slow real work (encoders, WebRTC, a whole screen built against
// the stand-in) lengthened where the machine is small or busy: a 2-core run,
// or a build running beside the suite, takes several times as long. The bound
// only guards against a hang; the wait ends as soon as the event comes.
// TAMVO_TEST_WAIT_SCALE overrides the factor.
inline int mediaWaitMs(int ms)
{
    static const int factor = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("TAMVO_TEST_WAIT_SCALE", &ok);
        if (ok && set > 0)
            return set;
        const int cores = QThread::idealThreadCount();
        double load = 0;
        QFile avg(QStringLiteral("/proc/loadavg"));
        if (avg.open(QIODevice::ReadOnly))
            load = avg.readLine().split(' ').value(0).toDouble();
        const int busy = int(std::ceil(load / std::max(1, cores)));
        return std::clamp(std::max(cores <= 2 ? 4 : 1, busy), 1, 4);
    }();
    return ms * factor;
}

} // namespace tamvo::test

// Each folder's tests build into one program; a test case is run by the
// base name of its file: `tamvo_tests_core tst_core_api [QtTest options]`.
// The macros register the case in place of a main of its own.
namespace tamvo::test {

enum class AppKind { Widgets, Core };

struct TestCase {
    // `prepare` runs in the test environment before the application exists.
    TestCase(const char *file, AppKind kind, QObject *(*make)(), void (*prepare)() = nullptr);
};

// The program's main: runs the case named by the first argument in a fresh
// test environment, or lists the cases.
int runTestCase(int argc, char **argv);

// What a program built on the app library sets up once its QApplication
// exists, so widgets are measured and drawn under the program's own look.
// Registered by TestTheme.cpp in every such program.
void setWidgetLook(void (*apply)());

} // namespace tamvo::test

#define TAMVO_TEST_CAT_(a, b) a##b
#define TAMVO_TEST_CAT(a, b) TAMVO_TEST_CAT_(a, b)
#define TAMVO_TEST_REGISTER_(TestClass, kind, prepare)                                     \
    static const tamvo::test::TestCase TAMVO_TEST_CAT(tamvoTestCase_, __COUNTER__)(        \
        __FILE__, kind, []() -> QObject * { return new TestClass; }, prepare);

// A test case that needs a QApplication (widgets, pixmaps, fonts).
#define TAMVO_TEST_MAIN(TestClass) TAMVO_TEST_REGISTER_(TestClass, tamvo::test::AppKind::Widgets, nullptr)
// The same, with a step that must run before the QApplication exists.
#define TAMVO_TEST_MAIN_PREPARED(TestClass, prepare)                                       \
    TAMVO_TEST_REGISTER_(TestClass, tamvo::test::AppKind::Widgets, prepare)
// A test case that runs on a QCoreApplication.
#define TAMVO_TEST_CORE_MAIN(TestClass) TAMVO_TEST_REGISTER_(TestClass, tamvo::test::AppKind::Core, nullptr)
