// The self-update as a user meets it: the program installed from its
// package, the downloads host offering the next build's package, the offer
// accepted; then the folder swapped and the new build started from the same
// path, or, when the download or the archive is bad, the old copy kept. The
// installed program runs under an X server of the test's own (Xvfb), and the
// offer is accepted with the Enter key through xdotool, as a user would.
//
// The next build is the same install with its engine library linked again
// under the next build number (the install component `later_build`): the
// program reads its build number from that library, so the package is a
// genuinely later build without a second build of the tree.
#include "InstalledCopy.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace tamvo::test;

namespace {
const QString kBuildNumber = QString::number(TAMVO_E2E_BUILD_NUMBER);
const QString kNextBuildNumber = QString::number(TAMVO_E2E_BUILD_NUMBER + 1);

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

QJsonObject manifestIn(const QString &dist)
{
    QFile file(dist + "/latest-macos.json");
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}
} // namespace

class TestUpdateE2e : public QObject {
    Q_OBJECT
    ServiceFixture service;
    QTemporaryDir root;
    QProcess xserver;
    QString display;
    QString run;     // this case's home, temporary folder and install
    QString install; // the installed copy: run/install/tamvo
    std::unique_ptr<QProcess> program;
    bool madeReadOnly = false;

    QString dist(const QString &name) const { return root.path() + "/dist-" + name; }
    QString temp() const { return run + "/tmp"; }
    QString archiveName() const { return manifestIn(dist("first")).value("file").toString(); }

    bool pack(const QString &folder, const QString &name)
    {
        const Ran packed = runToEnd(kSourceDir + "/tools/package.sh", {folder, dist(name), "Correções."});
        if (packed.code != 0)
            qWarning("%s", qPrintable(packed.output));
        return packed.code == 0;
    }

    bool installInto(const QString &folder, const QStringList &more = {})
    {
        // Laid over a copy, every file is written, whatever its time stamp.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CMAKE_INSTALL_ALWAYS", "1");
        const Ran installed = runToEnd(QStringLiteral(TAMVO_E2E_CMAKE),
                                       QStringList{"--install", kBuildDir, "--prefix", folder, "--strip"} + more, env);
        if (installed.code != 0)
            qWarning("%s", qPrintable(installed.output));
        return installed.code == 0;
    }

    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The file manager really opens (a stand-in first in PATH notes what).
        env.remove("TAMVO_TEST");
        env.remove("GST_REGISTRY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        env.insert("HOME", run + "/home");
        env.insert("XDG_CONFIG_HOME", run + "/home/.config");
        env.insert("XDG_DATA_HOME", run + "/home/.local/share");
        env.insert("XDG_STATE_HOME", run + "/home/.local/state");
        env.insert("XDG_RUNTIME_DIR", run + "/runtime");
        // One cache for every run, so GStreamer scans its plugins once.
        env.insert("XDG_CACHE_HOME", root.path() + "/cache");
        env.insert("TMPDIR", temp());
        env.insert("PATH", run + "/bin:" + env.value("PATH"));
        env.insert("LANG", "pt_BR.UTF-8");
        env.insert("LC_ALL", "pt_BR.UTF-8");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return env;
    }

