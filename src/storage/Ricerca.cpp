#include "Ricerca.h"

#include "Testo.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

namespace Ricerca {

namespace {

struct TabellaMinuscole {
    std::array<unsigned char, 256> t{};
    constexpr TabellaMinuscole() {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + 32 : i);
    }
};
constexpr TabellaMinuscole kMinuscole;

} // namespace

// Case folding of A-Z on the code-page bytes gives the same answer as on the decoded text: the code page
// keeps A-Z at their ASCII values and every other byte decodes to a distinct non-A-Z character.
bool contieneAZ(QByteArrayView testo, QByteArrayView ago) {
    if (ago.size() > testo.size())
        return false;
    // A stored field fits the stack buffer; any longer text is folded on the heap.
    unsigned char locale[256];
    QByteArray lungo;
    unsigned char *abbassato = locale;
    if (testo.size() > qsizetype(sizeof locale)) {
        lungo.resize(testo.size());
        abbassato = reinterpret_cast<unsigned char *>(lungo.data());
    }
    const auto *sorgente = reinterpret_cast<const unsigned char *>(testo.data());
    for (qsizetype i = 0; i < testo.size(); ++i)
        abbassato[i] = kMinuscole.t[sorgente[i]];
    return QByteArrayView(abbassato, testo.size()).indexOf(ago) >= 0;
}

namespace {

// Rank of each code-page byte in list order: its character with a-z folded to A-Z, by UTF-16 code.
struct TabellaOrdine {
    std::array<unsigned char, 256> rango{};
    TabellaOrdine() {
        std::array<char16_t, 256> chiave{};
        for (int b = 0; b < 256; ++b)
            chiave[b] = Testo::maiuscolaAZ(Testo::carattereCp1252(static_cast<unsigned char>(b)));
        std::array<char16_t, 256> ordinate = chiave;
        std::sort(ordinate.begin(), ordinate.end());
        const auto fine = std::unique(ordinate.begin(), ordinate.end());
        // Dense ranks, so a and A share one.
        for (int b = 0; b < 256; ++b)
            rango[b] =
                static_cast<unsigned char>(std::lower_bound(ordinate.begin(), fine, chiave[b]) - ordinate.begin());
    }
};

const TabellaOrdine &tabellaOrdine() {
    static const TabellaOrdine t;
    return t;
}

} // namespace

void Criteri::imposta(Campo campo, const QString &testo) {
    if (std::find(kCampiFiltro.begin(), kCampiFiltro.end(), campo) == kCampiFiltro.end())
        return;
    std::erase_if(m_filtri, [campo](const Filtro &f) { return f.campo == campo; });
    // A blank filter takes no part: it never matches and is not counted.
    if (!Testo::subTrim(testo).isEmpty()) {
        const QString minuscolo = Testo::minuscoleAZ(testo);
        m_filtri.push_back({campo, Testo::aCp1252(minuscolo), !Testo::rappresentabile(minuscolo)});
    }
    m_nonVuoti = static_cast<int>(m_filtri.size());
}

int Criteri::byteNecessari() const {
    int fine = 0;
    auto comprendi = [&fine](Campo c) { fine = std::max(fine, info(c).offset + 1 + info(c).capacita); };
    for (const Campo c : {Campo::Titolo, Campo::Regista, Campo::Protagonista, Campo::Anno})
        comprendi(c);
    for (const Filtro &f : m_filtri)
        comprendi(f.campo);
    return fine;
}

bool Criteri::corrisponde(const VistaScheda &scheda) const {
    for (const Filtro &f : m_filtri)
        if (f.impossibile || !contieneAZ(scheda.grezzo(f.campo), f.ago))
            return false;
    return true;
}

