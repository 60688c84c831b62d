#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tamvo::app::i18n {

struct Translation {
    QString en;
    QString es;
};

using Group = QHash<QString, Translation>;

// The translation groups, searched in order; built once, never changed.
const QList<Group> &groups();
// A group's key: the Portuguese text, after its context when it has one.
QString key(const QString &context, const QString &text);

} // namespace tamvo::app::i18n
