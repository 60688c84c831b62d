#pragma once

#include "profile/ReportSheet.h"

#include <QJsonObject>
#include <functional>
#include <optional>

namespace tamvo::app {

// The moderation callbacks a broadcast screen hands to the mini profile.
// `isModerator` and `setModerator` are given by the streamer's studio only.
struct LiveModeration {
    std::function<void(const QJsonObject &user, bool muted, std::function<void(std::optional<bool>)> done)> mute;
    std::function<void(const QJsonObject &user, std::function<void(bool)> done)> kick;
    std::function<void(const QJsonObject &user)> report;
    std::function<bool(const QJsonObject &user)> isMuted;
    std::function<std::optional<bool>(const QJsonObject &user)> isModerator;
    std::function<void(const QJsonObject &user, bool on, std::function<void()> done)> setModerator;
    bool modOf(const QJsonObject &user) const { return isModerator && isModerator(user).value_or(false); }
};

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
