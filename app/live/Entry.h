#pragma once

#include "ui/PaintCache.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace tamvo::app {

// The banners of viewers entering, one at a time; at most 4 wait.
class EntryQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int maxPending = 4;
    explicit EntryQueue(std::function<void(const std::optional<QJsonObject> &)> onShow, QObject *parent = nullptr);
    void add(const QJsonObject &record);
    void clear();
    void dispose();
    bool busy() const { return m_busy; }
    int pendingCount() const { return int(m_pending.size()); }
    // 2800 ms below gifter level 35, else 3600 ms.
    static int showTimeOf(const QJsonObject &record);

private:
    void next();
    std::function<void(const std::optional<QJsonObject> &)> m_onShow;
    QList<QJsonObject> m_pending;
    QPointer<QTimer> m_timer;
    bool m_busy = false;
};

// The entry banner of the record on show, sliding in from the left.
class EntryBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int swapMs = 350;
    static constexpr int shineMs = 1400;
    explicit EntryBanner(QWidget *parent = nullptr);
    void setRecord(const std::optional<QJsonObject> &record);
    const std::optional<QJsonObject> &record() const { return m_record; }
    // The banner's two colours: the gifter tier's, or the member tier's for
    // a member below gifter level 25.
    static std::pair<QColor, QColor> colorsOf(const QJsonObject &record);
    static QSizeF sizeOf(const QJsonObject &record);
    static void paintEntry(QPainter &p, const QWidget *place, const QJsonObject &record, qreal shine);
    // The shine's band alone, over a banner drawn without it.
    static void paintShine(QPainter &p, const QSizeF &size, qreal shine);
    bool shining() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QJsonObject> m_record;
    QPixmap m_outgoing;
    PaintMemo m_memo;   // the banner without its shine
    QSizeF m_entrySize; // the banner's own size
    QVariantAnimation *m_swap;
    QVariantAnimation *m_shine;
};

} // namespace tamvo::app
