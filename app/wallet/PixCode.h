#pragma once

#include <QJsonObject>
#include <QString>

namespace tamvo::app::PixCode {

// A Pix "copia e cola" code is a short line of printable text; one longer
// than this, or holding a control character, is not shown, drawn or copied
// (the QR and the copied text could differ, or the page stall).
inline constexpr int maxBytes = 512;
bool usable(const QString &code);
// The purchase's code when usable, else empty.
QString of(const QJsonObject &purchase);

} // namespace tamvo::app::PixCode
