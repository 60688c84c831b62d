/*
 * Declares a widget for one username that keeps the profile JSON, an error text and a busy flag,
 * and lets callers read them but not change them. Profile, error and live route are optionals, so
 * a value that is not there differs from an empty one.
 */
#pragma once

#include "live/LiveFocus.h"
#include "profile/PageRegistry.h"

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tamvo::app {

class TextView;

// The public profile of one user, opened by username.
class UserProfile : public QWidget {
    Q_OBJECT
public:
    explicit UserProfile(const QString &username, QWidget *parent = nullptr);
    ~UserProfile() override;

    void load();
    void toggleFollow();
    void openLive();
    void safety();
    void share();

    const std::optional<QJsonObject> &profile() const { return m_profile; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    // Answers from the stored route and not from the m_liveBar pointer, so it can be true before
    // any bar widget exists.
    bool hasLiveBar() const { return m_liveRoute.has_value(); }
    // The name handed to report, block, unblock and share.
    QString displayName() const;

signals:
    void redrawn();

private:
    void redraw();
    QWidget *blockedView();
    QWidget *column();
    QString m_username;
    std::optional<QJsonObject> m_profile;
    std::optional<QString> m_error;
    bool m_busy = false;
    std::optional<LiveFocus::Route> m_liveRoute;
    std::function<void()> m_uncover;
    TextView *m_title = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_liveBar = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace tamvo::app