    QProcessEnvironment xEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return env;
    }

    void startProgram(const QStringList &command)
    {
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(programEnvironment());
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->setStandardOutputFile(run + "/program.log");
        program->start(command.first(), command.mid(1));
        QVERIFY(program->waitForStarted());
    }

    // The offer's window, once it is on the screen.
    QString offerWindow() const
    {
        const Ran found = runToEnd("xdotool", {"search", "--onlyvisible", "--name", "^Atualiza"}, xEnvironment());
        return found.code == 0 ? found.output.split('\n').first().trimmed() : QString();
    }

    // Enter on the offer presses its default button, "Atualizar agora".
    bool pressEnterOn(const QString &window) const
    {
        return runToEnd("xdotool", {"windowfocus", "--sync", window, "key", "Return"}, xEnvironment()).code == 0;
    }

    // The offer's window; when none comes, what the program printed says why.
    QString waitForOffer() const
    {
        QString window;
        if (QTest::qWaitFor([&] { return !(window = offerWindow()).isEmpty(); }, mediaWaitMs(60000)))
            return window;
        QFile log(run + "/program.log");
        qWarning().noquote() << "program" << (program ? int(program->state()) : -1) << "printed:"
                             << (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000)) : QString());
        return {};
    }

    // The build numbers the programs named when they asked the version gate,
    // as each start does.
    QStringList buildsSeen()
    {
        QStringList builds;
        for (const QJsonValue &r : service.requests("GET", "/version/macos"))
            builds << r.toObject().value("headers").toObject().value("build").toString();
        return builds;
    }

    // A program running from the install, other than the one the test started.
    pid_t restarted() const
    {
        const pid_t started = program ? pid_t(program->processId()) : 0;
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool ok = false;
            const pid_t pid = entry.toInt(&ok);
            if (ok && pid != started
                && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == install + "/tamvo")
                return pid;
        }
        return 0;
    }

    QStringList updateLeftovers() const
    {
        return QDir(temp()).entryList({"tamvo-update-*"}, QDir::AllEntries | QDir::Hidden);
    }

    int downloads() { return service.requests("GET", "/downloads/" + archiveName()).size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        for (const char *tool : {"Xvfb", "xdotool", "tar", "unshare"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool); // ./dev installs them
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();

        // -noreset: by default the server starts over whenever its last client
        // leaves (a program ending, xdotool), and a program connecting then
        // is refused.
        xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        QVERIFY(xserver.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xserver.canReadLine(), 20000);
        display = ":" + QString::fromLatin1(xserver.readLine()).trimmed();

        // The first package: this build, installed.
        const QString first = root.path() + "/stage-first/tamvo";
        QVERIFY(installInto(first));
        QVERIFY(pack(first, "first"));
        // The next build's package.
        const QString next = root.path() + "/stage-next/tamvo";
        QVERIFY(QDir().mkpath(root.path() + "/stage-next"));
        QCOMPARE(runToEnd("cp", {"-a", first, next}).code, 0);
        QVERIFY(installInto(next, {"--component", "later_build"}));
        QCOMPARE(markerValue(next, "build"), kNextBuildNumber);
        QVERIFY(pack(next, "next"));
        // A package of the next build whose folder holds no program.
        const QString empty = root.path() + "/stage-empty/tamvo";
        QVERIFY(QDir().mkpath(root.path() + "/stage-empty"));
        QCOMPARE(runToEnd("cp", {"-a", next, empty}).code, 0);
        QVERIFY(QFile::remove(empty + "/tamvo"));
        QVERIFY(pack(empty, "no-program"));
        // A package of the next build whose program cannot run: cut short
        // on the way to the packer, as a failed copy or disk would leave it.
        const QString cut = root.path() + "/stage-cut/tamvo";
        QVERIFY(QDir().mkpath(root.path() + "/stage-cut"));
        QCOMPARE(runToEnd("cp", {"-a", next, cut}).code, 0);
        QFile program(cut + "/tamvo");
        QVERIFY(program.resize(program.size() / 2));
        QVERIFY(pack(cut, "cannot-run"));
        // The next build's package, damaged on the way.
        QCOMPARE(runToEnd("cp", {"-a", dist("next"), dist("damaged")}).code, 0);
        QFile damaged(dist("damaged") + "/" + archiveName());
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.seek(damaged.size() / 2));
        const char byte = damaged.peek(1).at(0);
        QVERIFY(damaged.putChar(char(byte ^ 0x5a)));
        damaged.close();

        const QJsonObject manifest = manifestIn(dist("next"));
        QCOMPARE(manifest.value("build").toInt(), TAMVO_E2E_BUILD_NUMBER + 1);
        QCOMPARE(manifest.value("version").toString(), QStringLiteral(TAMVO_E2E_VERSION));
        QCOMPARE(manifest.value("file").toString(), QStringLiteral("tamvo-%1-linux-x86_64.tar.gz").arg(TAMVO_E2E_VERSION));
        QCOMPARE(manifest.value("sha256").toString().toUtf8(), sha256Of(dist("next") + "/" + archiveName()));
    }

    // Each case starts from a fresh install of the first package, the way a
    // user unpacks it.
    void init()
    {
        service.reset();
        run = root.path() + "/run-" + QTest::currentTestFunction()
              + QString::fromUtf8(QTest::currentDataTag() ? QTest::currentDataTag() : "").prepend('-').replace(' ', '-');
        install = run + "/install/tamvo";
        for (const char *sub : {"home", "tmp", "bin", "install", "runtime"})
            QVERIFY(QDir().mkpath(run + "/" + sub));
        QFile::setPermissions(run + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(runToEnd("tar", {"-xzf", dist("first") + "/" + archiveName(), "-C", run + "/install"}).code, 0);
        QCOMPARE(markerValue(install, "build"), kBuildNumber);
        // The desktop's file manager, as the program finds it: xdg-open.
        QFile opener(run + "/bin/xdg-open");
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/opened'\n").arg(run).toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    }

    void cleanup()
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
        program.reset();
        // The copies the installer started.
        while (const pid_t pid = restarted()) {
            ::kill(pid, SIGKILL);
            if (!QTest::qWaitFor([&] { return restarted() != pid; }, 10000))
                break;
        }
        if (madeReadOnly)
            QFile::setPermissions(install, QFile::permissions(install) | QFileDevice::WriteOwner);
        madeReadOnly = false;
    }

    void cleanupTestCase()
    {
        xserver.terminate();
        xserver.waitForFinished();
    }

    void updateSwapsTheFolderAndStartsTheNewBuild()
    {
        service.set({{"releaseDir", dist("next")}});
        startProgram({install + "/tamvo"});
        const QString offer = waitForOffer();
        QVERIFY2(!offer.isEmpty(), "no offer on the screen");
        QCOMPARE(buildsSeen(), QStringList{kBuildNumber});
        QVERIFY(pressEnterOn(offer));

        // Downloaded and checked, the program ends for the installer ...
        QVERIFY(program->waitForFinished(mediaWaitMs(60000)));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        QCOMPARE(downloads(), 1);
        // ... which swaps the folder and starts the new build from the same path.
        QTRY_COMPARE_WITH_TIMEOUT(buildsSeen(), (QStringList{kBuildNumber, kNextBuildNumber}), mediaWaitMs(60000));
        QVERIFY(restarted() != 0);
        QCOMPARE(markerValue(install, "build"), kNextBuildNumber);
        QCOMPARE(sha256Of(install + "/libtamvo_engine.so"),
                 sha256Of(root.path() + "/stage-next/tamvo/libtamvo_engine.so"));
        QCOMPARE(entriesOf(run + "/install"), QStringList{"tamvo"}); // no .new, no .old
        QCOMPARE(updateLeftovers(), QStringList());
    }

    void damagedDownloadIsRefusedAndOfferedAgain()
    {
        service.set({{"releaseDir", dist("damaged")}});
        startProgram({install + "/tamvo"});
        const QString offer = waitForOffer();
        QVERIFY2(!offer.isEmpty(), "no offer on the screen");
        QVERIFY(pressEnterOn(offer));

        // The checksum refuses it: nothing of it is kept and the program stays.
        QTRY_VERIFY_WITH_TIMEOUT(downloads() == 1 && updateLeftovers().isEmpty(), mediaWaitMs(60000));
        QCOMPARE(program->state(), QProcess::Running);
        QCOMPARE(markerValue(install, "build"), kBuildNumber);
        // The offer again (its error text is the dialog's own test's), and
        // it can be taken again.
        QCOMPARE(offerWindow(), offer);
        QVERIFY(pressEnterOn(offer));
        QTRY_COMPARE_WITH_TIMEOUT(downloads(), 2, mediaWaitMs(30000));
        QTRY_VERIFY_WITH_TIMEOUT(updateLeftovers().isEmpty(), mediaWaitMs(30000));
        QCOMPARE(program->state(), QProcess::Running);
        QCOMPARE(restarted(), pid_t(0));
    }

    // A package whose program is missing, or is there and cannot run,
    // never replaces the install: the old copy starts again as it was.
    void unusableProgramStartsTheOldCopyAgain_data()
    {
        QTest::addColumn<QString>("release");
        QTest::newRow("no program") << "no-program";
        QTest::newRow("a program that cannot run") << "cannot-run";
    }

    void unusableProgramStartsTheOldCopyAgain()
    {
        QFETCH(QString, release);
        service.set({{"releaseDir", dist(release)}});
        const QByteArray engine = sha256Of(install + "/libtamvo_engine.so");
        startProgram({install + "/tamvo"});
        const QString offer = waitForOffer();
        QVERIFY2(!offer.isEmpty(), "no offer on the screen");
        QVERIFY(pressEnterOn(offer));

        QVERIFY(program->waitForFinished(mediaWaitMs(60000)));
        QCOMPARE(program->exitCode(), 0);
        // The installer keeps the old copy and starts it.
        QTRY_COMPARE_WITH_TIMEOUT(buildsSeen(), (QStringList{kBuildNumber, kBuildNumber}), mediaWaitMs(60000));
        QVERIFY(restarted() != 0);
        QCOMPARE(markerValue(install, "build"), kBuildNumber);
        QCOMPARE(sha256Of(install + "/libtamvo_engine.so"), engine);
        QVERIFY(QFileInfo::exists(install + "/tamvo"));
        QCOMPARE(entriesOf(run + "/install"), QStringList{"tamvo"});
        QCOMPARE(updateLeftovers(), QStringList());
    }

    void readOnlyInstallShowsTheDownload()
    {
        service.set({{"releaseDir", dist("next")}});
        QStringList command{install + "/tamvo"};
        if (::geteuid() == 0) {
            // Root may write anywhere the mode forbids; a read-only mount of
            // the folder, seen by the program alone, stops it.
            if (runToEnd("unshare", {"--mount", "true"}).code != 0)
                QSKIP("needs a mount namespace to make the folder read-only for root");
            command = QStringList{"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                  "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$0/tamvo\"",
                                  install};
        } else {
            QVERIFY(QFile::setPermissions(install, QFile::permissions(install) & ~QFileDevice::WriteOwner));
            madeReadOnly = true;
        }
        startProgram(command);
        const QString offer = waitForOffer();
        QVERIFY2(!offer.isEmpty(), "no offer on the screen");
        QVERIFY(pressEnterOn(offer));

        // The download is shown in the file manager; the program stays.
        QFile opened(run + "/opened");
        QTRY_VERIFY_WITH_TIMEOUT(opened.exists() && opened.size() > 0, mediaWaitMs(60000));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        const QUrl shown(QString::fromUtf8(opened.readAll().trimmed()));
        QVERIFY2(shown.isLocalFile(), qPrintable(shown.toString()));
        QCOMPARE(QFileInfo(shown.toLocalFile()).absolutePath(), QFileInfo(temp()).canonicalFilePath());
        QVERIFY(QFileInfo::exists(shown.toLocalFile() + "/tamvo-" + kNextBuildNumber + ".tar.gz"));
        QCOMPARE(program->state(), QProcess::Running);
        QCOMPARE(markerValue(install, "build"), kBuildNumber);
        QCOMPARE(restarted(), pid_t(0));
    }
};

TAMVO_TEST_MAIN(TestUpdateE2e)
#include "tst_update_e2e.moc"
