#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

namespace tamvo::app {

// The error of every API call: the text for the user, the service's action
// ("#MSG", "#LOGOUT", "#UPGRADE", "#VERIFY" or whatever the server put in its
// error record) and the HTTP status (0 when no reply came).
class ApiException {
public:
    ApiException() = default;
    ApiException(QString message, QString action, int status)
        : m_message(std::move(message)), m_action(std::move(action)), m_status(status)
    {
    }

    const QString &message() const { return m_message; }
    const QString &action() const { return m_action; }
    int status() const { return m_status; }

private:
    QString m_message;
    QString m_action = QStringLiteral("#MSG");
    int m_status = 0;
};

// What an API call came back with: the decoded reply, or the error. Carried
// as a value through signals and callbacks; nothing is thrown.
class ApiResult {
public:
    ApiResult() = default;
    static ApiResult success(QJsonValue value)
    {
        ApiResult r;
        r.m_ok = true;
        r.m_value = std::move(value);
        return r;
    }
    static ApiResult failure(ApiException error)
    {
        ApiResult r;
        r.m_ok = false;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_ok; }
    const QJsonValue &value() const { return m_value; }
    const ApiException &error() const { return m_error; }

private:
    bool m_ok = false;
    QJsonValue m_value;
    ApiException m_error;
};

} // namespace tamvo::app

Q_DECLARE_METATYPE(tamvo::app::ApiResult)
