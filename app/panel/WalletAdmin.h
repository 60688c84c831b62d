#pragma once

#include <QJsonObject>
#include <QString>

class QColor;
class QDialog;
class QVBoxLayout;
class QWidget;

namespace tamvo::app {

// The frame of a form dialog: the title in the display style at 17, a body
// column to fill, "Cancelar" and the confirm button; modal, deleted when
// closed, accepted only by the confirm button.
namespace PanelForms {
QDialog *dialog(QWidget *context, const QString &name, const QString &title, const QString &confirm, const QColor &confirmColor,
                QVBoxLayout **body);
} // namespace PanelForms

// Administrators' hand changes of a wallet, with the service doing the
// bookkeeping. Nothing happens once `context` is gone.
namespace WalletAdmin {
// Adds to or removes from the earnings of one account (`userId`) or one
// agency (`agencyId`), with a reason shown on the statement.
void adjustEarnings(QWidget *context, const QString &name, const QString &userId = {}, const QString &agencyId = {});
// Puts courtesy coins into an account's coin wallet; `user` carries at least
// `id`, `nickname` and `username`.
void giveCourtesyCoins(QWidget *context, const QJsonObject &user);
} // namespace WalletAdmin

} // namespace tamvo::app
