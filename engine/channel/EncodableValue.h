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
using EncodableMap = QList<QPair<QVariant, QVariant>>;

} // namespace tamvo

Q_DECLARE_METATYPE(tamvo::EncodableMap)
