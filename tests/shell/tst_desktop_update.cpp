// The desktop self-update against the stand-in downloads host, the menu's
// check, and the installer script on real folders.
#include "support/SeenByUser.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Platform.h"
#include "shell/DesktopMenu.h"
#include "shell/DesktopUpdate.h"
#include "shell/DesktopUpdateDialog.h"
#include "ui/CheckDialogs.h"
#include "ui/Navigator.h"

#include "engine/Engine.h"
#include "engine/platform/UrlLauncher.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

namespace {
template <typename T> QList<T *> shown()
{
    QList<T *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            out << d;
    return out;
}

void closeAll()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            delete w;
}

// Runs the installer script to its end (the "app" has already exited).
int runScript(const QString &archive, const QString &app)
{
    QProcess gone;
    gone.start("true");
    gone.waitForStarted();
    const qint64 pid = gone.processId();
    gone.waitForFinished();
    const QString script = QFileInfo(archive).absolutePath() + "/tamvo-update-test.sh";
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(DesktopUpdate::installerScript().toUtf8());
    f.close();
    QProcess sh;
    sh.start("/bin/sh", {script, QString::number(pid), archive, app});
    sh.waitForFinished(20000);
    return sh.exitCode();
}

// A fake install: the marker, a VERSION file and a program that leaves a
// trace when it is started again.
QString makeInstall(const QString &root, const QString &version)
{
    const QString app = root + "/tamvo";
    QDir().mkpath(app);
    QFile(app + "/.tamvo-install").open(QIODevice::WriteOnly);
    QFile v(app + "/VERSION");
    v.open(QIODevice::WriteOnly);
    v.write(version.toUtf8());
    QFile p(app + "/tamvo");
    p.open(QIODevice::WriteOnly);
    p.write(QStringLiteral("#!/bin/sh\ntouch '%1/started'\n").arg(root).toUtf8());
    p.close();
    p.setPermissions(p.permissions() | QFileDevice::ExeOwner);
    return app;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestDesktopUpdate : public QObject {
    Q_OBJECT
    ServiceFixture service;
    tamvo::Engine engine; // the app's messenger for the menu
    std::unique_ptr<QWidget> host;

    std::optional<QJsonObject> checkNow()
    {
        std::optional<DesktopUpdate::CheckResult> result;
        DesktopUpdate::check(this, [&](const DesktopUpdate::CheckResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            return std::nullopt;
        return result->manifest;
    }

    // The offer of build 300 as the check finds it, or as edited by change.
    DesktopUpdateDialog *offer(const std::function<void(QJsonObject &)> &change = {})
    {
        std::optional<QJsonObject> manifest = checkNow();
        if (!manifest)
            return nullptr;
        if (change)
            change(*manifest);
        host = std::make_unique<QWidget>();
        host->show();
        DesktopUpdate::show(host.get(), *manifest);
        return shown<DesktopUpdateDialog>().value(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
    }

    void init() { service.reset(); }
    void cleanup()
    {
        closeAll();
        host.reset();
        DesktopUpdate::setInstallFolder({});
        DesktopUpdate::setQuitHook({});
        DesktopUpdate::removeWorkFolder();
    }

    void check_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("failed");
        // The installed build is 100.
        QTest::newRow("newer as text") << QJsonObject{{"build", "101"}} << 0 << true << false;
        QTest::newRow("same as text") << QJsonObject{{"build", "100"}} << 0 << false << false;
        QTest::newRow("newer number") << QJsonObject{{"build", 250}} << 0 << true << false;
        QTest::newRow("older") << QJsonObject{{"build", 99}} << 0 << false << false;
        QTest::newRow("no build") << QJsonObject{{"build", QJsonValue::Null}} << 0 << false << false;
        QTest::newRow("not a number") << QJsonObject{{"build", "soon"}} << 0 << false << false;
        QTest::newRow("fractional") << QJsonObject{{"build", 250.5}} << 0 << false << false;
        QTest::newRow("file with a path")
            << QJsonObject{{"build", 250}, {"file", "../../etc/passwd"}} << 0 << false << false;
        QTest::newRow("file in a folder")
            << QJsonObject{{"build", 250}, {"file", "a/tamvo.tar.gz"}} << 0 << false << false;
        QTest::newRow("file with a final line break")
            << QJsonObject{{"build", 250}, {"file", "tamvo.tar.gz\n"}} << 0 << false << false;
        QTest::newRow("file with a query")
            << QJsonObject{{"build", 250}, {"file", "tamvo.tar.gz?x=1"}} << 0 << false << false;
        QTest::newRow("error status") << QJsonObject{{"build", 250}} << 500 << false << true;
        QTest::newRow("larger than a manifest")
            << QJsonObject{{"build", 250}, {"notes", QString(int(DesktopUpdate::kMaxManifestBytes), QLatin1Char('n'))}}
            << 0 << false << true;
    }

    void check()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(int, status);
        QFETCH(bool, offered);
        QFETCH(bool, failed);
        service.set({{"manifest", manifest}});
        if (status)
            service.set({{"fail", QJsonObject{{"/downloads/latest-macos.json", status}}}});
        std::optional<DesktopUpdate::CheckResult> result;
        DesktopUpdate::check(this, [&](const DesktopUpdate::CheckResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QCOMPARE(result->manifest.has_value(), offered);
        QCOMPARE(result->failed, failed);
        const QJsonArray asked = service.requests("GET", "/downloads/latest-macos.json");
        QCOMPARE(asked.size(), 1);
        // A fresh time every time, so no cache answers.
        QVERIFY(asked.first().toObject().value("query").toObject().contains("t"));
    }

    // Redirects stay on the downloads host: the same manifest one host name
    // away (the stand-in's certificate is valid for both) is not read.
    void redirectsStayOnTheDownloadsHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same host") << "127.0.0.1" << true;
        QTest::newRow("another host") << "localhost" << false;
    }
    void redirectsStayOnTheDownloadsHost()
    {
        QFETCH(QString, host);
        QFETCH(bool, offered);
        QUrl to = service.downloadsUrl();
        to.setHost(host);
        to.setPath("/downloads/mirror/latest-macos.json");
        service.set({{"manifest", QJsonObject{{"build", 300}}},
                     {"hostile", QJsonObject{{"/downloads/latest-macos.json",
                                              QJsonObject{{"kind", "redirect"}, {"to", to.toString()}}}}}});
        std::optional<DesktopUpdate::CheckResult> result;
        DesktopUpdate::check(this, [&](const DesktopUpdate::CheckResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QCOMPARE(result->manifest.has_value(), offered);
        QCOMPARE(result->failed, !offered);
        // Not followed at all, not merely refused afterwards.
        QCOMPARE(service.requests("GET", "/downloads/mirror/latest-macos.json").size(), offered ? 1 : 0);
    }

    // The notes are plain text and capped: no fake alert, false link or
    // local picture, and a megabyte of them does not freeze the window.
    void notesArePlainText()
    {
        const QString markup = QStringLiteral("<h1 style='color:red'>ALERTA DE SEGURANÇA</h1>"
                                              "<a href='https://evil.test'>tamvo.app</a><img src='file:///etc/x.png'>");
        service.set({{"manifest", QJsonObject{{"build", 300}}}});
        // Over the manifest's own cap, so put in after the check.
        auto *dialog = offer([&](QJsonObject &m) {
            m["version"] = "<b>9</b>";
            m["notes"] = markup + QString(1024 * 1024, QLatin1Char('x'));
        });
        QVERIFY(dialog);
        auto *notes = dialog->findChild<QLabel *>("updateNotes");
        QCOMPARE(notes->textFormat(), Qt::PlainText);
        QVERIFY(notes->text().startsWith(markup));
        QCOMPARE(notes->text().size(), DesktopUpdate::kMaxNotesChars + 1);
        QCOMPARE(dialog->findChild<QLabel *>("updateOffer")->textFormat(), Qt::PlainText);
    }

    // The dialog can't be closed while it downloads: a stalled transfer ends.
    void stalledDownloadFails()
    {
        DesktopUpdate::setDownloadIdleTimeoutMs(300);
        service.set({{"manifest", QJsonObject{{"build", 300}}}, {"delayMs", QJsonObject{{"/downloads/:file", 5000}}}});
        auto *dialog = offer();
        QVERIFY(dialog);
        dialog->update();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), 4000);
        DesktopUpdate::setDownloadIdleTimeoutMs(30000);
        QCOMPARE(dialog->error(),
                 QStringLiteral("Não foi possível baixar a atualização. Confira a conexão e tente de novo."));
    }

    void wrongChecksumShowsTheError()
    {
        service.set({{"manifest", QJsonObject{{"build", 300}}}});
        auto *dialog = offer([](QJsonObject &m) { m["sha256"] = m.value("sha256").toString().toUpper(); });
        QVERIFY(dialog);
        QVERIFY(DesktopUpdate::dialogShown());
        const QString folder = DesktopUpdate::workFolder();
        dialog->findChild<QPushButton *>("updateNow")->click();
        QVERIFY(dialog->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), 15000);
        QCOMPARE(dialog->error(),
                 QStringLiteral("Não foi possível baixar a atualização. Confira a conexão e tente de novo."));
        // Nothing of the failed download is left behind.
        QVERIFY(!QFileInfo::exists(folder));
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateLater"));
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateNow"));
        dialog->findChild<QPushButton *>("updateLater")->click();
        QTRY_VERIFY(!DesktopUpdate::dialogShown());
    }

    void noInstallOpensTheDownload()
    {
        // Sent without a length: the bar has no value and the text stays at 0%.
        service.set({{"manifest", QJsonObject{{"build", 300}}}, {"downloadNoLength", true}});
        auto *dialog = offer();
        QVERIFY(dialog);
        QSignalSpy opened(tamvo::app::Platform::urls(), &tamvo::UrlLauncher::opened);
        dialog->update();
        QCOMPARE(dialog->findChild<QLabel *>("updateProgressText")->text(),
                 QStringLiteral("Baixando a atualização... 0%"));
        QCOMPARE(dialog->findChild<QProgressBar *>("updateProgress")->maximum(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->opened(), 15000);
        QVERIFY(dialog->error().isEmpty());
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().first().toUrl().isLocalFile());
        QVERIFY(dialog->findChild<QLabel *>("updateOpenedText")->isVisible());
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateOk"));
        QVERIFY(!dialog->findChild<QPushButton *>("updateNow")->isVisible());
    }

    void installStartsTheScriptAndQuits()
    {
        QTemporaryDir root;
        const QString app = makeInstall(root.path(), "old");
        DesktopUpdate::setInstallFolder(app);
        bool quit = false;
        DesktopUpdate::setQuitHook([&] { quit = true; });
        service.set({{"manifest", QJsonObject{{"build", 300}}}});
        auto *dialog = offer();
        QVERIFY(dialog);
        dialog->update();
        QTRY_VERIFY_WITH_TIMEOUT(quit, 15000);
        const QString folder = DesktopUpdate::workFolder();
        QVERIFY(QFileInfo::exists(folder + "/tamvo-300.tar.gz"));
        QVERIFY(QFileInfo::exists(folder + "/tamvo-update-300.sh"));
        // The work folder is the user's alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther
                                                    | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
    }

    void scriptSwapsTheFolder()
    {
        QTemporaryDir root;
        const QString app = makeInstall(root.path(), "old");
        // The new build, packed as the downloads host packs it.
        const QString staging = root.path() + "/staging";
        makeInstall(staging, "new");
        const QString archive = root.path() + "/tamvo-9.tar.gz";
        QCOMPARE(QProcess::execute("tar", {"-czf", archive, "-C", staging, "tamvo"}), 0);
        QCOMPARE(runScript(archive, app), 0);
        QCOMPARE(readAll(app + "/VERSION"), QStringLiteral("new"));
        QVERIFY(!QFileInfo::exists(app + ".new"));
        QVERIFY(!QFileInfo::exists(app + ".old"));
        QVERIFY(!QFileInfo::exists(archive));
        // The new build was started (its program leaves its trace in staging).
        QTRY_VERIFY(QFileInfo::exists(staging + "/started"));
    }

    void scriptKeepsTheOldInstallOnFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not an archive") << "garbage";
        QTest::newRow("no folder inside") << "loose";
        QTest::newRow("a folder with only a README") << "readme";
        QTest::newRow("a program that cannot run") << "not executable";
    }

    void scriptKeepsTheOldInstallOnFailure()
    {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QString app = makeInstall(root.path(), "old");
        const QString archive = root.path() + "/tamvo-9.tar.gz";
        const QString staging = root.path() + "/staging";
        QDir().mkpath(staging + "/tamvo");
        const auto touch = [](const QString &path) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\n");
        };
        if (kind == "garbage") {
            QFile f(archive);
            f.open(QIODevice::WriteOnly);
            f.write("not a tar file");
        } else if (kind == "loose") {
            touch(staging + "/README");
            QCOMPARE(QProcess::execute("tar", {"-czf", archive, "-C", staging, "README"}), 0);
        } else {
            touch(staging + "/tamvo/README");
            if (kind == "not executable")
                touch(staging + "/tamvo/tamvo");
            QCOMPARE(QProcess::execute("tar", {"-czf", archive, "-C", staging, "tamvo"}), 0);
        }
        runScript(archive, app);
        QCOMPARE(readAll(app + "/VERSION"), QStringLiteral("old"));
        QVERIFY(!QFileInfo::exists(app + ".new"));
        QVERIFY(!QFileInfo::exists(app + ".old"));
        QTRY_VERIFY(QFileInfo::exists(root.path() + "/started"));
    }

    void menuCheckRunsOnceAndTellsTheResult()
    {
        Navigator navigator;
        auto *page = new QWidget;
        navigator.push(page);
        navigator.show();
        DesktopMenu::instance()->init(&navigator);
        DesktopMenu::instance()->checkUpdates(page);
        DesktopMenu::instance()->checkUpdates(page);
        QCOMPARE(shown<CheckingDialog>().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!shown<CheckResultDialog>().isEmpty(), 15000);
        QCOMPARE(shown<CheckResultDialog>().size(), 1);
        QCOMPARE(shown<CheckingDialog>().size(), 0);
        QCOMPARE(shown<CheckResultDialog>().first()->findChild<QLabel *>("checkResultText")->text(),
                 QStringLiteral("O Tamvo já está na versão mais recente (1.0.0)."));
        QCOMPARE(service.requests("GET", "/downloads/latest-macos.json").size(), 1);
        closeAll();

        // No connection: the check says so.
        service.set({{"fail", QJsonObject{{"/downloads/latest-macos.json", 503}}}});
        DesktopMenu::instance()->checkUpdates(page);
        QTRY_VERIFY_WITH_TIMEOUT(!shown<CheckResultDialog>().isEmpty(), 15000);
        QCOMPARE(shown<CheckResultDialog>().first()->findChild<QLabel *>("checkResultText")->text(),
                 QStringLiteral("Não foi possível verificar agora. Confira a conexão e tente de novo."));
    }

    void menuCheckWaitsForAnOpenOffer()
    {
        Navigator navigator;
        auto *page = new QWidget;
        navigator.push(page);
        navigator.show();
        DesktopMenu::instance()->init(&navigator);
        DesktopUpdate::show(page, QJsonObject{{"build", 300}, {"version", "2.0.0"}});
        QVERIFY(DesktopUpdate::dialogShown());
        DesktopMenu::instance()->checkUpdates(page);
        QCOMPARE(shown<CheckingDialog>().size(), 0);
        QVERIFY(service.requests("GET", "/downloads/latest-macos.json").isEmpty());
    }
};

TAMVO_TEST_MAIN(TestDesktopUpdate)
#include "tst_desktop_update.moc"
