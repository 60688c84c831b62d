// The program installed the way `./dev install` does it: one folder holding
// the program, its libraries and its data and nothing of the build tree, and
// the desktop entry, icon and metainfo it adds for the user, which the
// desktop's own validators accept and `./dev uninstall` takes away again.
#include "InstalledCopy.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

using namespace tamvo::test;

namespace {
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// A user of their own: home, data and configuration under `root`.
QProcessEnvironment userAt(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    return env;
}

// The arguments of a desktop entry's Exec value: the string escapes undone
// first, then the quoting, then %% (a field code's escape).
QStringList execArguments(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar c = value[++i];
        plain += c == 's' ? QString(' ') : c == 'n' ? QString('\n') : c == 't' ? QString('\t') : c == 'r' ? QString('\r')
                 : c == '\\'                                                                   ? QString('\\')
                                                                                                : QString('\\') + c;
    }
    QStringList args;
    QString arg;
    bool quoted = false, inArg = false;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (quoted) {
            if (c == '\\' && i + 1 < plain.size())
                arg += plain[++i];
            else if (c == '"')
                quoted = false;
            else
                arg += c;
        } else if (c == ' ') {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else {
            inArg = true;
            if (c == '"')
                quoted = true;
            else
                arg += c;
        }
    }
    if (inArg)
        args << arg;
    for (QString &a : args)
        a.replace("%%", "%");
    return args;
}

// Every file under `folder` whose name holds `part`.
QStringList filesNamed(const QString &folder, const QString &part)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(part, Qt::CaseInsensitive))
            found << path;
    }
    return found;
}

Ran validateDesktopEntry(const QString &file)
{
    return runToEnd("desktop-file-validate", {file});
}
} // namespace

class TestInstallE2e : public QObject {
    Q_OBJECT
    QTemporaryDir root;

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        for (const char *tool : {"desktop-file-validate", "appstreamcli", "readelf"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool); // ./dev installs them
    }

    void installLaysOutOneFolderAndUninstallTakesItAway()
    {
        const QString r = root.path() + "/user";
        const QString app = r + "/apps/tamvo";
        const QProcessEnvironment env = userAt(r);
        const Ran installed = runToEnd(kSourceDir + "/tools/install-app.sh", {"install", kBuildDir, app}, env);
        QVERIFY2(installed.code == 0, qPrintable(installed.output));

        // The program, its libraries, its data and the marker; nothing else.
        QCOMPARE(entriesOf(app), (QStringList{".tamvo-install", "fonts", "libtamvo_app.so", "libtamvo_engine.so",
                                              "libtamvo_webpage.so", "tamvo", "tamvo_fx_resources"}));
        QCOMPARE(markerValue(app, "version"), QStringLiteral(TAMVO_E2E_VERSION));
        QCOMPARE(markerValue(app, "build"), QString::number(TAMVO_E2E_BUILD_NUMBER));
        for (const char *font : {"Manrope-Regular.ttf", "Unbounded_700Bold.ttf", "MaterialIcons-Regular.ttf"})
            QVERIFY2(QFileInfo::exists(app + "/fonts/" + font), font);
        for (const char *model : {"face_landmark.tflite", "face_landmark_with_attention.tflite",
                                  "selfie_segmentation.tflite", "shape_predictor_68_face_landmarks.dat"})
            QVERIFY2(QFileInfo::exists(app + "/tamvo_fx_resources/" + model), model);
        // The program and its libraries find each other beside them, and no
        // file names the build tree, so the copy runs wherever it is put.
        for (const char *binary : {"tamvo", "libtamvo_app.so", "libtamvo_engine.so", "libtamvo_webpage.so"}) {
            const Ran dynamic = runToEnd("readelf", {"-d", app + "/" + binary});
            QVERIFY2(dynamic.output.contains("Library runpath: [$ORIGIN]"), qPrintable(dynamic.output));
        }
        QDirIterator it(app, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(kBuildDir.toUtf8()), qPrintable(file.fileName()));
        }

