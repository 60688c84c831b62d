/*
 * Fetches the gift list from the API, answers lookups by id and name, picks the icon for a price,
 * and holds decoded gift pictures. The list lives in file statics: load() fills them together with
 * the language they belong to, and byId() and nameOf() read whatever is held at that moment
 * without asking for anything. Pictures follow their own path: image() returns a held one or
 * starts a request, and the changed signal tells listeners to ask again.
 */
#include "live/GiftCatalog.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Tls.h"
#include "engine/BuildInfo.h"
#include "live/LiveEvent.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <cmath>

namespace tamvo::app {

namespace {

// Empty until the first good reply. A list in another language stays usable for lookups until the
// new one arrives.
std::optional<QJsonArray> s_catalog;
QString s_catalogLanguage;
// Who waits for the request on its way, per language.
using CatalogReply = std::function<void(const ApiResult &)>;
// A key is present exactly while a request for that language is on its way; the reply takes it
// out.
QHash<QString, QList<CatalogReply>> s_catalogWaiting;

struct IconStep {
    qint64 from;
    char16_t glyph;
};

// Must stay in ascending order of price: giftIcon() keeps the last step that fits, and the first
// entry doubles as the fallback.
constexpr IconStep kGiftIcons[] = {
    {1, 0xe545},     {5, 0xe87d},     {8, 0xe541},     {10, 0xeaac},    {15, 0xe8dc},    {20, 0xeb4c},
    {30, 0xea53},    {49, 0xea69},    {88, 0xe3e3},    {99, 0xef55},    {150, 0xea1c},   {199, 0xead5},
    {299, 0xe029},   {399, 0xe405},   {499, 0xe332},   {699, 0xf01f},   {999, 0xe7af},   {1499, 0xea23},
    {1999, 0xe3fc},  {2999, 0xe663},  {3999, 0xe531},  {5000, 0xeb9b},  {7499, 0xe502},  {9999, 0xe539},
    {14999, 0xeab1}, {19999, 0xe176}, {24999, 0xe80e}, {29999, 0xe91d}, {34999, 0xe80b}, {39999, 0xebd5},
};

} // namespace

void GiftCatalog::load(QObject *context, std::function<void(const ApiResult &)> done)
{
    const QString language = I18n::instance()->code();
    if (s_catalog && s_catalogLanguage == language) {
        const QJsonArray list = *s_catalog;
        QPointer<QObject> alive(context);
        // Queued even though the list is at hand, so `done` runs after load() has returned, as it
        // does with a network reply. `hadContext` tells a caller that passed no context from one
        // whose context has since gone.
        QMetaObject::invokeMethod(
            context ? context : I18n::instance(),
            [alive, hadContext = context != nullptr, done, list] {
                if ((!hadContext || alive) && done)
                    done(ApiResult::success(list));
            },
            Qt::QueuedConnection);
        return;
    }
    // The list is tagged with the language its request was sent in, so a
    // switch while it is under way does not pass it off as the new one. It is
    // kept even when the screen that asked has gone meanwhile.
    QPointer<QObject> alive(context);
    auto reply = [alive, hadContext = context != nullptr, done](const ApiResult &r) {
        if ((!hadContext || alive) && done)
            done(r);
    };
    // Screens that ask while a request in this language is on its way (a room
    // opening asks from several parts) wait for that one.
    const bool asking = s_catalogWaiting.contains(language);
    // The check above has to come before this line, because operator[] creates the key.
    s_catalogWaiting[language].append(std::move(reply));
    if (asking)
        return;
    Api::get(QStringLiteral("/wallet/gifts"))->then(I18n::instance(), [language](const ApiResult &r) {
        // Taken out before anyone is answered, so a waiter that calls load() again starts from a
        // clean slate instead of joining a finished request.
        const QList<CatalogReply> waiting = s_catalogWaiting.take(language);
        auto answer = [&waiting](const ApiResult &result) {
            for (const CatalogReply &done : waiting)
                done(result);
        };
        if (!r.ok()) {
            answer(r);
            return;
        }
        if (!r.value().isArray()) {
            answer(ApiResult::failure(
                ApiException(t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")), QStringLiteral("#MSG"), 0)));
            return;
        }
        QJsonArray list;
        // A row that is not an object becomes an empty one, so the list keeps its length and its
        // order.
        for (const QJsonValue &row : r.value().toArray())
            list.append(row.toObject());
        s_catalog = list;
        s_catalogLanguage = language;
        // The list is stored before the waiters run, so they can already use byId() and nameOf().
        answer(ApiResult::success(list));
    });
}

// A linear search that compares JSON values by type as well as content: the number 5 does not
// match the string "5". Gives nothing while no list is held.
std::optional<QJsonObject> GiftCatalog::byId(const QJsonValue &id)
{
    if (!s_catalog)
        return std::nullopt;
    for (const QJsonValue &row : *s_catalog) {
        const QJsonObject gift = row.toObject();
        if (gift.value(QStringLiteral("id")) == id)
            return gift;
    }
    return std::nullopt;
}

// The catalogue's name wins over the one the gift record carries, which serves only when the id is
// not in the held list. Either is cut to the same limit, and a missing gift or name gives an empty
// string.
QString GiftCatalog::nameOf(const std::optional<QJsonObject> &gift)
{
    if (!gift)
        return {};
    if (auto row = byId(gift->value(QStringLiteral("id"))))
        return Format::cut(row->value(QStringLiteral("name")), LiveParts::shownNameLimit);
    const QJsonValue name = gift->value(QStringLiteral("name"));
    return name.isUndefined() || name.isNull() ? QString()
                                               : Format::cut(name, LiveParts::shownNameLimit);
}

const std::optional<QJsonArray> &GiftCatalog::held() { return s_catalog; }

QString GiftCatalog::heldLanguage() { return s_catalogLanguage; }

void GiftCatalog::forget()
{
    s_catalog.reset();
    s_catalogLanguage.clear();
}

// Walks up the steps and keeps the last one reached: 12 coins pass 1, 5, 8 and 10 but not 15, so
// the glyph of step 10 is returned. Zero or a negative price gets the first glyph.
char16_t LiveParts::giftIcon(qint64 coins)
{
    char16_t glyph = kGiftIcons[0].glyph;
    for (const IconStep &step : kGiftIcons)
        if (coins >= step.from)
            glyph = step.glyph;
    return glyph;
}

// Looks at the record's own name, not the catalogue's, ignoring case and outer spaces.
bool LiveParts::isTamvoGift(const std::optional<QJsonObject> &gift)
{
    if (!gift)
        return false;
    const QJsonValue name = gift->value(QStringLiteral("name"));
    return name.isString() && name.toString().trimmed().toLower().startsWith(QLatin1String("tamvo"));
}

QString LiveParts::giftTo(const LiveEvent &event, const QString &streamerId, const QString &streamerName)
{
    // The recipient counts as a guest only with an id other than the streamer's and a name to
    // show; otherwise the line falls back to the streamer.
    if (event.to && event.toId() != streamerId && !event.toName().isEmpty())
        return event.toName();
    return Format::safeText(streamerName);
}

GiftPictures *GiftPictures::instance()
{
    static GiftPictures *pictures = new GiftPictures;
    return pictures;
}

// Uses contains(), which leaves the cache's order of use alone. A picture pushed out of the cache
// goes back to `none` and can be requested again.
GiftPictures::State GiftPictures::stateOf(const QString &address) const
{
    if (m_images.contains(address))
        return State::ready;
    if (m_failed.contains(address))
        return State::failed;
    if (m_loading.contains(address))
        return State::loading;
    return State::none;
}

// Returns a copy, since the cache may delete its own object at a later insert. object() also marks
// the picture as recently used, which keeps shown pictures in longer.
QImage GiftPictures::image(const QString &address)
{
    if (QImage *held = m_images.object(address))
        return *held;
    request(address);
    return {};
}

void GiftPictures::request(const QString &address)
{
    if (address.isEmpty() || m_images.contains(address) || m_loading.contains(address) || m_failed.contains(address))
        return;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        // Only the service's addresses are fetched; a local path is never read.
        m_failed.insert(address);
        // Queued so that `changed` is not emitted from inside the caller's own request() or
        // image() call.
        QMetaObject::invokeMethod(this, [this, address] { emit changed(address); }, Qt::QueuedConnection);
        return;
    }
    m_loading.insert(address);
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    request.setSslConfiguration(appTls());
    QNetworkReply *reply = Api::network()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        m_loading.remove(address);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299)
            image.loadFromData(reply->readAll());
        // Cost is counted in kilobytes, at least 1: a 256 by 256 picture of 4 bytes a pixel costs
        // 256, so 96 of them fill the 24576 allowed. A body that does not decode counts as failed,
        // like a network error.
        if (image.isNull())
            m_failed.insert(address);
        else
            m_images.insert(address, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
        emit changed(address);
    });
}

void GiftPictures::warm(const QString &address, const QImage &image)
{
    if (address.isEmpty() || image.isNull())
        return;
    // Clears an earlier failure, which would otherwise keep request() from fetching the address
    // once the picture leaves the cache.
    m_failed.remove(address);
    m_images.insert(address, new QImage(image), std::max(1, int(image.sizeInBytes() / 1024)));
    emit changed(address);
}

// Requests under way are not cancelled; their results are stored when they arrive.
void GiftPictures::clear()
{
    m_images.clear();
    m_failed.clear();
}

} // namespace tamvo::app
