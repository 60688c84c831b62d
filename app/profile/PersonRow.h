#pragma once

#include "ui/UiButtons.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <functional>

namespace tamvo::app {

// A list row that is one tap area with rounded corners and a hover wash.
class TapRow : public QWidget {
    Q_OBJECT
public:
    explicit TapRow(Action onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Action m_tap;
    bool m_hover = false;
};

// One person of a list: the live-aware avatar, the name with the streamer
// mark, a summary line and the follow button. It reads the map it is given
// and keeps nothing; the list that owns the map changes it and rebuilds.
class PersonRow : public TapRow {
    Q_OBJECT
public:
    // `extra` goes first in the summary line (the nearby list's distance).
    PersonRow(const QJsonObject &user, Action onTap, Action onFollow, const QString &extra = {},
              QWidget *parent = nullptr);
    // "{extra} · @handle · N seguidores · N vídeos", the empty parts left out.
    static QString summaryOf(const QJsonObject &user, const QString &extra);
};

// A person the signed-in user has blocked: the blocked mark, the name and
// "Bloqueado"; a tap offers to unblock.
class BlockedRow : public TapRow {
    Q_OBJECT
public:
    BlockedRow(const QJsonObject &user, Action onTap, QWidget *parent = nullptr);
};

// What the lists of people share: finding a row by its id, paging without
// repeats and the follow button's action.
namespace PersonList {
// The index of the row whose `id` reads `id`, or -1.
int indexOf(const QList<QJsonObject> &rows, const QString &id);
// Writes `changes` into the row whose `id` reads `id`; false when none has.
bool patch(QList<QJsonObject> &rows, const QString &id, const QJsonObject &changes);
// Appends the rows whose `id` no row of `rows` has yet.
void appendNew(QList<QJsonObject> &rows, const QList<QJsonObject> &more);
// The follow button of one person: `apply` takes the changed keys at once
// (the wanted `isFollowing`), then, while `context` lives, the reply's
// `followers` or, after a failure that the guard has shown, the previous
// `isFollowing` again.
void toggleFollow(QWidget *context, const QJsonObject &user, std::function<void(const QJsonObject &patch)> apply);
} // namespace PersonList

} // namespace tamvo::app
