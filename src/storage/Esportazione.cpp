#include "Esportazione.h"

#include "Piattaforma.h"
#include "Testo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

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
    for (QByteArray &b : m_buffer)
        b.resize(kBuffer + kMargine);
    m_liberi = {1, 2};
    m_dati = m_buffer[0].data();
    m_segno = kBuffer;
}

Scrittore::~Scrittore() {
    fermaScrivente();
}

void Scrittore::scrivente() {
    std::unique_lock<std::mutex> blocco(m_mutex);
    for (;;) {
        m_cambio.wait(blocco, [this] { return m_fine || !m_pieni.empty(); });
        if (m_pieni.empty())
            return;
        const Pezzo pezzo = m_pieni.front();
        m_pieni.pop_front();
        const bool scrivi = !m_fallita;
        blocco.unlock();
        const bool ok = !scrivi || m_file.scrivi(pezzo.dati, pezzo.quanti);
        blocco.lock();
        m_fallita = m_fallita || !ok;
        if (pezzo.proprio >= 0)
            m_liberi.push_back(pezzo.proprio);
        else
            ++m_scrittiAccodati;
        m_cambio.notify_all();
    }
}

void Scrittore::avviaScrivente() {
    // Started by the first buffer handed over, not with the writer.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { scrivente(); });
}

void Scrittore::fermaScrivente() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> blocco(m_mutex);
        m_fine = true;
    }
    m_cambio.notify_all();
    m_thread.join();
}

bool Scrittore::svuota() {
    if (!m_ok || m_pos == 0) {
        m_pos = 0;
        return m_ok;
    }
    avviaScrivente();
    std::unique_lock<std::mutex> blocco(m_mutex);
    m_pieni.push_back({m_corrente, m_buffer[std::size_t(m_corrente)].constData(), m_pos});
    m_cambio.notify_all();
    m_cambio.wait(blocco, [this] { return !m_liberi.empty(); });
    m_corrente = m_liberi.back();
    m_liberi.pop_back();
    m_dati = m_buffer[std::size_t(m_corrente)].data();
    m_ok = !m_fallita;
    m_pos = 0;
    return m_ok;
}

void Scrittore::pieno() {
    svuota();
}

qint64 Scrittore::accoda(const char *dati, qsizetype quanti) {
    svuota();
    avviaScrivente();
    const std::lock_guard<std::mutex> blocco(m_mutex);
    m_pieni.push_back({-1, dati, quanti});
    m_cambio.notify_all();
    m_ok = m_ok && !m_fallita;
    return ++m_accodati;
}

void Scrittore::attendi(qint64 biglietto) {
    std::unique_lock<std::mutex> blocco(m_mutex);
    m_cambio.wait(blocco, [&] { return m_scrittiAccodati >= biglietto; });
    m_ok = m_ok && !m_fallita;
}

void Impaginatore::aggiungi(QByteArrayView byte) {
    while (!byte.isEmpty()) {
        const qsizetype quanti = std::min(byte.size(), kMargine);
        std::memcpy(spazio(), byte.data(), quanti);
        m_pos += quanti;
        byte = byte.sliced(quanti);
    }
}

