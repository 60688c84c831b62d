#pragma once

#include "panel/Dashboard.h"

class QTimer;

namespace tamvo::app {

// Cards in columns: 3 from 1150 pixels, 2 from 720, else 1; card i goes
// into column i mod columns, 14 pixels between columns and after each card.
class DashColumns : public QWidget {
    Q_OBJECT
public:
    explicit DashColumns(QList<QWidget *> cards, QWidget *parent = nullptr);
    static int columnsFor(int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {800, heightForWidth(800)}; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }

private:
    int arrange(int width, bool apply) const;
    QList<QWidget *> m_cards;
    // Layouts ask the same width many times; the cards never change.
    mutable QHash<int, int> m_heights;
};

// The home section of both panels: what is on air now, the period's money
// and movement, and the rankings; the panel's hub. Refreshes itself every
// 30 seconds while it exists.
class Overview : public DashboardBase {
    Q_OBJECT
public:
    // Without an agency id, the platform's overview.
    explicit Overview(const QString &agencyId, QWidget *parent = nullptr);
    QString path() const override;
    bool isPlatform() const { return m_agencyId.isEmpty(); }
    // Broadcasts open invisibly: the platform's overview, for administrators.
    bool opensInvisibly() const;

    void refresh();
    void openLive(const QString &liveId);
    void openProfile(const QJsonValue &user);
    void openAgency(const QJsonValue &agency);
    void go(const QString &key);
    static QString hours(double seconds);
    // Time on air since `startedAt` (empty when it cannot be read).
    static QString onAir(const QJsonValue &startedAt, const QDateTime &now);
    static int tileColumnsFor(int width);

    static constexpr std::chrono::seconds refreshEvery{30};

protected:
    QList<QWidget *> build(const QJsonObject &data) override;
    bool refill(const QJsonObject &data) override;

private:
    // What the overview shows, before any widget is made, so a refresh can
    // tell whether the parts on screen can take the new figures.
    struct TileData {
        QString label;
        QString value;
        char16_t icon = 0;
        QString hint;
        QString goKey;
    };
    struct CardData {
        char16_t icon = 0;
        QString title{};
        QString hint{};
        QString empty{};
        QList<DashLineData> lines{};
        std::optional<QJsonArray> series{};
        QList<std::pair<QString, QString>> pairs{};
    };
    struct Parts {
        QList<TileData> moment;
        QList<TileData> period;
        QList<CardData> cards;
        // Everything but the figures: equal shapes fill the same widgets.
        QStringList shape() const;
    };
    Parts partsFor(const QJsonObject &data);
    QList<CardData> cards(const QJsonObject &data);
    QWidget *tile(const TileData &item);
    static DashCard *card(const CardData &item);
    void pushNearest(QWidget *page);

    QString m_agencyId;
    QTimer *m_timer = nullptr;
    // The parts on screen and the shape they were built for.
    QStringList m_shape;
    QList<QWidget *> m_tileViews;
    QList<DashCard *> m_cardViews;
};

} // namespace tamvo::app
