/*
 * Converts text between Qt strings and the single-byte code page, writes code-page bytes straight
 * out as UTF-8, and trims and compares text folding A-Z only. Encoding goes through byteDi, which
 * aCp1252 and rappresentabile share. traslittera tries ever looser replacements: the character as
 * it stands, its composed form, the kVicini table, the character with marks dropped, then its
 * compatibility form, and '?' when all fail.
 */
#include "Testo.h"

#include <QList>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Gives the code-page byte of a UTF-16 unit, or -1. 0x00-0x7F and 0xA0-0xFF map to themselves
// (U+00E9 gives 0xE9). Only the 32 slots 0x80-0x9F come from kCp1252Alti, so a match at index i
// gives 0x80 + i. Any other unit, e.g. U+0100, gives -1.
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

// Returns the end of what was written. Each decoded character is a single UTF-16 unit, so p needs
// room for three bytes per input byte. For example, 0xE9 decodes to U+00E9 and is written as C3
// A9.
char *scriviUtf8(char *p, QByteArrayView cp1252) {
    const char *s = cp1252.data();
    const char *const fine = s + cp1252.size();
    // Plain ASCII throughout, the common case, is one copy.
    std::uint64_t alti = 0;
    const char *q = s;
    for (; fine - q >= 8; q += 8) {
        std::uint64_t otto;
        std::memcpy(&otto, q, 8);
        alti |= otto;
    }
    for (; q < fine; ++q)
        alti |= static_cast<unsigned char>(*q);
    // No byte had its high bit set. An empty view is not handed to memcpy.
    if ((alti & 0x8080808080808080ull) == 0) {
        if (!cp1252.isEmpty())
            std::memcpy(p, s, std::size_t(cp1252.size()));
        return p + cp1252.size();
    }
    while (s < fine) {
        // Runs of plain ASCII, the common case, are copied eight bytes at a time.
        std::uint64_t otto;
        // The comma operator loads eight bytes only after checking that eight remain. A block
        // holding any high byte falls through to be decoded one byte at a time.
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
    return p;
}

// Output has one byte per character. A character the code page lacks becomes '?'.
QByteArray aCp1252(QStringView testo) {
    QByteArray byte;
    byte.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char16_t c = testo[i].unicode();
        // A character outside the BMP is one character, so one substitute.
        if (QChar::isHighSurrogate(c) && i + 1 < testo.size() && QChar::isLowSurrogate(testo[i + 1].unicode()))
            ++i;
        // For a surrogate pair, c is still the high unit, which byteDi turns into -1 and so '?'.
        const int b = byteDi(c);
        byte.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return byte;
}

// True for empty text.
bool rappresentabile(QStringView testo) {
    for (QChar c : testo)
        if (byteDi(c.unicode()) < 0)
            return false;
    return true;
}

namespace {
// Letters that carry their mark inside them, where decomposition finds no base letter; and signs with a
// plain equivalent in the code page.
struct Vicino {
    char32_t carattere;
    const char16_t *forma;
};
constexpr Vicino kVicini[] = {
    {U'ł', u"l"}, {U'Ł', u"L"},  {U'đ', u"d"}, {U'Đ', u"D"}, {U'ħ', u"h"}, {U'Ħ', u"H"}, {U'ı', u"i"},
    {U'ŀ', u"l"}, {U'Ŀ', u"L"},  {U'ŧ', u"t"}, {U'Ŧ', u"T"}, {U'ŋ', u"n"}, {U'Ŋ', u"N"}, {U'ĸ', u"k"},
    {U'ſ', u"s"}, {U'ȷ', u"j"},  {U'ɨ', u"i"}, {U'ƀ', u"b"}, {U'ƚ', u"l"}, {U'ʼ', u"'"}, {U'ʻ', u"'"},
    {U'′', u"'"}, {U'″', u"\""}, {U'‐', u"-"}, {U'‑', u"-"}, {U'‒', u"–"}, {U'―', u"—"}, {U'−', u"-"},
    {U'⁄', u"/"}, {U'∕', u"/"},  {U'ǝ', u"e"}, {U'ə', u"e"}, {U'Ə', u"E"},
};

// The character with marks dropped from the last, until the code page holds it; empty when none does.
QString senzaSegni(const QString &carattere, QString::NormalizationForm forma) {
    const QString scomposto = carattere.normalized(forma);
    qsizetype base = 0;
    while (base < scomposto.size() && !scomposto[base].isMark())
        ++base;
    // Text that starts with a mark has no base letter to fall back on.
    if (base == 0)
        return {};
    QList<QChar> segni;
    for (qsizetype i = base; i < scomposto.size(); ++i)
        if (scomposto[i].isMark())
            segni.append(scomposto[i]);
    // Keeps the first k marks, trying k from all of them down to none. If only the base plus its
    // first mark composes to a code-page character, that is the one returned.
    for (qsizetype k = segni.size(); k >= 0; --k) {
        QString prova = scomposto.left(base);
        for (qsizetype i = 0; i < k; ++i)
            prova.append(segni[i]);
        prova = prova.normalized(QString::NormalizationForm_C);
        if (rappresentabile(prova))
            return prova;
    }
    return {};
}
} // namespace

QString traslittera(QStringView testo) {
    QString esito;
    esito.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size();) {
        const qsizetype inizio = i;
        char32_t punto = testo[i].unicode();
        if (testo[i].isHighSurrogate() && i + 1 < testo.size() && testo[i + 1].isLowSurrogate()) {
            punto = QChar::surrogateToUcs4(testo[i], testo[i + 1]);
            ++i;
        }
        ++i;
        // A base letter with combining marks after it is one character to the reader.
        while (i < testo.size() && testo[i].isMark())
            ++i;
        const QString carattere = testo.mid(inizio, i - inizio).toString();
        if (rappresentabile(carattere)) {
            esito.append(carattere);
            continue;
        }
        const QString composto = carattere.normalized(QString::NormalizationForm_C);
        if (rappresentabile(composto)) {
            esito.append(composto);
            continue;
        }
        // Only the first code point is looked up, so any marks after a table letter are dropped
        // with it.
        const auto vicino = std::find_if(std::begin(kVicini), std::end(kVicini),
                                         [punto](const Vicino &v) { return v.carattere == punto; });
        if (vicino != std::end(kVicini)) {
            esito.append(QString::fromUtf16(vicino->forma));
            continue;
        }
        QString forma = senzaSegni(carattere, QString::NormalizationForm_D);
        if (forma.isEmpty()) {
            // Compatibility forms: ligatures, full-width and superscript letters.
            const QString compatibile = carattere.normalized(QString::NormalizationForm_KD);
            QString piana;
            for (QChar c : compatibile)
                if (!c.isMark())
                    piana.append(c);
            if (!piana.isEmpty() && rappresentabile(piana))
                forma = piana;
        }
        esito.append(forma.isEmpty() ? QStringLiteral("?") : forma);
    }
    return esito;
}

QString subTrim(QStringView testo) {
    qsizetype inizio = 0, fine = testo.size();
    // Every unit up to 32, not only space, counts as blank. All-blank text gives an empty string.
    while (inizio < fine && testo[inizio].unicode() <= 32)
        ++inizio;
    while (fine > inizio && testo[fine - 1].unicode() <= 32)
        --fine;
    return testo.sliced(inizio, fine - inizio).toString();
}

// A strict ordering: equal texts give false both ways, and a prefix precedes the longer text.
// Units are compared after maiuscolaAZ.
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
    // Each unit is mapped in place, so the length never changes.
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
