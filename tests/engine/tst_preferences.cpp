// The preference file: private from its very first byte.
#include "support/TestEnv.h"

#include "engine/platform/Preferences.h"

#include <sys/stat.h>

using tamvo::Preferences;

namespace {
// When stat fails the result is 0xFFF (4095), above the largest possible mode 0777 (511), so a
// missing path can never match an expected mode.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0xFFFu;
}
} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void privateBeforeTheFirstWrite()
    {
        ::umask(022); // what a desktop session usually has
        const QString path = Preferences::defaultFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        // The folder must not exist yet, so that the modes checked below are those the constructor
        // gave it.
        QVERIFY(!QFileInfo::exists(folder));
        Preferences prefs;
        QCOMPARE(modeOf(folder), 0700u);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(modeOf(path), 0600u);
        QCOMPARE(QFileInfo(path).size(), 0);

        prefs.setString(QStringLiteral("security-token"), QStringLiteral("secret"));
        // Checked again after the write, because a save that replaced the file could bring in a
        // looser mode.
        QCOMPARE(modeOf(path), 0600u);
        QCOMPARE(prefs.getString(QStringLiteral("security-token")), QStringLiteral("secret"));
        // Nothing else was left beside it (a save's temporary copy, say).
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(path).fileName()});
    }

    void olderFolderIsTightened()
    {
        const QString folder = QFileInfo(Preferences::defaultFilePath()).absolutePath();
        // Succeeds too when the folder is already there; chmod then sets 0755 whatever the umask.
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // Constructing the object is enough to tighten the folder; nothing is written.
        Preferences prefs;
        QCOMPARE(modeOf(folder), 0700u);
    }
};

TAMVO_TEST_CORE_MAIN(TestPreferences)
#include "tst_preferences.moc"
