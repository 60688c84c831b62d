#pragma once

#include "core/LiveSchedule.h"
#include "profile/PageRegistry.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

class Navigator;
class PillButton;

// The navigator a screen sits in (the app's when it is in none).
Navigator *navigatorAround(QWidget *place);
// Pushes a page onto the screen's navigator; `onClose` runs when the page is
// gone again, if `context` still exists. A null page opens nothing.
void openPage(QWidget *context, QWidget *page, std::function<void()> onClose = {});
// Pops pages until `page` is on top (or only the first page is left).
void popTo(QWidget *context, QWidget *page);

// The two follow counters; tappable (opening the follow lists) when a user id
// is given.
class FollowCounts : public QWidget {
    Q_OBJECT
public:
    FollowCounts(const QJsonValue &followers, const QJsonValue &following, const QString &userId,
                 const QString &username, std::function<void()> onReturn = {}, QWidget *parent = nullptr);
    // Opens the follow lists on a tab (0 followers, 1 following).
    void open(int tab);
    bool isTappable() const { return !m_userId.isEmpty(); }

private:
    QString m_userId;
    QString m_username;
    std::function<void()> m_onReturn;
};

// The "Faz lives" pill; with a tap action it carries a chevron.
class StreamerBadge : public QWidget {
    Q_OBJECT
public:
    explicit StreamerBadge(std::function<void()> onTap = {}, QWidget *parent = nullptr);
    bool isTappable() const { return bool(m_onTap); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::function<void()> m_onTap;
};

// "Costuma entrar ao vivo" with the schedule text.
class LiveScheduleLine : public QWidget {
    Q_OBJECT
public:
    explicit LiveScheduleLine(const LiveSchedule &schedule, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The name a profile shows: its nickname, else its username, made safe.
QString profileDisplayName(const QJsonObject &profile);

// Fetches a user's profile into `*profile`, or its error message into
// `*error`, then runs `redraw`; both belong to `context` and are only
// touched while it exists.
void loadProfile(QWidget *context, const QString &username, std::optional<QJsonObject> *profile,
                 std::optional<QString> *error, std::function<void()> redraw);

// Follows the profile's user, or unfollows when it says it is followed (a
// failure is shown), keeping `*busy` set meanwhile and writing the reply's
// isFollowing and followers into `*profile`; `onFollow` gets the new state.
// Nothing happens without a profile or while busy. The pointers belong to
// `context` and are only touched while it exists.
void toggleFollowOf(QWidget *context, std::optional<QJsonObject> *profile, bool *busy, std::function<void()> redraw,
                    std::function<void(bool following)> onFollow = {});

// The follow button: "Seguindo" (disabled while busy) when following, else
// "Seguir" (spinning while busy).
PillButton *followButton(bool following, bool busy, std::function<void()> onTap, QWidget *parent);

// The schedule of a profile's past broadcasts, or none.
std::optional<LiveSchedule> liveScheduleOf(const QJsonObject &profile);

// The sheet of a profile's recent broadcasts.
void showLiveHistory(QWidget *context, const QJsonObject &profile);

// The date line of a past broadcast: "dd/MM/yyyy HH:mm" (its pattern
// translated), empty when the date is missing or invalid.
QString liveHistoryDate(const QJsonValue &startedAt);

} // namespace tamvo::app

namespace tamvo::app {
// Closes a page that is on top of its navigator.
void closePage(QWidget *page);
} // namespace tamvo::app
