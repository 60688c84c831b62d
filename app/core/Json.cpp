#include "core/Json.h"

#include <QJsonArray>
#include <QVariant>

#include <cmath>
#include <limits>

namespace tamvo::app::Json {

namespace {

// Held in double before converting: a double outside the target's range
// converts to undefined behaviour. Both bounds are exact doubles; the upper
// one is the first value past the range.
template <typename T> T clampedWhole(double d)
{
    constexpr double low = double(std::numeric_limits<T>::min());
    constexpr double past = -low;
    const double w = std::trunc(d);
    if (w < low)
        return std::numeric_limits<T>::min();
    if (w >= past)
        return std::numeric_limits<T>::max();
    return T(w);
}

} // namespace

double number(const QJsonValue &value, double absent)
{
    return value.isDouble() ? value.toDouble() : absent;
}

std::optional<qint64> whole(const QJsonValue &value)
{
    if (!value.isDouble() || std::isnan(value.toDouble()))
        return std::nullopt;
    return clampedWhole<qint64>(value.toDouble());
}

qint64 whole(const QJsonValue &value, qint64 absent)
{
    return whole(value).value_or(absent);
}

std::optional<int> wholeInt(const QJsonValue &value)
{
    if (!value.isDouble() || std::isnan(value.toDouble()))
        return std::nullopt;
    return clampedWhole<int>(value.toDouble());
}

int wholeInt(const QJsonValue &value, int absent)
{
    return wholeInt(value).value_or(absent);
}

std::optional<qint64> amount(const QJsonValue &value)
{
    double d = 0;
    if (value.isDouble()) {
        d = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(std::trunc(d));
}

qint64 amount(const QJsonValue &value, qint64 absent)
{
    return amount(value).value_or(absent);
}

QString numberText(double value, int digits)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', digits);
}

QString numberText(const QJsonValue &value, int digits)
{
    // The reader keeps a whole number that fits 64 bits as an integer,
    // which toDouble() would round past 2^53.
    if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
        return QString::number(value.toInteger());
    return numberText(value.toDouble(), digits);
}

QString id(const QJsonValue &value)
{
    // 17 digits keep larger whole ids sent as doubles in digits as well.
    if (value.isDouble())
        return numberText(value, 17);
    return value.toString();
}

QList<QJsonObject> maps(const QJsonValue &value)
{
    QList<QJsonObject> out;
    const QJsonArray list = value.toArray();
    out.reserve(list.size());
    for (const QJsonValue &entry : list)
        if (entry.isObject())
            out << entry.toObject();
    return out;
}

std::optional<QList<QJsonObject>> onlyMaps(const QJsonValue &value)
{
    QList<QJsonObject> out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    out.reserve(list.size());
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            return std::nullopt;
        out << entry.toObject();
    }
    return out;
}

} // namespace tamvo::app::Json
