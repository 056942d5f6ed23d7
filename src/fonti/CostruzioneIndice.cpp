/*
 * Builds the local search index from the public title and name datasets, gzip-compressed
 * tab-separated files in one folder. Each file is inflated a few blocks ahead on a thread of its
 * own, cut into lines, and split into the columns its header names; each step reads one file and
 * fills tables kept by film number. The basics file alone decides which films exist and how ids
 * map to them; the other files only add votes, Italian titles, directors, actors and names. scrivi
 * then orders the films by votes, builds word lists and title fingerprints, and writes a header
 * and its sections in one pass.
 */
#include "CostruzioneIndice.h"

#include "FileSicuro.h"
#include "Fonte.h"
#include "FormatoIndice.h"
#include "Piattaforma.h"
#include "Piegatura.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Fonti {

namespace {

using namespace Formato;

// Progress is reported, and a cancel heard, every 65536 lines of a file and every 65536 films
// written.
constexpr qint64 kPassoAvanzamento = 1 << 16;
// A line longer than this is no line of the datasets: counted as bad and skipped.
constexpr qsizetype kMassimaRiga = 1 << 20;
// Each inflated block holds up to 1 MiB; a line crossing blocks is assembled by LettoreGz.
constexpr qsizetype kBlocco = 1 << 20;
// Marks no offset, no film or no person; leggiId refuses any id at or above it, so no real id is
// taken for the mark.
constexpr quint32 kNessuno = std::numeric_limits<quint32>::max();
// In m_numeroDi: a person some film names whose name has not been read yet.
constexpr quint32 kRichiesto = kNessuno - 1;
// Directors kept per film, in the crew line's order; the rest are dropped, and the count fits the
// film's quint8.
constexpr int kMassimoRegisti = 32;

// The dataset files as the folder must hold them; only kBasi is required (see esegui).
const QString kBasi = QStringLiteral("title.basics.tsv.gz");
const QString kAka = QStringLiteral("title.akas.tsv.gz");
const QString kTroupe = QStringLiteral("title.crew.tsv.gz");
const QString kInterpreti = QStringLiteral("title.principals.tsv.gz");
const QString kNomi = QStringLiteral("name.basics.tsv.gz");
const QString kVoti = QStringLiteral("title.ratings.tsv.gz");

// Every failure of the build leaves as ErroreFonte carrying the message given.
[[noreturn]] void fallisci(const QString &messaggio) {
    throw ErroreFonte(messaggio.toStdString());
}

// The inflated bytes of a gzip file, made by a thread of its own a few blocks ahead of the reader: inflating
// and reading the lines then share the two processors, and the build keeps pace with a plain decompression.
class Decompressore final {
public:
    // The handle is duplicated for zlib because gzclose closes the descriptor it was given, while
    // m_file still closes its own; the thread starts last, once m_gz is ready.
    explicit Decompressore(const QString &percorso) : m_nome(QFileInfo(percorso).fileName()), m_file(percorso) {
        if (QString motivo; !Piattaforma::apriFileNormale(m_file, &motivo))
            fallisci(QStringLiteral("Impossibile leggere %1: %2").arg(percorso, motivo));
        const int fd = ::dup(m_file.handle());
        if (fd < 0 || !(m_gz = gzdopen(fd, "rb"))) {
            if (fd >= 0)
                ::close(fd);
            fallisci(QStringLiteral("Impossibile leggere %1: memoria insufficiente.").arg(percorso));
        }
        // zlib's own input buffer: 256 KiB read from the file at a time.
        gzbuffer(m_gz, 256 * 1024);
        m_thread = std::thread([this] { produci(); });
    }
    // m_ferma is set under the mutex so the producer cannot miss the wake-up; the join comes
    // before gzclose because the producer may still be inside gzread.
    ~Decompressore() {
        {
            const std::lock_guard blocco(m_mutex);
            m_ferma = true;
        }
        m_cambio.notify_all();
        m_thread.join();
        gzclose(m_gz);
    }
    Decompressore(const Decompressore &) = delete;
    Decompressore &operator=(const Decompressore &) = delete;

    // The next block into `blocco` (whose old buffer is taken back); false at the end of the file.
    bool prossimo(std::vector<char> &blocco) {
        // The buffer the caller hands back goes to m_liberi for the producer to reuse, so only a
        // handful of 1 MiB buffers are ever allocated; a never-used empty vector is not handed
        // back.
        std::unique_lock blocco_(m_mutex);
        if (!blocco.empty() || blocco.capacity() > 0) {
            m_liberi.push_back(std::move(blocco));
            blocco = {};
            m_cambio.notify_all();
        }
        // Queued blocks are delivered before the end is seen; only after the last one does a
        // recorded error surface, as a throw, so a damaged file never looks like one that ended
        // normally.
        m_cambio.wait(blocco_, [this] { return !m_pronti.empty() || m_finito; });
        if (!m_pronti.empty()) {
            blocco = std::move(m_pronti.front());
            m_pronti.pop_front();
            m_cambio.notify_all();
            return true;
        }
        if (!m_errore.isEmpty())
            fallisci(m_errore);
        return false;
    }

private:
    // The producer blocks while kBlocchiAvanti blocks wait, and inflates outside the lock so the
    // reader can take blocks meanwhile.
    void produci() {
        for (;;) {
            std::vector<char> blocco;
            {
                std::unique_lock attesa(m_mutex);
                m_cambio.wait(attesa, [this] { return m_ferma || m_pronti.size() < kBlocchiAvanti; });
                if (m_ferma)
                    return;
                if (!m_liberi.empty()) {
                    blocco = std::move(m_liberi.back());
                    m_liberi.pop_back();
                }
            }
            blocco.resize(std::size_t(kBlocco));
            // gzread gives the bytes inflated, 0 at the end of the stream and -1 on an error.
            const int letti = gzread(m_gz, blocco.data(), unsigned(kBlocco));
            QString errore;
            int codice = Z_OK;
            const char *motivo = gzerror(m_gz, &codice);
            // gzread hides a stream cut short behind an end of file: gzerror still says so.
            if (letti < 0 || (letti == 0 && codice != Z_OK))
                errore =
                    QStringLiteral("Il file %1 è danneggiato o incompleto (%2): scaricarlo di nuovo.")
                        .arg(m_nome, codice == Z_BUF_ERROR ? QStringLiteral("finisce prima del previsto")
                                                           : QString::fromUtf8(motivo ? motivo : "errore di lettura"));
            const std::lock_guard blocco_(m_mutex);
            // A short positive read is a block like any other; only a read of nothing, or an
            // error, ends production and records why.
            if (letti > 0) {
                blocco.resize(std::size_t(letti));
                m_pronti.push_back(std::move(blocco));
            } else {
                m_errore = errore;
                m_finito = true;
            }
            m_cambio.notify_all();
            if (m_finito)
                return;
        }
    }

