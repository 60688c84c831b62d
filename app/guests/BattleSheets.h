#pragma once

// The sheets that link the own broadcast with others: the invite sheet
// (battle or joint broadcast, the format, the opponents) and the lobby of a
// pending invitation of three or four lives.

#include "guests/Battle.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tamvo::app {

class BottomSheet;

// The dark sheet every battle sheet opens in, and a battle icon by name
// ("bolt", "group", "pair", "single", "flag", "close", "hide", "unlink").
BottomSheet *battleSheet(QWidget *context, const QString &name);
QLabel *battleIcon(QWidget *parent, const QString &name, const QColor &color, int size);

class BattleInviteSheet : public QWidget {
    Q_OBJECT
public:
    // Normal form: the new record once an invitation went out. Pick-only
    // form: {"StreamerId": id} or {"random": true}. None when dismissed.
    static void open(QWidget *context, const QString &liveId, bool pickOnly,
                     std::function<void(std::optional<QJsonObject>)> done);

    BattleInviteSheet(BottomSheet *sheet, const QString &liveId, bool pickOnly);

    // The sheet's state, for tests.
    const QString &mode() const { return m_mode; }
    const BattleFormat &format() const { return m_format; }
    const QStringList &picked() const { return m_picked; }
    int sideOf(const QString &id) const { return m_teams.value(id, 1); }
    void choose(const QString &mode);
    void setFormat(const BattleFormat &format);
    void togglePick(const QString &id);
    void setSide(const QString &id, int side);
    int freeSlots() const { return m_format.size - 1 - int(m_picked.size()); }
    QString mainLabel() const;
    QString explanation() const;
    void invite(const std::optional<QString> &streamerId);
    void inviteMany();
    static QList<BattleFormat> formats(bool together);

private:
    void load();
    void build();
    bool multi() const { return !m_pickOnly && m_format.size > 2; }
    void finish(const QJsonValue &answer);

    QPointer<BottomSheet> m_sheet;
    QString m_liveId;
    bool m_pickOnly;
    std::optional<QList<QJsonObject>> m_rows;
    QString m_mode;
    QString m_busy;
    BattleFormat m_format;
    QStringList m_picked;
    QHash<QString, int> m_teams;
    QVBoxLayout *m_column;
};

// The lobby of a pending invitation: the new record after a refilled slot.
void showBattleLobby(QWidget *context, const BattleRecord &battle, const QString &liveId,
                     std::function<void(std::optional<QJsonObject>)> done);
// A lobby row's subtitle, e.g. "Você · Seu time" or "Recusou · Time adversário".
QString battleLobbySubtitle(const BattleRecord &battle, const QJsonObject &member, const QString &liveId);

} // namespace tamvo::app
