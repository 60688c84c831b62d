#pragma once

#include "ui/Navigator.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

class LiveRoom;

// The one page through which the app opens a broadcast: it loads the record
// when the caller has none, refuses a broadcast that is over, and otherwise
// shows one room that fills it. While open it covers the broadcasts below.
class LivePage : public QWidget, public Navigator::BackHandler {
    Q_OBJECT
public:
    // Pushes a page on the navigator around `context` (the app's otherwise);
    // `closed` runs when it goes, while `context` still exists.
    static LivePage *open(QWidget *context, const QString &liveId, const QJsonObject &live, bool ghost,
                          std::function<void()> closed = {});

    LivePage(const QString &liveId, const QJsonObject &live, bool ghost, QWidget *parent = nullptr);
    ~LivePage() override;

    void load();
    LiveRoom *room() const;
    QString liveId() const { return m_liveId; }
    const std::optional<QJsonObject> &record() const { return m_record; }
    const std::optional<QString> &failure() const { return m_failure; }

    // Escape asks to leave, as the close button does.
    bool handleBack() override;

signals:
    void changed();

private:
    void redraw();
    void close();

    QString m_liveId;
    bool m_ghost;
    std::optional<QJsonObject> m_record;
    std::optional<QString> m_failure;
    QWidget *m_host = nullptr;
    QWidget *m_content = nullptr;
    QPointer<LiveRoom> m_room;
};

} // namespace tamvo::app
