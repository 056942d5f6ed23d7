#include "Ricerca.h"

#include "Testo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

void componiRiga(const std::array<QByteArrayView, 4> &pezzi, QByteArray &dest) {
    const qsizetype prima = dest.size();
    const qsizetype lunghezza =
        kLarghezzaTitolo + 2 * kLarghezzaNome + kRegista.size() + kAttore.size() + kAnno.size() + pezzi[3].size();
    Testo::riservaPer(dest, lunghezza);
    dest.resize(prima + lunghezza);
    char *p = dest.data() + prima;
    auto copia = [&p](QByteArrayView byte) {
        std::memcpy(p, byte.data(), byte.size());
        p += byte.size();
    };
    const QByteArrayView separatori[] = {kRegista, kAttore, kAnno};
    for (int i = 0; i < 4; ++i) {
        copia(pezzi[i]);
        if (kLarghezze[i] >= 0) {
            std::memset(p, ' ', kLarghezze[i] - pezzi[i].size());
            p += kLarghezze[i] - pezzi[i].size();
        }
        if (i < 3)
            copia(separatori[i]);
    }
}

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

void Risultati::aggiungi(const VistaScheda &scheda, qint64 posizione) {
    const std::array<QByteArrayView, 4> pezzi = pezziRiga(scheda);
    const auto &rango = tabellaOrdine().rango;
    std::uint64_t chiave = 0;
    for (qsizetype i = 0; i < 8; ++i)
        chiave = (chiave << 8) | rango[static_cast<unsigned char>(i < pezzi[0].size() ? pezzi[0][i] : ' ')];
    Riga r{chiave, m_dati.size(), posizione, {}};
    for (int i = 0; i < 4; ++i) {
        r.lunghezze[i] = static_cast<std::uint8_t>(pezzi[i].size());
        Testo::riservaPer(m_dati, pezzi[i].size());
        m_dati.append(pezzi[i]);
    }
    m_righe.push_back(r);
}

int Risultati::confronta(const Riga &a, const Riga &b) const {
    if (a.chiave != b.chiave)
        return a.chiave < b.chiave ? -1 : 1;
    const auto *dati = reinterpret_cast<const unsigned char *>(m_dati.constData());
    const unsigned char *x = dati + a.inizio;
    const unsigned char *y = dati + b.inizio;
    // The separators between the columns are the same in every line, so the columns decide.
    for (int i = 0; i < 4; ++i) {
        if (const int c = confrontaColonna(x, a.lunghezze[i], y, b.lunghezze[i], kLarghezze[i] >= 0))
            return c;
        x += a.lunghezze[i];
        y += b.lunghezze[i];
    }
    return 0;
}

namespace {

// The distinct texts of one column of the lines, each with an id, and then their dense ranks in list order.
class TestiColonna final {
public:
    explicit TestiColonna(std::size_t righe) {
        std::size_t n = 16;
        while (n < 2 * righe)
            n *= 2;
        m_posti.assign(n, 0);
    }

    std::uint32_t id(QByteArrayView testo) {
        // FNV-1a; open addressing in a table at most half full.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : testo)
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        const std::size_t maschera = m_posti.size() - 1;
        for (std::size_t i = h & maschera;; i = (i + 1) & maschera) {
            if (m_posti[i] == 0) {
                m_testi.push_back(testo);
                m_posti[i] = static_cast<std::uint32_t>(m_testi.size());
                return m_posti[i] - 1;
            }
            if (m_testi[m_posti[i] - 1] == testo)
                return m_posti[i] - 1;
        }
    }

