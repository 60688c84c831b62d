#pragma once

#include <QDebug>

// Host log lines begin with "TamvoFx: ".
inline QDebug fxLog()
{
    return qWarning().noquote().nospace() << "TamvoFx: ";
}
