#include "Esportazione.h"

#include "Testo.h"

namespace Esportazione {

namespace {

constexpr qsizetype kBuffer = 64 * 1024;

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

Scrittore::Scrittore(const QString &percorso) : m_file(percorso)
{
    m_buffer.reserve(kBuffer + 4096);
}

void Scrittore::aggiungi(QByteArrayView byte)
{
    m_buffer.append(byte);
    if (m_buffer.size() >= kBuffer)
        svuota();
}

bool Scrittore::svuota()
{
    if (m_ok && !m_buffer.isEmpty())
        m_ok = m_file.scrivi(m_buffer);
    m_buffer.clear();
    return m_ok;
}

void Scrittore::aggiungiCella(QByteArrayView testo)
{
    m_buffer.append("<td style=\"text-align: left;\">");
    testo = Testo::trimByte(testo);
    // Escaped, so a field holding "<b>" or "&" shows exactly as typed.
    qsizetype da = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char *sostituto = nullptr;
        switch (testo[i]) {
        case '&': sostituto = "&amp;"; break;
        case '<': sostituto = "&lt;"; break;
        case '>': sostituto = "&gt;"; break;
        default: continue;
        }
        m_buffer.append(testo.sliced(da, i - da));
        m_buffer.append(sostituto);
        da = i + 1;
    }
    m_buffer.append(testo.sliced(da));
    m_buffer.append("</td>");
}

bool Scrittore::inizia()
{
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

bool Scrittore::rigaGrezza(const std::array<QByteArrayView, 20> &celle)
{
    m_buffer.append("<tr>");
    for (const QByteArrayView &cella : celle)
        aggiungiCella(cella);
    aggiungi("</tr>");
    return m_ok;
}

bool Scrittore::riga(const QStringList &celle)
{
    std::array<QByteArray, 20> byte;
    std::array<QByteArrayView, 20> viste;
    for (int i = 0; i < 20; ++i) {
        byte[i] = i < celle.size() ? Testo::aCp1252(celle[i]) : QByteArray();
        viste[i] = byte[i];
    }
    return rigaGrezza(viste);
}

bool Scrittore::rigaVuota()
{
    return rigaGrezza({});
}

bool Scrittore::termina()
{
    aggiungi("</table></body></html>");
    svuota();
    return m_file.conferma() && m_ok;
}

bool esportaArchivio(ArchivioDVD &archivio, const QString &percorso, QString *errore)
{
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
