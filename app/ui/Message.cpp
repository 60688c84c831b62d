/*
 * Shows the app's short notices and its dialogs on the window of a given widget. A short message
 * goes to the top slot while a registered broadcast screen lives, otherwise to a card at the
 * bottom of the window. The top slot and the list of broadcast screens are shared by the whole
 * program, so a new top card replaces the one before it, even on another window. guard() ties an
 * action to its screen: a failure passes through error() to show(), then the caller's callback
 * runs, and both are skipped once the screen is gone.
 */
#include "ui/Message.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Timers.h"
#include "ui/Notice.h"
#include "ui/Theme.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr int kToastMs = 2600;
constexpr int kLiveNoticeMs = 6000;
constexpr int kNoticeFadeMs = 200;
const QColor kDanger(0xFF, 0x2D, 0x3D);

QList<QPointer<QObject>> &liveScreens()
{
    // Weak pointers: a screen destroyed without reporting itself off turns null here, and onLive()
    // and inLive() drop such entries before they look at the list.
    static QList<QPointer<QObject>> screens;
    return screens;
}

// The top slot: at most one toast or live notice.
struct TopSlot {
    // The card is a child of its window and can die with it; the pointer then reads null and
    // putTop() has nothing to delete.
    QPointer<QWidget> entry;
    QPointer<QTimer> timer;
};
TopSlot &topSlot()
{
    static TopSlot slot;
    return slot;
}

void removeTop(QWidget *entry)
{
    TopSlot &slot = topSlot();
    if (!entry || slot.entry != entry)
        return; // a replaced entry's timer or swipe changes nothing
    // Emptied before the deferred delete, so a second removal of the same card, say a swipe right
    // after a tap, stops at the check above.
    slot.entry = nullptr;
    if (slot.timer)
        slot.timer->deleteLater();
    // Deferred because this can run inside the card's own swiped or tapped signal, where an
    // immediate delete would destroy the sender while it is still emitting.
    entry->deleteLater();
}

void putTop(NoticeCard *entry, int durationMs, std::function<void()> onTap)
{
    TopSlot &slot = topSlot();
    // Each card has its own countdown: if a second toast comes 1000 ms after the first, the first
    // one's timer is dropped and the second stays until 3600 ms.
    if (slot.timer)
        slot.timer->deleteLater();
    if (slot.entry)
        delete slot.entry.data();
    slot.entry = entry;
    QObject::connect(entry, &NoticeCard::swiped, entry, [entry] { removeTop(entry); });
    QObject::connect(entry, &NoticeCard::tapped, entry, [entry, onTap] {
        if (!onTap)
            return;
        // The slot is freed before onTap runs, so onTap may put up another top card. Were this
        // card still in the slot, putTop() would delete it, and this handler with it, in the
        // middle of the call.
        removeTop(entry);
        onTap();
    });
    auto *effect = new QGraphicsOpacityEffect(entry);
    effect->setOpacity(0);
    entry->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", entry);
    fade->setDuration(kNoticeFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    entry->show();
    entry->raise();
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    slot.timer = Timers::singleShot(entry, std::chrono::milliseconds(durationMs), [entry] { removeTop(entry); });
}

QWidget *areaOf(QWidget *context) { return context ? context->window() : nullptr; }

} // namespace

void Message::show(QWidget *context, const QString &text, bool error)
{
    QWidget *window = areaOf(context);
    if (!window)
        return;
    if (inLive()) {
        putTop(new TopToast(text, error, window), kToastMs, {});
        return;
    }
    NoticeOptions options;
    // Draws the title in weight 600 instead of 800; the other options keep their defaults, so the
    // notice stays 4000 ms.
    options.strong = false;
    notice(window, error ? NoticeIcon::Error : NoticeIcon::Success, text, options);
}

void Message::notice(QWidget *area, NoticeIcon icon, const QString &title)
{
    notice(area, icon, title, NoticeOptions{});
}