namespace {

constexpr QByteArrayView kRegista = "  Regista: ";
constexpr QByteArrayView kAttore = "  Attore: ";
constexpr QByteArrayView kAnno = "  Anno: ";
constexpr std::array<int, 4> kLarghezze = {kLarghezzaTitolo, kLarghezzaNome, kLarghezzaNome, -1};
constexpr std::array<Campo, 4> kCampiRiga = {Campo::Titolo, Campo::Regista, Campo::Protagonista, Campo::Anno};

// The four texts of a line: trimmed, cut to their column (the year is not cut).
std::array<QByteArrayView, 4> pezziRiga(const VistaScheda &scheda) {
    std::array<QByteArrayView, 4> pezzi;
    for (int i = 0; i < 4; ++i) {
        const QByteArrayView t = Testo::trimByte(scheda.grezzo(kCampiRiga[i]));
        pezzi[i] = kLarghezze[i] < 0 ? t : t.first(std::min<qsizetype>(t.size(), kLarghezze[i]));
    }
    return pezzi;
}

constexpr qsizetype kParteFissa =
    kLarghezzaTitolo + 2 * kLarghezzaNome + kRegista.size() + kAttore.size() + kAnno.size();
// What follows each column in a line.
constexpr std::array<QByteArrayView, 4> kDopo = {kRegista, kAttore, kAnno, ""};
// A blank run of this length covers any column's padding; a column is laid out with this much room to spare.
constexpr qsizetype kMargine = 64;
static_assert(kLarghezzaTitolo <= kMargine && kLarghezzaNome <= kMargine);

// Lays column c out at p: its text written by `copia` (which returns where it ended), the padding to the
// column's width, and what follows it. The padding is a run of fixed length, cheaper than one of the exact
// length, which what follows overwrites.
template <typename Copia> char *colonna(char *p, int c, QByteArrayView testo, Copia copia) {
    p = copia(p, testo);
    if (kLarghezze[c] >= 0) {
        std::memset(p, ' ', std::size_t(kMargine));
        p += kLarghezze[c] - testo.size();
    }
    std::memcpy(p, kDopo[c].data(), std::size_t(kDopo[c].size()));
    return p + kDopo[c].size();
}

char *copiaCp1252(char *p, QByteArrayView testo) {
    if (!testo.isEmpty())
        std::memcpy(p, testo.data(), std::size_t(testo.size()));
    return p + testo.size();
}

void componiRiga(const std::array<QByteArrayView, 4> &pezzi, QByteArray &dest) {
    const qsizetype prima = dest.size();
    const qsizetype lunghezza = kParteFissa + pezzi[3].size();
    Testo::riservaPer(dest, lunghezza + kMargine);
    dest.resize(prima + lunghezza + kMargine);
    char *p = dest.data() + prima;
    for (int c = 0; c < 4; ++c)
        p = colonna(p, c, pezzi[c], copiaCp1252);
    dest.truncate(prima + lunghezza);
}

// The most bytes a line takes in UTF-8 with its newline: a character takes up to three.
constexpr qsizetype kMassimaRigaUtf8 =
    kParteFissa + 1 + 2 * (kLarghezzaTitolo + 2 * kLarghezzaNome) + 3 * kCampi[std::size_t(Campo::Anno)].capacita;

// Compares two column texts in list order; a column with a width is padded with blanks to it.
int confrontaColonna(const unsigned char *a, int la, const unsigned char *b, int lb, bool riempita) {
    const auto &rango = tabellaOrdine().rango;
    const int n = std::min(la, lb);
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i] && rango[a[i]] != rango[b[i]])
            return rango[a[i]] < rango[b[i]] ? -1 : 1;
    if (la == lb)
        return 0;
    if (!riempita)
        return la < lb ? -1 : 1;
    // The shorter text goes on with blanks.
    const unsigned char *lungo = la > lb ? a : b;
    const int segno = la > lb ? 1 : -1;
    const unsigned char spazio = rango[static_cast<unsigned char>(' ')];
    for (int i = n; i < std::max(la, lb); ++i)
        if (rango[lungo[i]] != spazio)
            return rango[lungo[i]] < spazio ? -segno : segno;
    return 0;
}

} // namespace

