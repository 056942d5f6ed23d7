#include "Ricerca.h"

#include "Testo.h"

#include <algorithm>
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

QString colonna(const QString &testo, int larghezza)
{
    return (testo + QString(larghezza, u' ')).left(larghezza);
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

QString subRigaRisultato(const QString &titolo, const QString &regista, const QString &protagonista,
                         const QString &anno)
{
    QString riga;
    riga.reserve(144 + anno.size());
    riga += colonna(titolo, kLarghezzaTitolo);
    riga += QStringLiteral("  Regista: ");
    riga += colonna(regista, kLarghezzaNome);
    riga += QStringLiteral("  Attore: ");
    riga += colonna(protagonista, kLarghezzaNome);
    riga += QStringLiteral("  Anno: ");
    riga += anno;
    return riga;
}

QString subRigaRisultato(const VistaScheda &scheda)
{
    return subRigaRisultato(scheda.campo(Campo::Titolo), scheda.campo(Campo::Regista),
                            scheda.campo(Campo::Protagonista), scheda.campo(Campo::Anno));
}

bool precede(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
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

QStringList subCerca(ArchivioDVD &archivio, const Criteri &criteri)
{
    QStringList righe;
    const qint64 conta = archivio.subContaSchede();
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda scheda = archivio.leggiVista(n);
        if (criteri.corrisponde(scheda))
            righe.append(subRigaRisultato(scheda));
    }
    ordina(righe);
    return righe;
}

qint64 subPosizioneRichiamo(ArchivioDVD &archivio, const QString &riga)
{
    const QString cercata = Testo::subTrim(riga);
    qint64 trovata = 0;
    const qint64 conta = archivio.subContaSchede();
    for (qint64 n = 1; n <= conta; ++n)
        if (Testo::subTrim(subRigaRisultato(archivio.leggiVista(n))) == cercata)
            trovata = n;
    return trovata;
}

} // namespace Ricerca
