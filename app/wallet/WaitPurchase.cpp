/*
 * Polls the service for one purchase and reports the outcome through signals. start() stores the
 * purchase and runs a repeating timer whose ticks call check(); that sends one GET, filters the
 * answer through sane(), fills in carried codes and stores the result as the new watched purchase.
 * The stored purchase supplies the id of the next request and is what the next answer is compared
 * with.
 */
#include "wallet/WaitPurchase.h"

#include "core/Api.h"
#include "core/Json.h"
#include "core/Timers.h"
#include "wallet/WalletUi.h"

#include <QPointer>
#include <QTimer>

namespace tamvo::app {

WaitPurchase::WaitPurchase(QObject *owner, QStringList carried) : QObject(owner), m_carried(std::move(carried))
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WaitPurchase::check);
}

void WaitPurchase::start(const QJsonObject &purchase)
{
    m_watched = purchase;
    emit changed(purchase);
    m_timer->start(Timers::scaled(std::chrono::milliseconds(periodMs)));
}

void WaitPurchase::stop()
{
    m_timer->stop();
}

void WaitPurchase::forget()
{
    stop();
    m_watched.reset();
}

bool WaitPurchase::isRunning() const
{
    return m_timer->isActive();
}

bool WaitPurchase::sane(const QJsonObject &reply, const QJsonObject &watched)
{
    // Another purchase's reply, or amounts below zero, say nothing of this
    // one. Amounts read as they are shown and charged (numeric text too).
    if (textOf(reply.value(QStringLiteral("id"))) != textOf(watched.value(QStringLiteral("id"))))
        return false;
    for (const char *key : {"coins", "priceCentavos", "creditCentavos"}) {
        const QJsonValue v = reply.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && Json::amount(v, -1) < 0)
            return false;
    }
    return true;
}

void WaitPurchase::check()
{
    // A reply slower than the period makes the ticks in between do nothing, so requests do not
    // pile up.
    if (m_checking || !m_watched || m_watched->value(QStringLiteral("status")).toString() != QLatin1String("PENDING"))
        return;
    const QString path = Api::path(QStringLiteral("/wallet/purchase/{}"), {textOf(m_watched->value(QStringLiteral("id")))});
    m_checking = true;
    QPointer<WaitPurchase> self(this);
    Api::get(path)->then(this, [self](const ApiResult &result) {
        if (!self)
            return;
        self->m_checking = false;
        // Errors and replies that are not objects wait for the next tick.
        const auto reply = result.ok() ? objectOf(result.value()) : std::nullopt;
        // forget() may have emptied m_watched during the request, and start() may have put another
        // purchase there; the first case stops here, the second at the id comparison in sane().
        if (!reply || !self->m_watched || !sane(*reply, *self->m_watched))
            return;
        QJsonObject copy = *reply;
        const bool pending = copy.value(QStringLiteral("status")).toString() == QLatin1String("PENDING");
        // The codes are filled in before the comparison below, so a reply that merely lacks
        // pixCopiaECola equals the stored purchase and causes no redraw.
        if (pending)
            for (const QString &key : std::as_const(self->m_carried)) {
                const QJsonValue v = copy.value(key);
                if ((v.isNull() || v.isUndefined()) && self->m_watched->contains(key))
                    copy.insert(key, self->m_watched->value(key));
            }
        const bool same = copy == *self->m_watched;
        self->m_watched = copy;
        if (!same)
            emit self->changed(copy);
        // A slot of changed may have deleted this object.
        if (!self)
            return;
        // The timer stops before done goes out, so a slot that calls start() again keeps its new
        // period.
        if (!pending) {
            self->m_timer->stop();
            emit self->done(copy);
        }
    });
}

} // namespace tamvo::app
