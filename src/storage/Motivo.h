#pragma once

#include <QString>

// The system and Qt describe failures in English ("No space left on device"); everything a person reads
// here is Italian. The reasons a person meets with files are translated; any other text passes unchanged,
// so nothing is ever hidden.
namespace Motivo {

// The Italian form of a reason given by the system or by Qt's file classes.
QString italiano(const QString &motivo);
// The Italian reason for a system error number.
QString diErrore(int numero);

} // namespace Motivo
