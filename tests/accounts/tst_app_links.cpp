// The hand-over of app links: the start's own arguments and a later start's
// links through the per-user local socket.
#include "support/TestEnv.h"

#include "engine/platform/AppLinks.h"

#include <QLocalSocket>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using tamvo::AppLinks;

namespace {

constexpr uid_t kNobody = 65534;

sockaddr_un socketAddress(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof address.sun_path - 1)));
    return address;
}

// A child process running as another user (plain POSIX calls only, no Qt
// after fork). `listenFirst`: it listens on `path` and reports through the
// returned pipe how many bytes it received; else it connects and sends a link.
pid_t otherUser(const QString &path, bool listenFirst, int *report)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const sockaddr_un address = socketAddress(path);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::close(fds[1]);
        *report = fds[0];
        return pid;
    }
    ::close(fds[0]);
    ::signal(SIGPIPE, SIG_IGN);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listenFirst) {
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            ::_exit(3);
        const char ready = 'r';
        (void)::write(fds[1], &ready, 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        ssize_t total = 0, n = 0;
        while ((n = ::read(peer, buffer, sizeof buffer)) > 0)
            total += n;
        const char got = total > 0 ? 'y' : 'n';
        (void)::write(fds[1], &got, 1);
        ::_exit(0);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        ::_exit(4);
    const char message[] = "tamvo://verificar/stolen\n\n";
    (void)::write(fd, message, sizeof message - 1);
    char ignored;
    (void)::read(fd, &ignored, 1);
    ::_exit(0);
}

// An open folder any user may write into, as a shared temporary one is.
QString sharedFolder(QTemporaryDir &dir)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    return dir.path();
}

} // namespace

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

    // The socket lives in the user's runtime folder, named per home; without
    // a private runtime folder a 0700 folder of the user's own takes it.
    void socketIsPrivate()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString inRuntime = AppLinks::serverName();
        QVERIFY(inRuntime.startsWith(runtime + QStringLiteral("/tamvo-links-")));

        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config + "-other");
        QVERIFY(AppLinks::serverName() != inRuntime); // another home, another socket
        qputenv("XDG_CONFIG_HOME", config);

        ::chmod(QFile::encodeName(runtime).constData(), 0755); // not private: not used
        const QString fallback = AppLinks::serverName();
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        QVERIFY(!fallback.isEmpty());
        QVERIFY(!fallback.startsWith(runtime));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(fallback).path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(st.st_uid, ::getuid());
    }

    // Links go only to a listener of this user, and only this user's starts
    // may hand links over.
    void peerMustBeThisUser()
    {
        if (::getuid() != 0)
            QSKIP("needs root to run a peer as another user");
        QTemporaryDir dir;
        const QString shared = sharedFolder(dir);

        // Another user listens first on the name: the start keeps its links.
        const QString taken = shared + QStringLiteral("/taken");
        int report = -1;
        const pid_t listener = otherUser(taken, true, &report);
        char ready = 0;
        QCOMPARE(::read(report, &ready, 1), ssize_t(1));
        QVERIFY(!AppLinks::forward({QUrl("tamvo://verificar/abc")}, taken, 1000));
        char got = 0;
        QCOMPARE(::read(report, &got, 1), ssize_t(1));
        QCOMPARE(got, 'n');
        ::close(report);
        ::waitpid(listener, nullptr, 0);

        // Another user's process connects to ours: nothing is delivered.
        AppLinks running;
        const QString ours = shared + QStringLiteral("/ours");
        QVERIFY(running.listen(ours));
        ::chmod(QFile::encodeName(ours).constData(), 0777); // even if the file let them in
        QSignalSpy received(&running, &AppLinks::received);
        QSignalSpy activated(&running, &AppLinks::activated);
        const pid_t sender = otherUser(ours, false, &report);
        int status = 0;
        bool exited = false; // QTRY_VERIFY checks once more at the end
        QTRY_VERIFY(exited || (exited = ::waitpid(sender, &status, WNOHANG) == sender));
        QCOMPARE(WEXITSTATUS(status), 0); // it did connect and write
        ::close(report);
        QTest::qWait(100);
        QCOMPARE(received.size(), 0);
        QCOMPARE(activated.size(), 0);
    }

    void readsMessage()
    {
        const QByteArray message = "tamvo://verificar/a\n  \nfile:///etc/passwd\nhttps://x.test/?verificar=1\n\n";
        QCOMPARE(AppLinks::readMessage(message),
                 (QList<QUrl>{QUrl("tamvo://verificar/a"), QUrl("https://x.test/?verificar=1")}));
        QCOMPARE(AppLinks::readMessage("tamvo://" + QByteArray(5000, 'a') + "\n\n"), QList<QUrl>());
    }
};

TAMVO_TEST_CORE_MAIN(TestAppLinks)
#include "tst_app_links.moc"
