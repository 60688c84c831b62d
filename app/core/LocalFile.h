#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tamvo::app {

// Whole files on the local disk (the camera look's background photo).
namespace LocalFile {
struct ReadResult {
    bool ok = true;                  // false: the file exists but could not be read
    std::optional<QByteArray> bytes; // none when no file is there
    QString error;
};
ReadResult read(const QString &path);
// Creates missing folders, replaces the content and flushes it to disk;
// false (with a reason) when that failed.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
} // namespace LocalFile

} // namespace tamvo::app
