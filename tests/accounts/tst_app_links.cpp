// The hand-over of app links: the start's own arguments and a later start's
// links through the per-user local socket.
#include "support/TestEnv.h"

#include "engine/platform/AppLinks.h"

#include <QLocalSocket>

using tamvo::AppLinks;

class TestAppLinks : public QObject {
    Q_OBJECT

    QString name() const { return QStringLiteral("tamvo-links-test-%1").arg(QCoreApplication::applicationPid()); }

private slots:
    void linksInArguments()
    {
        const auto links = AppLinks::linksIn({QStringLiteral("--verbose"), QStringLiteral("tamvo://verificar/abc"),
                                              QStringLiteral("file:///etc/passwd"), QStringLiteral("https://tamvo.app/?verificar=1")});
        QCOMPARE(links, (QList<QUrl>{QUrl("tamvo://verificar/abc"), QUrl("https://tamvo.app/?verificar=1")}));
    }

    void keepsLinksUntilTaken()
    {
        AppLinks links;
        QSignalSpy spy(&links, &AppLinks::received);
        links.deliver(QUrl("tamvo://verificar/1"));
        links.deliver(QUrl("javascript:alert(1)"));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(links.take(), QList<QUrl>{QUrl("tamvo://verificar/1")});
        links.deliver(QUrl("tamvo://verificar/2"));
        QCOMPARE(links.take(), QList<QUrl>());
        QCOMPARE(spy.size(), 2);
    }

    void laterStartForwardsItsLinks()
    {
        QVERIFY(!AppLinks::forward({QUrl("tamvo://verificar/x")}, name(), 300)); // nobody listens yet
        AppLinks running;
        QVERIFY(running.listen(name()));
        QSignalSpy received(&running, &AppLinks::received);
        QSignalSpy activated(&running, &AppLinks::activated);
        // The running program answers while this one blocks in forward().
        bool forwarded = false;
        QTimer::singleShot(0, [&] { forwarded = AppLinks::forward({QUrl("tamvo://verificar/abc")}, name()); });
        QTRY_COMPARE(received.size(), 1);
        QVERIFY(forwarded);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl("tamvo://verificar/abc"));
        QCOMPARE(activated.size(), 1);

        // A start with no link only brings the window up.
        QTimer::singleShot(0, [&] { AppLinks::forward({}, name()); });
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(received.size(), 1);

        // A sender that never ends its message delivers nothing.
        QLocalSocket raw;
        raw.connectToServer(name());
        QVERIFY(raw.waitForConnected(1000));
        raw.write("tamvo://verificar/half");
        raw.flush();
        QTest::qWait(200);
        raw.abort();
        QTest::qWait(100);
        QCOMPARE(received.size(), 1);
    }

    void secondListenerIsRefused()
    {
        AppLinks first;
        QVERIFY(first.listen(name() + QStringLiteral("-b")));
        AppLinks second;
        QVERIFY(!second.listen(name() + QStringLiteral("-b")));
    }
};

TAMVO_TEST_CORE_MAIN(TestAppLinks)
#include "tst_app_links.moc"