    // Blocks inflated ahead of the reader at most: about 4 MiB waiting.
    static constexpr std::size_t kBlocchiAvanti = 4;
    QString m_nome;
    QFile m_file;
    gzFile m_gz = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    // Inflated blocks in file order, waiting for prossimo.
    std::deque<std::vector<char>> m_pronti;
    // Buffers prossimo handed back, reused by produci before any new allocation.
    std::vector<std::vector<char>> m_liberi;
    // Set together with m_finito when the stream failed; empty for a normal end.
    QString m_errore;
    bool m_finito = false;
    bool m_ferma = false;
};

// The lines of a gzip file, one view at a time into a buffer of its own.
class LettoreGz final {
public:
    explicit LettoreGz(const QString &percorso) : m_nome(QFileInfo(percorso).fileName()), m_fonte(percorso) {}

    // The next line without its end; false at the end of the file. A line over kMassimaRiga is skipped and
    // counted in lunghe.
    bool riga(QByteArrayView &riga) {
        // Unread bytes lie in m_buffer between m_inizio and m_fine. The view handed out points
        // into m_buffer and holds only until the next call, which may move or replace the bytes.
        for (;;) {
            const char *inizio = m_buffer.data() + m_inizio;
            if (const void *a_capo =
                    m_fine > m_inizio ? std::memchr(inizio, '\n', std::size_t(m_fine - m_inizio)) : nullptr) {
                const qsizetype lunghezza = static_cast<const char *>(a_capo) - inizio;
                m_inizio += lunghezza + 1;
                // m_numero counts every line, the header and skipped ones too, so it is the file's
                // own line number.
                ++m_numero;
                // The tail of an overlong line, already counted in lunghe: dropped.
                if (m_saltaRiga) {
                    m_saltaRiga = false;
                    continue;
                }
                riga = QByteArrayView(inizio, lunghezza);
                // A CRLF ending loses its carriage return.
                if (lunghezza > 0 && riga.back() == '\r')
                    riga.chop(1);
                return true;
            }
            if (m_finito) {
                // At the end a last line without a newline is still given, unless nothing is left
                // or it is the tail of an overlong line.
                if (m_inizio == m_fine || m_saltaRiga)
                    return false;
                riga = QByteArrayView(inizio, m_fine - m_inizio);
                m_inizio = m_fine;
                ++m_numero;
                return true;
            }
            // No end of line in what is left: keep it at the front and add the next block.
            if (m_fine - m_inizio >= kMassimaRiga) {
                // The leftover has reached kMassimaRiga with no newline: it is counted, thrown
                // away, and everything up to the next newline will be skipped.
                ++lunghe;
                m_saltaRiga = true;
                m_inizio = m_fine;
            }
            const qsizetype resto = m_fine - m_inizio;
            if (!m_fonte.prossimo(m_blocco)) {
                m_finito = true;
                continue;
            }
            // With nothing left over the new block becomes the buffer and no byte is copied; the
            // old buffer, now in m_blocco, goes back to the Decompressore on the next prossimo.
            if (resto == 0) {
                std::swap(m_buffer, m_blocco);
                m_inizio = 0;
                m_fine = qsizetype(m_buffer.size());
                continue;
            }
            // Otherwise the partial line moves to the front and the block is appended after it, so
            // the line ends up whole in one run of memory.
            std::memmove(m_buffer.data(), m_buffer.data() + m_inizio, std::size_t(resto));
            m_buffer.resize(std::size_t(resto) + m_blocco.size());
            std::memcpy(m_buffer.data() + resto, m_blocco.data(), m_blocco.size());
            m_inizio = 0;
            m_fine = qsizetype(m_buffer.size());
        }
    }
    qint64 numero() const { return m_numero; }
    const QString &nome() const { return m_nome; }
    // Overlong lines skipped so far; scorri adds them to the bad lines.
    qint64 lunghe = 0;

private:
    QString m_nome;
    Decompressore m_fonte;
    std::vector<char> m_buffer;
    std::vector<char> m_blocco;
    qsizetype m_inizio = 0;
    qsizetype m_fine = 0;
    qint64 m_numero = 0;
    bool m_finito = false;
    bool m_saltaRiga = false;
};

// The columns a step reads, found by name in the file's header (a column added later does no harm).
template <std::size_t N> class Colonne final {
public:
    // The header is the file's first line; it is split on tabs and each wanted name is looked up
    // by exact bytes. All missing names are gathered first, so one message lists them all.
    Colonne(LettoreGz &lettore, const std::array<const char *, N> &nomi) {
        QByteArrayView intestazione;
        if (!lettore.riga(intestazione))
            fallisci(QStringLiteral("Il file %1 è vuoto.").arg(lettore.nome()));
        QList<QByteArrayView> celle;
        for (qsizetype inizio = 0;;) {
            const qsizetype tab = intestazione.indexOf('\t', inizio);
            celle.append(intestazione.sliced(inizio, (tab < 0 ? intestazione.size() : tab) - inizio));
            if (tab < 0)
                break;
            inizio = tab + 1;
        }
        QStringList mancanti;
        for (std::size_t i = 0; i < N; ++i) {
            const qsizetype posto = celle.indexOf(QByteArrayView(nomi[i]));
            if (posto < 0)
                mancanti.append(QString::fromLatin1(nomi[i]));
            m_posti[i] = int(posto);
        }
        if (!mancanti.isEmpty())
            fallisci(QStringLiteral("Il file %1 non ha le colonne attese (mancano: %2): non è il file dei dati "
                                    "pubblici, o ne ha una forma diversa.")
                         .arg(lettore.nome(), mancanti.join(QStringLiteral(", "))));
        // m_totale is the cell count every data line must have; m_massima is the furthest wanted
        // cell, checked on each line against the 32 cells kept.
        m_totale = int(celle.size());
        m_massima = *std::max_element(m_posti.begin(), m_posti.end());
    }
    // The wanted cells of a line; false when the line has another number of cells.
    bool leggi(QByteArrayView riga, std::array<QByteArrayView, N> &esito) const {
        // Only the first 32 cells are kept, but every cell is counted, so a line with more is
        // still measured and refused.
        std::array<QByteArrayView, 32> celle{};
        int n = 0;
        qsizetype inizio = 0;
        for (;;) {
            const void *tab = std::memchr(riga.data() + inizio, '\t', std::size_t(riga.size() - inizio));
            const qsizetype fine = tab ? static_cast<const char *>(tab) - riga.data() : riga.size();
            if (n < int(celle.size()))
                celle[std::size_t(n)] = riga.sliced(inizio, fine - inizio);
            ++n;
            if (!tab)
                break;
            inizio = fine + 1;
        }
        // A cell count unlike the header's means a tab inside a value or a cut line: the line is
        // bad rather than read with shifted columns.
        if (n != m_totale || m_massima >= int(celle.size()))
            return false;
        for (std::size_t i = 0; i < N; ++i)
            esito[i] = celle[std::size_t(m_posti[i])];
        return true;
    }

private:
    std::array<int, N> m_posti{};
    int m_totale = 0;
    int m_massima = 0;
};

// An empty cell and \N, the files' mark for no value, both count as nothing.
bool nulla(QByteArrayView cella) {
    return cella.isEmpty() || cella == "\\N";
}

// "tt0068646" to 68646 (with the two letters given); false for anything else.
bool leggiId(QByteArrayView cella, char a, char b, quint32 &id) {
    // Two letters and 1 to 10 digits, far within quint64; the kNessuno check below keeps the mark
    // free. Example: "tt0068646" with 't','t' gives 68646.
    if (cella.size() < 3 || cella.size() > 12 || cella[0] != a || cella[1] != b)
        return false;
    quint64 n = 0;
    for (qsizetype i = 2; i < cella.size(); ++i) {
        const char c = cella[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + quint64(c - '0');
    }
    if (n >= kNessuno)
        return false;
    id = quint32(n);
    return true;
}

// A whole number; \N is 0; false for anything else.
bool leggiNumero(QByteArrayView cella, quint64 massimo, quint64 &n) {
    n = 0;
    if (nulla(cella))
        return true;
    if (cella.size() > 12)
        return false;
    for (const char c : cella) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + quint64(c - '0');
    }
    if (n > massimo)
        n = massimo;
    return true;
}

// Texts laid out as a uint16 length and UTF-8 bytes; a longer text is cut at a character's start.
void aggiungiTesto(std::vector<char> &dove, QByteArrayView testo) {
    // At most 0xFFFF bytes; a cut falling on a UTF-8 continuation byte (10xxxxxx) moves back to
    // that character's first byte. Example: a 70000-byte text whose byte 65535 continues a
    // two-byte character is kept to 65534 bytes.
    qsizetype n = std::min<qsizetype>(testo.size(), 0xFFFF);
    while (n < testo.size() && n > 0 && (static_cast<unsigned char>(testo[n]) & 0xC0) == 0x80)
        --n;
    const quint16 l = quint16(n);
    const std::size_t posto = dove.size();
    dove.resize(posto + 2 + std::size_t(n));
    // The length is copied in the machine's byte order; testoIn reads it back the same way.
    std::memcpy(dove.data() + posto, &l, 2);
    if (n > 0)
        std::memcpy(dove.data() + posto + 2, testo.data(), std::size_t(n));
}
// posto must be the start of a text written by aggiungiTesto into the same vector.
QByteArrayView testoIn(const std::vector<char> &dove, quint32 posto) {
    quint16 l = 0;
    std::memcpy(&l, dove.data() + posto, 2);
    return QByteArrayView(dove.data() + posto + 2, l);
}

// One film of the basics file while the build runs; its offsets point into Costruzione's text
// vectors and lists.
struct FilmCostruito {
    quint32 id = 0;
    quint32 voti = 0;
    quint32 basi = 0;            // offset in the basics texts: title, original title, genres
    quint32 italiano = kNessuno; // offset in the Italian texts
    // The smallest ordering of an Italian title seen so far; kNessuno until one is.
    quint32 ordineItaliano = kNessuno;
    quint32 registi = 0; // first entry in the directors' list
    quint16 anno = 0;
    quint16 durata = 0;
    quint8 quantiRegisti = 0;
    quint8 quantiAttori = 0;
    quint8 tipo = 0;
    // Set on every later line of an id already seen; such a film is left out of the index.
    bool doppio = false;
};

// One build: the reading steps fill the tables in order, then scrivi lays them out. m_opzioni is
// held by reference, so the options must outlive the object.
class Costruzione final {
public:
    Costruzione(const QString &cartella, const OpzioniCostruzione &opzioni)
        : m_cartella(cartella), m_opzioni(opzioni) {}

