#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>

// Text rules shared by every reader and writer of the catalogue: the Windows-1252 code page in both
// directions, the trim of blanks and control characters, and the A-Z-only case folding.
namespace Testo {

// Unicode of the bytes 0x80-0x9F; the five unassigned ones map to themselves.
inline constexpr char16_t kCp1252Alti[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
inline char16_t carattereCp1252(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252Alti[b - 0x80] : char16_t(b);
}

// Decodes Windows-1252 bytes. The five bytes the code page leaves unassigned decode to the control
// character of the same value, as the Windows converter does, so every byte value round-trips.
QString daCp1252(QByteArrayView byte);
// Makes room for more bytes, growing geometrically (QByteArray::resize alone reallocates to the byte).
inline void riservaPer(QByteArray &dest, qsizetype altri) {
    const qsizetype serve = dest.size() + altri;
    if (dest.capacity() < serve)
        dest.reserve(std::max(serve, 2 * dest.capacity()));
}
// Writes Windows-1252 bytes as UTF-8 at p, which has room for three bytes each; returns the end.
char *scriviUtf8(char *p, QByteArrayView cp1252);
// Encodes to Windows-1252; a character the code page cannot hold becomes "?".
QByteArray aCp1252(QStringView testo);
// True when every character of the text has a Windows-1252 byte.
bool rappresentabile(QStringView testo);
// The nearest form the code page holds exactly: every character it has stays as it is (the Italian accented
// letters, "€", typographic quotes and dashes included); other letters lose their marks ("ś" to "s", "ł" to
// "l", "ř" to "r") through Unicode decomposition and a short table for what decomposition does not reach;
// only characters with no near form become "?". aCp1252 of the result loses nothing.
QString traslittera(QStringView testo);

// Removes characters of code 32 or below at both ends; inner ones stay.
QString subTrim(QStringView testo);
inline QByteArrayView trimByte(QByteArrayView byte) {
    qsizetype inizio = 0, fine = byte.size();
    while (inizio < fine && static_cast<unsigned char>(byte[inizio]) <= 32)
        ++inizio;
    while (fine > inizio && static_cast<unsigned char>(byte[fine - 1]) <= 32)
        --fine;
    return byte.sliced(inizio, fine - inizio);
}

// Only the letters a-z / A-Z are folded; accented letters stay as they are.
QString maiuscoleAZ(QStringView testo);
QString minuscoleAZ(QStringView testo);
// The order of sorted lists: UTF-16 code units with a-z folded to A-Z; a prefix sorts first.
bool precedeAZ(QStringView a, QStringView b);
inline char16_t minuscolaAZ(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline char16_t maiuscolaAZ(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace Testo
