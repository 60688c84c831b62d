/*
 * Offers page openers in which only some entries can be filled. The studio and video pages go
 * through static slots that are set at run time and read on each call, while the level, agency and
 * conversation entries are fixed to null or to doing nothing. Callers must therefore be ready for
 * a null page.
 */
#include "profile/PendingPages.h"

#include "accounts/Login.h"
#include "App.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "wallet/Wallet.h"

#include <QPointer>
#include <QWidget>

namespace tamvo::app {

namespace PendingPages {

// Created on the first call, so registration does not depend on the order in which static objects
// are built.
StudioPages &studioPages()
{
    static StudioPages pages;
    return pages;
}
void setStudioPages(StudioPages pages) { studioPages() = std::move(pages); }
QWidget *goLive() { return studioPages().goLive ? studioPages().goLive() : nullptr; }
QWidget *moderators() { return studioPages().moderators ? studioPages().moderators() : nullptr; }
QWidget *blockedWords() { return studioPages().blockedWords ? studioPages().blockedWords() : nullptr; }
// The wallet.
QWidget *wallet() { return new Wallet; }
// MyLevel (messaging and discovery).
QWidget *myLevel() { return nullptr; }
// MyVideos (short videos).
std::function<QWidget *()> &myVideosFactory()
{
    static std::function<QWidget *()> make;
    return make;
}
std::function<QWidget *(const QString &, bool)> &videoGridFactory()
{
    static std::function<QWidget *(const QString &, bool)> make;
    return make;
}
// Sets both video slots at once; a second call replaces the first.
void setVideoPages(std::function<QWidget *()> myVideos, std::function<QWidget *(const QString &, bool)> videoGrid)
{
    myVideosFactory() = std::move(myVideos);
    videoGridFactory() = std::move(videoGrid);
}
// The user's own videos (short videos).
QWidget *myVideos() { return myVideosFactory() ? myVideosFactory()() : nullptr; }
// MyAgency (agencies).
QWidget *myAgency() { return nullptr; }
// AgencySignup without an agency (agencies).
QWidget *agencySignup() { return nullptr; }
// openChatWith / ChatPage (messaging).
void openChatWith(QWidget *, const QJsonObject &, std::function<void()>) {}
// VideoGrid (short videos).
QWidget *videoGrid(const QString &userId, bool mine)
{
    // The slot is tested first because calling an empty std::function throws.
    return videoGridFactory() ? videoGridFactory()(userId, mine) : nullptr;
}
// nearbyVisibleChanged (messaging and discovery).
void nearbyVisibleChanged(bool) {}

void showSignIn(QWidget *)
{
    // Without a navigator nothing happens; otherwise the sign-in page replaces all open pages.
    if (Navigator *nav = App::navigator())
        nav->replaceAll(new Login);
}

} // namespace PendingPages

} // namespace tamvo::app