        // The desktop entry starts the installed program and takes tamvo:// links.
        const QString entry = r + "/data/applications/tamvo.desktop";
        const Ran valid = validateDesktopEntry(entry);
        QVERIFY2(valid.code == 0 && valid.output.trimmed().isEmpty(), qPrintable(valid.output));
        QCOMPARE(execArguments(valueIn(entry, "Exec")), (QStringList{app + "/tamvo", "%u"}));
        QVERIFY(valueIn(entry, "MimeType").split(';').contains("x-scheme-handler/tamvo"));
        QCOMPARE(valueIn(entry, "Icon"), QStringLiteral("tamvo"));
        for (const int size : kIconSizes) {
            const QImage icon(QStringLiteral("%1/data/icons/hicolor/%2x%2/apps/tamvo.png").arg(r).arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        const Ran metainfo = runToEnd("appstreamcli", {"validate", "--no-net", "--strict",
                                                       r + "/data/metainfo/app.tamvo.Tamvo.metainfo.xml"});
        QVERIFY2(metainfo.code == 0, qPrintable(metainfo.output));

        const Ran removed = runToEnd(kSourceDir + "/tools/install-app.sh", {"uninstall", app}, env);
        QVERIFY2(removed.code == 0, qPrintable(removed.output));
        QVERIFY(!QFileInfo::exists(app));
        QCOMPARE(filesNamed(r + "/data", "tamvo"), QStringList());
    }

    // The self-update replaces the install folder whole: a folder holding
    // anything else is never made one, nor removed.
    void aFolderOfOtherFilesIsLeftAlone()
    {
        const QString r = root.path() + "/other";
        const QString folder = r + "/Documents";
        QVERIFY(QDir().mkpath(folder));
        QFile mine(folder + "/notes.txt");
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
        mine.close();
        const QProcessEnvironment env = userAt(r);
        const Ran installed = runToEnd(kSourceDir + "/tools/install-app.sh", {"install", kBuildDir, folder}, env);
        QVERIFY2(installed.code != 0, qPrintable(installed.output));
        const Ran removed = runToEnd(kSourceDir + "/tools/install-app.sh", {"uninstall", folder}, env);
        QCOMPARE(removed.code, 0);
        QCOMPARE(entriesOf(folder), QStringList{"notes.txt"});
        QCOMPARE(filesNamed(r, "tamvo"), QStringList());
    }

    // A folder name with a line break is refused whole, by install and by
    // uninstall, before anything is written or removed: the entry could not
    // name it, and a trailing one would be dropped on the way, so another
    // folder (here a Tamvo install beside it) would be replaced or removed.
    void lineBreaksInTheFolderNameAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("inside") << "Tam\nvo";
        QTest::newRow("at the end") << "Tamvo\n";
        QTest::newRow("a tab") << "Tam\tvo";
    }

    void lineBreaksInTheFolderNameAreRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir r;
        const QString apps = r.path() + "/apps";
        QVERIFY(QDir().mkpath(apps + "/Tamvo"));
        for (const char *file : {".tamvo-install", "mine.txt"}) {
            QFile f(apps + "/Tamvo/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        }
        const QProcessEnvironment env = userAt(r.path());
        for (const QStringList &args : {QStringList{"install", kBuildDir, apps + "/" + name}, {"uninstall", apps + "/" + name}}) {
            const Ran ran = runToEnd(kSourceDir + "/tools/install-app.sh", args, env);
            QVERIFY2(ran.code != 0, qPrintable(ran.output));
            QVERIFY2(ran.output.contains("control character"), qPrintable(ran.output));
        }
        QCOMPARE(entriesOf(apps), QStringList{"Tamvo"});
        QCOMPARE(entriesOf(apps + "/Tamvo"), (QStringList{".tamvo-install", "mine.txt"}));
        QCOMPARE(filesNamed(r.path() + "/data", "tamvo"), QStringList());
    }

    // Whatever the folder's name, the entry starts that program, and only
    // the uninstall of that folder takes the entry away.
    void desktopEntryQuotesThePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "Tamvo";
        QTest::newRow("space and dollar") << "Meus apps $HOME";
        QTest::newRow("quotes") << "a \"b\" 'c'";
        QTest::newRow("backquote and backslash") << "a`b\\c";
        QTest::newRow("percent, ampersand, bar") << "50% & 1|2";
    }

    void desktopEntryQuotesThePath()
    {
        QFETCH(QString, folder);
        const QString r = root.path() + "/quoting";
        const QString app = r + "/" + folder;
        QVERIFY(QDir().mkpath(app));
        QFile program(app + "/tamvo");
        QVERIFY(program.open(QIODevice::WriteOnly) && program.write("#!/bin/sh\n") > 0);
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));

        const QProcessEnvironment env = userAt(r);
        const Ran installed = runToEnd(kSourceDir + "/host/linux/desktop-entry.sh", {"install", app}, env);
        QVERIFY2(installed.code == 0, qPrintable(installed.output));
        const QString entry = r + "/data/applications/tamvo.desktop";
        const Ran valid = validateDesktopEntry(entry);
        QVERIFY2(valid.code == 0 && valid.output.trimmed().isEmpty(), qPrintable(valid.output));
        QCOMPARE(execArguments(valueIn(entry, "Exec")), (QStringList{app + "/tamvo", "%u"}));
        // Another install's uninstall leaves the entry, its icon and metainfo.
        QVERIFY(QDir().mkpath(app + "-other"));
        QCOMPARE(runToEnd(kSourceDir + "/host/linux/desktop-entry.sh", {"uninstall", app + "-other"}, env).code, 0);
        QCOMPARE(execArguments(valueIn(entry, "Exec")), (QStringList{app + "/tamvo", "%u"}));
        QVERIFY(QFileInfo::exists(r + "/data/metainfo/app.tamvo.Tamvo.metainfo.xml"));
        QCOMPARE(runToEnd(kSourceDir + "/host/linux/desktop-entry.sh", {"uninstall", app}, env).code, 0);
        QVERIFY(!QFileInfo::exists(entry));
        QCOMPARE(filesNamed(r + "/data", "tamvo"), QStringList());
    }
};

TAMVO_TEST_MAIN(TestInstallE2e)
#include "tst_install_e2e.moc"
