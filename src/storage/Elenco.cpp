/*
 * Folds Windows-1252 record text to plain lower-case bytes for accent-blind substring search, and
 * orders rows by title without its article, by year, by running time or by collated text. Pagliaio
 * keeps every row's folded fields in one block with an offset table. contiene and filtraArchivio
 * fold each record on the fly into a per-thread buffer instead. Classifica turns each record's
 * text into a rank once, so later sorts are a counting pass, and keeps those ranks current as
 * records change by comparing against example records read back through a Lettore. leggiElenco
 * reads the archive in two halves on two threads. Lavori runs jobs on threads and hands their
 * results to a context object only while they are still awaited.
 */
#include "Elenco.h"

#include "Testo.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>
#include <thread>

namespace Elenco {

namespace {

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool apostrofo(QChar c) {
    // U+2019 is the typographic apostrophe, so "L’avventura" is treated like "L'avventura".
    return c == u'\'' || c == QChar(0x2019);
}

// A run of digits from i, at most nine of them counted (no overflow); i is left after the run.
int numeroDa(QStringView t, qsizetype &i) {
    // Example: in "2024abc" from 0 this returns 2024 and leaves i at 4. For a ten-digit run, the
    // tenth digit is consumed but not added.
    int valore = 0, contate = 0;
    for (; i < t.size() && cifra(t[i]); ++i)
        if (contate++ < 9)
            valore = valore * 10 + (t[i].unicode() - u'0');
    return valore;
}

// The folded form of each Windows-1252 byte: up to three plain bytes.
struct Piegato {
    char byte[3];
    quint8 quanti;
};

// Builds, for each byte, its folded bytes. Ligatures and some letters expand, typographic quotes
// and dashes become ASCII, accented letters lose their marks, and ASCII letters become lower case.
std::array<Piegato, 256> tabellaPiegatura() {
    std::array<Piegato, 256> t{};
    const auto metti = [&](int b, const char *s) {
        t[b].quanti = static_cast<quint8>(std::strlen(s));
        std::memcpy(t[b].byte, s, t[b].quanti);
    };
    for (int b = 0; b < 256; ++b) {
        // The Windows-1252 character the byte stands for.
        const QChar c(Testo::carattereCp1252(static_cast<unsigned char>(b)));
        // Control characters inside a field read as a blank; the zero byte is kept to part the fields.
        if (b < 0x20) {
            // This also covers byte 0, which is set back to itself after the loop.
            metti(b, " ");
            continue;
        }
        switch (c.unicode()) {
        case 0x00C6:
        case 0x00E6:
            metti(b, "ae");
            continue;
        case 0x0152:
        case 0x0153:
            metti(b, "oe");
            continue;
        case 0x00DF:
            metti(b, "ss");
            continue;
        case 0x00D8:
        case 0x00F8:
            metti(b, "o");
            continue;
        case 0x00D0:
        case 0x00F0:
            metti(b, "d");
            continue;
        case 0x00DE:
        case 0x00FE:
            metti(b, "th");
            continue;
        case 0x0192:
            metti(b, "f");
            continue;
        case 0x2018:
        case 0x2019:
        case 0x201A:
            metti(b, "'");
            continue;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            metti(b, "\"");
            continue;
        case 0x2013:
        case 0x2014:
            metti(b, "-");
            continue;
        case 0x00A0:
            metti(b, " ");
            continue;
        case 0x2026:
            metti(b, "...");
            continue;
        default:
            break;
        }
        // An accented letter gives its plain letter; anything else stays as it is, a-z folded.
        const QString scomposto = QString(c).normalized(QString::NormalizationForm_D);
        const char16_t base = scomposto.isEmpty() ? c.unicode() : scomposto.front().unicode();
        const char16_t piegata = base < 0x80 ? Testo::minuscolaAZ(base) : char16_t(b);
        // The cast to char is exact here only because the ASCII branch is taken for base below
        // 0x80.
        const char s[2] = {static_cast<char>(base < 0x80 ? piegata : b), 0};
        metti(b, s);
    }
    // Byte 0 folds to itself, so a field separator survives folding and is never turned into a
    // blank.
    t[0] = {{'\0'}, 1};
    return t;
}

const std::array<Piegato, 256> &piegatura() {
    // A function-local static is built once, with initialisation safe across threads, which
    // filtraArchivio and scorriInDue rely on.
    static const std::array<Piegato, 256> t = tabellaPiegatura();
    return t;
}

// Appends one to three bytes per input byte, so dest grows by up to three times the input.
void piegaIn(QByteArray &dest, QByteArrayView cp1252) {
    const auto &t = piegatura();
    for (char c : cp1252) {
        const Piegato &p = t[static_cast<unsigned char>(c)];
        dest.append(p.byte, p.quanti);
    }
}

} // namespace

// Skips leading spaces and reads one word of letters. If that word is an Italian or English
// article followed by a space, or "l"/"un" followed by an apostrophe, the rest is returned.
// Examples: "Il Padrino" gives "Padrino", and "L'avventura" gives "avventura".
QStringView senzaArticolo(QStringView titolo) {
    qsizetype i = 0;
    while (i < titolo.size() && titolo[i].isSpace())
        ++i;
    const qsizetype inizio = i;
    while (i < titolo.size() && titolo[i].isLetter())
        ++i;
    const QString parola = Testo::minuscoleAZ(titolo.sliced(inizio, i - inizio));
    // A title that is only one word, or only blanks, has no article to drop.
    if (i >= titolo.size())
        return titolo;
    bool articolo = false;
    if (apostrofo(titolo[i]))
        articolo = parola == u"l" || parola == u"un";
    else if (titolo[i].isSpace())
        articolo = parola == u"il" || parola == u"lo" || parola == u"la" || parola == u"i" || parola == u"gli" ||
                   parola == u"le" || parola == u"un" || parola == u"uno" || parola == u"una" || parola == u"the" ||
                   parola == u"a" || parola == u"an";
    if (!articolo)
        return titolo;
    ++i;
    while (i < titolo.size() && titolo[i].isSpace())
        ++i;
    // An article with nothing after it ("The ") leaves the title whole.
    return i < titolo.size() ? titolo.sliced(i) : titolo;
}

QCollator collatore() {
    QCollator c{QLocale(QLocale::Italian, QLocale::Italy)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode orders digit runs by value: "Film 2" comes before "Film 10".
    c.setNumericMode(true);
    return c;
}

QCollatorSortKey chiaveTitolo(const QCollator &collatore, QStringView titolo) {
    return collatore.sortKey(senzaArticolo(titolo).toString());
}

// The first digit run anywhere in the text: "c. 1999-2001" gives 1999.
std::optional<int> anno(QStringView testo) {
    for (qsizetype i = 0; i < testo.size(); ++i)
        if (cifra(testo[i]))
            return numeroDa(testo, i);
    return std::nullopt;
}

// Adds up every number found, each according to the unit after it. "1h 30min" gives 60 + 30 = 90,
// "1:45" gives 105, and "90'" gives 90. A text with no digit gives nullopt rather than 0.
std::optional<int> durataMinuti(QStringView testo) {
    const QString t = testo.toString().toLower();
    qint64 minuti = 0;
    bool trovata = false;
    qsizetype i = 0;
    const auto salta = [&] {
        while (i < t.size() && t[i].isSpace())
            ++i;
    };
    while (i < t.size()) {
        if (!cifra(t[i])) {
            ++i;
            continue;
        }
        const int n = numeroDa(t, i);
        trovata = true;
        // "1:45" or "1.45": hours and two digits of minutes.
        if (i + 2 < t.size() && (t[i] == u':' || t[i] == u'.') && cifra(t[i + 1]) && cifra(t[i + 2]) &&
            (i + 3 == t.size() || !cifra(t[i + 3]))) {
            // Hours and the two minute digits are combined: for "2.05", n is 2, giving 120 + 0 +
            // 5.
            minuti += qint64(n) * 60 + (t[i + 1].unicode() - u'0') * 10 + (t[i + 2].unicode() - u'0');
            i += 3;
            // Seconds after them (":30") are left out.
            if (i + 2 < t.size() && t[i] == u':' && cifra(t[i + 1]))
                for (++i; i < t.size() && cifra(t[i]);)
                    ++i;
            continue;
        }
        salta();
        // Without a letter unit, fine stays at i, and the mark checks below look at the character
        // right after the blanks.
        qsizetype fine = i;
        while (fine < t.size() && t[fine].isLetter())
            ++fine;
        const QStringView unita = QStringView(t).sliced(i, fine - i);
        // startsWith('h') takes "h", "hr" and "hours" alike.
        if (unita.startsWith(u'h') || unita == u"ora" || unita == u"ore") {
            minuti += qint64(n) * 60;
        } else if (unita.startsWith(u's')) {
            // seconds
        } else if (i < t.size() && (apostrofo(t[i]) || t[i] == u'"' || t[i] == QChar(0x2032) || t[i] == QChar(0x2033) ||
                                    t[i] == QChar(0x201D))) {
            // One mark is minutes, two (or a double one) seconds.
            const bool secondi = t[i] == u'"' || t[i] == QChar(0x2033) || t[i] == QChar(0x201D) ||
                                 (i + 1 < t.size() && (apostrofo(t[i + 1]) || t[i + 1] == QChar(0x2032)));
            if (!secondi)
                minuti += n;
            fine = i + 1;
        } else {
            // "min", "minuti", "m", or no unit at all: minutes.
            minuti += n;
        }
        // This steps past a letter unit or a minute mark; with neither, i already points past the
        // number and its blanks.
        i = std::max(fine, i);
    }
    if (!trovata)
        return std::nullopt;
    // Large sums are clamped to int's maximum rather than wrapping.
    return static_cast<int>(std::min<qint64>(minuti, std::numeric_limits<int>::max()));
}

qint64 chiaveNumerica(Campo campo, QStringView testo) {
    const std::optional<int> n = campo == Campo::Anno     ? anno(testo)
                                 : campo == Campo::Durata ? durataMinuti(testo)
                                                          : std::nullopt;
    // Fields other than year and duration always get kSenzaNumero.
    return n ? *n : kSenzaNumero;
}

// Returns row indexes in sorted order; stable sorting keeps equal keys in input order.
std::vector<qint32> ordine(Campo campo, const QStringList &testi, Qt::SortOrder verso) {
    std::vector<qint32> righe(static_cast<std::size_t>(testi.size()));
    std::iota(righe.begin(), righe.end(), 0);
    const bool crescente = verso == Qt::AscendingOrder;
    if (campo == Campo::Anno || campo == Campo::Durata) {
        std::vector<qint64> chiavi;
        chiavi.reserve(righe.size());
        for (const QString &t : testi)
            chiavi.push_back(chiaveNumerica(campo, t));
        std::stable_sort(righe.begin(), righe.end(), [&](qint32 a, qint32 b) {
            const qint64 x = chiavi[a], y = chiavi[b];
            // Rows without a number go last in both directions.
            if ((x == kSenzaNumero) != (y == kSenzaNumero))
                return y == kSenzaNumero;
            return crescente ? x < y : y < x;
        });
        return righe;
    }
    const QCollator c = collatore();
    std::vector<QCollatorSortKey> chiavi;
    chiavi.reserve(righe.size());
    std::vector<bool> vuoti;
    vuoti.reserve(righe.size());
    for (const QString &t : testi) {
        chiavi.push_back(campo == Campo::Titolo ? chiaveTitolo(c, t) : c.sortKey(t));
        vuoti.push_back(Testo::subTrim(t).isEmpty());
    }
    std::stable_sort(righe.begin(), righe.end(), [&](qint32 a, qint32 b) {
        // Blank texts go last in both directions.
        if (vuoti[a] != vuoti[b])
            return bool(vuoti[b]);
        const int r = chiavi[a].compare(chiavi[b]);
        return crescente ? r < 0 : r > 0;
    });
    return righe;
}

QByteArray piega(QByteArrayView cp1252) {
    QByteArray dest;
    dest.reserve(cp1252.size());
    piegaIn(dest, cp1252);
    return dest;
}

// Returns nullopt when a character has no Windows-1252 form even after dropping its marks. Callers
// then treat nothing as matching.
std::optional<QByteArray> piegaTesto(QStringView testo) {
    QByteArray cp1252;
    cp1252.reserve(testo.size());
    for (const QChar c : testo) {
        QChar usato = c;
        if (!Testo::rappresentabile(QStringView(&usato, 1))) {
            // A letter the code page lacks may still fold to one it has ("ć" to "c").
            const QString scomposto = QString(c).normalized(QString::NormalizationForm_D);
            if (scomposto.isEmpty() || !Testo::rappresentabile(QStringView(scomposto).first(1)))
                return std::nullopt;
            usato = scomposto.front();
        }
        cp1252 += Testo::aCp1252(QStringView(&usato, 1));
    }
    return piega(cp1252);
}

void Pagliaio::riserva(qsizetype righe) {
    // One extra offset is kept because row r spans m_inizi[r] to m_inizi[r + 1]; svuota starts the
    // table at {0}.
    m_inizi.reserve(static_cast<std::size_t>(righe) + 1);
}

QByteArray Pagliaio::rigaPiegata(const VistaScheda &scheda) {
    QByteArray riga;
    riga.reserve(512);
    // Each field ends with a zero byte, which no folded text holds: a match never runs across two fields.
    for (Campo c : kCampiFiltro) {
        piegaIn(riga, Testo::trimByte(scheda.grezzo(c)));
        riga.append('\0');
    }
    return riga;
}

void Pagliaio::aggiungi(const VistaScheda &scheda) {
    Testo::riservaPer(m_dati, 512);
    m_dati += rigaPiegata(scheda);
    // The new end offset also marks where the next row will start.
    m_inizi.push_back(m_dati.size());
}

void Pagliaio::sostituisci(qsizetype riga, const VistaScheda &scheda) {
    const QByteArray nuova = rigaPiegata(scheda);
    // Later offsets shift by the change in length. Example: {0,10,30} with row 0 replaced by 15
    // bytes gives {0,15,35}.
    const qsizetype inizio = m_inizi[riga], vecchia = m_inizi[riga + 1] - inizio;
    m_dati.replace(inizio, vecchia, nuova);
    for (auto i = m_inizi.begin() + riga + 1; i != m_inizi.end(); ++i)
        *i += nuova.size() - vecchia;
}

void Pagliaio::rimuovi(qsizetype riga) {
    const qsizetype inizio = m_inizi[riga], quanti = m_inizi[riga + 1] - inizio;
    m_dati.remove(inizio, quanti);
    // The row's end offset goes, then the offsets after it move down. Example: {0,10,30,45}
    // removing row 1 (20 bytes) gives {0,10,45}, then {0,10,25}.
    m_inizi.erase(m_inizi.begin() + riga + 1);
    for (auto i = m_inizi.begin() + riga + 1; i != m_inizi.end(); ++i)
        *i -= quanti;
}

void Pagliaio::svuota() {
    m_dati.clear();
    m_inizi.assign(1, 0);
}

// An empty text keeps every row, in order.
std::vector<qint32> Pagliaio::filtra(QStringView testo) const {
    std::vector<qint32> trovate;
    if (testo.isEmpty()) {
        trovate.resize(static_cast<std::size_t>(righe()));
        std::iota(trovate.begin(), trovate.end(), 0);
        return trovate;
    }
    const std::optional<QByteArray> ago = piegaTesto(testo);
    if (!ago)
        return trovate;
    const QByteArrayView dati(m_dati);
    // One scan of the whole block; after a match the scan goes on from the next row.
    for (qsizetype da = 0, dove; (dove = dati.indexOf(*ago, da)) >= 0;) {
        // The row is the last one starting at or before dove. With {0,10,30} and dove 12,
        // upper_bound lands on index 2, so the row is 1.
        const auto riga = std::upper_bound(m_inizi.begin(), m_inizi.end(), dove) - m_inizi.begin() - 1;
        trovate.push_back(static_cast<qint32>(riga));
        // Resuming at the row's end reports each row at most once, however many times it matches.
        da = m_inizi[riga + 1];
    }
    return trovate;
}

bool Pagliaio::contiene(qsizetype riga, QStringView testo) const {
    if (testo.isEmpty())
        return true;
    const std::optional<QByteArray> ago = piegaTesto(testo);
    return ago && QByteArrayView(m_dati).sliced(m_inizi[riga], m_inizi[riga + 1] - m_inizi[riga]).indexOf(*ago) >= 0;
}

} // namespace Elenco

namespace Elenco {

namespace {

// The most bytes the 20 fields fold to, a zero after each: a byte folds to three at most.
constexpr std::size_t kMassimoPiegato = 3 * std::size_t(kByteFiltro) + 20;

// Folds the 20 fields into dest as Pagliaio keeps a row; returns the length.
qsizetype piegaRiga(const VistaScheda &scheda, char *dest) {
    // Writes all three bytes of each entry unconditionally and advances by quanti. The extra bytes
    // are overwritten by the next store or lie past the returned length.
    const auto &t = piegatura();
    char *p = dest;
    for (Campo c : kCampiFiltro) {
        for (char b : grezzoTrim(scheda, c)) {
            const Piegato &f = t[static_cast<unsigned char>(b)];
            p[0] = f.byte[0];
            p[1] = f.byte[1];
            p[2] = f.byte[2];
            p += f.quanti;
        }
        *p++ = '\0';
    }
    return p - dest;
}

bool contieneIn(const VistaScheda &scheda, QByteArrayView ago, char *spazio) {
    return QByteArrayView(spazio, piegaRiga(scheda, spazio)).indexOf(ago) >= 0;
}

constexpr qint64 kSchedePerPezzo = 4096;

} // namespace

bool contiene(const VistaScheda &scheda, QByteArrayView ago) {
    // One buffer per thread, reused across calls, so the two reading threads of leggiElenco never
    // share it and no record allocates.
    static thread_local std::vector<char> spazio(kMassimoPiegato + 4);
    return contieneIn(scheda, ago, spazio.data());
}

std::optional<std::vector<char>> filtraArchivio(ArchivioDVD &archivio, qint64 conta, QStringView testo,
                                                const Annulla *annulla) {
    // A char per record rather than a vector<bool>, so two threads may write different records'
    // flags at once. Record n's flag is at n - 1, since records are numbered from 1.
    std::vector<char> dentro(std::size_t(std::max<qint64>(conta, 0)), testo.isEmpty() ? 1 : 0);
    if (testo.isEmpty() || conta <= 0)
        return dentro;
    const std::optional<QByteArray> ago = piegaTesto(testo);
    if (!ago)
        return dentro;
    // Pieces of the file are taken in turn by two threads: copying the file out of the system's cache is most
    // of the work, as for a search.
    std::atomic<qint64> prossima{1};
    std::atomic<bool> fermo{false};
    // Each fetch_add hands out the next 4096 record numbers. Example: one thread gets 1–4096, the
    // other 4097–8192, then whichever is free takes 8193 onward.
    auto leggiPezzi = [&] {
        std::vector<char> spazio(kMassimoPiegato + 4);
        try {
            for (qint64 da = prossima.fetch_add(kSchedePerPezzo); da <= conta && !fermo;
                 da = prossima.fetch_add(kSchedePerPezzo)) {
                if (annulla && annulla->load(std::memory_order_relaxed)) {
                    fermo = true;
                    return;
                }
                // The last piece is clipped at conta.
                archivio.scorri(da, std::min(conta, da + kSchedePerPezzo - 1), kByteFiltro,
                                [&](const VistaScheda &v, qint64 n) {
                                    if (contieneIn(v, *ago, spazio.data()))
                                        dentro[std::size_t(n - 1)] = 1;
                                });
            }
        } catch (...) {
            // Stops the other thread at its next piece before passing the error on.
            fermo = true;
            throw;
        }
    };
    // Small archives are read on this thread alone.
    if (conta >= Ricerca::kSchedeInParallelo) {
        std::exception_ptr errore;
        std::thread altra([&] {
            try {
                leggiPezzi();
            } catch (...) {
                // The worker's exception is kept and rethrown on the caller's thread after the
                // join.
                errore = std::current_exception();
            }
        });
        try {
            leggiPezzi();
        } catch (...) {
            // The thread must be joined before leaving, since destroying a joinable std::thread
            // calls std::terminate.
            altra.join();
            throw;
        }
        altra.join();
        if (errore)
            std::rethrow_exception(errore);
    } else {
        leggiPezzi();
    }
    // A cancel seen at the end discards the result even if every piece was read.
    if (annulla && annulla->load())
        return std::nullopt;
    return dentro;
}

// Until concludi, each entry holds the number of its distinct text, not a rank.
void Classifica::aggiungi(QByteArrayView grezzo) {
    m_ranghi.push_back(m_distinti.numero(grezzo));
}

// Renumbers the other's distinct texts into this table, then appends its records in order.
void Classifica::accoda(Classifica &&altra) {
    std::vector<std::uint32_t> numeri(altra.m_distinti.quanti());
    for (std::uint32_t k = 0; k < numeri.size(); ++k)
        numeri[k] = m_distinti.numero(altra.m_distinti.testo(k));
    m_ranghi.reserve(m_ranghi.size() + altra.m_ranghi.size());
    for (const quint32 n : altra.m_ranghi)
        m_ranghi.push_back(numeri[n]);
    // Leaves the moved-from object empty, for the same field.
    altra = Classifica(altra.m_campo);
}

// Splits records 1..conta into two halves on two threads when conta reaches kSchedeInParallelo.
// fai receives 0 or 1 for the half, so each half can write to its own state. Only the first half
// reports progress, with lette counting both halves. It returns false when cancelled.
bool scorriInDue(ArchivioDVD &archivio, qint64 conta, int utili, const Annulla *annulla,
                 const std::function<void(const VistaScheda &, qint64, int)> &fai,
                 const std::function<void(qint64)> &fatte) {
    std::atomic<qint64> lette{0};
    std::atomic<bool> fermo{false};
    auto leggi = [&](qint64 da, qint64 a, int meta, bool riferisci) {
        try {
            for (qint64 n = da; n <= a && !fermo; n += kSchedePerPezzo) {
                if (annulla && annulla->load(std::memory_order_relaxed)) {
                    fermo = true;
                    return;
                }
                const qint64 fine = std::min(a, n + kSchedePerPezzo - 1);
                archivio.scorri(n, fine, utili, [&](const VistaScheda &v, qint64 k) { fai(v, k, meta); });
                // Atomic, because both threads add to it.
                lette += fine - n + 1;
                if (riferisci && fatte)
                    fatte(lette);
            }
        } catch (...) {
            fermo = true;
            throw;
        }
    };
    if (conta < Ricerca::kSchedeInParallelo) {
        leggi(1, conta, 0, true);
    } else {
        const qint64 meta = conta / 2;
        std::exception_ptr errore;
        std::thread altra([&] {
            try {
                leggi(meta + 1, conta, 1, false);
            } catch (...) {
                errore = std::current_exception();
            }
        });
        try {
            leggi(1, meta, 0, true);
        } catch (...) {
            altra.join();
            throw;
        }
        altra.join();
        if (errore)
            std::rethrow_exception(errore);
        // One last report after the join, so the final count includes the second half.
        if (fatte)
            fatte(lette);
    }
    return !(annulla && annulla->load());
}

// For year and duration, a text without digits also counts as blank; for other fields, only an
// empty text does.
bool Classifica::vuoto(QByteArrayView grezzo) const {
    if (grezzo.isEmpty())
        return true;
    if (m_campo == Campo::Anno || m_campo == Campo::Durata)
        return chiaveNumerica(m_campo, Testo::daCp1252(grezzo)) == kSenzaNumero;
    return false;
}

// The same order concludi gives its keys, so rangoDi's binary search agrees with the ranks already
// assigned.
int Classifica::confronta(const QCollator &c, const QString &a, const QString &b) const {
    if (m_campo == Campo::Anno || m_campo == Campo::Durata) {
        const qint64 x = chiaveNumerica(m_campo, a), y = chiaveNumerica(m_campo, b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (m_campo == Campo::Titolo)
        return c.compare(senzaArticolo(a), senzaArticolo(b));
    return c.compare(a, b);
}

// Example: texts "b","a","b","" give ranks 1,0,1 and kUltimo, with examples {1,0}, the first
// record holding each rank. Afterwards the distinct table is freed, and ranks are kept up to date
// through sostituisci and rimuovi.
void Classifica::concludi() {
    const std::uint32_t quanti = m_distinti.quanti();
    std::vector<quint32> rangoDistinto(quanti, kUltimo);
    // Each distinct text is keyed once; equal keys share a rank, so ties keep file order as a stable sort would.
    std::vector<quint32> numeri;
    numeri.reserve(quanti);
    if (m_campo == Campo::Anno || m_campo == Campo::Durata) {
        std::vector<qint64> chiavi(quanti);
        for (std::uint32_t k = 0; k < quanti; ++k) {
            chiavi[k] = chiaveNumerica(m_campo, Testo::daCp1252(m_distinti.testo(k)));
            if (chiavi[k] != kSenzaNumero)
                numeri.push_back(k);
        }
        // An unstable sort is enough: equal keys get one rank, so their order among themselves
        // never shows.
        std::sort(numeri.begin(), numeri.end(), [&](quint32 a, quint32 b) { return chiavi[a] < chiavi[b]; });
        quint32 r = 0;
        for (std::size_t j = 0; j < numeri.size(); ++j) {
            if (j > 0 && chiavi[numeri[j - 1]] != chiavi[numeri[j]])
                ++r;
            rangoDistinto[numeri[j]] = r;
        }
    } else {
        const QCollator c = collatore();
        std::vector<QCollatorSortKey> chiavi;
        chiavi.reserve(quanti);
        for (std::uint32_t k = 0; k < quanti; ++k) {
            const QByteArrayView t = m_distinti.testo(k);
            if (t.isEmpty())
                continue;
            const QString s = Testo::daCp1252(t);
            numeri.push_back(k);
            chiavi.push_back(m_campo == Campo::Titolo ? chiaveTitolo(c, s) : c.sortKey(s));
        }
        std::vector<quint32> posti(numeri.size());
        std::iota(posti.begin(), posti.end(), 0u);
        std::sort(posti.begin(), posti.end(), [&](quint32 a, quint32 b) { return chiavi[a].compare(chiavi[b]) < 0; });
        quint32 r = 0;
        for (std::size_t j = 0; j < posti.size(); ++j) {
            if (j > 0 && chiavi[posti[j - 1]].compare(chiavi[posti[j]]) != 0)
                ++r;
            rangoDistinto[numeri[posti[j]]] = r;
        }
    }
    // The rank count is the highest rank plus one.
    quint32 ranghi = 0;
    for (quint32 r : rangoDistinto)
        if (r != kUltimo)
            ranghi = std::max(ranghi, r + 1);
    // Each rank's example is its first record in file order.
    m_esempi.assign(ranghi, -1);
    for (std::size_t i = 0; i < m_ranghi.size(); ++i) {
        const quint32 r = rangoDistinto[m_ranghi[i]];
        m_ranghi[i] = r;
        if (r != kUltimo && m_esempi[r] < 0)
            m_esempi[r] = qint32(i);
    }
    m_distinti = {};
}

std::vector<qint32> Classifica::ordine(Qt::SortOrder verso) const {
    // A counting pass: one bucket per rank, the blanks in the last; records enter their bucket in file order.
    const std::size_t ranghi = m_esempi.size();
    const bool crescente = verso == Qt::AscendingOrder;
    auto secchio = [&](quint32 r) -> std::size_t {
        if (r == kUltimo)
            return ranghi;
        return crescente ? r : ranghi - 1 - r;
    };
    // Example: ranks {1,0,1,kUltimo} ascending with two ranks give counts {0,1,2,1}, running
    // starts {0,1,3,4}, and rows {1,0,2,3}; the blank stays last when descending too.
    std::vector<quint32> inizi(ranghi + 2, 0);
    for (quint32 r : m_ranghi)
        ++inizi[secchio(r) + 1];
    for (std::size_t k = 1; k < inizi.size(); ++k)
        inizi[k] += inizi[k - 1];
    std::vector<qint32> righe(m_ranghi.size());
    for (std::size_t i = 0; i < m_ranghi.size(); ++i)
        righe[inizi[secchio(m_ranghi[i])]++] = qint32(i);
    return righe;
}

// Finds the rank of a text by binary search over the ranks. Each comparison reads the example
// record of the middle rank through leggi. Precondition: every rank has an example record.
quint32 Classifica::rangoDi(QByteArrayView grezzo, const Lettore &leggi) {
    if (vuoto(grezzo))
        return kUltimo;
    const QCollator c = collatore();
    const QString testo = Testo::daCp1252(grezzo);
    // When the search ends without a match, basso is the position where the text belongs.
    std::size_t basso = 0, alto = m_esempi.size();
    while (basso < alto) {
        const std::size_t mezzo = (basso + alto) / 2;
        const int r = confronta(c, testo, Testo::daCp1252(leggi(m_esempi[mezzo])));
        if (r == 0)
            return quint32(mezzo);
        if (r < 0)
            alto = mezzo;
        else
            basso = mezzo + 1;
    }
    // A text unlike any: a new rank in its place, the ranks after it one up.
    for (quint32 &r : m_ranghi)
        if (r != kUltimo && r >= basso)
            ++r;
    // The new rank has no example yet; sostituisci fills it in.
    m_esempi.insert(m_esempi.begin() + qsizetype(basso), -1);
    return quint32(basso);
}

// Acts only when record tranne is the rank's example: another record holding the rank takes over,
// or else the rank is removed.
void Classifica::liberaSeVuoto(quint32 rango, qint32 tranne) {
    if (rango == kUltimo || m_esempi[rango] != tranne)
        return;
    for (std::size_t j = 0; j < m_ranghi.size(); ++j)
        if (m_ranghi[j] == rango && qint32(j) != tranne) {
            m_esempi[rango] = qint32(j);
            return;
        }
    // No other record holds it: the rank goes, the ones after it one down.
    for (quint32 &r : m_ranghi)
        if (r != kUltimo && r > rango)
            --r;
    m_esempi.erase(m_esempi.begin() + rango);
}

// An index equal to righe() appends a new record; anything outside 0..righe() is ignored.
void Classifica::sostituisci(qint32 i, QByteArrayView grezzo, const Lettore &leggi) {
    if (i < 0 || i > righe())
        return;
    if (i == righe())
        m_ranghi.push_back(kUltimo);
    liberaSeVuoto(m_ranghi[std::size_t(i)], i);
    // Not an example of any rank while its place is sought: its own text in the file may be the new one.
    m_ranghi[std::size_t(i)] = kUltimo;
    // liberaSeVuoto ran first, so no rank still points at this record while it is compared.
    const quint32 nuovo = rangoDi(grezzo, leggi);
    m_ranghi[std::size_t(i)] = nuovo;
    if (nuovo != kUltimo && m_esempi[nuovo] < 0)
        m_esempi[nuovo] = i;
}

void Classifica::rimuovi(qint32 i) {
    if (i < 0 || i >= righe())
        return;
    liberaSeVuoto(m_ranghi[std::size_t(i)], i);
    m_ranghi.erase(m_ranghi.begin() + i);
    // Records after i move down one, so examples pointing at them must too.
    for (qint32 &e : m_esempi)
        if (e > i)
            --e;
}

// Reads one field of every record on this thread, reporting progress after each piece with the
// last record number. Returns nullopt when cancelled between pieces.
std::optional<Classifica> Classifica::leggi(ArchivioDVD &archivio, qint64 conta, Campo campo, const Annulla *annulla,
                                            const Avanzamento &avanzamento) {
    Classifica classifica(campo);
    classifica.m_ranghi.reserve(std::size_t(std::max<qint64>(conta, 0)));
    const int utili = info(campo).offset + 1 + info(campo).capacita;
    for (qint64 da = 1; da <= conta; da += kSchedePerPezzo) {
        if (annulla && annulla->load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 a = std::min(conta, da + kSchedePerPezzo - 1);
        archivio.scorri(da, a, utili, [&](const VistaScheda &v, qint64) { classifica.aggiungi(grezzoTrim(v, campo)); });
        if (avanzamento)
            avanzamento(a);
    }
    classifica.concludi();
    return classifica;
}

} // namespace Elenco

namespace Elenco {

std::optional<Lettura> leggiElenco(const QString &percorso, const std::vector<Campo> &campi, const QString &filtro,
                                   const Annulla *annulla, const Progresso &progresso) {
    Lettura letta;
    ArchivioDVD archivio;
    archivio.subApriArchivio(percorso);
    // Capped at the largest qint32, since rows are indexed as qint32.
    const qint64 conta = std::min<qint64>(archivio.subContaSchede(), std::numeric_limits<qint32>::max());
    int utili = 1;
    for (Campo c : campi) {
        letta.classifiche.emplace_back(c);
        letta.classifiche.back().riserva(conta);
        // Only the bytes that the furthest requested field needs are read from each record.
        utili = std::max(utili, info(c).offset + 1 + info(c).capacita);
    }
    std::optional<QByteArray> ago;
    letta.filtro = filtro;
    if (!filtro.isEmpty()) {
        // With a filter, the bytes of every filter field are needed instead.
        utili = kByteFiltro;
        ago = piegaTesto(filtro);
        // dentro is sized only when there is a filter. A filter that cannot be folded leaves every
        // flag at 0.
        letta.dentro.assign(std::size_t(conta), 0);
    }
    // The second half's ranks are built apart, then put after the first's.
    std::vector<Classifica> seconde;
    for (Campo c : campi)
        seconde.emplace_back(c);
    const bool finita = scorriInDue(
        archivio, conta, utili, annulla,
        [&](const VistaScheda &v, qint64 n, int meta) {
            // The two halves feed separate Classifica objects, so the threads share no ranking
            // state, and flags are written by record.
            for (std::size_t k = 0; k < campi.size(); ++k)
                (meta == 0 ? letta.classifiche : seconde)[k].aggiungi(grezzoTrim(v, campi[k]));
            if (ago && contiene(v, *ago))
                letta.dentro[std::size_t(n - 1)] = 1;
        },
        [&](qint64 lette) {
            if (progresso)
                progresso(lette, conta);
        });
    if (!finita)
        return std::nullopt;
    // The second half is appended after the first, so record order matches the file.
    for (std::size_t k = 0; k < campi.size(); ++k)
        letta.classifiche[k].accoda(std::move(seconde[k]));
    archivio.subChiudiArchivio();
    // Ranking every distinct text can be slow, so cancellation is checked before each field.
    for (Classifica &c : letta.classifiche) {
        if (annulla && annulla->load(std::memory_order_relaxed))
            return std::nullopt;
        c.concludi();
    }
    letta.conta = conta;
    return letta;
}

// Asks every job to stop, then waits for all of them, so no thread outlives this object.
Lavori::~Lavori() {
    for (Lavoro &l : m_lavori)
        l.annullato->store(true);
    for (Lavoro &l : m_lavori)
        l.filo.join();
}

// compito runs on a new thread with its cancel flag and returns a delivery function. That function
// runs on contesto's thread, queued, and only if the job is still awaited then. The returned
// number identifies the job for annulla and inCorso.
quint64 Lavori::avviaQui(QObject *contesto, std::function<std::function<void()>(const Annulla &)> compito) {
    // Reaps finished threads so the list does not grow with each job.
    raccogli();
    const quint64 numero = m_prossimo++;
    Lavoro l{numero, std::make_shared<Annulla>(false), std::make_shared<std::atomic<bool>>(false), {}};
    m_attesi.push_back(numero);
    // The context outlives the thread (this object, which waits for it, belongs to the context); the result
    // is handed over only while it is still awaited.
    l.filo =
        std::thread([this, contesto, numero, compito = std::move(compito), annullato = l.annullato, finito = l.finito] {
            std::function<void()> consegna;
            // An empty delivery function means there is nothing to hand over.
            consegna = compito(*annullato);
            if (consegna && !annullato->load())
                QMetaObject::invokeMethod(
                    contesto,
                    [this, numero, consegna] {
                        // Dropped if annulla was called, or the job was otherwise removed from the
                        // awaited list, after the delivery was queued.
                        if (!inCorso(numero))
                            return;
                        // No longer awaited once delivered, so inCorso turns false before consegna
                        // runs.
                        std::erase(m_attesi, numero);
                        raccogli();
                        consegna();
                    },
                    Qt::QueuedConnection);
            // Set last, so raccogli joins only threads that are about to end, and the join returns
            // promptly.
            finito->store(true);
        });
    m_lavori.push_back(std::move(l));
    return numero;
}

// Number 0 never names a job.
void Lavori::annulla(quint64 numero) {
    if (numero == 0)
        return;
    // Removing the job from the awaited list also drops a delivery that is already queued.
    std::erase(m_attesi, numero);
    for (Lavoro &l : m_lavori)
        if (l.numero == numero)
            l.annullato->store(true);
}

bool Lavori::inCorso(quint64 numero) const {
    return numero != 0 && std::find(m_attesi.begin(), m_attesi.end(), numero) != m_attesi.end();
}

// Joins and removes every thread whose job has set finito; the rest are left running.
void Lavori::raccogli() {
    for (auto it = m_lavori.begin(); it != m_lavori.end();) {
        if (it->finito->load()) {
            it->filo.join();
            it = m_lavori.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Elenco
