#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace tamvo::app {

// The last known broadcast of each user, from the permanent "live:status"
// event, for the avatar rings across the app. Bounded: the user heard of
// longest ago goes first.
class LiveStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int maxUsers = 2000;

    static LiveStatus *instance();

    // Subscribes once per process; the subscription outlives sign-out and
    // reconnections.
    void start();
    bool started() const { return m_started; }

    // The user's broadcast ("" when known not to be live); `fallback` while
    // nothing is known of the user or no user is given.
    QString liveOf(const QString &userId, const QString &fallback = {}) const;
    bool knows(const QString &userId) const { return m_lives.contains(userId); }
    int size() const { return int(m_lives.size()); }

    // One "live:status" payload; malformed ones change nothing.
    void apply(const QJsonValue &payload);

signals:
    void changed();

private:
    using QObject::QObject;

    bool m_started = false;
    QHash<QString, std::optional<QString>> m_lives;
    QStringList m_order;
};

// The small "AO VIVO" pill of the room's top bar.
class LiveNowPill : public QWidget {
    Q_OBJECT
public:
    explicit LiveNowPill(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;
};

} // namespace tamvo::app
