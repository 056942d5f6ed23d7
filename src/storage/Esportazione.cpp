#include "Esportazione.h"

#include "Piattaforma.h"
#include "Testo.h"

#include <cstdint>
#include <cstring>

namespace Esportazione {

namespace {

// Bytes gathered before a write to the file, and the room kept past that mark: every piece goes into the
// buffer in slices of at most kMargine bytes, each preceded by a flush when the mark is passed.
constexpr qsizetype kBuffer = 256 * 1024;
constexpr qsizetype kMargine = 4096;
// The longest escape of one byte ("&amp;").
constexpr qsizetype kFuga = 5;

constexpr const char *kTesta[] = {
    // The default namespace Office HTML documents declare: the W3C HTML 4.0 namespace.
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
    "xmlns=\"http://www.w3.org/TR/REC-html40\">",
    "<head>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
    "<!--[if gte mso 9]><xml>",
    "<x:ExcelWorkbook>",
    "<x:ExcelWorksheets>",
    "<x:ExcelWorksheet>",
    "<x:Name>Collezione DVD</x:Name>",
    "<x:WorksheetOptions>",
    "<x:Selected/>",
    "<x:Panes>",
    "<x:Pane>",
    "<x:Number>1</x:Number>",
    "<x:ActiveRow>3</x:ActiveRow>",
    "</x:Pane>",
    "</x:Panes>",
    "<x:ProtectContents>False</x:ProtectContents>",
    "<x:ProtectObjects>False</x:ProtectObjects>",
    "<x:ProtectScenarios>False</x:ProtectScenarios>",
    "</x:WorksheetOptions>",
    "</x:ExcelWorksheet>",
    "</x:ExcelWorksheets>",
    "</x:ExcelWorkbook>",
    "</xml><![endif]-->",
    "</head>",
    "<body>",
    "<table x:str>",
};

} // namespace

Scrittore::Scrittore(const QString &percorso) : m_file(percorso) {
    m_buffer.resize(kBuffer + kMargine);
}

bool Scrittore::svuota() {
    if (m_ok && m_pos > 0)
        m_ok = m_file.scrivi(m_buffer.constData(), m_pos);
    m_pos = 0;
    return m_ok;
}

char *Scrittore::spazio() {
    // Below the mark there are always kMargine free bytes.
    if (m_pos >= kBuffer)
        svuota();
    return m_buffer.data() + m_pos;
}

void Scrittore::aggiungi(QByteArrayView byte) {
    while (!byte.isEmpty()) {
        const qsizetype quanti = std::min(byte.size(), kMargine);
        std::memcpy(spazio(), byte.data(), quanti);
        m_pos += quanti;
        byte = byte.sliced(quanti);
    }
}

namespace {
constexpr std::uint64_t kUni = 0x0101010101010101ull;

// Nonzero when one of the eight bytes is c (the exact zero-byte test on x with c taken out).
constexpr std::uint64_t conByte(std::uint64_t x, unsigned char c) {
    const std::uint64_t y = x ^ (kUni * c);
    return (y - kUni) & ~y & (kUni << 7);
}

// Escaped, so a field holding "<b>" or "&" shows exactly as typed; at most kFuga bytes per byte.
char *fuggi(QByteArrayView testo, char *p) {
    const char *s = testo.data();
    const char *const fine = s + testo.size();
    while (s < fine) {
        // Eight bytes with nothing to escape, the common case, are copied at once.
        std::uint64_t otto;
        if (fine - s >= 8 &&
            (std::memcpy(&otto, s, 8), (conByte(otto, '&') | conByte(otto, '<') | conByte(otto, '>')) == 0)) {
            std::memcpy(p, s, 8);
            p += 8;
            s += 8;
            continue;
        }
        switch (const char c = *s++) {
        case '&':
            std::memcpy(p, "&amp;", 5);
            p += 5;
            break;
        case '<':
            std::memcpy(p, "&lt;", 4);
            p += 4;
            break;
        case '>':
            std::memcpy(p, "&gt;", 4);
            p += 4;
            break;
        default:
            *p++ = c;
        }
    }
    return p;
}
} // namespace

void Scrittore::aggiungiCella(QByteArrayView testo) {
    static constexpr QByteArrayView kApri = "<td style=\"text-align: left;\">";
    static constexpr QByteArrayView kChiudi = "</td>";
    testo = Testo::trimByte(testo);
    if (kApri.size() + kFuga * testo.size() + kChiudi.size() <= kMargine) {
        // Every stored field: the whole cell in one go.
        char *const inizio = spazio();
        char *p = inizio;
        std::memcpy(p, kApri.data(), kApri.size());
        p = fuggi(testo, p + kApri.size());
        std::memcpy(p, kChiudi.data(), kChiudi.size());
        m_pos += p + kChiudi.size() - inizio;
        return;
    }
    // A longer text (the grid's cells can hold any) goes in slices that fit even if every byte is escaped.
    aggiungi(kApri);
    while (!testo.isEmpty()) {
        const qsizetype quanti = std::min(testo.size(), kMargine / kFuga);
        char *const inizio = spazio();
        m_pos += fuggi(testo.first(quanti), inizio) - inizio;
        testo = testo.sliced(quanti);
    }
    aggiungi(kChiudi);
}

bool Scrittore::inizia() {
    m_ok = m_file.apri();
    for (const char *pezzo : kTesta)
        aggiungi(pezzo);
    aggiungi("<tr>");
    for (const Colonna &c : kColonne) {
        aggiungi("<td style=\"text-align: left; font-weight: bold;\" width=");
        aggiungi(QByteArray::number(c.larghezzaFile));
        aggiungi(">");
        aggiungi(c.intestazione);
        aggiungi("</td>");
    }
    aggiungi("</tr>");
    return m_ok;
}

bool Scrittore::rigaGrezza(const std::array<QByteArrayView, 20> &celle) {
    aggiungi("<tr>");
    for (const QByteArrayView &cella : celle)
        aggiungiCella(cella);
    aggiungi("</tr>");
    return m_ok;
}

bool Scrittore::riga(const QStringList &celle) {
    std::array<QByteArray, 20> byte;
    std::array<QByteArrayView, 20> viste;
    for (int i = 0; i < 20; ++i) {
        byte[i] = i < celle.size() ? Testo::aCp1252(celle[i]) : QByteArray();
        viste[i] = byte[i];
    }
    return rigaGrezza(viste);
}

bool Scrittore::rigaVuota() {
    return rigaGrezza({});
}

bool Scrittore::termina() {
    aggiungi("</table></body></html>");
    svuota();
    return m_file.conferma() && m_ok;
}

bool esportaArchivio(ArchivioDVD &archivio, const QString &percorso, QString *errore) {
    // The rename at the end would put the spreadsheet in the collection's place.
    if (Piattaforma::stessoFile(percorso, archivio.percorso())) {
        if (errore)
            *errore = QStringLiteral("la destinazione è la collezione stessa");
        return false;
    }
    Scrittore scrittore(percorso);
    scrittore.inizia();
    const qint64 conta = archivio.subContaSchede();
    for (qint64 n = 1; n <= conta; ++n) {
        const VistaScheda scheda = archivio.leggiVista(n);
        std::array<QByteArrayView, 20> celle;
        for (int i = 0; i < 20; ++i)
            celle[i] = scheda.grezzo(kColonne[i].campo);
        if (!scrittore.rigaGrezza(celle))
            break;
    }
    if (conta == 0)
        for (int i = 0; i < kRigheVuote; ++i)
            scrittore.rigaVuota();
    const bool ok = scrittore.termina();
    if (!ok && errore)
        *errore = scrittore.errore();
    return ok;
}

} // namespace Esportazione
