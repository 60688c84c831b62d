#pragma once

#include <QString>

class QWidget;

namespace tamvo::app {

// The administrators' list pages by their panel key: "users", "agencies",
// "withdrawals", "reports", and the catalogue's "gifts" and "packages".
// Null for any other key.
QWidget *adminListPage(const QString &key);

} // namespace tamvo::app
