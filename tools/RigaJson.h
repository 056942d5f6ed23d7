#pragma once

#include "SchedaDVD.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One line of `cinarca-tool add`'s input: a JSON object whose keys are field names (and "position", which
// is ignored) and whose values are texts or null.
namespace RigaJson {

// Fills *scheda from a trimmed, non-empty line. False with the reason in *errore (Italian, without the line
// number) when the line is not such an object. A text the record cannot hold as given (longer than its
// field, or with characters outside the code page) is still stored by the record's rules, and each such
// change is described in *avvisi ("campo Titolo: ..."), when given.
bool leggi(const QByteArray &riga, SchedaDVD *scheda, QString *errore, QStringList *avvisi = nullptr);

} // namespace RigaJson
