#pragma once

#include "live/LiveFlow.h"
#include "ui/PaintCache.h"

#include <QJsonObject>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

namespace Member {
// The user map's `member` as a map; none when it is not one.
std::optional<QJsonObject> memberOf(const QJsonObject &user);
} // namespace Member

// The fan-club name of the broadcast on screen, for the whole process.
class LiveClub : public QObject {
    Q_OBJECT
public:
    static LiveClub *instance();
    static std::optional<QString> name() { return instance()->m_name; }
    static void setName(const std::optional<QString> &name);
    // A JSON text sets the name; anything else clears it.
    static void setName(const QJsonValue &value);

signals:
    void changed();

private:
    using QObject::QObject;
    std::optional<QString> m_name;
};

// The member badge: club name and member level on the tier's colours, grey
// when not lit today. Without a club name it follows LiveClub's.
class MemberBadge : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> clubName; // none: follow LiveClub
        bool noName = false;
        bool alwaysHeart = false;
    };
    MemberBadge(const std::optional<QJsonObject> &record, qreal size, Options options, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // What a badge of a record shows: level, lit, the name (empty for none)
    // and whether the heart shows.
    struct Look {
        int level = 1;
        bool lit = true;
        QString name;
        bool heart = false;
    };
    static Look lookOf(const QJsonObject &record, const Options &options);
    static qreal widthOf(const Look &look, qreal size);
    static void paint(QPainter &p, const QPointF &topLeft, const Look &look, qreal size);
    Look look() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QJsonObject> m_record;
    qreal m_size;
    Options m_options;
};

// The header's fan-club entry: the own badge, or a round "join" heart.
class MemberButton : public QWidget {
    Q_OBJECT
public:
    MemberButton(const std::optional<QJsonObject> &record, std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QJsonObject> m_record;
    PaintMemo m_memo;
    std::function<void()> m_onTap;
};

// The chat's fan-club line: joined, or a new member level.
class MemberLine : public QWidget {
    Q_OBJECT
public:
    MemberLine(const QString &nickname, const std::optional<QJsonObject> &record, bool joined, int level,
               QWidget *parent = nullptr);
    // The record the badge shows: the author's, else the line's level, lit.
    static QJsonObject badgeRecord(const std::optional<QJsonObject> &record, int level);
    static QString textOf(bool joined, int level);
    static LiveFlow flowOf(const QString &nickname, const QJsonObject &badge, bool joined, int level);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_nickname;
    QJsonObject m_badge;
    bool m_joined;
    int m_level;
};

} // namespace tamvo::app
