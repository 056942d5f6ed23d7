#include "Testo.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

int byteDi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (Testo::kCp1252Alti[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Testo {

QString daCp1252(QByteArrayView byte) {
    QString testo(byte.size(), Qt::Uninitialized);
    char16_t *dest = reinterpret_cast<char16_t *>(testo.data());
    for (qsizetype i = 0; i < byte.size(); ++i) {
        dest[i] = carattereCp1252(static_cast<unsigned char>(byte[i]));
    }
    return testo;
}

void aggiungiUtf8(QByteArray &dest, QByteArrayView cp1252) {
    const qsizetype prima = dest.size();
    riservaPer(dest, 3 * cp1252.size());
    dest.resize(prima + 3 * cp1252.size());
    char *p = dest.data() + prima;
    const char *s = cp1252.data();
    const char *const fine = s + cp1252.size();
    while (s < fine) {
        // Runs of plain ASCII, the common case, are copied eight bytes at a time.
        std::uint64_t otto;
        if (fine - s >= 8 && (std::memcpy(&otto, s, 8), (otto & 0x8080808080808080ull) == 0)) {
            std::memcpy(p, s, 8);
            p += 8;
            s += 8;
            continue;
        }
        const char16_t c = carattereCp1252(static_cast<unsigned char>(*s++));
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    dest.truncate(p - dest.constData());
}

QByteArray aCp1252(QStringView testo) {
    QByteArray byte;
    byte.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char16_t c = testo[i].unicode();
        // A character outside the BMP is one character, so one substitute.
        if (QChar::isHighSurrogate(c) && i + 1 < testo.size() && QChar::isLowSurrogate(testo[i + 1].unicode()))
            ++i;
        const int b = byteDi(c);
        byte.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return byte;
}

bool rappresentabile(QStringView testo) {
    for (QChar c : testo)
        if (byteDi(c.unicode()) < 0)
            return false;
    return true;
}

QString subTrim(QStringView testo) {
    qsizetype inizio = 0, fine = testo.size();
    while (inizio < fine && testo[inizio].unicode() <= 32)
        ++inizio;
    while (fine > inizio && testo[fine - 1].unicode() <= 32)
        --fine;
    return testo.sliced(inizio, fine - inizio).toString();
}

QByteArrayView trimByte(QByteArrayView byte) {
    qsizetype inizio = 0, fine = byte.size();
    while (inizio < fine && static_cast<unsigned char>(byte[inizio]) <= 32)
        ++inizio;
    while (fine > inizio && static_cast<unsigned char>(byte[fine - 1]) <= 32)
        --fine;
    return byte.sliced(inizio, fine - inizio);
}

bool precedeAZ(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = maiuscolaAZ(a[i].unicode());
        const char16_t y = maiuscolaAZ(b[i].unicode());
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

QString maiuscoleAZ(QStringView testo) {
    QString r = testo.toString();
    for (QChar &c : r)
        c = QChar(maiuscolaAZ(c.unicode()));
    return r;
}

QString minuscoleAZ(QStringView testo) {
    QString r = testo.toString();
    for (QChar &c : r)
        c = QChar(minuscolaAZ(c.unicode()));
    return r;
}

} // namespace Testo
