#pragma once

#include "core/ApiException.h"

#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

class QColor;
class QDialog;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tamvo::app {

class ApiCall;
enum class NoticeIcon;

// How the app tells the user that something worked or failed, and how it
// asks for confirmation. `context` is any widget of the screen concerned;
// its window is the notice area.
class Message {
public:
    // A short success or error notice: the top toast while a broadcast
    // screen is open, else the floating notice at the bottom.
    static void show(QWidget *context, const QString &text, bool error = false);

    struct NoticeOptions {
        QString action;
        QString body;
        int durationMs = 4000;
        std::function<void()> onAction;
        bool strong = true;
        char16_t glyph = 0; // an orange icon glyph in place of `icon`
    };
    static void notice(QWidget *area, NoticeIcon icon, const QString &title, const NoticeOptions &options);
    static void notice(QWidget *area, NoticeIcon icon, const QString &title);

    // The top notice of a chat message that arrives during a broadcast;
    // `picture` (the sender's avatar element) is taken over by the notice.
    static void liveNotice(QWidget *overlay, const QString &action, const QString &body,
                           QWidget *picture, std::function<void()> onTap, const QString &title);

    // Runs an action and shows its failure while the screen still exists.
    // `done` runs only while `context` exists, with ok = whether the action
    // succeeded and its value (which may well be null on success).
    using Guarded = std::function<void(bool ok, const QJsonValue &value)>;
    static void guard(QWidget *context, ApiCall *call, Guarded done = {});
    static void guard(QWidget *context,
                      const std::function<void(std::function<void(const ApiResult &)>)> &action,
                      Guarded done = {});

    // An ApiException's message ("#VERIFY": nothing); without one, the
    // unexpected-error text.
    static void error(QWidget *context, const std::optional<ApiException> &error);

    // The confirmation dialog; `done(true)` only for the confirm button.
    static void confirm(QWidget *context, const QString &title, const QString &body,
                        const QString &label, std::function<void(bool)> done, bool danger = false);

    // The frame of the app's dialogs: modal, on the surface colour, deleted
    // when closed, with its column of contents.
    static QDialog *dialog(QWidget *context, const QString &name, QVBoxLayout **column);
    // A flat text action of a dialog in a colour.
    static QPushButton *dialogAction(QDialog *dialog, const QString &name, const QString &label, const QColor &color,
                                     bool bold);
    // A dialog's answers at the foot of its column: the muted one rejects, the
    // main one accepts and is what Enter chooses. Returns the main one.
    struct Answer {
        QString name;
        QString label;
    };
    static QPushButton *answers(QDialog *dialog, QVBoxLayout *column, const Answer &reject, const Answer &accept,
                                const QColor &acceptColor);

    static void onLive(QObject *screen, bool on);
    static bool inLive();
};

} // namespace tamvo::app
