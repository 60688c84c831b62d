#pragma once

#include "core/ApiException.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

namespace tamvo::app {

class LiveEvent;

// The gifts on sale, loaded once per language and kept for the run.
class GiftCatalog {
public:
    // Yields the list (a QJsonArray of maps) to `done` while `context` lives:
    // at once when the held list is in the current language, else from GET
    // "/wallet/gifts". A reply that is not a list fails and keeps the held
    // list.
    static void load(QObject *context, std::function<void(const ApiResult &)> done);
    static std::optional<QJsonObject> byId(const QJsonValue &id);
    static QString nameOf(const std::optional<QJsonObject> &gift);
    static const std::optional<QJsonArray> &held();
    static QString heldLanguage();
    // Back to nothing held (tests).
    static void forget();
};

namespace LiveParts {
// The Material glyph of a gift's price.
char16_t giftIcon(qint64 coins);
bool isTamvoGift(const std::optional<QJsonObject> &gift);
// Who a gift line went to: a guest by name, else the streamer.
QString giftTo(const LiveEvent &event, const QString &streamerId, const QString &streamerName);
} // namespace LiveParts

// Gift pictures in memory: a small bounded cache keyed by address, loaded
// over the network once per address. Failed addresses are remembered so
// their fallbacks show at once.
class GiftPictures : public QObject {
    Q_OBJECT
public:
    static constexpr int maxKilobytes = 24 * 1024;
    static GiftPictures *instance();
    enum class State { none, loading, ready, failed };
    State stateOf(const QString &address) const;
    // The image when held; asks for it otherwise.
    QImage image(const QString &address);
    void request(const QString &address);
    // Keeps a picture fetched elsewhere (the effect-file prefetch).
    void warm(const QString &address, const QImage &image);
    int count() const { return m_images.count(); }
    void clear();

signals:
    // A picture arrived or failed; shown gifts redraw.
    void changed(const QString &address);

private:
    using QObject::QObject;
    QCache<QString, QImage> m_images{maxKilobytes};
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace tamvo::app