void rigaRisultatoGrezza(const VistaScheda &scheda, QByteArray &dest) {
    componiRiga(pezziRiga(scheda), dest);
}

QString subRigaRisultato(const VistaScheda &scheda) {
    QByteArray riga;
    rigaRisultatoGrezza(scheda, riga);
    return Testo::daCp1252(riga);
}

namespace {

// A hash of a text read eight bytes at a time, seeded per process so no stored text can be made to collide.
std::uint64_t impronta(QByteArrayView testo) {
    static const std::uint64_t seme = QRandomGenerator::global()->generate64() | 1;
    std::uint64_t h = seme ^ (std::uint64_t(testo.size()) * 0x9e3779b97f4a7c15ull);
    const char *p = testo.data();
    qsizetype resto = testo.size();
    auto mescola = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    };
    for (; resto >= 8; resto -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        mescola(w);
    }
    if (resto > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, std::size_t(resto));
        mescola(w);
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 29);
}

} // namespace

void Risultati::Colonna::ingrandisci() {
    m_posti.assign(std::max<std::size_t>(64, 2 * m_posti.size()), 0);
    const std::size_t maschera = m_posti.size() - 1;
    for (std::uint32_t k = 0; k < quanti(); ++k) {
        std::size_t i = m_impronte[k] & maschera;
        while (m_posti[i] != 0)
            i = (i + 1) & maschera;
        m_posti[i] = k + 1;
    }
}

std::uint32_t Risultati::Colonna::numero(QByteArrayView t) {
    // Open addressing in a table at most half full.
    if (2 * (std::size_t(quanti()) + 1) > m_posti.size())
        ingrandisci();
    const std::uint64_t h = impronta(t);
    const std::size_t maschera = m_posti.size() - 1;
    for (std::size_t i = h & maschera;; i = (i + 1) & maschera) {
        const std::uint32_t posto = m_posti[i];
        if (posto == 0) {
            m_testi.append(t);
            m_inizi.push_back(std::uint32_t(m_testi.size()));
            m_impronte.push_back(h);
            m_posti[i] = quanti();
            return quanti() - 1;
        }
        if (m_impronte[posto - 1] == h && testo(posto - 1) == t)
            return posto - 1;
    }
}

void Risultati::Colonna::classifica(bool riempita) {
    std::vector<std::uint32_t> ordine(quanti());
    for (std::uint32_t k = 0; k < ordine.size(); ++k)
        ordine[k] = k;
    auto confronto = [this, riempita](std::uint32_t a, std::uint32_t b) {
        const QByteArrayView x = testo(a), y = testo(b);
        return confrontaColonna(reinterpret_cast<const unsigned char *>(x.data()), int(x.size()),
                                reinterpret_cast<const unsigned char *>(y.data()), int(y.size()), riempita);
    };
    std::sort(ordine.begin(), ordine.end(), [&](std::uint32_t a, std::uint32_t b) { return confronto(a, b) < 0; });
    m_ranghi.assign(ordine.size(), 0);
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < ordine.size(); ++k) {
        if (k > 0 && confronto(ordine[k - 1], ordine[k]) != 0)
            ++r;
        m_ranghi[ordine[k]] = r;
    }
    m_quantiRanghi = ordine.empty() ? 0 : r + 1;
}

void Risultati::aggiungi(const VistaScheda &scheda, qint64 posizione) {
    const std::array<QByteArrayView, 4> pezzi = pezziRiga(scheda);
    Riga r{{}, posizione};
    for (int c = 0; c < 4; ++c)
        r.numeri[c] = m_colonne[c].numero(pezzi[c]);
    (m_seguito.empty() ? m_righe : m_seguito).push_back(r);
    m_ordine.clear();
    m_cellePronte = false;
}

