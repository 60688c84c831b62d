#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <map>

namespace tamvo::test {

// The names of the process's threads, by how many carry each
// (/proc/self/task/*/comm).
inline std::map<QString, int> threadNames()
{
    std::map<QString, int> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            ++out[QString::fromUtf8(comm.readAll().trimmed())];
    }
    return out;
}

// How many of the process's threads carry `name`.
inline int threadsNamed(const QString &name)
{
    const std::map<QString, int> names = threadNames();
    const auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

} // namespace tamvo::test
