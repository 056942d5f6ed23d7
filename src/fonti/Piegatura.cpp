/*
 * Folds a title into lookup words. A text of ASCII bytes only is folded byte by byte: A-Z is
 * lowered and every byte that is not a lowercase letter or digit becomes a space. Any other text
 * goes through Unicode compatibility decomposition, combining marks are dropped and the case is
 * folded. The folded buffer is then split at spaces into the caller's reused Parole, each word
 * capped at kMassimoParola bytes, and a leading article is removed when another word follows it.
 */
#include "Piegatura.h"

#include <QString>

#include <algorithm>
#include <array>
#include <string_view>

namespace Fonti::Piegatura {

namespace {

// Only ever sees bytes already lowered by the caller, so A-Z never reaches it.
bool asciiParola(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The folded text of a title with letters outside ASCII: decomposed, marks dropped, case folded; every
// character that is neither letter nor digit becomes a space.
QByteArray piegaUnicode(QByteArrayView utf8) {
    // NFKD splits an accented letter into its base and a combining mark, e.g. "è" into "e" plus a
    // grave mark; the loop below drops the mark and keeps "e".
    const QString decomposto = QString::fromUtf8(utf8).normalized(QString::NormalizationForm_KD);
    QString piegato;
    piegato.reserve(decomposto.size());
    for (qsizetype i = 0; i < decomposto.size(); ++i) {
        // A character beyond U+FFFF spans a surrogate pair: c is the whole code point and unita is
        // how many UTF-16 units to copy or skip. A high surrogate in the last position is taken as
        // a unit on its own.
        const char32_t c = decomposto[i].isHighSurrogate() && i + 1 < decomposto.size()
                               ? QChar::surrogateToUcs4(decomposto[i], decomposto[i + 1])
                               : decomposto[i].unicode();
        const qsizetype unita = c > 0xFFFF ? 2 : 1;
        const QChar::Category categoria = QChar::category(c);
        if (categoria == QChar::Mark_NonSpacing || categoria == QChar::Mark_SpacingCombining ||
            categoria == QChar::Mark_Enclosing) {
            i += unita - 1;
            continue;
        }
        if (QChar::isLetterOrNumber(c))
            piegato.append(decomposto.mid(i, unita));
        else
            piegato.append(u' ');
        i += unita - 1;
    }
    // Folding comes after filtering, so the folded text can be longer than the filtered one.
    return piegato.toCaseFolded().toUtf8();
}

} // namespace

void Parole::aggiungi(QByteArrayView parola) {
    // The cut counts bytes, not characters; build and search cut the same way, so a long word
    // still matches itself.
    parola = parola.first(std::min(parola.size(), kMassimoParola));
    // Offsets into m_memoria, not pointers, so appending later words (which may reallocate the
    // buffer) leaves earlier slices valid.
    m_pezzi.emplace_back(m_memoria.size(), parola.size());
    m_memoria.append(parola);
}

bool articolo(QByteArrayView parola) {
    static constexpr std::array<std::string_view, 13> kArticoli = {"il", "lo",  "la",  "i",   "gli", "le", "l",
                                                                   "un", "uno", "una", "the", "a",   "an"};
    const std::string_view p(parola.data(), std::size_t(parola.size()));
    return std::find(kArticoli.begin(), kArticoli.end(), p) != kArticoli.end();
}

void parole(QByteArrayView utf8, Parole &esito) {
    esito.clear();
    const bool soloAscii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    QByteArray piegato;
    if (soloAscii) {
        piegato.resize(utf8.size());
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            char c = utf8[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
            piegato[i] = asciiParola(c) ? c : ' ';
        }
    } else {
        piegato = piegaUnicode(utf8);
    }
    qsizetype inizio = -1;
    // Runs one past the end so a word that reaches the end is closed too: "la strada" gives "la"
    // and "strada", then "la" is dropped below.
    for (qsizetype i = 0; i <= piegato.size(); ++i) {
        const bool spazio = i == piegato.size() || piegato[i] == ' ';
        if (!spazio && inizio < 0)
            inizio = i;
        else if (spazio && inizio >= 0) {
            esito.aggiungi(QByteArrayView(piegato).sliced(inizio, i - inizio));
            inizio = -1;
        }
    }
    // A title that is one article only, such as "A", keeps it, so it still has a word to look up.
    if (esito.size() > 1 && articolo(esito[0]))
        esito.rimuoviPrima();
}

} // namespace Fonti::Piegatura