    EsitoCostruzione esegui(const QString &destinazione);

private:
    QString percorso(const QString &nome) const { return QDir(m_cartella).filePath(nome); }
    bool presente(const QString &nome) const { return QFileInfo(percorso(nome)).isFile(); }
    // A relaxed load: only the flag itself is read, no other data depends on it.
    void controlla() const {
        if (m_opzioni.annulla && m_opzioni.annulla->load(std::memory_order_relaxed))
            throw ErroreAnnullato("Preparazione dell'archivio locale annullata: l'archivio precedente è intatto.");
    }
    // Every report is also a cancel point, checked before the callback runs.
    void avanza(const QString &fase, qint64 righe) {
        controlla();
        if (m_opzioni.avanzamento)
            m_opzioni.avanzamento(fase, righe);
    }
    // Every line of a file after its header through `leggi`, which says whether it read; bad lines counted.
    template <std::size_t N, typename Leggi>
    void scorri(const QString &nome, const QString &fase, const std::array<const char *, N> &colonne, Leggi &&leggi) {
        // Progress starts at 0 for each file; the header is not counted in righe.
        avanza(fase, 0);
        LettoreGz lettore(percorso(nome));
        const Colonne<N> c(lettore, colonne);
        QByteArrayView riga;
        std::array<QByteArrayView, N> celle;
        qint64 cattive = 0;
        qint64 primaCattiva = 0;
        qint64 righe = 0;
        while (lettore.riga(riga)) {
            if (++righe % kPassoAvanzamento == 0)
                avanza(fase, righe);
            // Empty lines are passed over, not counted as bad.
            if (riga.isEmpty())
                continue;
            // A bad line has the wrong cell count or is refused by leggi; either way it is left
            // out and the build goes on.
            if (!c.leggi(riga, celle) || !leggi(celle)) {
                if (cattive++ == 0)
                    primaCattiva = lettore.numero();
            }
        }
        // Overlong lines only add to the count: their line numbers are not kept.
        cattive += lettore.lunghe;
        avanza(fase, righe);
        if (cattive > 0) {
            m_esito.righeScartate += cattive;
            // When only overlong lines were bad, the message gives the file's last line number
            // instead.
            const qint64 prima = primaCattiva ? primaCattiva : lettore.numero();
            m_esito.avvisi.append(
                cattive == 1
                    ? QStringLiteral("%1: una riga non leggibile, lasciata fuori (riga %2).").arg(nome).arg(prima)
                    : QStringLiteral("%1: %2 righe non leggibili, lasciate fuori (la prima è la riga %3).")
                          .arg(nome)
                          .arg(cattive)
                          .arg(prima));
        }
    }
    // The film of an id, or kNessuno; the files run in id order, so the next one is tried first.
    quint32 film(quint32 id) {
        // m_perId is sorted by id with one entry per id. m_ultimo remembers the last hit, so lines
        // of one film and then the next film's lines cost one comparison each; a jump falls back
        // to a binary search that also moves the cursor. Example: ids 5, 5, 7 with 7 right after 5
        // in m_perId: the first 5 is searched, the second hits m_ultimo, 7 hits m_ultimo + 1.
        if (m_perId.empty())
            return kNessuno;
        if (m_ultimo + 1 < m_perId.size() && m_perId[m_ultimo + 1].id == id)
            return m_perId[++m_ultimo].film;
        if (m_perId[m_ultimo].id == id)
            return m_perId[m_ultimo].film;
        const auto it =
            std::lower_bound(m_perId.begin(), m_perId.end(), id, [](const Chiave &k, quint32 v) { return k.id < v; });
        if (it == m_perId.end() || it->id != id)
            return kNessuno;
        m_ultimo = std::size_t(it - m_perId.begin());
        return it->film;
    }

