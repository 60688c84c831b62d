#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace tamvo::test

// QTEST_MAIN with the test environment set up first.
#define TAMVO_TEST_MAIN(TestClass)                                   \
    int main(int argc, char **argv)                                  \
    {                                                                \
        tamvo::test::TestEnv env;                                    \
        QApplication app(argc, argv);                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                     \
        TestClass tc;                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                   \
        return QTest::qExec(&tc, argc, argv);                        \
    }

#define TAMVO_TEST_CORE_MAIN(TestClass)                              \
    int main(int argc, char **argv)                                  \
    {                                                                \
        tamvo::test::TestEnv env;                                    \
        QCoreApplication app(argc, argv);                            \
        TestClass tc;                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                   \
        return QTest::qExec(&tc, argc, argv);                        \
    }