void Impaginatore::aggiungiRiga(const std::array<QByteArrayView, 20> &celle) {
    aggiungi("<tr>");
    for (const QByteArrayView &cella : celle)
        aggiungiCella(cella);
    aggiungi("</tr>");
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
    // Nothing to escape in the whole text, the common case: one copy.
    std::uint64_t trovati = 0;
    const char *q = s;
    for (; fine - q >= 8; q += 8) {
        std::uint64_t otto;
        std::memcpy(&otto, q, 8);
        trovati |= conByte(otto, '&') | conByte(otto, '<') | conByte(otto, '>');
    }
    for (; q < fine; ++q)
        trovati |= (*q == '&' || *q == '<' || *q == '>');
    if (trovati == 0) {
        if (!testo.isEmpty())
            std::memcpy(p, s, std::size_t(testo.size()));
        return p + testo.size();
    }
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

namespace {
// A text that a spreadsheet would take for a formula (or the start of one).
bool comeFormula(QByteArrayView testo) {
    if (testo.isEmpty())
        return false;
    const char c = testo.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}
} // namespace

void Impaginatore::aggiungiCella(QByteArrayView testo) {
    static constexpr QByteArrayView kTesto = "<td style=\"text-align: left;\">";
    // A cell in text format, in Excel's terms (mso-number-format) and LibreOffice's (sdnum): what it holds is
    // shown as written and never computed, so a title such as =HYPERLINK(...) stays a title. Every other cell is
    // written as it always was.
    static constexpr QByteArrayView kSoloTesto =
        "<td style=\"text-align: left; mso-number-format:'\\@';\" sdnum=\"1040;0;@\">";
    static constexpr QByteArrayView kChiudi = "</td>";
    testo = Testo::trimByte(testo);
    const QByteArrayView kApri = comeFormula(testo) ? kSoloTesto : kTesto;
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
        aggiungi(Testo::aCp1252(Catalogo::intestazione(c.campo)));
        aggiungi("</td>");
    }
    aggiungi("</tr>");
    return m_ok;
}

bool Scrittore::rigaGrezza(const std::array<QByteArrayView, 20> &celle) {
    aggiungiRiga(celle);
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
    // Every buffer written (or given up) before the file is confirmed.
    fermaScrivente();
    m_ok = m_ok && !m_fallita;
    return m_file.conferma() && m_ok;
}