void Risultati::accoda(Risultati &&altra) {
    std::array<std::vector<std::uint32_t>, 4> numeri;
    for (int c = 0; c < 4; ++c) {
        numeri[c].resize(altra.m_colonne[c].quanti());
        for (std::uint32_t k = 0; k < numeri[c].size(); ++k)
            numeri[c][k] = m_colonne[c].numero(altra.m_colonne[c].testo(k));
    }
    auto rinumera = [&numeri](std::vector<Riga> &righe) {
        for (Riga &r : righe)
            for (int c = 0; c < 4; ++c)
                r.numeri[c] = numeri[c][r.numeri[c]];
    };
    rinumera(altra.m_righe);
    rinumera(altra.m_seguito);
    // Its lines are taken over where they lie: copied, they would fill memory not touched yet, which costs more
    // than the copy itself.
    if (m_seguito.empty() && altra.m_seguito.empty()) {
        m_seguito = std::move(altra.m_righe);
    } else {
        // More than two readers: all in one part, in file order.
        for (std::vector<Riga> *parte : {&m_seguito, &altra.m_righe, &altra.m_seguito})
            m_righe.insert(m_righe.end(), parte->begin(), parte->end());
        m_seguito = {};
        std::stable_sort(m_righe.begin(), m_righe.end(),
                         [](const Riga &x, const Riga &y) { return x.posizione < y.posizione; });
    }
    m_ordine.clear();
    m_cellePronte = false;
}

bool Risultati::pari(const Riga &a, const Riga &b) const {
    for (int c = 0; c < 4; ++c)
        if (m_colonne[c].rango(a.numeri[c]) != m_colonne[c].rango(b.numeri[c]))
            return false;
    return true;
}

namespace {

int bitPer(std::uint64_t valori) {
    int bit = 0;
    while (bit < 64 && (valori - 1) >> bit)
        ++bit;
    return valori <= 1 ? 0 : bit;
}

// Sorts numbers by their bits from `da` up to `a`, keeping the order of those equal in them: a counting pass
// for each 11 bits, skipped where every number has the same ones. `altri` is the room the passes write into.
void ordinaPerBit(std::vector<std::uint64_t> &numeri, std::vector<std::uint64_t> &altri, int da, int a) {
    constexpr int kCifra = 11;
    for (int spostamento = da; spostamento < a; spostamento += kCifra) {
        const std::uint64_t maschera = (std::uint64_t(1) << std::min(kCifra, a - spostamento)) - 1;
        std::array<std::size_t, std::size_t(1) << kCifra> posti{};
        for (const std::uint64_t x : numeri)
            ++posti[(x >> spostamento) & maschera];
        if (std::find(posti.begin(), posti.end(), numeri.size()) != posti.end())
            continue;
        std::size_t inizio = 0;
        for (std::size_t &posto : posti)
            inizio += std::exchange(posto, inizio);
        altri.resize(numeri.size());
        for (const std::uint64_t x : numeri)
            altri[posti[(x >> spostamento) & maschera]++] = x;
        numeri.swap(altri);
    }
}

} // namespace

