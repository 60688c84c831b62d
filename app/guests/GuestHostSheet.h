#pragma once

#include "guests/GuestsState.h"
#include "ui/BottomSheet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tamvo::app {

class ApiCall;

// The streamer's guest sheet: the stage layout, the join requests, the
// seated guests' permissions and removal, and inviting viewers. It follows
// the broadcast's guest pushes while open. One action runs at a time: every
// action control is disabled until the running one has answered.
class GuestHostSheet : public BottomSheet {
    Q_OBJECT
public:
    static GuestHostSheet *open(QWidget *context, bool inBattle, const QString &liveId,
                                std::function<void(const QJsonObject &user)> onUser, const QJsonArray &requests,
                                const std::optional<GuestsState> &guests);

    const std::optional<GuestsState> &state() const { return m_state; }
    const QJsonArray &requests() const { return m_requests; }
    // The key of the action that runs now ("layout", "a"/"d"/"m"/"c"/"r"/"inv"
    // followed by a user id), or none.
    const std::optional<QString> &busy() const { return m_busy; }

    void onGuests(const QJsonValue &payload);
    void onRequests(const QJsonValue &payload);

signals:
    void changed();

private:
    GuestHostSheet(QWidget *context, bool inBattle, const QString &liveId,
                   std::function<void(const QJsonObject &)> onUser, const QJsonArray &requests,
                   const std::optional<GuestsState> &guests);
    ~GuestHostSheet() override;
    void load();
    void act(const QString &key, ApiCall *call);
    void invite(const QJsonObject &viewer);
    void loadViewers();
    void render();
    bool ours(const QJsonValue &payload) const;
    void fillLayouts(QVBoxLayout *column);
    void fillRequests(QVBoxLayout *column);
    void fillGuests(QVBoxLayout *column);
    void fillViewers(QVBoxLayout *column);

    bool m_inBattle;
    QString m_liveId;
    std::function<void(const QJsonObject &)> m_onUser;
    std::optional<GuestsState> m_state;
    QJsonArray m_requests;
    std::optional<QList<QJsonObject>> m_viewers;
    std::optional<QString> m_busy;
    QList<int> m_subs;
    QWidget *m_content = nullptr;
};

} // namespace tamvo::app
