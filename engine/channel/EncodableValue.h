#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QVariant>

namespace tamvo {

// Values that cross a channel are QVariants of exactly these kinds:
//   null (invalid QVariant or std::nullptr_t), bool, int (32-bit), qint64, double,
//   QString, QByteArray (byte list), QList<qint32>, QList<qint64>, QList<double>,
//   QList<float>, QVariantList, QVariantMap (text keys) and EncodableMap (any keys).
// A decoded map whose keys are all texts comes back as a QVariantMap; any other
// map comes back as an EncodableMap, so a receiver can tell the two apart.
//
// Also accepted when sending: uint, qlonglong and quint64 (sent as 64-bit
// integers; quint64 past INT64_MAX wraps), float (sent as double), QStringList
// (a list) and QVariantHash (a map). An int always comes back as int and a
// 64-bit integer as qint64, however small. Any other kind is sent as null.
using EncodableMap = QList<QPair<QVariant, QVariant>>;

} // namespace tamvo

Q_DECLARE_METATYPE(tamvo::EncodableMap)