void Risultati::ordina() {
    // Each column's distinct texts are put in list order once; the lines are then sorted by four ranks, and
    // equal lines by file order. Most collections fit the ranks and the line's index in one
    // number, sorted as such.
    for (int c = 0; c < 4; ++c)
        m_colonne[c].classifica(kLarghezze[c] >= 0);
    const std::size_t n = std::size_t(size());
    std::array<int, 4> bit;
    int totale = bitPer(n);
    for (int c = 0; c < 4; ++c)
        totale += bit[c] = bitPer(m_colonne[c].ranghi());
    // The lines in file order: each reader's lines are in file order, and their positions interleave them.
    auto inOrdineDiFile = [this](auto &&fai) {
        const std::size_t nr = m_righe.size(), ns = m_seguito.size();
        for (std::size_t i = 0, j = 0; i < nr || j < ns;) {
            if (j < ns && (i == nr || m_seguito[j].posizione < m_righe[i].posizione))
                fai(nr + j++);
            else
                fai(i++);
        }
    };
    std::vector<std::uint64_t> ordine(n);
    if (totale <= 64) {
        // The sort's second array is touched for the first time on another thread while the keys are made here:
        // fresh memory is slow to touch.
        std::vector<std::uint64_t> altri;
        std::thread preparazione;
        if (n >= std::size_t(kSchedeInParallelo))
            preparazione = std::thread([&altri, n] {
                try {
                    altri.resize(n);
                } catch (...) {
                    // Left empty: the sort asks again, on this thread, and reports the failure there.
                }
            });
        const int bitIndice = bitPer(n);
        std::size_t t = 0;
        inOrdineDiFile([&](std::size_t k) {
            std::uint64_t chiave = 0;
            for (int c = 0; c < 4; ++c)
                chiave = bit[c] == 0 ? chiave : (chiave << bit[c]) | m_colonne[c].rango(aggiunta(k).numeri[c]);
            ordine[t++] = bitIndice == 0 ? chiave : (chiave << bitIndice) | k;
        });
        // A sort that keeps the order of equal keys, so lines equal in list order stay in file order.
        if (preparazione.joinable())
            preparazione.join();
        ordinaPerBit(ordine, altri, bitIndice, totale);
        const std::uint64_t maschera = bitIndice == 0 ? 0 : (~std::uint64_t(0) >> (64 - bitIndice));
        for (std::uint64_t &k : ordine)
            k &= maschera;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            ordine[i] = i;
        std::sort(ordine.begin(), ordine.end(), [this](std::uint64_t a, std::uint64_t b) {
            const Riga &x = aggiunta(a), &y = aggiunta(b);
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t rx = m_colonne[c].rango(x.numeri[c]), ry = m_colonne[c].rango(y.numeri[c]);
                if (rx != ry)
                    return rx < ry;
            }
            return x.posizione != y.posizione ? x.posizione < y.posizione : a < b;
        });
    }
    m_ordine = std::move(ordine);
}

Provenienza Risultati::provenienza(qsizetype i) const {
    // Lines equal with case counting hold the same texts, so the same numbers; they are equal in list order
    // too, so they all lie in the run of lines around i that the order cannot tell apart (lines differing only
    // in case may stand between them). Before ordina there is no such run: the line alone.
    const Riga &cercata = rigaN(i);
    qint64 ultima = cercata.posizione;
    if (m_ordine.empty())
        return {ultima, m_conta};
    auto guarda = [&](qsizetype j) {
        const Riga &r = rigaN(j);
        if (!pari(r, cercata))
            return false;
        if (r.numeri == cercata.numeri)
            ultima = std::max(ultima, r.posizione);
        return true;
    };
    for (qsizetype j = i - 1; j >= 0 && guarda(j); --j) {
    }
    for (qsizetype j = i + 1; j < size() && guarda(j); ++j) {
    }
    return {ultima, m_conta};
}

qsizetype Risultati::trova(const QString &testo, qsizetype inizio, bool provaInizio) const {
    const QString minuscolo = Testo::minuscoleAZ(testo);
    const qsizetype n = size();
    // A character outside the code page can be in no line.
    if (minuscolo.isEmpty() || n == 0 || !Testo::rappresentabile(minuscolo))
        return -1;
    const QByteArray ago = Testo::aCp1252(minuscolo);
    inizio = std::clamp<qsizetype>(inizio, 0, n - 1);
    QByteArray linea;
    // Not tested first, the start line is tested last, after the wrap.
    for (qsizetype passo = provaInizio ? 0 : 1; passo <= n; ++passo) {
        const qsizetype i = (inizio + passo) % n;
        riga(i, linea);
        if (contieneAZ(linea, ago))
            return i;
    }
    return -1;
}

