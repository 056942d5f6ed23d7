#pragma once

#include "SchedaDVD.h"

#include <QByteArray>
#include <QString>

// One line of `cinarca-tool add`'s input: a JSON object whose keys are field names (and "position", which
// is ignored) and whose values are texts or null.
namespace RigaJson {

// Fills *scheda from a trimmed, non-empty line. False with the reason in *errore (Italian, without the line
// number) when the line is not such an object.
bool leggi(const QByteArray &riga, SchedaDVD *scheda, QString *errore);

} // namespace RigaJson
