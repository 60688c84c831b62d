#pragma once

#include "agency/AgencyRecord.h"

#include <QJsonObject>
#include <optional>

namespace tamvo::app {

// The chat service's event stream as the agency pages hear it; the shell
// forwards the chat service's events here.
class AgencyEvents : public QObject {
    Q_OBJECT
public:
    static AgencyEvents *instance();
    void publish(const QJsonObject &event) { emit events(event); }

signals:
    void events(const QJsonObject &event);

private:
    using QObject::QObject;
};

// A streamer's own agency and the invitations agencies sent: accept,
// decline, leave. Reloads on every "agency:changed".
class MyAgency : public AgencyPage {
    Q_OBJECT
public:
    explicit MyAgency(QWidget *parent = nullptr);

    void load();
    void accept(const QJsonObject &invite);
    void decline(const QJsonObject &invite);
    void leave();
    const std::optional<QJsonObject> &state() const { return m_state; }

signals:
    void changed();

private:
    void done(bool ok, const QJsonValue &reply, std::function<void()> after = {});
    void rebuild() override;
    QWidget *agencyRow(const QJsonObject &agency, const QString &line);

    std::optional<QJsonObject> m_state;
};

} // namespace tamvo::app
