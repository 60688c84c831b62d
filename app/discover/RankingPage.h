#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tamvo::app {

class DiscoverChip;
class TextView;

// The coin rankings: streamers by the coins they received, gifters by the
// coins they sent, today or this week, with the user's own place under the
// list. Embedded in Discover with its own heading, or a page of its own
// with an app bar (as the live room opens it).
class RankingPage : public QWidget {
    Q_OBJECT
public:
    // `fromLive` says the live room opened it; the page itself does not read it.
    RankingPage(bool embedded, bool fromLive = false, QWidget *parent = nullptr);

    void load();
    // An empty text keeps that choice.
    void choose(const QString &type, const QString &period);
    void open(const QJsonObject &entry);

    QString type() const { return m_type; }
    QString period() const { return m_period; }
    const std::optional<QJsonObject> &data() const { return m_data; }
    const std::optional<QString> &error() const { return m_error; }
    bool embedded() const { return m_embedded; }

signals:
    void redrawn();

private:
    void redraw();
    QWidget *rowOf(const QJsonObject &entry, bool gifters, QWidget *parent);
    bool m_embedded;
    QString m_type = QStringLiteral("streamers");
    QString m_period = QStringLiteral("day");
    std::optional<QJsonObject> m_data;
    std::optional<QString> m_error;
    int m_generation = 0;
    DiscoverChip *m_streamers = nullptr;
    DiscoverChip *m_gifters = nullptr;
    DiscoverChip *m_day = nullptr;
    DiscoverChip *m_week = nullptr;
    TextView *m_caption = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_mine = nullptr;
    TextView *m_mineText = nullptr;
};

} // namespace tamvo::app
