#pragma once
// Helpers of the tests that install the program the way a user gets it:
// commands run to their end, and the installed folder's files.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace tamvo::test {

// The source tree and the build whose program the tests install.
inline const QString kSourceDir = QStringLiteral(TAMVO_SOURCE_DIR);
inline const QString kBuildDir = QStringLiteral(TAMVO_E2E_BUILD_DIR);

struct Ran {
    int code = -1;
    QString output; // standard output and error together
};

// Runs a program to its end; a program that does not end in `ms` is killed.
inline Ran runToEnd(const QString &program, const QStringList &args,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), int ms = 180000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Ran ran;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        ran.output = QStringLiteral("%1 did not end: %2").arg(program, QString::fromLocal8Bit(p.readAll()));
        return ran;
    }
    ran.output = QString::fromLocal8Bit(p.readAll());
    ran.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ran;
}

// The value of the first `key=value` line of a file (a marker, a desktop entry).
inline QString valueIn(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

// A value of an install's .tamvo-install marker (`version`, `build`).
inline QString markerValue(const QString &folder, const QString &key)
{
    return valueIn(folder + QStringLiteral("/.tamvo-install"), key);
}

// Top-level names of a folder, hidden ones included.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace tamvo::test
