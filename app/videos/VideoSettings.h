#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace tamvo::app {

class Field;
class GradientButton;

// The administrators' page of short videos: what the video service stores
// and serves, and the four platform parameters of posting and the feed.
class VideoSettings : public QWidget {
    Q_OBJECT
public:
    // The parameter keys in page order.
    static const QStringList &keys();
    explicit VideoSettings(QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    Field *field(const QString &key) const;
    void load();
    void save();
    // The PUT body of the fields: each key's trimmed text as an integer, or null.
    QJsonObject body() const;

private:
    void build();
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QList<Field *> m_fields;
    std::optional<QJsonObject> m_params;
    std::optional<QJsonObject> m_usage;
    GradientButton *m_save = nullptr;
    bool m_loaded = false;
    bool m_saving = false;
};

// Bytes as "0 KB", "1024 KB", "1.0 MB", "5.0 GB" (always a decimal point).
QString bytesText(const QJsonValue &bytes);

} // namespace tamvo::app
