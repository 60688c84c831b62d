/*
 * Shows the logo while the app works out its first page, then puts that page in its own place. The
 * steps run in a fixed order: first painted frame, version gate, optional desktop update, session
 * restore, and then Home or Login. A build below the minimum ends the chain at UpdateRequired.
 * Failures of the network let the chain go on, so the app can start without a connection. The
 * steps are asynchronous, and go() is the one exit, which checks that the splash is still in the
 * navigator.
 */
#include "shell/Splash.h"

#include "accounts/EmailVerify.h"
#include "accounts/Login.h"
#include "core/Api.h"
#include "core/Deadline.h"
#include "core/Session.h"
#include "shell/DesktopUpdate.h"
#include "shell/Home.h"
#include "shell/UpdateRequired.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiMisc.h"
#include "ui/UiPanels.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr int kSplashFadeMs = 400;
// Each request has its own time-outs, but a server that trickles bytes keeps
// them from firing: the gate and the session restore each end by then.
constexpr auto kGateDeadline = std::chrono::seconds(30);
constexpr auto kRestoreDeadline = std::chrono::seconds(30);

// Paints nothing; tells when a frame of the page was drawn.
class FrameWatch : public QObject {
public:
    // The watched widget is the parent, so the filter is deleted along with it.
    FrameWatch(QWidget *watched, std::function<void()> drawn) : QObject(watched), m_drawn(std::move(drawn))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_drawn) {
            auto drawn = std::move(m_drawn);
            // Cleared by hand because a moved-from std::function has no guaranteed state; this
            // makes the callback fire for the first paint only.
            m_drawn = nullptr;
            // After this frame, not inside it.
            QMetaObject::invokeMethod(this, drawn, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_drawn;
};

} // namespace

Splash::Splash(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("splashBody"));
    auto *column = new QVBoxLayout(body);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(26);
    column->addStretch(1);
    column->addWidget(new TamvoLogo(56, true, body), 0, Qt::AlignHCenter);
    auto *spinner = new Spinner(22, body);
    spinner->setObjectName(QStringLiteral("splashSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *glow = new GlowBackground(body, this);
    layout->addWidget(glow);
    // The requests wait for the first frame, so start-up work cannot delay the logo. A splash that
    // is never painted does not start them by this route.
    new FrameWatch(glow, [this] {
        emit firstFrame();
        start();
    });
}

void Splash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TamvoPalette::of(this).bg);
}

bool Splash::isShown() const
{
    auto *nav = qobject_cast<Navigator *>(parentWidget());
    return nav && nav->indexOf(const_cast<Splash *>(this)) >= 0;
}

// Replaces the splash with the page from `make`. The page is built only after the check, so a
// splash that has left the stack creates no stray widget.
void Splash::go(const std::function<QWidget *()> &make)
{
    auto *nav = qobject_cast<Navigator *>(parentWidget());
    if (!nav || nav->indexOf(this) < 0)
        return;
    QWidget *page = make();
    const bool top = nav->currentWidget() == this;
    // Taking the splash's own index keeps the order of the pages above. With the splash at 0 and
    // another page at 1, the new page lands at 0 and the other is back at 1 after the removal. If
    // that other page was in front, it stays there.
    nav->insertWidget(nav->indexOf(this), page);
    if (top)
        nav->setCurrentWidget(page);
    // Taking a widget out of a stacked widget does not delete it, hence the deleteLater() at the
    // end. It is deferred because go() is called from the splash's own callbacks.
    nav->removeWidget(this);
    auto *fade = new QGraphicsOpacityEffect(page);
    fade->setOpacity(0);
    page->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", page);
    animation->setDuration(kSplashFadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QPointer<QWidget> faded(page);
    connect(animation, &QPropertyAnimation::finished, page, [faded] {
        // Children paint on their own again once the fade is over.
        if (faded)
            faded->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    deleteLater();
}

void Splash::start()
{
    if (m_started)
        return;
    m_started = true;
    // Has to come before the version request and before gate(), which reads the build number from
    // Api.
    Api::init();
    // Any failure of the gate leaves no reply: the gate is passed.
    Deadline::run(
        this, kGateDeadline,
        [this](const Deadline::Finish &finish) { Api::get(QStringLiteral("/version/macos"))->then(this, finish); },
        [this](const ApiResult &result) {
            std::optional<QJsonObject> reply;
            if (result.ok() && result.value().isObject())
                reply = result.value().toObject();
            gate(reply);
        });
}

// Blocks only when both numbers are known: build 120 with a minimum of 130 leads to
// UpdateRequired, 130 with 130 passes. A missing minimum counts as 0, and a build that is not a
// positive number skips the comparison.
void Splash::gate(const std::optional<QJsonObject> &reply)
{
    bool parsed = false;
    const qint64 build = Api::build().toLongLong(&parsed);
    if (reply && parsed && build > 0) {
        const QJsonValue minimum = reply->value(QStringLiteral("minimumBuild"));
        if (double(build) < minimum.toDouble(0)) {
            const QString storeUrl = reply->value(QStringLiteral("storeUrl")).toString();
            const QString whatsNew = reply->value(QStringLiteral("whatsNew")).toString();
            go([=] { return new UpdateRequired({}, storeUrl, whatsNew); });
            return;
        }
    }
    optionalUpdate();
}

void Splash::optionalUpdate()
{
    if (DesktopUpdate::fromStore) {
        openApp();
        return;
    }
    DesktopUpdate::check(this, [this](const DesktopUpdate::CheckResult &result) {
        // If the splash has left the stack, no update is offered, yet openApp() still restores the
        // session; only the page change in go() is then skipped.
        if (!result.manifest || !isShown()) {
            openApp();
            return;
        }
        // The update prompt can outlast the splash, so its callback tests the pointer first.
        QPointer<Splash> self(this);
        DesktopUpdate::show(this, *result.manifest, [self] {
            if (self)
                self->openApp();
        });
    });
}

void Splash::openApp()
{
    Deadline::run(
        this, kRestoreDeadline,
        [this](const Deadline::Finish &finish) { Session::instance()->restore(this, finish); },
        [this](const ApiResult &result) {
            Session *session = Session::instance();
            // A failed restore (no connection, or the deadline) keeps the
            // stored token for the next start.
            const bool home = result.ok() ? result.value().toBool()
                                          : !session->token().isNull() && session->hasUser();
            // When the restore succeeds, its value decides, so false leads to Login. When it
            // fails, a stored token together with a known user is enough for Home.
            if (home)
                go([] { return new Home; });
            else
                go([] { return new Login; });
            // Called after the first page is in place, for Home and Login alike. The splash still
            // exists here because go() only schedules its deletion.
            EmailVerify::instance()->ready();
        });
}

} // namespace tamvo::app
