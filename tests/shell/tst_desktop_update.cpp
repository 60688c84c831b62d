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

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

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

// A fake program: it answers the installer's start check with `check` and
// leaves a trace in `traces` when it is started.
QByteArray fakeProgram(const QString &traces, int check = 0)
{
    return QStringLiteral("#!/bin/sh\n[ \"$1\" = --start-check ] && exit %1\ntouch '%2/started'\n")
        .arg(check)
        .arg(traces)
        .toUtf8();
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
    p.write(fakeProgram(root));
    p.close();
    p.setPermissions(p.permissions() | QFileDevice::ExeOwner);
    return app;
}

// Packs an archive member by member, as any packer could, owners, modes,
// links, FIFOs and device nodes included: each member is a map of `name`,
// `type` (file, dir, link, fifo, device; file when absent), `mode` (octal
// text), `uid`, `data` and a link's `to`.
bool packMembers(const QString &archive, const QJsonArray &members)
{
    static const char *packer = R"PY(
import io, json, sys, tarfile
with tarfile.open(sys.argv[1], 'w:gz') as out:
    for m in json.loads(sys.argv[2]):
        kind, data = m.get('type', 'file'), m.get('data', '').encode()
        info = tarfile.TarInfo(m['name'])
        info.mode = int(m.get('mode', '755'), 8)
        info.uid = info.gid = m.get('uid', 0)
        info.type = {'dir': tarfile.DIRTYPE, 'link': tarfile.SYMTYPE, 'fifo': tarfile.FIFOTYPE,
                     'device': tarfile.CHRTYPE}.get(kind, tarfile.REGTYPE)
        info.linkname = m.get('to', '')
        info.devmajor, info.devminor = 1, 3
        info.size = len(data) if kind == 'file' else 0
        out.addfile(info, io.BytesIO(data) if kind == 'file' else None)
)PY";
    return QProcess::execute("python3", {"-c", packer, archive,
                                         QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact))})
           == 0;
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
        DesktopUpdate::setDownloadIdleTimeoutMs(30000);
        DesktopUpdate::setMaxDownloadBytes(DesktopUpdate::kMaxDownloadBytes);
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

    // Every failed download brings the offer back with the error and both
    // buttons, and leaves nothing behind: a stalled transfer (the dialog
    // can't be closed while it downloads, so it must end), a checksum that
    // is not the lowercase one of the file, and a body larger than any
    // build, whether or not it says so, which is cut off as it passes the
    // cap (the endless trickle would never end otherwise).
    void downloadFailureShowsTheError_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("capitals");
        QTest::addColumn<qint64>("cap");
        const QJsonObject manifest{{"build", 300}};
        QTest::newRow("stalled")
            << QJsonObject{{"manifest", manifest}, {"delayMs", QJsonObject{{"/downloads/:file", 5000}}}} << false
            << DesktopUpdate::kMaxDownloadBytes;
        QTest::newRow("checksum in capitals") << QJsonObject{{"manifest", manifest}} << true
                                              << DesktopUpdate::kMaxDownloadBytes;
        QTest::newRow("a good file over the cap") << QJsonObject{{"manifest", manifest}} << false << qint64(64);
        QTest::newRow("said to be over the cap")
            << QJsonObject{{"manifest", manifest},
                           {"hostile", QJsonObject{{"/downloads/:file", QJsonObject{{"kind", "big"}, {"bytes", 64 << 20}}}}}}
            << false << qint64(1 << 20);
        QTest::newRow("over the cap, length unsaid")
            << QJsonObject{{"manifest", manifest},
                           {"hostile", QJsonObject{{"/downloads/:file",
                                                    QJsonObject{{"kind", "trickle"}, {"ms", 2}, {"bytes", 1 << 30}}}}}}
            << false << qint64(100);
    }

    void downloadFailureShowsTheError()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, capitals);
        QFETCH(qint64, cap);
        DesktopUpdate::setDownloadIdleTimeoutMs(300);
        DesktopUpdate::setMaxDownloadBytes(cap);
        service.set(settings);
        auto *dialog = offer([&](QJsonObject &m) {
            if (capitals)
                m["sha256"] = m.value("sha256").toString().toUpper();
        });
        QVERIFY(dialog);
        QVERIFY(DesktopUpdate::dialogShown());
        const QString folder = DesktopUpdate::workFolder();
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateNow"), Qt::LeftButton);
        QVERIFY(dialog->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->busy(), 15000);
        QCOMPARE(dialog->error(),
                 QStringLiteral("Não foi possível baixar a atualização. Confira a conexão e tente de novo."));
        QVERIFY(!dialog->opened());
        // Nothing of the failed download is left behind.
        QVERIFY(!QFileInfo::exists(folder));
        TAMVO_VERIFY_SEEN(dialog->findChild<QLabel *>("updateError"));
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateLater"));
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateNow"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateLater"), Qt::LeftButton);
        QTRY_VERIFY(!DesktopUpdate::dialogShown());
    }

    // Neither Escape nor the window's close button closes the dialog, in
    // the offer or while it downloads: only its own buttons do.
    void onlyItsButtonsCloseIt()
    {
        service.set({{"manifest", QJsonObject{{"build", 300}}}, {"delayMs", QJsonObject{{"/downloads/:file", 3000}}}});
        QPointer<DesktopUpdateDialog> dialog = offer();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        const auto pressEscape = [&] {
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused && focused->window() == dialog ? focused : dialog.data(), Qt::Key_Escape);
            // The window's close button, as the desktop sends it.
            dialog->close();
        };
        pressEscape();
        QVERIFY(dialog && dialog->isVisible());
        TAMVO_VERIFY_SEEN(dialog->findChild<QPushButton *>("updateNow"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateNow"), Qt::LeftButton);
        QVERIFY(dialog->busy());
        pressEscape();
        QVERIFY(dialog && dialog->isVisible() && dialog->busy());
        TAMVO_VERIFY_SEEN(dialog->findChild<QProgressBar *>("updateProgress"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->opened(), 15000);
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateOk"), Qt::LeftButton);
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

    // The new build replaces the old one and is started. What the archive
    // says of owners and modes is not kept: the files are the user's, under
    // the user's umask, with no set-user-id bit.
    void scriptSwapsTheFolder()
    {
        QTemporaryDir root;
        const QString app = makeInstall(root.path(), "old");
        const QString traces = root.path() + "/new";
        QVERIFY(QDir().mkpath(traces));
        const QString archive = root.path() + "/tamvo-9.tar.gz";
        QVERIFY(packMembers(archive, {QJsonObject{{"name", "tamvo"}, {"type", "dir"}, {"mode", "777"}, {"uid", 4321}},
                                      QJsonObject{{"name", "tamvo/.tamvo-install"}, {"mode", "666"}},
                                      QJsonObject{{"name", "tamvo/VERSION"}, {"mode", "666"}, {"uid", 4321}, {"data", "new"}},
                                      QJsonObject{{"name", "tamvo/tamvo"}, {"mode", "4777"},
                                                  {"data", QString::fromUtf8(fakeProgram(traces))}}}));
        QCOMPARE(runScript(archive, app), 0);
        QCOMPARE(readAll(app + "/VERSION"), QStringLiteral("new"));
        QVERIFY(!QFileInfo::exists(app + ".new"));
        QVERIFY(!QFileInfo::exists(app + ".old"));
        QVERIFY(!QFileInfo::exists(archive));
        QTRY_VERIFY(QFileInfo::exists(traces + "/started"));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        for (const auto &[path, mode] : {std::pair{app, 0777}, {app + "/VERSION", 0666}, {app + "/tamvo", 0777}}) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 07777), int(mode & ~mask));
            QCOMPARE(st.st_uid, ::geteuid());
        }
    }

    // Whatever the archive holds, the old install stays unless a program
    // of a real folder of the archive answers its start check; the old
    // copy is started again. `members` are packed by packMembers ("ROOT" in
    // a link stands for the case's folder); none packs a file that is no
    // archive.
    void scriptKeepsTheOldInstallOnFailure_data()
    {
        QTest::addColumn<QJsonArray>("members");
        const QJsonObject folder{{"name", "tamvo"}, {"type", "dir"}};
        const QJsonObject version{{"name", "tamvo/VERSION"}, {"data", "new"}};
        const auto program = [](int check) {
            return QJsonObject{{"name", "tamvo/tamvo"}, {"data", QString::fromUtf8(fakeProgram("/nonexistent", check))}};
        };
        QTest::newRow("not an archive") << QJsonArray();
        QTest::newRow("no folder inside") << QJsonArray{QJsonObject{{"name", "README"}}};
        QTest::newRow("a folder with only a README")
            << QJsonArray{folder, QJsonObject{{"name", "tamvo/README"}}, version};
        QTest::newRow("a program that cannot run")
            << QJsonArray{folder, QJsonObject{{"name", "tamvo/tamvo"}, {"mode", "644"}, {"data", "#!/bin/sh\n"}}, version};
        QTest::newRow("a program that fails its start check") << QJsonArray{folder, program(1), version};
        QTest::newRow("a program that is no program")
            << QJsonArray{folder, QJsonObject{{"name", "tamvo/tamvo"}, {"data", "\x7f" "ELF cut short"}}, version};
        QTest::newRow("the folder a link out of the archive")
            << QJsonArray{QJsonObject{{"name", "tamvo"}, {"type", "link"}, {"to", "ROOT/outside"}}};
        QTest::newRow("the program a link out of the archive")
            << QJsonArray{folder, QJsonObject{{"name", "tamvo/tamvo"}, {"type", "link"}, {"to", "ROOT/outside/tamvo"}},
                          version};
        QTest::newRow("a FIFO") << QJsonArray{folder, program(0), version, QJsonObject{{"name", "tamvo/pipe"}, {"type", "fifo"}}};
        QTest::newRow("a device node")
            << QJsonArray{folder, program(0), version, QJsonObject{{"name", "tamvo/null"}, {"type", "device"}}};
    }

    void scriptKeepsTheOldInstallOnFailure()
    {
        QFETCH(QJsonArray, members);
        QTemporaryDir root;
        const QString app = makeInstall(root.path(), "old");
        // A Tamvo folder outside the archive, which links may point at.
        makeInstall(root.path() + "/elsewhere", "outside");
        QVERIFY(QFile::rename(root.path() + "/elsewhere/tamvo", root.path() + "/outside"));
        for (QJsonValueRef m : members) {
            QJsonObject o = m.toObject();
            o["to"] = o.value("to").toString().replace("ROOT", root.path());
            m = o;
        }
        const QString archive = root.path() + "/tamvo-9.tar.gz";
        if (members.isEmpty()) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a tar file");
        } else {
            QVERIFY(packMembers(archive, members));
        }
        runScript(archive, app);
        QCOMPARE(readAll(app + "/VERSION"), QStringLiteral("old"));
        QVERIFY(!QFileInfo::exists(app + ".new"));
        QVERIFY(!QFileInfo::exists(app + ".old"));
        QVERIFY(!QFileInfo::exists(app + "/pipe"));
        QVERIFY(!QFileInfo::exists(app + "/null"));
        QTRY_VERIFY(QFileInfo::exists(root.path() + "/started"));
        QVERIFY(!QFileInfo::exists(root.path() + "/elsewhere/started"));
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
