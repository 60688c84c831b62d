/*
 * Keeps factories and hooks for pages that the profile screens open without including their
 * headers. Each set function stores its callables in a static slot, and the matching open function
 * looks the slot up at the moment of the call. A registration therefore has to come before the
 * first use, and a later one replaces it. The wallet and the sign-in page are built directly and
 * need no registration.
 */
#include "profile/PageRegistry.h"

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

namespace PageRegistry {

// The static lives inside the function, so it is created on first use and a setter may run at any
// time without depending on the initialisation order between source files.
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
// Discovery registers the level page and the nearby visibility here.
std::function<QWidget *()> &myLevelFactory()
{
    static std::function<QWidget *()> make;
    return make;
}
std::function<void(bool)> &nearbyVisibleHook()
{
    static std::function<void(bool)> hook;
    return hook;
}
// Replaces both slots together; passing an empty function clears that one.
void setDiscoverPages(std::function<QWidget *()> myLevel, std::function<void(bool)> nearbyVisible)
{
    myLevelFactory() = std::move(myLevel);
    nearbyVisibleHook() = std::move(nearbyVisible);
}
QWidget *myLevel() { return myLevelFactory() ? myLevelFactory()() : nullptr; }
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
void setVideoPages(std::function<QWidget *()> myVideos, std::function<QWidget *(const QString &, bool)> videoGrid)
{
    myVideosFactory() = std::move(myVideos);
    videoGridFactory() = std::move(videoGrid);
}
// The user's own videos (short videos).
QWidget *myVideos() { return myVideosFactory() ? myVideosFactory()() : nullptr; }
// The first is the agency page, the second the sign-up; setAgencyPages fills them in that order.
std::pair<std::function<QWidget *()>, std::function<QWidget *()>> &agencyFactories()
{
    static std::pair<std::function<QWidget *()>, std::function<QWidget *()>> make;
    return make;
}
void setAgencyPages(std::function<QWidget *()> myAgency, std::function<QWidget *()> agencySignup)
{
    agencyFactories() = {std::move(myAgency), std::move(agencySignup)};
}
// The streamer's agency and a new agency sign-up.
QWidget *myAgency() { return agencyFactories().first ? agencyFactories().first() : nullptr; }
QWidget *agencySignup() { return agencyFactories().second ? agencyFactories().second() : nullptr; }
// The conversation page (messaging) registers itself here.
using ChatWith = std::function<void(QWidget *, const QJsonObject &, std::function<void()>)>;
ChatWith &chatWithOpener()
{
    static ChatWith open;
    return open;
}
void setChatWith(ChatWith open) { chatWithOpener() = std::move(open); }
void openChatWith(QWidget *context, const QJsonObject &user, std::function<void()> done)
{
    // With no opener registered the call does nothing, and done is not called either.
    if (chatWithOpener())
        chatWithOpener()(context, user, std::move(done));
}
// VideoGrid (short videos).
QWidget *videoGrid(const QString &userId, bool mine)
{
    return videoGridFactory() ? videoGridFactory()(userId, mine) : nullptr;
}
void nearbyVisibleChanged(bool value)
{
    // The hook is optional, so the change is dropped if nobody listens.
    if (nearbyVisibleHook())
        nearbyVisibleHook()(value);
}

void showSignIn(QWidget *)
{
    // There may be no navigator, and then nothing is shown. Replacing the whole stack leaves no
    // earlier page to go back to.
    if (Navigator *nav = App::navigator())
        nav->replaceAll(new Login);
}

} // namespace PageRegistry

} // namespace tamvo::app
