#pragma once

#include <QJsonObject>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace tamvo::app {

// The signed-in user's gifter level: the header with the progress to the
// next level, then the tiers of five levels and what each one unlocks.
class MyLevel : public QWidget {
    Q_OBJECT
public:
    explicit MyLevel(QWidget *parent = nullptr);
    void load();
    // The whole number under `key` of the reply, 0 when absent.
    qint64 n(const QString &key) const;

    const std::optional<QJsonObject> &data() const { return m_data; }
    const std::optional<QString> &error() const { return m_error; }

    // The bar's filled part: full at the top level (no `next`) and when the
    // next level starts where this one did; else the share of the way there.
    static double fraction(qint64 coins, qint64 current, std::optional<qint64> next);

signals:
    void redrawn();

private:
    void redraw();
    QScrollArea *m_scroll = nullptr;
    std::optional<QJsonObject> m_data;
    std::optional<QString> m_error;
    int m_generation = 0;
};

} // namespace tamvo::app