namespace {

// A block of rows made apart, in a buffer that grows as needed.
class Blocco final : public Impaginatore {
public:
    Blocco() { cresci(kBuffer + kMargine); }
    void ricomincia() { m_pos = 0; }
    const char *dati() const { return m_byte.constData(); }
    qsizetype quanti() const { return m_pos; }

private:
    void pieno() override { cresci(2 * m_byte.size()); }
    void cresci(qsizetype dimensione) {
        m_byte.resize(dimensione);
        m_dati = m_byte.data();
        m_segno = dimensione - kMargine;
    }
    QByteArray m_byte;
};

constexpr qint64 kSchedeBlocco = 256; // a block of rows: about a quarter of a megabyte
constexpr qint64 kSchedeLette = 32;   // read at once: they stay in the processor's cache until used
// The exported fields lie before the attachments, which are not read.
constexpr int kByteEsportati = [] {
    int fine = 0;
    for (const Colonna &c : kColonne)
        fine = std::max(fine, kCampi[std::size_t(c.campo)].offset + 1 + kCampi[std::size_t(c.campo)].capacita);
    return fine;
}();

// The rows of the records of block b, read and made here.
void impagina(ArchivioDVD &archivio, qint64 conta, qint64 b, std::vector<char> &lette, Blocco &blocco) {
    blocco.ricomincia();
    const qint64 primo = b * kSchedeBlocco + 1;
    const qint64 ultimo = std::min(conta, primo + kSchedeBlocco - 1);
    for (qint64 da = primo; da <= ultimo; da += kSchedeLette) {
        const qint64 quante = std::min(kSchedeLette, ultimo - da + 1);
        archivio.leggiSchede(da, quante, lette.data(), kByteEsportati);
        for (qint64 k = 0; k < quante; ++k) {
            const VistaScheda scheda(lette.data() + k * kByteEsportati);
            std::array<QByteArrayView, 20> celle;
            for (int i = 0; i < 20; ++i)
                celle[i] = scheda.grezzo(kColonne[i].campo);
            blocco.aggiungiRiga(celle);
        }
    }
}

// The rows of every record: the even blocks made on this thread, the odd ones on another, and each written in
// order as soon as it is made while the next ones are made. Making the rows is most of an export's work, and
// the second core does half of it. Each side has two blocks, one being written while the other is made.
void impaginaInParallelo(ArchivioDVD &archivio, qint64 conta, Scrittore &scrittore) {
    const qint64 blocchi = (conta + kSchedeBlocco - 1) / kSchedeBlocco;
    struct Lato {
        std::array<Blocco, 2> blocchi;
        std::array<qint64, 2> biglietti{0, 0}; // the write each block waits for before it is made again
        std::vector<char> lette = std::vector<char>(std::size_t(kSchedeLette) * kDimensioneScheda);
    };
    Lato qui, altro;
    std::mutex mutex;
    std::condition_variable cambio;
    qint64 pronti = -1;     // the last odd block made on the other thread
    qint64 consegnati = -1; // the last odd block handed to the writer (its ticket set)
    bool ferma = false;
    std::exception_ptr errore; // the other thread's
    std::thread secondo([&] {
        try {
            for (qint64 b = 1; b < blocchi; b += 2) {
                const int j = int((b / 2) % 2);
                qint64 biglietto;
                {
                    // The block's last use must have been handed over before its ticket can be waited for.
                    std::unique_lock<std::mutex> blocco(mutex);
                    cambio.wait(blocco, [&] { return ferma || consegnati >= b - 4; });
                    if (ferma)
                        return;
                    biglietto = altro.biglietti[j];
                }
                scrittore.attendi(biglietto);
                impagina(archivio, conta, b, altro.lette, altro.blocchi[j]);
                const std::lock_guard<std::mutex> blocco(mutex);
                pronti = b;
                cambio.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> blocco(mutex);
            errore = std::current_exception();
            cambio.notify_all();
        }
    });
    auto fine = [&] {
        {
            const std::lock_guard<std::mutex> blocco(mutex);
            ferma = true;
        }
        cambio.notify_all();
        secondo.join();
        // Nothing made here may be dropped before it is written.
        scrittore.attendi(std::max({qui.biglietti[0], qui.biglietti[1], altro.biglietti[0], altro.biglietti[1]}));
    };
    try {
        for (qint64 b = 0; b < blocchi && scrittore.ok(); b += 2) {
            const int j = int((b / 2) % 2);
            scrittore.attendi(qui.biglietti[j]);
            impagina(archivio, conta, b, qui.lette, qui.blocchi[j]);
            qui.biglietti[j] = scrittore.accoda(qui.blocchi[j].dati(), qui.blocchi[j].quanti());
            if (b + 1 >= blocchi)
                break;
            std::unique_lock<std::mutex> blocco(mutex);
            cambio.wait(blocco, [&] { return pronti >= b + 1 || errore; });
            if (pronti < b + 1)
                std::rethrow_exception(errore);
            const Blocco &fatto = altro.blocchi[std::size_t(((b + 1) / 2) % 2)];
            altro.biglietti[std::size_t(((b + 1) / 2) % 2)] = scrittore.accoda(fatto.dati(), fatto.quanti());
            consegnati = b + 1;
            cambio.notify_all();
        }
    } catch (...) {
        fine();
        throw;
    }
    fine();
    if (errore)
        std::rethrow_exception(errore);
}

} // namespace

void esportaArchivio(ArchivioDVD &archivio, const QString &percorso) {
    // The rename at the end would put the spreadsheet in the collection's place.
    if (Piattaforma::stessoFile(percorso, archivio.percorso()))
        throw ErroreScrittura("la destinazione è la collezione stessa");
    Scrittore scrittore(percorso);
    const bool iniziato = scrittore.inizia();
    const qint64 conta = archivio.subContaSchede();
    if (iniziato && conta > 0)
        impaginaInParallelo(archivio, conta, scrittore);
    if (conta == 0)
        for (int i = 0; i < kRigheVuote; ++i)
            scrittore.rigaVuota();
    if (!scrittore.termina())
        throw ErroreScrittura(scrittore.errore().toStdString());
}

} // namespace Esportazione