void Message::notice(QWidget *area, NoticeIcon icon, const QString &title, const NoticeOptions &options)
{
    QWidget *window = areaOf(area);
    if (!window)
        return;
    // Direct children are enough, as the notices made here have the window itself as parent. They
    // are deleted at once so that the old and the new one never overlap.
    for (BottomNotice *old : window->findChildren<BottomNotice *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto *n = new BottomNotice(BottomNotice::Content{icon, title, options.body, options.action, options.strong, options.glyph},
                               window);
    QObject::connect(n, &NoticeCard::swiped, n, &QObject::deleteLater);
    QObject::connect(n, &NoticeCard::tapped, n, [n, onAction = options.onAction] {
        if (!onAction)
            return;
        // Deferred, so the card and the callback it holds outlive the call below. A notice without
        // an action ignores taps and waits for its timer or a swipe.
        n->deleteLater();
        onAction();
    });
    Timers::singleShot(n, std::chrono::milliseconds(options.durationMs), [n] { n->deleteLater(); });
    n->show();
    n->raise();
}

void Message::liveNotice(QWidget *overlay, const QString &action, const QString &body,
                         QWidget *picture, std::function<void()> onTap, const QString &title)
{
    QWidget *window = areaOf(overlay);
    if (!window) {
        // The notice would have taken the picture over; with no window to show it on, it must be
        // freed here or it leaks.
        delete picture;
        return;
    }
    putTop(new LiveNotice(title, body, action, picture, window), kLiveNoticeMs, std::move(onTap));
}

void Message::guard(QWidget *context, ApiCall *call, Guarded done)
{
    guard(
        context, [call](std::function<void(const ApiResult &)> finish) { call->then(call, finish); },
        std::move(done));
}

void Message::guard(QWidget *context,
                    const std::function<void(std::function<void(const ApiResult &)>)> &action,
                    Guarded done)
{
    QPointer<QWidget> screen(context);
    auto finish = [screen, done](const ApiResult &result) {
        if (!screen)
            return; // the screen is gone: nothing to show, nobody to tell
        // The failure is shown first, while the screen is known to exist, since done may close it.
        if (!result.ok())
            error(screen, result.error());
        if (done)
            done(result.ok(), result.ok() ? result.value() : QJsonValue());
    };
    // Catches only what is thrown while the action starts, not in a later callback. It becomes an
    // ordinary failure, so the user still gets a notice and done still runs with ok false.
    try {
        action(finish);
    } catch (...) {
        finish(ApiResult::failure(
            ApiException(t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")), QStringLiteral("#MSG"), 0)));
    }
}

void Message::error(QWidget *context, const std::optional<ApiException> &error)
{
    // Silent for the user only: guard() still calls done with ok false.
    if (error && error->action() == QLatin1String("#VERIFY"))
        return;
    show(context, error ? error->message() : t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")), true);
}

void Message::confirm(QWidget *context, const QString &title, const QString &body, const QString &label,
                      std::function<void(bool)> done, bool danger)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("confirmDialog"), &column);
    auto *titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    // Plain text shows markup characters in the caller's strings as they are instead of rendering
    // them; the body below does the same.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(AppTheme::display(Tokens::textLg));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto *bodyLabel = new QLabel(body, dialog);
    bodyLabel->setObjectName(QStringLiteral("confirmBody"));
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setWordWrap(true);
    bodyLabel->setFont(AppTheme::body(Tokens::textMd));
    QPalette mutedPal = bodyLabel->palette();
    mutedPal.setColor(QPalette::WindowText, AppTheme::muted());
    bodyLabel->setPalette(mutedPal);
    column->addWidget(bodyLabel);
    QPushButton *accept = answers(dialog, column, {QStringLiteral("confirmCancel"), t(QStringLiteral("Cancelar"))},
                                  {QStringLiteral("confirmAccept"), label},
                                  danger ? kDanger : TamvoPalette::of(dialog).yellow);
    accept->setProperty("danger", danger);
    accept->setFocus();
    // The signal comes for either button and for Escape, which rejects, so done hears false unless
    // the dialog was accepted.
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int code) {
        if (done)
            done(code == QDialog::Accepted);
    });
    // Returns at once, so the caller runs on before there is an answer; the answer arrives only
    // through done.
    dialog->open();
}

QDialog *Message::dialog(QWidget *context, const QString &name, QVBoxLayout **column)
{
    // With a null context the dialog has no parent and stands as a window of its own. Callers must
    // not keep the returned pointer past closing, since the dialog then deletes itself.
    auto *dialog = new QDialog(areaOf(context));
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, AppTheme::surface());
    pal.setColor(QPalette::WindowText, AppTheme::text());
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceMd);
    layout->setSpacing(Tokens::spaceSm + 4);
    if (column)
        *column = layout;
    return dialog;
}

QPushButton *Message::dialogAction(QDialog *dialog, const QString &name, const QString &label, const QColor &color,
                                   bool bold)
{
    auto *button = new QPushButton(label, dialog);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // For kDanger in bold this gives "color: #ff2d3d; font-weight: 800;", and without bold just
    // the colour part.
    button->setStyleSheet(QStringLiteral("color: %1;%2").arg(color.name(), bold ? QStringLiteral(" font-weight: 800;")
                                                                              : QString()));
    return button;
}

QPushButton *Message::answers(QDialog *dialog, QVBoxLayout *column, const Answer &reject, const Answer &accept,
                              const QColor &acceptColor)
{
    // The row is appended to the column, so the contents must be in it before this call. The
    // stretch in front pushes both buttons to the far end.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *no = dialogAction(dialog, reject.name, reject.label, AppTheme::muted(), false);
    QPushButton *yes = dialogAction(dialog, accept.name, accept.label, acceptColor, true);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    // Without a default the dialog makes its first button one, the muted
    // answer, and Enter would choose it.
    yes->setDefault(true);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    return yes;
}

void Message::onLive(QObject *screen, bool on)
{
    auto &screens = liveScreens();
    screens.removeAll(QPointer<QObject>());
    // A screen is listed once however often it reports itself on, so a single off is enough to
    // remove it.
    const bool present = screens.contains(QPointer<QObject>(screen));
    if (on && !present)
        screens.append(screen);
    else if (!on)
        screens.removeAll(QPointer<QObject>(screen));
}

bool Message::inLive()
{
    auto &screens = liveScreens();
    screens.removeAll(QPointer<QObject>());
    return !screens.isEmpty();
}

} // namespace tamvo::app
