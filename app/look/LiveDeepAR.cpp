/*
 * Fetches effect files by id from a configurable host and keeps them in a local folder for reuse.
 * A request enters through path, which queues the callback under its id and starts a download only
 * if that id has none under way. The download then hands its result to finish, which answers the
 * whole queue at once. That queue is a plain static map without a lock, so requests and network
 * replies must run on the same thread.
 */
#include "look/LiveDeepAR.h"

#include "core/Network.h"
#include "core/I18n.h"
#include "look/LiveFxLook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace tamvo::app::LiveDeepAR {

namespace {

// Read from the environment at each call; while it is unset or empty, path answers none without
// touching the network.
QString webHost()
{
    return qEnvironmentVariable("TAMVO_FX_WEB_URL");
}

QHash<QString, QList<std::function<void(std::optional<QString>)>>> &running()
{
    static QHash<QString, QList<std::function<void(std::optional<QString>)>>> map;
    return map;
}

// Takes the entry out of the map before calling anyone, so a callback that asks for the same id
// again starts a new queue instead of growing the list being walked.
void finish(const QString &id, const std::optional<QString> &result)
{
    const auto waiting = running().take(id);
    for (const auto &done : waiting)
        done(result);
}

void download(const QString &id)
{
    const auto target = file(id);
    if (!target)
        return finish(id, std::nullopt);
    // A file already on disk is answered here directly, so the callback can run before path
    // returns. An empty file does not count and is fetched again.
    if (QFileInfo(*target).size() > 0)
        return finish(id, target);
    static QNetworkAccessManager *net = [] {
        auto *n = Network::create(nullptr);
        n->setTransferTimeout(90000);
        return n;
    }();
    // Written under a temporary name first, so an interrupted write never leaves a partial file
    // under the final name.
    const QString part = *target + QStringLiteral(".part");
    QNetworkReply *reply = net->get(QNetworkRequest(QUrl(webHost() + QStringLiteral("/deepar/") + id + QStringLiteral(".deepar"))));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, id, part, target] {
        reply->deleteLater();
        QFile out(part);
        const bool ok = reply->error() == QNetworkReply::NoError && out.open(QIODevice::WriteOnly)
            && out.write(reply->readAll()) >= 0 && out.flush();
        out.close();
        // QFile::rename does not replace an existing file, so the old target has to be gone first.
        if (ok && (QFile::remove(*target) || !QFile::exists(*target)) && QFile::rename(part, *target))
            return finish(id, target);
        qDebug().noquote() << "TamvoFx DeepAR: download falhou " << reply->errorString();
        QFile::remove(part);
        finish(id, std::nullopt);
    });
}

} // namespace

const QList<DeepArEffect> &effects()
{
    static const QList<DeepArEffect> list = {
        {"glam", "Glamour 3D"},     {"flowers", "Flores"}, {"neon_horns", "Chifres neon"}, {"viking", "Viking"},
        {"hearts", "Corações"},     {"poster", "Pôster"},  {"fire", "Fogo"},               {"mask", "Máscara"},
        {"exaggerator", "Exagerado"}, {"elephant", "Elefante"}, {"snail", "Caracol"},
    };
    return list;
}

const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList out;
        for (const DeepArEffect &e : effects())
            out << e.id;
        return out;
    }();
    return list;
}

std::optional<QString> file(const QString &id)
{
    if (!ids().contains(id))
        return std::nullopt;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/deepar");
    if (!QDir().mkpath(dir))
        return std::nullopt;
    return dir + QLatin1Char('/') + id + QStringLiteral(".deepar");
}

bool ready(const QString &id)
{
    const auto f = file(id);
    return f && QFileInfo::exists(*f);
}

void path(const QString &id, std::function<void(std::optional<QString>)> done)
{
    if (!LiveLook::kDeepArOn || !ids().contains(id) || webHost().isEmpty()) {
        QTimer::singleShot(0, [done] { done(std::nullopt); });
        return;
    }
    // Must be read before the next line, because operator[] creates the entry.
    const bool started = running().contains(id);
    running()[id] << std::move(done);
    if (!started)
        download(id);
}

} // namespace tamvo::app::LiveDeepAR
