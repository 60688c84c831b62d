#pragma once

#include "ui/Ui.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

// A list of cover levels that tells its listeners on every change.
class LiveLevels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QList<int> &value() const { return m_value; }
    void set(QList<int> value);

signals:
    void changed();

private:
    QList<int> m_value;
};

// Which playing screen is covered, which keeps only its sound, which
// broadcast screen a page can return to, and whether a broadcast shows inside
// the feed. Playing screens take covers() when created as their level, run
// while covers() is not above it and show video while their level is not
// sound-only; they never talk to each other about playback.
class LiveFocus {
public:
    struct Route {
        QPointer<QWidget> route;
        QString title;
    };

    static IntNotifier *covers();
    static LiveLevels *audioOnly();
    static IntNotifier *liveOpened();
    static BoolNotifier *inside();

    // Returns the count before raising it; every call pairs with uncover().
    static int cover();
    // Never below 0; returns the new count.
    static int uncover();
    // For pages opened over a broadcast (a profile, a chat): keeps the
    // broadcast on top sounding, else covers. Call the result once, on close.
    static std::function<void()> keepLiveOrCover();
    static int listen();
    static void unlisten(int level);
    static bool audioOnlyAt(int level);

    static void liveRoute(int level, const QObject *owner, QWidget *route, const QString &title);
    static std::optional<Route> liveRouteAt(int level);
    // Only the owner's own record goes.
    static void forgetRoute(int level, const QObject *owner);

    // `inside` follows the rooms once the current frame is drawn, so rooms
    // swapping within one frame never make it flicker.
    static void setInside(const QObject *room, bool inside);
};

} // namespace tamvo::app
