/*
 * Keeps encoded sprites by id under a byte cap and decodes them on request. Reads and stores stamp
 * a sprite as used, and eviction removes the oldest stamps first, sparing the ids in use. Storing
 * alone evicts nothing: that happens in `settle`, which `setInUse` runs once the new look is
 * known. One mutex guards the state, but decoding and the eviction callback run outside it.
 */
#include "FxSpriteStore.h"

#include <QBuffer>
#include <QImageReader>

#include <limits>

FxSpriteStore &FxSpriteStore::shared()
{
    // Deliberately not deleted, so the store stays usable while other static objects are destroyed
    // at exit.
    static FxSpriteStore *store = new FxSpriteStore;
    return *store;
}

void FxSpriteStore::store(const QString &id, const QByteArray &bytes)
{
    {
        std::lock_guard lock(m_lock);
        // Must run before the insert, while the old bytes can still be measured. Replacing 100
        // bytes by 150 adds 50; a new id counts its old size as 0.
        m_held += bytes.size() - m_pngs.value(id).size();
        m_pngs.insert(id, bytes);
        m_failed.remove(id);
        m_verified.remove(id);
        touch(id);
    }
}

void FxSpriteStore::settle()
{
    QStringList evicted;
    std::function<void(const QStringList &)> tell;
    {
        std::lock_guard lock(m_lock);
        evicted = evictOver();
        tell = m_onEvicted;
    }
    // Called after the lock is released, so the callback can use the store again without blocking
    // on it.
    if (!evicted.isEmpty() && tell)
        tell(evicted);
}

// The caller holds m_lock. The counter grows with each use, so no two stamps are equal and the
// smallest is the least recent.
void FxSpriteStore::touch(const QString &id) const
{
    m_used.insert(id, ++m_clock);
}

// The caller holds m_lock. Each round drops the least recently used sprite that is not in use:
// with a cap of 100 and 130 held, dropping 20 leaves 110, so another round follows.
QStringList FxSpriteStore::evictOver()
{
    QStringList out;
    while (m_held > m_cap) {
        QString oldest;
        quint64 at = std::numeric_limits<quint64>::max();
        for (auto it = m_used.constBegin(); it != m_used.constEnd(); ++it) {
            if (it.value() < at && !m_inUse.contains(it.key())) {
                at = it.value();
                oldest = it.key();
            }
        }
        // What is left is drawn: it stays, even over the cap.
        if (at == std::numeric_limits<quint64>::max())
            break;
        m_held -= m_pngs.take(oldest).size();
        m_used.remove(oldest);
        m_failed.remove(oldest);
        m_verified.remove(oldest);
        out << oldest;
    }
    return out;
}

void FxSpriteStore::setOnEvicted(std::function<void(const QStringList &ids)> onEvicted)
{
    std::lock_guard lock(m_lock);
    m_onEvicted = std::move(onEvicted);
}

void FxSpriteStore::setInUse(const QStringList &ids)
{
    {
        std::lock_guard lock(m_lock);
        m_inUse = ids;
    }
    // The sprites of a look arrive before it; only then can the ones no
    // look draws any longer go.
    settle();
}

void FxSpriteStore::setByteCap(qsizetype bytes)
{
    // Takes effect at the next `settle`; nothing is evicted here.
    std::lock_guard lock(m_lock);
    m_cap = bytes;
}

qsizetype FxSpriteStore::heldBytes() const
{
    std::lock_guard lock(m_lock);
    return m_held;
}

std::optional<QByteArray> FxSpriteStore::bytes(const QString &id) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_pngs.constFind(id);
    if (it == m_pngs.constEnd())
        return std::nullopt;
    touch(id);
    return *it;
}

bool FxSpriteStore::contains(const QString &id) const
{
    // Does not count as a use, so asking leaves the eviction order alone.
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
        // This copy keeps the bytes alive for decoding outside the lock, even if the id is evicted
        // or replaced meanwhile.
        data = *it;
        touch(id);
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
    // Covers pictures whose header gave no size and which were therefore decoded unchecked.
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
        touch(id);
        const auto ok = m_verified.constFind(id);
        // The comparison runs opposite to the one for failures: bytes that fit a limit of 256 also
        // fit 512, while a smaller limit needs a new decode.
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
    // The eviction callback and the use counter are left as they are.
    std::lock_guard lock(m_lock);
    m_pngs.clear();
    m_used.clear();
    m_held = 0;
    m_inUse.clear();
    m_cap = kDefaultByteCap;
    m_failed.clear();
    m_verified.clear();
    m_decodes = 0;
}
