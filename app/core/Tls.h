#pragma once

#include <QSslConfiguration>

namespace tamvo::app {

// The TLS settings of every connection the app makes: the system's
// authorities plus the extra one a build or test names (TAMVO_CA_FILE),
// read once. Verification stays on.
QSslConfiguration appTls();

} // namespace tamvo::app
