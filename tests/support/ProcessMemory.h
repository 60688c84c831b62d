#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cctype>
#include <map>

namespace tamvo::test {

// What the process's mappings of one thing hold in memory (kB).
struct MappingMemory {
    double residentKb = 0;
    double writtenKb = 0;      // dirty pages: a library's clean ones are its file's
    double sharedKb = 0;       // pages other processes map too
    double privateCleanKb = 0; // clean pages no other process maps
    double privateDirtyKb = 0;
};

// By mapping, from /proc/self/smaps: a file's path, or [heap], [anon] and the
// like; the mappings of one file add up.
inline std::map<QString, MappingMemory> memoryByMapping()
{
    std::map<QString, MappingMemory> out;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    MappingMemory *at = nullptr;
    const auto kbOf = [](const QByteArray &line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
    };
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (!std::isupper(static_cast<unsigned char>(line[0]))) {
            // A mapping's first line: its range, then five fields before its path.
            const QList<QByteArray> fields = line.simplified().split(' ');
            at = &out[fields.size() > 5 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anon]")];
        } else if (at && line.startsWith("Rss:")) {
            at->residentKb += kbOf(line);
        } else if (at && line.startsWith("Shared_Clean:")) {
            at->sharedKb += kbOf(line);
        } else if (at && line.startsWith("Shared_Dirty:")) {
            at->sharedKb += kbOf(line);
            at->writtenKb += kbOf(line);
        } else if (at && line.startsWith("Private_Clean:")) {
            at->privateCleanKb += kbOf(line);
        } else if (at && line.startsWith("Private_Dirty:")) {
            at->privateDirtyKb += kbOf(line);
            at->writtenKb += kbOf(line);
        }
    }
    return out;
}

} // namespace tamvo::test
