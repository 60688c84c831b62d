#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

namespace tamvo::app {

// One short video as the service sends it, owned by the list that received
// it and shared with its pages: the player page, the side panel and the
// comments write counts and the caption into the same record, and every
// view of it redraws on `changed`. Absent keys read as their defaults.
class VideoRecord : public QObject {
    Q_OBJECT
public:
    explicit VideoRecord(const QJsonObject &data, QObject *parent = nullptr);
    // Whether a row the service sent may become a record: its address, when
    // it has one, is one the player fetches (https), never a local file.
    // Rows that may not are dropped where they are read.
    static bool acceptable(const QJsonObject &row);

    const QJsonObject &data() const { return m_data; }
    // The id as its text: 815, not 815.0.
    QString id() const;
    QString url() const { return text(QStringLiteral("url")); }
    QString coverUrl() const { return text(QStringLiteral("coverUrl")); }
    double width() const { return number(QStringLiteral("width"), 9); }
    double height() const { return number(QStringLiteral("height"), 16); }
    QString caption() const { return text(QStringLiteral("caption")); }
    qint64 views() const { return qint64(number(QStringLiteral("views"), 0)); }
    qint64 likes() const { return qint64(number(QStringLiteral("likes"), 0)); }
    bool liked() const { return m_data.value(QStringLiteral("liked")).toBool(); }
    qint64 comments() const { return qint64(number(QStringLiteral("comments"), 0)); }
    bool isMine() const { return m_data.value(QStringLiteral("isMine")).toBool(); }
    QString shareUrl() const { return text(QStringLiteral("shareUrl")); }
    QString status() const { return text(QStringLiteral("status")); }
    bool isReady() const { return status() == QLatin1String("READY"); }
    QJsonObject author() const { return m_data.value(QStringLiteral("author")).toObject(); }
    // The author's nickname unless blank, else the username.
    QString authorName() const;
    QString authorId() const;

    // Writes one field and tells the views.
    void set(const QString &key, const QJsonValue &value);

signals:
    void changed();

private:
    QString text(const QString &key) const { return textOf(m_data, key); }
    // A field's text; empty when it is missing or not text.
    static QString textOf(const QJsonObject &data, const QString &key);
    double number(const QString &key, double fallback) const;
    QJsonObject m_data;
};

using VideoRef = std::shared_ptr<VideoRecord>;

} // namespace tamvo::app
