#pragma once

#include <QString>

// The names of attached files. A record keeps an attachment only by its name, in a field of 250 single-byte
// characters of the code page; a chosen file whose name the field cannot hold exactly is kept in the folder
// under a name it can, so that the record always names its file.
namespace Allegati {

// The name under which a file chosen as `nome` (a bare name) is kept in `cartella`:
// - `nome` itself when the field holds it exactly;
// - else its nearest form in the code page (Testo::traslittera), when that loses no character, fits the field
//   and names no other file already in the folder;
// - else a shortened form with a short hash of `nome` before the extension ("nome lungo~1a2b3c4d.pdf"), the
//   same for the same `nome`, so choosing that file again finds its own copy.
// Every result fits the field and the system's 255-byte name limit.
QString nomeConservato(const QString &nome, const QString &cartella);

// True when the record's field holds the name exactly.
bool nomeConservabile(const QString &nome);

} // namespace Allegati