    // The rank of each id: texts equal in list order share one.
    std::vector<std::uint32_t> ranghi(bool riempita) const {
        std::vector<std::uint32_t> ordine(m_testi.size());
        for (std::uint32_t i = 0; i < ordine.size(); ++i)
            ordine[i] = i;
        auto confronto = [this, riempita](std::uint32_t a, std::uint32_t b) {
            const QByteArrayView x = m_testi[a], y = m_testi[b];
            return confrontaColonna(reinterpret_cast<const unsigned char *>(x.data()), int(x.size()),
                                    reinterpret_cast<const unsigned char *>(y.data()), int(y.size()), riempita);
        };
        std::sort(ordine.begin(), ordine.end(), [&](std::uint32_t a, std::uint32_t b) { return confronto(a, b) < 0; });
        std::vector<std::uint32_t> rango(m_testi.size());
        std::uint32_t r = 0;
        for (std::size_t k = 0; k < ordine.size(); ++k) {
            if (k > 0 && confronto(ordine[k - 1], ordine[k]) != 0)
                ++r;
            rango[ordine[k]] = r;
        }
        return rango;
    }

private:
    std::vector<std::uint32_t> m_posti; // id + 1; 0 is free
    std::vector<QByteArrayView> m_testi;
};

} // namespace

void Risultati::ordina() {
    // A collection holds few distinct titles, directors, actors and years, and thousands of lines share their
    // first characters: each column's distinct texts are put in list order once, and the lines are sorted by
    // the four ranks. Equal lines keep their file order.
    const std::size_t n = m_righe.size();
    std::array<TestiColonna, 4> colonne{TestiColonna(n), TestiColonna(n), TestiColonna(n), TestiColonna(n)};
    struct Chiave {
        std::uint64_t alta, bassa; // the ids of the four texts, then their ranks
        std::uint32_t riga;
    };
    std::vector<Chiave> chiavi(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Riga &r = m_righe[i];
        std::array<std::uint32_t, 4> id;
        qsizetype da = r.inizio;
        for (int c = 0; c < 4; ++c) {
            id[c] = colonne[c].id(QByteArrayView(m_dati.constData() + da, r.lunghezze[c]));
            da += r.lunghezze[c];
        }
        chiavi[i] = {(std::uint64_t(id[0]) << 32) | id[1], (std::uint64_t(id[2]) << 32) | id[3], std::uint32_t(i)};
    }
    std::array<std::vector<std::uint32_t>, 4> ranghi;
    for (int c = 0; c < 4; ++c)
        ranghi[c] = colonne[c].ranghi(kLarghezze[c] >= 0);
    for (Chiave &k : chiavi) {
        k.alta = (std::uint64_t(ranghi[0][k.alta >> 32]) << 32) | ranghi[1][k.alta & 0xffffffffu];
        k.bassa = (std::uint64_t(ranghi[2][k.bassa >> 32]) << 32) | ranghi[3][k.bassa & 0xffffffffu];
    }
    std::sort(chiavi.begin(), chiavi.end(), [](const Chiave &a, const Chiave &b) {
        if (a.alta != b.alta)
            return a.alta < b.alta;
        if (a.bassa != b.bassa)
            return a.bassa < b.bassa;
        return a.riga < b.riga;
    });
    std::vector<Riga> ordinate;
    ordinate.reserve(n);
    for (const Chiave &k : chiavi)
        ordinate.push_back(m_righe[k.riga]);
    m_righe = std::move(ordinate);
}

Provenienza Risultati::provenienza(qsizetype i) const {
    // Lines equal with case counting are equal in list order too, so they all lie in the run of lines around
    // i that the order cannot tell apart; lines differing only in case may stand between them.
    const Riga &cercata = m_righe[std::size_t(i)];
    QByteArray testo, altro;
    riga(i, testo);
    qint64 ultima = cercata.posizione;
    auto guarda = [&](qsizetype j) {
        const Riga &r = m_righe[std::size_t(j)];
        if (confronta(r, cercata) != 0)
            return false;
        riga(j, altro);
        if (altro == testo)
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

void Risultati::riga(qsizetype i, QByteArray &dest) const {
    dest.clear();
    const Riga &r = m_righe[i];
    std::array<QByteArrayView, 4> pezzi;
    qsizetype da = r.inizio;
    for (int c = 0; c < 4; ++c) {
        pezzi[c] = QByteArrayView(m_dati.constData() + da, r.lunghezze[c]);
        da += r.lunghezze[c];
    }
    componiRiga(pezzi, dest);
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
    Risultati risultati;
    const qint64 conta = archivio.subContaSchede();
    risultati.riserva(conta);
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda scheda = archivio.leggiVista(n);
        if (criteri.corrisponde(scheda))
            risultati.aggiungi(scheda, n);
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
