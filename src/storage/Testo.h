#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text rules shared by every reader and writer of the catalogue: the Windows-1252 code page in both
// directions, the trim of blanks and control characters, and the A-Z-only case folding.
namespace Testo {

// Decodes Windows-1252 bytes. The five bytes the code page leaves unassigned decode to the control
// character of the same value, as the Windows converter does, so every byte value round-trips.
QString daCp1252(QByteArrayView byte);
// Encodes to Windows-1252; a character the code page cannot hold becomes "?".
QByteArray aCp1252(QStringView testo);
// True when every character of the text has a Windows-1252 byte.
bool rappresentabile(QStringView testo);

// Removes characters of code 32 or below at both ends; inner ones stay.
QString subTrim(QStringView testo);
QByteArrayView trimByte(QByteArrayView byte);

// Only the letters a-z / A-Z are folded; accented letters stay as they are.
QString maiuscoleAZ(QStringView testo);
QString minuscoleAZ(QStringView testo);
inline char16_t minuscolaAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
inline char16_t maiuscolaAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

} // namespace Testo
