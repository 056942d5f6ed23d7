#pragma once

#include <QString>

// The password store: an INI file whose section "Accesso", key "Valore", holds the enciphered password.
namespace ArchivioPassword {

// Reads one key; a missing file, section or key gives the default.
QString leggiValore(const QString &percorso, const QString &sezione, const QString &chiave,
                    const QString &predefinito = QString());
// Writes one key, keeping every other line of the file byte for byte. The file is replaced whole through
// a temporary file, so a failure leaves the old store intact. Throws ErroreScrittura naming the file.
void scriviValore(const QString &percorso, const QString &sezione, const QString &chiave, const QString &valore);

// The stored value as it stands (hex text), or empty.
QString subLeggiCifrata(const QString &percorso);
// The stored password, deciphered and trimmed; empty when there is none. Throws ErroreConversione.
QString subLeggiPassword(const QString &percorso);
// Stores a password already in stored form (upper-cased, trimmed). Throws ErroreConversione when the
// text is too long for the cipher, ErroreScrittura when the file cannot be written.
void subScriviPassword(const QString &percorso, const QString &password);

} // namespace ArchivioPassword
