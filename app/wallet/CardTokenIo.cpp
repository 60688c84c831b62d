#include "wallet/CardTokenIo.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "core/Timers.h"
#include "engine/BuildInfo.h"
#include "engine/platform/WebView.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

namespace tamvo::app::CardTokenIo {

namespace {

// The hidden page and its readiness, shared by every caller for the run.
struct CardPageState {
    QPointer<HeadlessPage> page;
    enum class Ready { loading, ready, failed } ready = Ready::loading;
    QList<std::function<void(bool)>> waiting;
    int created = 0;
};

CardPageState &cardPageState()
{
    static CardPageState state;
    return state;
}

void settleReadiness(HeadlessPage *page, bool ok)
{
    CardPageState &s = cardPageState();
    if (s.page != page || s.ready != CardPageState::Ready::loading)
        return;
    s.ready = ok ? CardPageState::Ready::ready : CardPageState::Ready::failed;
    const auto waiting = std::exchange(s.waiting, {});
    for (const auto &w : waiting)
        w(ok);
}

// The readiness of the page: started on the first call, the same (also a
// failed one) for every later call until closeCardToken().
void cardController(std::function<void(bool ok)> done)
{
    CardPageState &s = cardPageState();
    if (s.page) {
        if (s.ready == CardPageState::Ready::loading)
            s.waiting.append(std::move(done));
        else
            done(s.ready == CardPageState::Ready::ready);
        return;
    }
    QUrl url = BuildInfo::apiUrl();
    url.setPath(QStringLiteral("/public/pay/card.html"));
    s.ready = CardPageState::Ready::loading;
    s.waiting = {std::move(done)};
    ++s.created;
    HeadlessPage *page = Platform::webView()->open(url, BuildInfo::caFile(), QCoreApplication::instance());
    s.page = page;
    // The page goes before the web engine's own clean-up at exit (post
    // routines run last added, first called).
    static const bool cleanUp = [] {
        qAddPostRoutine([] { delete cardPageState().page.data(); });
        return true;
    }();
    Q_UNUSED(cleanUp);
    QObject::connect(page, &HeadlessPage::loadFailed, page, [page] { settleReadiness(page, false); });
    QObject::connect(page, &HeadlessPage::loaded, page, [page] {
        // A page without the function is a failed load, not a working page
        // that fails every purchase of the run.
        page->evaluate(QStringLiteral("typeof window.tamvoCardToken === 'function'"),
                       [page](const QVariant &v) { settleReadiness(page, v.toBool()); });
    });
}

QJsonObject failure(const char *code)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QString::fromLatin1(code)}};
}

} // namespace

void closeCardToken()
{
    CardPageState &s = cardPageState();
    HeadlessPage *page = s.page;
    s.page = nullptr;
    s.ready = CardPageState::Ready::loading;
    const auto waiting = std::exchange(s.waiting, {});
    for (const auto &w : waiting)
        w(false);
    if (page)
        page->deleteLater();
}

void cardToken(const QJsonObject &data, std::function<void(const QJsonObject &)> done)
{
    if (!WebView::unavailableReason().isEmpty()) {
        done(failure("root"));
        return;
    }
    // One answer per call, whichever comes first: the reply or a time-out.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done](const QJsonObject &reply) {
        if (*answered)
            return;
        *answered = true;
        done(reply);
    };
    auto offline = [answer] {
        closeCardToken();
        answer(failure("offline"));
    };
    auto *loadTimer = Timers::singleShot(QCoreApplication::instance(), std::chrono::milliseconds(loadTimeoutMs), offline,
                                           Timers::Guard);
    QPointer<QTimer> loadWait(loadTimer);
    cardController([data, answer, answered, offline, loadWait](bool ok) {
        if (loadWait)
            loadWait->deleteLater();
        if (*answered)
            return;
        if (!ok) {
            offline();
            return;
        }
        HeadlessPage *page = cardPageState().page;
        // A page that left its address (by script or history) is not
        // handed a card: a fresh one serves the next call.
        if (!page || !page->onOwnAddress()) {
            offline();
            return;
        }
        auto *callTimer = Timers::singleShot(page, std::chrono::milliseconds(callTimeoutMs), offline, Timers::Guard);
        QPointer<QTimer> callWait(callTimer);
        // The request enters the page as one JSON string literal written by
        // the JSON writer: the page's function takes the JSON text.
        const QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
        QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        literal = literal.mid(1, literal.size() - 2);
        // Disposed while this call runs (another call failed): offline too.
        QObject::connect(page, &QObject::destroyed, page, [answer] { answer(failure("offline")); });
        page->callAsync(QStringLiteral("return await window.tamvoCardToken(data);"), QStringLiteral("data"), literal,
                        [answer, offline, callWait](const ScriptResult &r) {
                            if (callWait)
                                callWait->deleteLater();
                            if (r.kind != ScriptResult::Kind::Value) {
                                // Nothing, null or a script error: the page stays.
                                answer(failure("token"));
                                return;
                            }
                            QJsonParseError error{};
                            const QJsonDocument doc = QJsonDocument::fromJson(r.text.toUtf8(), &error);
                            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                                offline();
                                return;
                            }
                            const QJsonObject reply = doc.object();
                            // A token is what the purchase needs: without one
                            // nothing is sent.
                            const QJsonValue token = reply.value(QStringLiteral("token"));
                            if (reply.value(QStringLiteral("ok")) == QJsonValue(true) &&
                                (!token.isString() || token.toString().isEmpty())) {
                                answer(failure("token"));
                                return;
                            }
                            answer(reply);
                        });
    });
}

QString tokenError(const QString &code)
{
    if (code == QLatin1String("brand") || code == QLatin1String("invalid_brand"))
        return t(QStringLiteral("Bandeira do cartão não aceita. Use Visa, Mastercard, Elo, Amex ou Hipercard."));
    if (code == QLatin1String("invalid_card_number"))
        return t(QStringLiteral("Número do cartão inválido"));
    if (code == QLatin1String("offline"))
        return t(QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."));
    if (code == QLatin1String("root"))
        return t(QStringLiteral("O pagamento com cartão não abre com o Tamvo rodando como root. Abra como seu usuário ou use o Pix."));
    if (code == QLatin1String("unauthorized_request"))
        return t(QStringLiteral("Cartão indisponível no momento. Use o Pix."));
    return t(QStringLiteral("Confira os dados do cartão"));
}

int pagesCreated()
{
    return cardPageState().created;
}

bool hasPage()
{
    return !cardPageState().page.isNull();
}

} // namespace tamvo::app::CardTokenIo
