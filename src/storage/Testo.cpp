#include "Testo.h"

#include <array>

namespace {

// Unicode of the bytes 0x80-0x9F; the unassigned ones map to themselves.
constexpr std::array<char16_t, 32> kAlti = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteDi(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kAlti[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Testo {

QString daCp1252(QByteArrayView byte)
{
    QString testo(byte.size(), Qt::Uninitialized);
    char16_t *dest = reinterpret_cast<char16_t *>(testo.data());
    for (qsizetype i = 0; i < byte.size(); ++i) {
        const auto b = static_cast<unsigned char>(byte[i]);
        dest[i] = (b >= 0x80 && b < 0xA0) ? kAlti[b - 0x80] : char16_t(b);
    }
    return testo;
}

QByteArray aCp1252(QStringView testo)
{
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

bool rappresentabile(QStringView testo)
{
    for (QChar c : testo)
        if (byteDi(c.unicode()) < 0)
            return false;
    return true;
}

QString subTrim(QStringView testo)
{
    qsizetype inizio = 0, fine = testo.size();
    while (inizio < fine && testo[inizio].unicode() <= 32)
        ++inizio;
    while (fine > inizio && testo[fine - 1].unicode() <= 32)
        --fine;
    return testo.sliced(inizio, fine - inizio).toString();
}

QByteArrayView trimByte(QByteArrayView byte)
{
    qsizetype inizio = 0, fine = byte.size();
    while (inizio < fine && static_cast<unsigned char>(byte[inizio]) <= 32)
        ++inizio;
    while (fine > inizio && static_cast<unsigned char>(byte[fine - 1]) <= 32)
        --fine;
    return byte.sliced(inizio, fine - inizio);
}

QString maiuscoleAZ(QStringView testo)
{
    QString r = testo.toString();
    for (QChar &c : r)
        c = QChar(maiuscolaAZ(c.unicode()));
    return r;
}

QString minuscoleAZ(QStringView testo)
{
    QString r = testo.toString();
    for (QChar &c : r)
        c = QChar(minuscolaAZ(c.unicode()));
    return r;
}

} // namespace Testo