std::array<QByteArrayView, 4> Risultati::pezzi(qsizetype i) const {
#if defined(__GNUC__)
    // Lines are built one after the other in list order, which jumps about in memory: the line a few ahead is
    // fetched meanwhile.
    if (!m_ordine.empty() && i + 8 < size())
        __builtin_prefetch(&aggiunta(m_ordine[std::size_t(i) + 8]));
#endif
    const Riga &r = rigaN(i);
    std::array<QByteArrayView, 4> testi;
    for (int c = 0; c < 4; ++c)
        testi[c] = m_colonne[c].testo(r.numeri[c]);
    return testi;
}

void Risultati::riga(qsizetype i, QByteArray &dest) const {
    // Emptied, not cleared: the room is kept for the next line.
    dest.resize(0);
    componiRiga(pezzi(i), dest);
}

void Risultati::preparaCelle() {
    if (m_cellePronte)
        return;
    m_cellePronte = true;
    const std::size_t righe = std::size_t(size());
    for (int c = 0; c < 4; ++c) {
        const Colonna &col = m_colonne[c];
        Celle &celle = m_celle[c];
        qsizetype piuLungo = 0;
        for (std::uint32_t k = 0; k < col.quanti(); ++k)
            piuLungo = std::max(piuLungo, col.testo(k).size());
        // Room for the longest text in UTF-8 and its padding run, rounded up for whole-word copies.
        const std::size_t passo = std::size_t(3 * piuLungo + kMargine + kDopo[c].size() + 15) & ~std::size_t(15);
        // Laying a text out once pays when it serves several lines, and as long as its room is small: fresh
        // memory is slow to touch.
        if (col.quanti() == 0 || 4 * std::size_t(col.quanti()) > righe || col.quanti() * passo > (1u << 18))
            continue;
        celle.passo = passo;
        celle.byte.resize(col.quanti() * passo);
        celle.lunghezze.resize(col.quanti());
        for (std::uint32_t k = 0; k < col.quanti(); ++k) {
            char *inizio = celle.byte.data() + k * passo;
            celle.lunghezze[k] = std::uint16_t(colonna(inizio, c, col.testo(k), Testo::scriviUtf8) - inizio);
        }
    }
}

void Risultati::aggiungiRigheUtf8(qsizetype da, qsizetype a, QByteArray &dest) {
    preparaCelle();
    da = std::max<qsizetype>(da, 0);
    a = std::min(a, size());
    std::size_t margine = kMargine;
    for (const Celle &celle : m_celle)
        margine = std::max(margine, celle.passo);
    // The lines lie about in memory in list order: their numbers are gathered a group at a time in a short
    // loop, whose reads the processor overlaps, before the lines are built from the copies.
    constexpr qsizetype kGruppo = 256;
    std::array<Riga, kGruppo> copie;
    for (qsizetype inizio = da; inizio < a; inizio += kGruppo) {
        const qsizetype quante = std::min(kGruppo, a - inizio);
        for (qsizetype k = 0; k < quante; ++k)
            copie[std::size_t(k)] = rigaN(inizio + k);
        const qsizetype prima = dest.size();
        const qsizetype massimo = quante * kMassimaRigaUtf8 + qsizetype(margine);
        Testo::riservaPer(dest, massimo);
        dest.resize(prima + massimo);
        char *p = dest.data() + prima;
        for (qsizetype k = 0; k < quante; ++k) {
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t numero = copie[std::size_t(k)].numeri[c];
                const Celle &celle = m_celle[c];
                if (celle.passo > 0) {
                    std::memcpy(p, celle.byte.data() + numero * celle.passo, celle.passo);
                    p += celle.lunghezze[numero];
                } else {
                    p = colonna(p, c, m_colonne[c].testo(numero), Testo::scriviUtf8);
                }
            }
            *p++ = '\n';
        }
        dest.truncate(p - dest.constData());
    }
}

QString Risultati::testo(qsizetype i) const {
    QByteArray byte;
    riga(i, byte);
    return Testo::daCp1252(byte);
}

