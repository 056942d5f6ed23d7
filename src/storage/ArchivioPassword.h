#pragma once

#include <QString>

// The password store: an INI file whose section "Accesso", key "Valore", holds the enciphered password.
namespace ArchivioPassword {

// A store holds one short line or a few; anything far larger is not a store and is not read.
inline constexpr qint64 kLimiteArchivio = 16 * 1024;

// A character that the store keeps exactly and that the login can match: the cipher keeps the low 8 bits of
// each code, so only codes below 256 come back as typed ("€" would come back as "¬", "š" as "a"); of those,
// the printable ones (Windows-1252 and Latin-1 agree from 0xA0 up; 0x80-0x9F are control codes there).
bool carattereAmmesso(QChar c);
// Empty when the new password, as typed, can be stored and then typed at the login; otherwise the Italian
// message that says why not (the characters refused, or the length).
QString motivoPasswordNonAmmessa(const QString &password);

// Reads one key; a missing file, section or key gives the default. Throws ErroreLettura for a store that is
// not a regular file or is larger than kLimiteArchivio.
QString leggiValore(const QString &percorso, const QString &sezione, const QString &chiave,
                    const QString &predefinito = QString());
// Writes one key, keeping every other line of the file byte for byte. The file is replaced whole through
// a temporary file, so a failure leaves the old store intact. Throws ErroreScrittura naming the file.
void scriviValore(const QString &percorso, const QString &sezione, const QString &chiave, const QString &valore);

// The stored value as it stands (hex text), or empty.
QString subLeggiCifrata(const QString &percorso);
// The stored password, deciphered and trimmed; empty when there is none. Throws ErroreConversione or
// ErroreLettura.
QString subLeggiPassword(const QString &percorso);
// Stores a password already in stored form (upper-cased, trimmed). Throws ErroreConversione when the
// text is too long for the cipher, ErroreScrittura when the file cannot be written.
void subScriviPassword(const QString &percorso, const QString &password);

} // namespace ArchivioPassword
