#pragma once

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tamvo::app {

// The users blocked during this run, newest last. Each block replaces the
// list and notifies once; unblocking leaves it as it is. Emptied at sign-out
// so one account's blocks never mark users for the next account.
class BlockedNow : public QObject {
    Q_OBJECT
public:
    const QStringList &value() const { return m_value; }
    void append(const QString &userId);
    void clear();

signals:
    // A block: the newest id is the list's last.
    void changed();
    // The list was emptied at sign-out; no one was blocked.
    void reset();

private:
    friend BlockedNow *blockedNowInstance();
    BlockedNow();
    QStringList m_value;
};

// Safety actions on another user: the block/report chooser, the report
// sheet, block and unblock with their confirmations.
namespace Report {

BlockedNow *blockedNow();

struct Where {
    QJsonValue liveId = QJsonValue::Null;
    QJsonValue message = QJsonValue::Null;
    QJsonValue videoId = QJsonValue::Null;
};

// `done(true)` when the user ended up blocked.
void showSafety(QWidget *context, const QString &name, const QString &userId, const Where &where,
                std::function<void(bool)> done = {});
// `done(true)` when the block was made.
void blockUser(QWidget *context, const QString &name, const QString &userId, std::function<void(bool)> done = {});
// `done(true)` when the unblock was made and the screen is still there.
void unblockUser(QWidget *context, const QString &name, const QString &userId, std::function<void(bool)> done = {});

} // namespace Report

// Drawn in place of a blocked user's avatar.
class BlockedMark : public QWidget {
    Q_OBJECT
public:
    explicit BlockedMark(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
};

} // namespace tamvo::app
