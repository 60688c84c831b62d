/*
 * Reads and replaces whole files, reporting failure through return values. A read keeps a missing
 * file (ok, no bytes) apart from one it could not read (not ok, with a reason), and a write
 * reaches its target only at the final commit.
 */
#include "core/LocalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace tamvo::app {

LocalFile::ReadResult LocalFile::read(const QString &path)
{
    ReadResult r;
    const QFileInfo info(path);
    if (!info.exists())
        return r;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        r.ok = false;
        r.error = file.errorString();
        return r;
    }
    r.bytes = file.readAll();
    // readAll has no error result of its own, so the file is asked afterwards and a partial read
    // is thrown away.
    if (file.error() != QFileDevice::NoError) {
        r.ok = false;
        r.error = file.errorString();
        r.bytes.reset();
    }
    return r;
}

bool LocalFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot create the folder"));
    // Written beside and swapped in, so a crash never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The flush hands Qt's buffer to the system first, since fsync covers only what the system
    // already holds.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(file.errorString());
    ::fsync(file.handle());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace tamvo::app
