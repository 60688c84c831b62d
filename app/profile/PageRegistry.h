#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tamvo::app {

// The pages of higher folders that the profile screens open. Those folders
// build on the profile, so the profile cannot include them: each registers
// its pages here when the app starts (the shell registers the agency pages),
// and an entry nobody registered opens nothing (a page of null).
namespace PageRegistry {

// The become-a-streamer / ready-to-stream page (live studio).
QWidget *goLive();
// The streamer's moderators and blocked chat words (live studio).
QWidget *moderators();
QWidget *blockedWords();
// The live studio registers those three pages here (it builds on the
// profile pages, so the profile cannot include it).
struct StudioPages {
    std::function<QWidget *()> goLive;
    std::function<QWidget *()> moderators;
    std::function<QWidget *()> blockedWords;
};
void setStudioPages(StudioPages pages);
// The wallet (wallet and payments).
QWidget *wallet();
// The gifter level page (messaging and discovery).
QWidget *myLevel();
// The user's own short videos (short videos).
QWidget *myVideos();
// The streamer's agency and invitations, and a new agency sign-up (agencies).
QWidget *myAgency();
QWidget *agencySignup();
// The agency pages, handed over by the shell (agencies sits above profiles).
void setAgencyPages(std::function<QWidget *()> myAgency, std::function<QWidget *()> agencySignup);
// The direct conversation with a user (messaging); `done` when it closes.
void openChatWith(QWidget *context, const QJsonObject &user, std::function<void()> done = {});
// Messaging registers the conversation page here (it builds on the profiles).
void setChatWith(std::function<void(QWidget *, const QJsonObject &, std::function<void()>)> open);
// The grid of one user's short videos (short videos); null when not registered.
QWidget *videoGrid(const QString &userId, bool mine);
// The short videos register their pages here (they build on the profile
// pages, so the profile cannot include them).
void setVideoPages(std::function<QWidget *()> myVideos, std::function<QWidget *(const QString &, bool)> videoGrid);
// The sign-in screen as the only page, after the account is gone.
void showSignIn(QWidget *context);
// Applies a newly allowed nearby visibility (messaging and discovery).
void nearbyVisibleChanged(bool value);
// Discovery registers the level page and the nearby visibility here (it
// builds on the profile pages, so the profile cannot include it).
void setDiscoverPages(std::function<QWidget *()> myLevel, std::function<void(bool)> nearbyVisible);

} // namespace PageRegistry

} // namespace tamvo::app