    void leggiBasi();
    void leggiVoti();
    void leggiAka();
    void leggiTroupe();
    void leggiInterpreti();
    void leggiNomi();
    qint64 scrivi(const QString &destinazione);

    QString m_cartella;
    const OpzioniCostruzione &m_opzioni;
    EsitoCostruzione m_esito;

    // Films in basics-file order; the index here is the film number every step uses until scrivi
    // reorders them.
    std::vector<FilmCostruito> m_film;
    std::vector<char> m_testiBasi;
    std::vector<char> m_testiItaliani;
    // Id to film number, sorted, one entry per id after leggiBasi; freed before scrivi.
    std::vector<Chiave> m_perId;
    std::size_t m_ultimo = 0;
    std::vector<quint32> m_registi; // name ids
    std::vector<quint32> m_attori;  // name ids, kMassimoAttori a film
    // Billing order of each actor slot; only needed while leggiInterpreti places actors.
    std::vector<quint32> m_ordineAttori;
    // By a person's id: kRichiesto for one some film names, then the number of the name in the index once read;
    // kNessuno for anyone else.
    std::vector<quint32> m_numeroDi;
    // One entry per name read: the person's id and the offset of the name in m_testi.
    std::vector<NomeSu> m_nomi;
    std::vector<char> m_testi; // the index's Testi: names first, then the films' texts
};

// A line is bad when its id, title, year, runtime or adult flag does not read; a line of another
// title type, or an adult title, is read but kept out.
void Costruzione::leggiBasi() {
    const QString fase = QStringLiteral("Lettura dei titoli");
    scorri<8>(
        kBasi, fase,
        {"tconst", "titleType", "primaryTitle", "originalTitle", "isAdult", "startYear", "runtimeMinutes", "genres"},
        [this](const std::array<QByteArrayView, 8> &c) {
            quint32 id = 0;
            quint64 anno = 0, durata = 0;
            if (!leggiId(c[0], 't', 't', id) || nulla(c[2]) || !leggiNumero(c[5], 9999, anno) ||
                !leggiNumero(c[6], 0xFFFF, durata) || !(nulla(c[4]) || c[4] == "0" || c[4] == "1"))
                return false;
            quint8 tipo = 0;
            if (c[1] == "movie")
                tipo = Movie;
            else if (c[1] == "tvMovie")
                tipo = TvMovie;
            else if (c[1] == "video")
                tipo = Video;
            else
                return true;
            if (c[4] == "1")
                return true;
            FilmCostruito f;
            f.id = id;
            f.anno = quint16(anno);
            f.durata = quint16(durata);
            f.tipo = tipo;
            f.basi = quint32(m_testiBasi.size());
            // Three texts back to back: title, original title (empty when missing or equal to the
            // title), genres; scrivi reaches the second and third by skipping lengths.
            aggiungiTesto(m_testiBasi, c[2]);
            aggiungiTesto(m_testiBasi, nulla(c[3]) || c[3] == c[2] ? QByteArrayView() : c[3]);
            aggiungiTesto(m_testiBasi, nulla(c[7]) ? QByteArrayView() : c[7]);
            // Offsets are quint32: the texts must stay below kNessuno.
            if (m_testiBasi.size() >= kNessuno)
                fallisci(QStringLiteral("Il file %1 ha troppi titoli per un archivio locale.").arg(kBasi));
            // Every line gets an entry here, duplicates too; they are found after the sort.
            m_perId.push_back({id, quint32(m_film.size())});
            m_film.push_back(f);
            return true;
        });
    // Sorting by id, then by film number, puts the earliest line of each id first, so the loop
    // marks only later ones and unique keeps the first. Example: id 5 on film numbers 3 and 40:
    // film 40 gets doppio.
    std::sort(m_perId.begin(), m_perId.end(),
              [](const Chiave &a, const Chiave &b) { return a.id != b.id ? a.id < b.id : a.film < b.film; });
    // An id given twice: the first line counts.
    qint64 doppi = 0;
    for (std::size_t i = 1; i < m_perId.size(); ++i)
        if (m_perId[i].id == m_perId[i - 1].id) {
            m_film[m_perId[i].film].doppio = true;
            ++doppi;
        }
    if (doppi > 0) {
        m_perId.erase(
            std::unique(m_perId.begin(), m_perId.end(), [](const Chiave &a, const Chiave &b) { return a.id == b.id; }),
            m_perId.end());
        m_esito.righeScartate += doppi;
        m_esito.avvisi.append(QStringLiteral("%1: %2 titoli ripetuti, contati una volta.").arg(kBasi).arg(doppi));
    }
}

// Votes are capped below kNessuno; a line for an id no kept film has is read and ignored.
void Costruzione::leggiVoti() {
    scorri<2>(kVoti, QStringLiteral("Lettura dei voti"), {"tconst", "numVotes"},
              [this](const std::array<QByteArrayView, 2> &c) {
                  quint32 id = 0;
                  quint64 voti = 0;
                  if (!leggiId(c[0], 't', 't', id) || !leggiNumero(c[1], kNessuno - 1, voti))
                      return false;
                  if (const quint32 f = film(id); f != kNessuno)
                      m_film[f].voti = quint32(voti);
                  return true;
              });
}

// Only region IT lines with a title count; each film keeps the one with the lowest ordering.
// Example: orderings 7 then 3 for one film: 3 replaces 7, while a second 3 would not. A replaced
// title stays in m_testiItaliani with nothing pointing to it.
void Costruzione::leggiAka() {
    scorri<4>(kAka, QStringLiteral("Lettura dei titoli italiani"), {"titleId", "ordering", "title", "region"},
              [this](const std::array<QByteArrayView, 4> &c) {
                  quint32 id = 0;
                  quint64 ordine = 0;
                  if (!leggiId(c[0], 't', 't', id) || !leggiNumero(c[1], kNessuno - 1, ordine))
                      return false;
                  if (c[3] != "IT" || nulla(c[2]))
                      return true;
                  const quint32 f = film(id);
                  if (f == kNessuno || m_film[f].ordineItaliano <= ordine)
                      return true;
                  m_film[f].ordineItaliano = quint32(ordine);
                  m_film[f].italiano = quint32(m_testiItaliani.size());
                  aggiungiTesto(m_testiItaliani, c[2]);
                  if (m_testiItaliani.size() >= kNessuno)
                      fallisci(QStringLiteral("Il file %1 ha troppi titoli per un archivio locale.").arg(kAka));
                  return true;
              });
}

// Only the first crew line with directors counts for a film; later ones for it are ignored.
void Costruzione::leggiTroupe() {
    scorri<2>(kTroupe, QStringLiteral("Lettura dei registi"), {"tconst", "directors"},
              [this](const std::array<QByteArrayView, 2> &c) {
                  quint32 id = 0;
                  if (!leggiId(c[0], 't', 't', id))
                      return false;
                  const quint32 f = film(id);
                  if (f == kNessuno || nulla(c[1]) || m_film[f].quantiRegisti > 0)
                      return true;
                  const std::size_t primo = m_registi.size();
                  // The loop runs up to size inclusive so the name after the last comma is read; a
                  // trailing comma gives an empty name and a bad line. Example: "nm0000338,nm0001"
                  // gives 338 and 1.
                  for (qsizetype inizio = 0; inizio <= c[1].size();) {
                      qsizetype virgola = c[1].indexOf(',', inizio);
                      if (virgola < 0)
                          virgola = c[1].size();
                      quint32 nome = 0;
                      // One unreadable name drops every director already added from this line.
                      if (!leggiId(c[1].sliced(inizio, virgola - inizio), 'n', 'm', nome)) {
                          m_registi.resize(primo);
                          return false;
                      }
                      if (m_registi.size() - primo < kMassimoRegisti)
                          m_registi.push_back(nome);
                      inizio = virgola + 1;
                  }
                  m_film[f].registi = quint32(primo);
                  m_film[f].quantiRegisti = quint8(m_registi.size() - primo);
                  return true;
              });
}

// Fixed zeroed room of kMassimoAttori slots per film, so a film's actors are reached by index with
// no search.
void Costruzione::leggiInterpreti() {
    m_attori.assign(m_film.size() * kMassimoAttori, 0);
    m_ordineAttori.assign(m_film.size() * kMassimoAttori, 0);
    scorri<4>(kInterpreti, QStringLiteral("Lettura degli interpreti"), {"tconst", "ordering", "nconst", "category"},
              [this](const std::array<QByteArrayView, 4> &c) {
                  quint32 id = 0, nome = 0;
                  quint64 ordine = 0;
                  if (!leggiId(c[0], 't', 't', id) || !leggiNumero(c[1], kNessuno - 1, ordine) ||
                      !leggiId(c[2], 'n', 'm', nome))
                      return false;
                  // Categories other than actor and actress are read and ignored.
                  if (c[3] != "actor" && c[3] != "actress")
                      return true;
                  const quint32 f = film(id);
                  if (f == kNessuno)
                      return true;
                  // The ten first billed, in billing order, whatever order the lines come in.
                  FilmCostruito &film = m_film[f];
                  quint32 *nomi = m_attori.data() + std::size_t(f) * kMassimoAttori;
                  quint32 *ordini = m_ordineAttori.data() + std::size_t(f) * kMassimoAttori;
                  // An insertion by billing order: posto walks back past slots with a larger
                  // ordering, an equal one staying ahead. Example: slots [1, 2, 5] and ordering 3:
                  // posto stops at 2, 5 moves to slot 3, giving [1, 2, 3, 5].
                  int posto = film.quantiAttori;
                  while (posto > 0 && ordini[posto - 1] > ordine)
                      --posto;
                  // Past the last slot of a full film: billed after every actor kept, so dropped.
                  if (posto >= int(kMassimoAttori))
                      return true;
                  // In a full film the shift starts at the last slot, so the actor there is pushed
                  // out.
                  const int fine = std::min<int>(film.quantiAttori, int(kMassimoAttori) - 1);
                  for (int k = fine; k > posto; --k) {
                      nomi[k] = nomi[k - 1];
                      ordini[k] = ordini[k - 1];
                  }
                  nomi[posto] = nome;
                  ordini[posto] = quint32(ordine);
                  film.quantiAttori = quint8(fine + 1);
                  return true;
              });
    m_ordineAttori = {};
}

// Example: a build naming only directors 12 and 90 gets 91 entries in m_numeroDi, 12 and 90 set to
// kRichiesto; the size follows the largest id, not the number of persons.
void Costruzione::leggiNomi() {
    // Indexed by the person's id: the ids are dense, and a look-up per name and per film must be one step.
    quint32 massimo = 0;
    for (const quint32 id : m_registi)
        massimo = std::max(massimo, id);
    for (std::size_t f = 0; f < m_film.size() && !m_attori.empty(); ++f)
        for (std::size_t k = 0; k < m_film[f].quantiAttori; ++k)
            massimo = std::max(massimo, m_attori[f * kMassimoAttori + k]);
    m_numeroDi.assign(std::size_t(massimo) + 1, kNessuno);
    bool qualcuno = false;
    for (const quint32 id : m_registi) {
        m_numeroDi[id] = kRichiesto;
        qualcuno = true;
    }
    for (std::size_t f = 0; f < m_film.size() && !m_attori.empty(); ++f)
        for (std::size_t k = 0; k < m_film[f].quantiAttori; ++k) {
            m_numeroDi[m_attori[f * kMassimoAttori + k]] = kRichiesto;
            qualcuno = true;
        }
    // With nobody named, or no names file, nothing is read: every named person stays kRichiesto
    // and scrivi leaves them all out.
    if (!qualcuno || !presente(kNomi))
        return;
    scorri<2>(kNomi, QStringLiteral("Lettura dei nomi"), {"nconst", "primaryName"},
              [this](const std::array<QByteArrayView, 2> &c) {
                  quint32 id = 0;
                  if (!leggiId(c[0], 'n', 'm', id))
                      return false;
                  // An id no film names, or one already given a name (the first line wins), is
                  // read and passed over.
                  if (id >= m_numeroDi.size() || m_numeroDi[id] != kRichiesto || nulla(c[1]))
                      return true;
                  // The name's number is its place in m_nomi; its text goes into m_testi, which
                  // scrivi then extends with the films' texts.
                  m_numeroDi[id] = quint32(m_nomi.size());
                  m_nomi.push_back({id, quint32(m_testi.size())});
                  aggiungiTesto(m_testi, c[1]);
                  return true;
              });
}

// Film numbers in the index are places in the vote order built first; since the word lists are
// filled while walking that order, each list is ascending by film number and so by votes.
qint64 Costruzione::scrivi(const QString &destinazione) {
    const QString fase = QStringLiteral("Scrittura dell'archivio");
    avanza(fase, 0);
    // Films by votes, most first; then by id.
    std::vector<quint32> ordine;
    ordine.reserve(m_film.size());
    for (quint32 f = 0; f < m_film.size(); ++f)
        if (!m_film[f].doppio)
            ordine.push_back(f);
    // Example: (votes 500, id 7), (500, 3), (900, 9) become film 0 for id 9, 1 for id 3, 2 for id
    // 7.
    std::sort(ordine.begin(), ordine.end(), [this](quint32 a, quint32 b) {
        return m_film[a].voti != m_film[b].voti ? m_film[a].voti > m_film[b].voti : m_film[a].id < m_film[b].id;
    });
    // A person whose name was never read is still kRichiesto: reported as kNessuno, so the film
    // leaves them out.
    const auto numeroNome = [this](quint32 id) {
        const quint32 n = id < m_numeroDi.size() ? m_numeroDi[id] : kNessuno;
        return n == kRichiesto ? kNessuno : n;
    };

    std::vector<FilmSu> film(ordine.size());
    std::vector<quint32> persone;
    std::vector<quint32> sequenze;
    QHash<QByteArray, quint32> numeroParola;
    std::vector<QByteArray> parole;
    std::vector<quint32> conta;  // films per word
    std::vector<quint32> coppie; // (word, film) pairs flattened, films ascending
    Piegatura::Parole piegate;
    std::vector<quint32> diQuesto;
    for (std::size_t n = 0; n < ordine.size(); ++n) {
        if (n % kPassoAvanzamento == 0)
            avanza(fase, qint64(n));
        const FilmCostruito &f = m_film[ordine[n]];
        FilmSu &s = film[n];
        s = {};
        s.id = f.id;
        s.voti = f.voti;
        s.anno = f.anno;
        s.durata = f.durata;
        s.tipo = f.tipo;
        const QByteArrayView titolo = testoIn(m_testiBasi, f.basi);
        const QByteArrayView originale = testoIn(m_testiBasi, f.basi + 2 + quint32(titolo.size()));
        const QByteArrayView generi =
            testoIn(m_testiBasi, f.basi + 4 + quint32(titolo.size()) + quint32(originale.size()));
        const QByteArrayView italiano =
            f.italiano == kNessuno ? QByteArrayView() : testoIn(m_testiItaliani, f.italiano);
        // Four texts of at most 2 + 0xFFFF bytes follow; this check keeps every offset into
        // m_testi below kNessuno.
        if (m_testi.size() >= kNessuno - 4 * 0x10004)
            fallisci(QStringLiteral("I dati sono troppi per un archivio locale."));
        s.testi = quint32(m_testi.size());
        aggiungiTesto(m_testi, titolo);
        // An Italian title equal to the title is stored empty; the unemptied one still goes to the
        // word sequences below, where it is found to repeat.
        aggiungiTesto(m_testi, italiano == titolo ? QByteArrayView() : italiano);
        aggiungiTesto(m_testi, originale);
        aggiungiTesto(m_testi, generi);

        // Directors first, then actors in billing order, each run counted in registi and attori;
        // persons without a name are skipped, leaving no holes.
        s.persone = quint32(persone.size());
        for (quint32 k = 0; k < f.quantiRegisti; ++k)
            if (const quint32 p = numeroNome(m_registi[f.registi + k]); p != kNessuno) {
                persone.push_back(p);
                ++s.registi;
            }
        for (quint32 k = 0; !m_attori.empty() && k < f.quantiAttori; ++k)
            if (const quint32 p = numeroNome(m_attori[std::size_t(ordine[n]) * kMassimoAttori + k]); p != kNessuno) {
                persone.push_back(p);
                ++s.attori;
            }

        // The words of each distinct title, then each word once in the lists.
        s.sequenze = quint32(sequenze.size());
        diQuesto.clear();
        const std::size_t inizioFilm = sequenze.size();
        // Titles are folded into words; a new word gets the next number in the order first met,
        // replaced further down by its byte-order rank.
        for (const QByteArrayView t : {titolo, italiano, originale}) {
            if (t.isEmpty())
                continue;
            Piegatura::parole(t, piegate);
            if (piegate.isEmpty())
                continue;
            const std::size_t inizio = sequenze.size();
            for (qsizetype i = 0; i < piegate.size(); ++i) {
                const QByteArray parola = piegate[i].toByteArray();
                auto it = numeroParola.find(parola);
                if (it == numeroParola.end()) {
                    it = numeroParola.insert(parola, quint32(parole.size()));
                    parole.push_back(parola);
                    conta.push_back(0);
                }
                sequenze.push_back(*it);
                diQuesto.push_back(*it);
            }
            // A title whose words another title of the film already gave adds nothing.
            bool ripetuto = false;
            // Each earlier title of this film runs from a up to its kFineTitolo; std::equal with
            // four iterators also requires equal lengths.
            for (std::size_t a = inizioFilm; a < inizio && !ripetuto;) {
                std::size_t b = a;
                while (sequenze[b] != kFineTitolo)
                    ++b;
                ripetuto = std::equal(sequenze.begin() + std::ptrdiff_t(a), sequenze.begin() + std::ptrdiff_t(b),
                                      sequenze.begin() + std::ptrdiff_t(inizio), sequenze.end());
                a = b + 1;
            }
            if (ripetuto)
                sequenze.resize(inizio);
            else
                sequenze.push_back(kFineTitolo);
        }
        // quanteSequenze is a quint16: a film whose titles need more entries keeps none, and
        // enters no word list either.
        if (sequenze.size() - inizioFilm > 0xFFFF) {
            sequenze.resize(inizioFilm);
            diQuesto.clear();
        }
        s.quanteSequenze = quint16(sequenze.size() - inizioFilm);
        // Each word once per film however many titles hold it: conta then counts films, and coppie
        // gets one (word, film) pair.
        std::sort(diQuesto.begin(), diQuesto.end());
        diQuesto.erase(std::unique(diQuesto.begin(), diQuesto.end()), diQuesto.end());
        for (const quint32 p : diQuesto) {
            ++conta[p];
            coppie.push_back(p);
            coppie.push_back(quint32(n));
        }
    }
    // Tables not needed from here on are freed before the large vectors below are made.
    numeroParola.clear();
    m_testiBasi = {};
    m_testiItaliani = {};
    controlla();

    // The words in byte order; the lists laid out in that order, each ascending as the films came.
    std::vector<quint32> perOrdine(parole.size());
    std::iota(perOrdine.begin(), perOrdine.end(), 0u);
    // Unsigned bytes, as the reader's binary search compares them.
    std::sort(perOrdine.begin(), perOrdine.end(), [&parole](quint32 a, quint32 b) {
        const QByteArray &x = parole[a], &y = parole[b];
        // A word that is a prefix of another comes first: "abc" before "abcd"; a lead byte 0xC3
        // sorts after 'z'.
        const int c = std::memcmp(x.constData(), y.constData(), std::size_t(std::min(x.size(), y.size())));
        return c != 0 ? c < 0 : x.size() < y.size();
    });
    std::vector<quint32> rango(parole.size());
    for (quint32 r = 0; r < perOrdine.size(); ++r)
        rango[perOrdine[r]] = r;
    std::vector<ParolaSu> tabella(parole.size());
    std::vector<char> lettere;
    std::vector<quint32> prossimo(parole.size());
    quint32 totale = 0;
    // tabella's entry r: where word r's letters start in lettere, where its list starts in
    // elenchi, and how many films it has; lettere holds a length byte then the word's bytes.
    for (quint32 r = 0; r < perOrdine.size(); ++r) {
        const QByteArray &p = parole[perOrdine[r]];
        tabella[r] = {quint32(lettere.size()), totale, conta[perOrdine[r]]};
        prossimo[r] = totale;
        totale += conta[perOrdine[r]];
        lettere.push_back(char(p.size()));
        lettere.insert(lettere.end(), p.begin(), p.end());
    }
    parole = {};
    conta = {};
    std::vector<quint32> elenchi(totale);
    // A counting sort: prossimo[r] is the next free place of list r, and coppie came in ascending
    // film number, so each list ends ascending. Example: a word of 3 films whose list starts at
    // 10, met in films 2, 5, 8, fills 10, 11, 12.
    for (std::size_t i = 0; i < coppie.size(); i += 2) {
        const quint32 r = rango[coppie[i]];
        elenchi[prossimo[r]++] = coppie[i + 1];
    }
    coppie = {};
    // Sequences switch from numbers in order of meeting to ranks, the numbering of tabella.
    for (quint32 &s : sequenze)
        if (s != kFineTitolo)
            s = rango[s];
    rango = {};
    controlla();

    // Each distinct title of each film by the impronta of its word numbers, so that the search reads the films
    // whose whole title it was given instead of walking a common word's list to find them.
    std::vector<TitoloSu> titoli;
    // One entry per kFineTitolo, that is per title kept in sequenze.
    titoli.reserve(std::size_t(std::count(sequenze.begin(), sequenze.end(), kFineTitolo)));
    // Films left with no sequences (quanteSequenze 0) get no entry.
    for (quint32 n = 0; n < film.size(); ++n) {
        const auto inizio = sequenze.begin() + std::ptrdiff_t(film[n].sequenze);
        const auto fine = inizio + film[n].quanteSequenze;
        for (auto a = inizio; a < fine;) {
            const auto b = std::find(a, fine, kFineTitolo);
            titoli.push_back({improntaTitolo(std::span<const quint32>(a, b)), n});
            a = b + 1;
        }
    }
    // By impronta then film, so every film of one impronta lies in a single run.
    std::sort(titoli.begin(), titoli.end(), [](const TitoloSu &a, const TitoloSu &b) {
        return a.impronta != b.impronta ? a.impronta < b.impronta : a.film < b.film;
    });
    // Two titles of one film with one impronta: the film once.
    titoli.erase(
        std::unique(titoli.begin(), titoli.end(),
                    [](const TitoloSu &a, const TitoloSu &b) { return a.impronta == b.impronta && a.film == b.film; }),
        titoli.end());
    controlla();

    // Id to film number, sorted by id for lookup; no two films share an id, doppio ones being out.
    std::vector<Chiave> perId;
    perId.reserve(film.size());
    for (quint32 n = 0; n < film.size(); ++n)
        perId.push_back({film[n].id, n});
    std::sort(perId.begin(), perId.end(), [](const Chiave &a, const Chiave &b) { return a.id < b.id; });

    Intestazione in{};
    std::memcpy(in.magia, kMagia, sizeof kMagia);
    in.versione = kVersione;
    in.byteIntestazione = sizeof(Intestazione);
    // The build time in milliseconds since the epoch.
    in.data = QDateTime::currentMSecsSinceEpoch();
    in.film = quint32(film.size());
    in.nomi = quint32(m_nomi.size());
    in.parole = quint32(tabella.size());

    // Sections one after the other, each at a multiple of 8, written from where they lie.
    struct Pezzo {
        const char *dati;
        quint64 byte;
    };
    // Each section is written straight from its vector, as raw bytes.
    const auto pezzo = [](const auto &v) {
        return Pezzo{reinterpret_cast<const char *>(v.data()), quint64(v.size() * sizeof(v[0]))};
    };
    const std::array<Pezzo, kSezioni> pezzi = {pezzo(film),     pezzo(perId),   pezzo(m_nomi),  pezzo(persone),
                                               pezzo(m_testi),  pezzo(tabella), pezzo(lettere), pezzo(elenchi),
                                               pezzo(sequenze), pezzo(titoli)};
    // Offsets are fixed before writing: each section begins where the last ended, rounded up to 8.
    // Example: 13 bytes at 200 put the next section at 216.
    quint64 posto = sizeof(Intestazione);
    for (int s = 0; s < kSezioni; ++s) {
        in.sezioni[s] = {posto, pezzi[std::size_t(s)].byte};
        posto += (pezzi[std::size_t(s)].byte + 7) / 8 * 8;
    }
    in.byteFile = posto;
    controlla();
    // The destination's folder is made when missing.
    QDir().mkpath(QFileInfo(destinazione).absolutePath());
    FileSicuro uscita(destinazione);
    // bene turns false at the first failed write and every later write is skipped.
    bool bene = uscita.apri() && uscita.scrivi(reinterpret_cast<const char *>(&in), sizeof in);
    static constexpr char kZeri[8] = {};
    for (const Pezzo &p : pezzi) {
        // Written in pieces, so that a cancel is heard during a long write too.
        for (quint64 fatto = 0; bene && fatto < p.byte;) {
            // At most 64 MiB per write.
            const quint64 quanti = std::min<quint64>(p.byte - fatto, 64u << 20);
            bene = uscita.scrivi(p.dati + fatto, qint64(quanti));
            fatto += quanti;
            controlla();
        }
        // Zero padding up to the multiple of 8 the offsets assumed.
        if (bene && p.byte % 8)
            bene = uscita.scrivi(kZeri, qint64(8 - p.byte % 8));
    }
    controlla();
    // conferma is reached only after every write succeeded; any failure becomes one message naming
    // the file with uscita's error.
    if (!bene || !uscita.conferma())
        fallisci(QStringLiteral("Impossibile scrivere l'archivio locale %1: %2").arg(destinazione, uscita.errore()));
    m_esito.film = in.film;
    m_esito.nomi = in.nomi;
    avanza(fase, qint64(ordine.size()));
    // The file's size, header and padding included.
    return qint64(posto);
}

// The order matters: leggiBasi makes m_film and m_perId, in which every later step looks films up;
// leggiInterpreti sizes its slots by m_film; leggiNomi needs directors and actors already read.
// m_perId is freed before scrivi, which builds its own from the new film numbers.
EsitoCostruzione Costruzione::esegui(const QString &destinazione) {
    if (!QFileInfo(m_cartella).isDir())
        fallisci(QStringLiteral("La cartella %1 non esiste.").arg(QDir::toNativeSeparators(m_cartella)));
    if (!presente(kBasi))
        fallisci(QStringLiteral("Nella cartella %1 manca %2, l'elenco dei titoli: senza di esso l'archivio locale non "
                                "si può preparare. Scaricarlo dalla pagina dei dati pubblici e salvarlo lì.")
                     .arg(QDir::toNativeSeparators(m_cartella), kBasi));
    const std::array<std::pair<QString, const char *>, 5> facoltativi = {{
        {kAka, "i titoli italiani"},
        {kTroupe, "i registi"},
        {kInterpreti, "gli interpreti"},
        {kNomi, "i nomi di registi e interpreti"},
        {kVoti, "i voti che ordinano i risultati"},
    }};
    // Each missing optional file gives a warning and its step is skipped; the names file is
    // checked inside leggiNomi.
    for (const auto &[nome, cosa] : facoltativi)
        if (!presente(nome))
            m_esito.avvisi.append(
                QStringLiteral("Manca %1: l'archivio sarà senza %2.").arg(nome, QString::fromUtf8(cosa)));
    leggiBasi();
    if (presente(kVoti))
        leggiVoti();
    if (presente(kAka))
        leggiAka();
    if (presente(kTroupe))
        leggiTroupe();
    if (presente(kInterpreti))
        leggiInterpreti();
    leggiNomi();
    m_perId = {};
    m_esito.byte = scrivi(destinazione);
    m_esito.percorso = destinazione;
    return m_esito;
}

} // namespace

// Every dataset file name, the required one first.
QStringList fileDeiDati() {
    return {kBasi, kAka, kTroupe, kInterpreti, kNomi, kVoti};
}

// A fresh Costruzione for each call; opzioni is referenced only during it.
EsitoCostruzione costruisciIndice(const QString &cartella, const QString &destinazione,
                                  const OpzioniCostruzione &opzioni) {
    return Costruzione(cartella, opzioni).esegui(destinazione);
}

} // namespace Fonti
