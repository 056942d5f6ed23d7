#include "Ricerca.h"

#include "Testo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Ricerca {

namespace {

struct TabellaMinuscole {
    std::array<unsigned char, 256> t{};
    constexpr TabellaMinuscole()
    {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + 32 : i);
    }
};
constexpr TabellaMinuscole kMinuscole;

// Case folding of A-Z on the code-page bytes gives the same answer as on the decoded text: the code page
// keeps A-Z at their ASCII values and every other byte decodes to a distinct non-A-Z character.
bool contiene(QByteArrayView campo, const QByteArray &ago)
{
    if (ago.size() > campo.size())
        return false;
    unsigned char abbassato[256];
    const auto *sorgente = reinterpret_cast<const unsigned char *>(campo.data());
    for (qsizetype i = 0; i < campo.size(); ++i)
        abbassato[i] = kMinuscole.t[sorgente[i]];
    return ::memmem(abbassato, campo.size(), ago.constData(), ago.size()) != nullptr;
}

// Rank of each code-page byte in list order: its character with a-z folded to A-Z, by UTF-16 code.
struct TabellaOrdine {
    std::array<unsigned char, 256> rango{};
    TabellaOrdine()
    {
        std::array<char16_t, 256> chiave{};
        for (int b = 0; b < 256; ++b)
            chiave[b] = Testo::maiuscolaAZ(Testo::carattereCp1252(static_cast<unsigned char>(b)));
        std::array<char16_t, 256> ordinate = chiave;
        std::sort(ordinate.begin(), ordinate.end());
        const auto fine = std::unique(ordinate.begin(), ordinate.end());
        // Dense ranks, so a and A share one.
        for (int b = 0; b < 256; ++b)
            rango[b] = static_cast<unsigned char>(std::lower_bound(ordinate.begin(), fine, chiave[b]) - ordinate.begin());
    }
};

const TabellaOrdine &tabellaOrdine()
{
    static const TabellaOrdine t;
    return t;
}

} // namespace

void Criteri::imposta(Campo campo, const QString &testo)
{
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

bool Criteri::corrisponde(const VistaScheda &scheda) const
{
    for (const Filtro &f : m_filtri)
        if (f.impossibile || !contiene(scheda.grezzo(f.campo), f.ago))
            return false;
    return true;
}

void rigaRisultatoGrezza(const VistaScheda &scheda, QByteArray &dest)
{
    static constexpr QByteArrayView kRegista = "  Regista: ";
    static constexpr QByteArrayView kAttore = "  Attore: ";
    static constexpr QByteArrayView kAnno = "  Anno: ";
    const QByteArrayView anno = Testo::trimByte(scheda.grezzo(Campo::Anno));
    const qsizetype prima = dest.size();
    const qsizetype lunghezza =
        kLarghezzaTitolo + 2 * kLarghezzaNome + kRegista.size() + kAttore.size() + kAnno.size() + anno.size();
    Testo::riservaPer(dest, lunghezza);
    dest.resize(prima + lunghezza);
    char *p = dest.data() + prima;
    auto copia = [&p](QByteArrayView byte) {
        std::memcpy(p, byte.data(), byte.size());
        p += byte.size();
    };
    auto colonna = [&](QByteArrayView byte, int larghezza) {
        byte = Testo::trimByte(byte);
        const qsizetype n = std::min<qsizetype>(byte.size(), larghezza);
        copia(byte.first(n));
        std::memset(p, ' ', larghezza - n);
        p += larghezza - n;
    };
    colonna(scheda.grezzo(Campo::Titolo), kLarghezzaTitolo);
    copia(kRegista);
    colonna(scheda.grezzo(Campo::Regista), kLarghezzaNome);
    copia(kAttore);
    colonna(scheda.grezzo(Campo::Protagonista), kLarghezzaNome);
    copia(kAnno);
    copia(anno);
}

QString subRigaRisultato(const VistaScheda &scheda)
{
    QByteArray riga;
    rigaRisultatoGrezza(scheda, riga);
    return Testo::daCp1252(riga);
}

bool precede(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        // Lines sharing a long prefix are common (same title): skip equal runs eight units at a time.
        while (i + 8 <= n && std::memcmp(x + i, y + i, 16) == 0)
            i += 8;
        if (i >= n)
            break;
        if (x[i] == y[i])
            continue;
        const char16_t p = Testo::maiuscolaAZ(x[i]);
        const char16_t q = Testo::maiuscolaAZ(y[i]);
        if (p != q)
            return p < q;
    }
    return a.size() < b.size();
}

void ordina(QStringList &righe)
{
    std::sort(righe.begin(), righe.end(), precede);
}

bool precedeGrezza(QByteArrayView a, QByteArrayView b)
{
    const auto &rango = tabellaOrdine().rango;
    const qsizetype n = std::min(a.size(), b.size());
    const auto *x = reinterpret_cast<const unsigned char *>(a.data());
    const auto *y = reinterpret_cast<const unsigned char *>(b.data());
    for (qsizetype i = 0; i < n; ++i) {
        // Lines sharing a long prefix are common (same title): skip equal runs eight bytes at a time.
        for (std::uint64_t p, q; i + 8 <= n; i += 8) {
            std::memcpy(&p, x + i, 8);
            std::memcpy(&q, y + i, 8);
            if (p != q)
                break;
        }
        if (i >= n)
            break;
        if (x[i] != y[i] && rango[x[i]] != rango[y[i]])
            return rango[x[i]] < rango[y[i]];
    }
    return a.size() < b.size();
}

void Risultati::aggiungi(const VistaScheda &scheda)
{
    const qsizetype inizio = m_dati.size();
    rigaRisultatoGrezza(scheda, m_dati);
    m_righe.push_back({inizio, m_dati.size() - inizio});
}

void Risultati::ordina()
{
    std::sort(m_righe.begin(), m_righe.end(), [this](const Riga &a, const Riga &b) {
        return precedeGrezza(QByteArrayView(m_dati.constData() + a.inizio, a.lunghezza),
                             QByteArrayView(m_dati.constData() + b.inizio, b.lunghezza));
    });
}

QString Risultati::testo(qsizetype i) const
{
    return Testo::daCp1252(riga(i));
}

QStringList Risultati::elenco() const
{
    QStringList righe;
    righe.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        righe.append(testo(i));
    return righe;
}

Risultati cerca(ArchivioDVD &archivio, const Criteri &criteri)
{
    Risultati risultati;
    const qint64 conta = archivio.subContaSchede();
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda scheda = archivio.leggiVista(n);
        if (criteri.corrisponde(scheda))
            risultati.aggiungi(scheda);
    }
    risultati.ordina();
    return risultati;
}

QStringList subCerca(ArchivioDVD &archivio, const Criteri &criteri)
{
    return cerca(archivio, criteri).elenco();
}

qint64 subPosizioneRichiamo(ArchivioDVD &archivio, const QString &riga)
{
    const QString cercata = Testo::subTrim(riga);
    // A character outside the code page can be in no record's line; reading goes on so faults still show.
    const bool possibile = Testo::rappresentabile(cercata);
    const QByteArray byte = Testo::aCp1252(cercata);
    qint64 trovata = 0;
    QByteArray costruita;
    const qint64 conta = archivio.subContaSchede();
    for (qint64 n = 1; n <= conta; ++n) {
        costruita.clear();
        rigaRisultatoGrezza(archivio.leggiVista(n), costruita);
        if (possibile && Testo::trimByte(costruita) == byte)
            trovata = n;
    }
    return trovata;
}

} // namespace Ricerca
