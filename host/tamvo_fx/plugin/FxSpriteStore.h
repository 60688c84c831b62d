#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

// The images the app sends for the renderer (sticker drawings, the makeup
// atlas "makeup", background photos "bgphoto:…"), kept encoded by id. Made on
// first use, never destroyed.
//
// The store keeps bytes only; each processor decodes what it draws into its
// own textures, so new bytes under an id reach processors made afterwards.
// The bytes held are capped: when a look is set past the cap, the least
// recently used ids it does not draw go, and whoever listens is told which,
// so the app sends them again when a later look needs them.
class FxSpriteStore {
public:
    static FxSpriteStore &shared();

    // Replaces any earlier bytes of the id (main thread).
    void store(const QString &id, const QByteArray &bytes);

    // The ids the current look draws. Then, while over the cap, the least
    // recently used of the others go (main thread).
    void setInUse(const QStringList &ids);
    // Told on the main thread of the ids let go.
    void setOnEvicted(std::function<void(const QStringList &ids)> onEvicted);
    void setByteCap(qsizetype bytes);
    qsizetype heldBytes() const;
    // Enough for a few background photos beside the stickers and the atlas.
    static constexpr qsizetype kDefaultByteCap = 48 * 1024 * 1024;
    std::optional<QByteArray> bytes(const QString &id) const;
    bool contains(const QString &id) const;

    // The sprite decoded to premultiplied RGBA (Format_RGBA8888_Premultiplied),
    // ready for an 8-bit RGBA texture. None when the id is missing, the bytes
    // do not decode, or either side exceeds maxSide (the renderer's texture
    // limit). A failure is remembered for those bytes, so a processor asking
    // every frame does not decode them again; new bytes are tried afresh.
    // Any thread; decoding runs outside the lock.
    std::optional<QImage> image(const QString &id, int maxSide = kDefaultMaxSide) const;

    // The bytes of the id when they decode within maxSide, else empty; the
    // verdict is kept for those bytes, so each image is decoded once here
    // however often a processor asks. What the renderer is handed.
    QByteArray usableBytes(const QString &id, int maxSide = kDefaultMaxSide) const;

    // Within what every graphics device of the renderer can hold as a texture.
    static constexpr int kDefaultMaxSide = 4096;

    // Decodes taken so far (tests).
    int decodeCount() const;
    void clearForTesting();

private:
    FxSpriteStore() = default;
    void touch(const QString &id) const; // under the lock
    void settle();
    QStringList evictOver(); // under the lock

    mutable std::mutex m_lock;
    QHash<QString, QByteArray> m_pngs;
    // The last use of each id, by a counter that only grows.
    mutable QHash<QString, quint64> m_used;
    mutable quint64 m_clock = 0;
    qsizetype m_held = 0;
    QStringList m_inUse;
    qsizetype m_cap = kDefaultByteCap;
    std::function<void(const QStringList &)> m_onEvicted;
    // Bytes that failed, by id, with the limit they failed under.
    struct Failed {
        QByteArray bytes;
        int maxSide = 0;
    };
    mutable QHash<QString, Failed> m_failed;
    // Bytes that decoded, by id, with the limit they passed.
    mutable QHash<QString, Failed> m_verified;
    mutable int m_decodes = 0;
};
