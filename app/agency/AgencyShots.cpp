// The screenshots of the agency pages with the stand-in's demo data: the
// welcome page, the wizard's company form, checklist, waiting and approved
// views, the selfie page, the agency page as administrator and as a member,
// my agency with an invite, and the earnings adjustment.
#include "App.h"
#include "Shots.h"
#include "agency/AgencyDetail.h"
#include "agency/AgencySignup.h"
#include "agency/AgencyWelcome.h"
#include "agency/MyAgency.h"
#include "agency/SelfieCapture.h"
#include "core/Api.h"
#include "core/Session.h"
#include "ui/Navigator.h"
#include "ui/UiFields.h"

#include "engine/media/VideoRenderer.h"

#include <QAbstractButton>

namespace tamvo::app {

namespace {
// Puts the window in its size, then signs in to the demo data. It gives null both when there is no
// navigator and when the sign-in fails, so a caller needs one check before it pushes a page.
Navigator *agencyShotSignIn(const QString &login, const QSize &window = {900, 980})
{
    Navigator *nav = App::navigator();
    if (!nav)
        return nullptr;
    shots::resizeWindow(nav->window(), {window});
    // signInDemo() takes no argument, so the login goes through the process environment and has to
    // be set before the call. It stays set until another shot writes over it.
    qputenv("TAMVO_SHOT_LOGIN", login.toUtf8());
    return shots::signInDemo() ? nav : nullptr;
}

// The condition never holds, which leaves the time limit as the only end of the wait.
void agencyShotWait(int ms = 500)
{
    shots::settle([] { return false; }, ms);
}

// The id is not empty, so AgencySignup opens that registration and starts loading it in its
// constructor. The wait ends as soon as the record's status leads to the wanted view. After 6000
// ms the shot goes on with whatever view is there.
void agencyShotSignup(const QString &login, const QString &id, AgencySignup::View view)
{
    Navigator *nav = agencyShotSignIn(login);
    if (!nav)
        return;
    auto *page = new AgencySignup(id);
    nav->push(page);
    shots::settle([page, view] { return page->view() == view; }, 6000);
    agencyShotWait();
}

// Hands back the page so that a shot can go on to click in it.
AgencyDetail *agencyShotDetail(const QString &login, const QString &id)
{
    Navigator *nav = agencyShotSignIn(login);
    if (!nav)
        return nullptr;
    auto *page = new AgencyDetail(id);
    nav->push(page);
    shots::settle([page] { return page->record().has_value(); }, 6000);
    agencyShotWait();
    return page;
}
} // namespace

TAMVO_SHOT("agency-welcome")
{
    if (Navigator *nav = App::navigator()) {
        shots::resizeWindow(nav->window(), {900, 980});
        nav->push(new AgencyWelcome);
        agencyShotWait(300);
    }
}

TAMVO_SHOT("agency-form")
{
    Navigator *nav = agencyShotSignIn(QStringLiteral("ana@tamvo.test"));
    if (!nav)
        return;
    auto *page = new AgencySignup;
    nav->push(page);
    agencyShotWait(200);
    // lookup() reads the number from this field and turns away anything but 14 digits, so the text
    // goes in first.
    page->field(QStringLiteral("signupCnpj"))->setText(QStringLiteral("27865757000102"));
    page->lookup();
    shots::settle([page] { return page->company().has_value() && !page->isBusy(); }, 6000);
    agencyShotWait();
}

TAMVO_SHOT("agency-checklist")
{
    Navigator *nav = agencyShotSignIn(QStringLiteral("ana@tamvo.test"));
    if (!nav)
        return;
    // A fresh draft with its contract attached.
    auto *page = new AgencySignup;
    nav->push(page);
    page->field(QStringLiteral("signupCnpj"))->setText(QStringLiteral("27865757000102"));
    page->lookup();
    shots::settle([page] { return page->company().has_value() && !page->isBusy(); }, 6000);
    // start() returns at once while a lookup runs or without a company, hence the wait above it.
    page->start();
    shots::settle([page] { return page->view() == AgencySignup::View::Checklist; }, 6000);
    // The upload needs the registration's id, which arrives with the reply to start(). The
    // Checklist view shows that this reply is in.
    page->upload(QStringLiteral("contract"), QByteArrayLiteral("%PDF-1.4\n%%EOF\n"), QStringLiteral("application/pdf"));
    // An empty uploading() is also what a failed upload leaves, so the record's own contract flag
    // is tested too.
    shots::settle([page] { return page->uploading().isEmpty() && page->record()->value(QStringLiteral("documents")).toObject().value(QStringLiteral("contract")).toBool(); }, 6000);
    agencyShotWait();
}

TAMVO_SHOT("agency-waiting")
{
    agencyShotSignup(QStringLiteral("rafa@tamvo.test"), QStringLiteral("8"), AgencySignup::View::Waiting);
}

TAMVO_SHOT("agency-approved")
{
    agencyShotSignup(QStringLiteral("luna@tamvo.test"), QStringLiteral("7"), AgencySignup::View::Approved);
}

TAMVO_SHOT("agency-selfie")
{
    Navigator *nav = App::navigator();
    if (!nav)
        return;
    shots::resizeWindow(nav->window(), {900, 980});
    auto *page = new SelfieCapture;
    nav->push(page);
    // Waits for a few frames to be shown, so the picture is not taken before the video has begun.
    shots::settle([page] { return page->renderer()->framesShown() > 3; }, 8000);
    agencyShotWait(300);
}

TAMVO_SHOT("agency-admin")
{
    AgencyDetail *page = agencyShotDetail(QStringLiteral("admin@tamvo.test"), QStringLiteral("8"));
    if (!page)
        return;
    if (auto *see = page->findChild<QAbstractButton *>(QStringLiteral("reviewSeeDocs")))
        see->click();
    agencyShotWait(1500);
}

TAMVO_SHOT("agency-member")
{
    agencyShotDetail(QStringLiteral("theo@tamvo.test"), QStringLiteral("7"));
}

TAMVO_SHOT("agency-mine")
{
    Navigator *nav = agencyShotSignIn(QStringLiteral("bia@tamvo.test"));
    if (!nav)
        return;
    auto *page = new MyAgency;
    nav->push(page);
    shots::settle([page] { return page->state().has_value(); }, 6000);
    agencyShotWait();
}

TAMVO_SHOT("agency-adjust")
{
    AgencyDetail *page = agencyShotDetail(QStringLiteral("admin@tamvo.test"), QStringLiteral("7"));
    if (!page)
        return;
    if (auto *adjust = page->findChild<QAbstractButton *>(QStringLiteral("detailAdjust")))
        adjust->click();
    shots::drawDialog(QStringLiteral("adjustDialog"));
}

} // namespace tamvo::app
