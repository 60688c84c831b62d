#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace tamvo::app {

// One line of a broadcast's chat: a message, a gift, a level-up or fan-club
// notice, or a notice the client writes itself.
class LiveEvent {
public:
    // A line from a realtime map; none when "user", "quantity" or "level"
    // holds the wrong kind of value (such a payload is dropped).
    static std::optional<LiveEvent> from(const QJsonValue &value, const QDateTime &at = QDateTime::currentDateTime());
    // A notice line with an id that never repeats while the program runs.
    static LiveEvent system(const QString &text);

    // This line's own identity for drawing: given when the line is made,
    // kept by its copies and across `repeat`.
    quint64 serial = nextSerial();
    QString id;
    QString type = QStringLiteral("chat");
    QString text;
    bool streamer = false;
    QJsonObject user;
    std::optional<QJsonObject> gift;
    int quantity = 1;
    int toLevel = 0;
    bool mod = false;
    std::optional<QJsonObject> to;
    bool joined = false;
    int repeat = 1;
    QDateTime at;

    QString userId() const;
    QString toId() const;
    QString nickname() const;
    QString toName() const;
    QString giftName() const;
    qint64 coins() const;
    int level() const;
    std::optional<QJsonObject> member() const;
    bool isGift() const { return type == QLatin1String("gift"); }
    bool isSystem() const { return type == QLatin1String("system"); }
    bool isLevelUp() const { return type == QLatin1String("levelup"); }
    bool isMemberLine() const { return type == QLatin1String("member"); }
    bool isNotice() const { return isLevelUp() || isMemberLine(); }

    // This line and `other` are the same gift within the merge window.
    bool sameGiftAs(const LiveEvent &other) const;

private:
    static quint64 nextSerial();
};

namespace LiveParts {
inline constexpr int chatLineBound = 300;
// The most of a message and of a name a chat line or the pinned bar shows:
// messages are typed up to 200 characters and names up to 60.
inline constexpr int shownTextLimit = 500;
inline constexpr int shownNameLimit = 60;
// Appends a line, or merges a repeated gift into the last one; true when
// appended. The list never holds more than the bound.
bool addLiveEvent(QList<LiveEvent> &list, const LiveEvent &event);
} // namespace LiveParts

} // namespace tamvo::app
