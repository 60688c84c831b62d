#include "FxSpriteStore.h"

#include <QBuffer>
#include <QImageReader>

FxSpriteStore &FxSpriteStore::shared()
{
    static FxSpriteStore *store = new FxSpriteStore;
    return *store;
}

void FxSpriteStore::store(const QString &id, const QByteArray &bytes)
{
    std::lock_guard lock(m_lock);
    m_pngs.insert(id, bytes);
    m_failed.remove(id);
    m_verified.remove(id);
}

std::optional<QByteArray> FxSpriteStore::bytes(const QString &id) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_pngs.constFind(id);
    if (it == m_pngs.constEnd())
        return std::nullopt;
    return *it;
}

bool FxSpriteStore::contains(const QString &id) const
{
    std::lock_guard lock(m_lock);
    return m_pngs.contains(id);
}

std::optional<QImage> FxSpriteStore::image(const QString &id, int maxSide) const
{
    QByteArray data;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_pngs.constFind(id);
        if (it == m_pngs.constEnd())
            return std::nullopt;
        data = *it;
        const auto failed = m_failed.constFind(id);
        // Bytes that failed under this limit (or a larger one) fail again.
        if (failed != m_failed.constEnd() && failed->maxSide >= maxSide && failed->bytes == data)
            return std::nullopt;
        ++m_decodes;
    }

    QImage image;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        // The size is read from the header: an oversized picture is refused
        // before its pixels are allocated.
        const bool fits = !size.isValid() || (size.width() <= maxSide && size.height() <= maxSide);
        if (fits)
            image = reader.read();
    }
    if (!image.isNull() && (image.width() > maxSide || image.height() > maxSide || image.width() < 1))
        image = QImage();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);

    if (image.isNull()) {
        std::lock_guard lock(m_lock);
        // Only when the id still holds these bytes.
        if (m_pngs.value(id) == data)
            m_failed.insert(id, {data, maxSide});
        return std::nullopt;
    }
    return image;
}

QByteArray FxSpriteStore::usableBytes(const QString &id, int maxSide) const
{
    {
        std::lock_guard lock(m_lock);
        const auto it = m_pngs.constFind(id);
        if (it == m_pngs.constEnd())
            return {};
        const auto ok = m_verified.constFind(id);
        if (ok != m_verified.constEnd() && ok->maxSide <= maxSide && ok->bytes == *it)
            return *it;
    }
    if (!image(id, maxSide))
        return {};
    std::lock_guard lock(m_lock);
    const QByteArray now = m_pngs.value(id);
    m_verified.insert(id, {now, maxSide});
    return now;
}

int FxSpriteStore::decodeCount() const
{
    std::lock_guard lock(m_lock);
    return m_decodes;
}

void FxSpriteStore::clearForTesting()
{
    std::lock_guard lock(m_lock);
    m_pngs.clear();
    m_failed.clear();
    m_verified.clear();
    m_decodes = 0;
}
