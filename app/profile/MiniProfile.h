#pragma once

#include "live/LiveModeration.h"
#include "profile/ReportSheet.h"

#include <QJsonObject>
#include <functional>
#include <optional>

namespace tamvo::app {

// The sheet a broadcast screen opens over a person.
class MiniProfile : public BottomSheet {
    Q_OBJECT
public:
    struct Options {
        std::optional<LiveModeration> moderation;
        std::function<void(bool following)> onFollow;
        std::function<void(const QString &username)> onMention;
        std::function<void()> onWatch;
    };
    // `done(true)` when the person was removed from the broadcast or blocked.
    // A user without a username opens nothing and answers false at once.
    static MiniProfile *open(QWidget *context, const QString &liveId, const QJsonObject &user, Options options = {},
                             std::function<void(bool)> done = {});

    MiniProfile(QWidget *context, const QString &liveId, const QJsonObject &user, Options options);

    void load();
    void toggleFollow();
    void fullProfile();
    void mention();
    void watch();
    void report();
    void unblock();
    void mute();
    void remove();
    void toggleModerator();

    const std::optional<QJsonObject> &profile() const { return m_profile; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool isSelf() const;
    QString displayName() const;

signals:
    void redrawn();

private:
    QJsonObject person() const { return m_profile.value_or(m_user); }
    bool blocked() const;
    void redraw();
    QPointer<QWidget> m_context;
    QString m_liveId;
    QJsonObject m_user;
    Options m_options;
    std::optional<QJsonObject> m_profile;
    std::optional<QString> m_error;
    bool m_busy = false;
    QWidget *m_content = nullptr;
};

} // namespace tamvo::app