QStringList Risultati::elenco() const {
    QStringList righe;
    righe.reserve(size());
    QByteArray byte;
    for (qsizetype i = 0; i < size(); ++i) {
        riga(i, byte);
        righe.append(Testo::daCp1252(byte));
    }
    return righe;
}

Risultati cerca(ArchivioDVD &archivio, const Criteri &criteri) {
    const qint64 conta = archivio.subContaSchede();
    const int utili = criteri.byteNecessari();
    auto scorri = [&](qint64 da, qint64 a, Risultati &risultati) {
        archivio.scorri(da, a, utili, [&](const VistaScheda &scheda, qint64 n) {
            if (criteri.corrisponde(scheda))
                risultati.aggiungi(scheda, n);
        });
    };
    Risultati risultati;
    // A large collection is read by two threads at once: copying the file out of the system's cache is most
    // of the work, and the second core does half of it. Each takes the next piece of the file when done with
    // its own, so a core slowed by other work does less.
    if (conta >= kSchedeInParallelo) {
        std::atomic<qint64> prossima{1};
        auto leggiPezzi = [&](Risultati &dove) {
            try {
                for (qint64 da = prossima.fetch_add(kSchedePerPezzo); da <= conta;
                     da = prossima.fetch_add(kSchedePerPezzo))
                    scorri(da, std::min(conta, da + kSchedePerPezzo - 1), dove);
            } catch (...) {
                // The other thread stops at its next piece.
                prossima = conta + 1;
                throw;
            }
        };
        // Room is only taken, not touched, until lines fill it; a thread that reads more grows its own.
        Risultati seconda;
        risultati.riserva(conta / 2 + 16 * kSchedePerPezzo);
        seconda.riserva(conta / 2 + 16 * kSchedePerPezzo);
        std::exception_ptr errore;
        std::thread altra([&] {
            try {
                leggiPezzi(seconda);
            } catch (...) {
                errore = std::current_exception();
            }
        });
        try {
            leggiPezzi(risultati);
        } catch (...) {
            altra.join();
            throw;
        }
        altra.join();
        if (errore)
            std::rethrow_exception(errore);
        risultati.accoda(std::move(seconda));
    } else {
        risultati.riserva(conta);
        scorri(1, conta, risultati);
    }
    risultati.setConta(conta);
    risultati.ordina();
    return risultati;
}

QStringList subCerca(ArchivioDVD &archivio, const Criteri &criteri) {
    return cerca(archivio, criteri).elenco();
}

namespace {

// Whether the record gives the searched line, compared trimmed and exactly.
bool daLaRiga(const VistaScheda &vista, const QByteArray &cercata, QByteArray &costruita) {
    costruita.clear();
    rigaRisultatoGrezza(vista, costruita);
    return Testo::trimByte(costruita) == cercata;
}

} // namespace

qint64 subPosizioneRichiamo(ArchivioDVD &archivio, const QString &riga, Provenienza da, SchedaDVD *scheda) {
    const QString cercata = Testo::subTrim(riga);
    // A character outside the code page can be in no record's line; reading goes on so faults still show.
    const bool possibile = Testo::rappresentabile(cercata);
    const QByteArray byte = Testo::aCp1252(cercata);
    qint64 trovata = 0;
    QByteArray costruita;
    auto prova = [&](qint64 n) {
        const VistaScheda vista = archivio.leggiVista(n);
        if (!daLaRiga(vista, byte, costruita) || !possibile)
            return false;
        trovata = n;
        if (scheda)
            *scheda = SchedaDVD::daByte(vista.dati());
        return true;
    };
    const qint64 conta = archivio.subContaSchede();
    if (da.posizione > 0 && da.posizione <= conta) {
        // Records appended since the search come later in file order than any it saw.
        for (qint64 n = std::max(da.conta, da.posizione) + 1; n <= conta; ++n)
            prova(n);
        if (trovata > 0 || prova(da.posizione))
            return trovata;
    }
    for (qint64 n = 1; n <= conta; ++n)
        prova(n);
    return trovata;
}

} // namespace Ricerca
