#pragma once

// The streamer's answers about battles: the dialog of an invitation or a
// start request, and the sheets of the battle button (format choice, menu).

#include "guests/Battle.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

// What the invitation dialog shows, worked out once before it opens.
struct BattleAsk {
    bool request = false;
    QJsonObject from;
    bool together = false;
    bool rematch = false;
    int minutes = 5;
    int size = 2;
    QString kind;
    QList<QJsonObject> faces;
    std::optional<QString> teamLine;

    static BattleAsk of(const BattleRecord &battle, const QString &liveId, const std::optional<QJsonObject> &from);
    QString title() const;
    QString text() const;
    // The format's name, or empty for two lives and joint broadcasts.
    QString formatLine() const;
};

// Shows the dialog; `done(true)` only for "Aceitar". It closes by itself
// after 29 seconds, which counts as a refusal.
void showBattleInvite(QWidget *context, const BattleRecord &battle, const QString &liveId,
                      const std::optional<QJsonObject> &from, std::function<void(bool accept)> done);
// Closes, as refused, every open dialog of the battle `id`.
void closeBattleAsk(const QString &id);
// The number of open invitation dialogs (of one battle, or of all).
int openBattleAsks(const QString &id = {});

// The rows of the format choice: title, subtitle and the start call's body.
struct BattleFormatRow {
    QString icon; // "group", "pair", "single"
    QString title;
    QString subtitle;
    QJsonObject body;
};
QList<BattleFormatRow> battleFormatRows(const BattleRecord &battle, const QString &liveId);
// The start call's body at once for two lives; else the sheet's choice.
void showBattleFormat(QWidget *context, const BattleRecord &battle, const QString &liveId,
                      std::function<void(std::optional<QJsonObject> body)> done);

// The actions of the battle menu, in order: key and title.
struct BattleMenuRow {
    QString key; // "end", "cancel", "start", "leave"
    QString title;
    QString icon;
    bool danger = false;
};
QList<BattleMenuRow> battleMenuRows(const BattleRecord &battle, const QString &liveId);
QString battleMenuSubtitle(const BattleRecord &battle, const QString &liveId);
void showBattleMenu(QWidget *context, const BattleRecord &battle, const QString &liveId,
                    std::function<void(std::optional<QString> key)> done);

} // namespace tamvo::app
