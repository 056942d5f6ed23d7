#pragma once

#include "Ricerca.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QByteArray>
#include <QCollator>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The list of a whole collection: the order of its columns and the filter over its rows.
namespace Elenco {

// The fields a filter looks in: all but the attachments, in file order.
inline constexpr std::array<Campo, 20> kCampiFiltro = {
    Campo::Titolo,      Campo::Regista, Campo::Nazione,       Campo::Anno,      Campo::Protagonista,
    Campo::Cast,        Campo::Genere,  Campo::Distribuzione, Campo::Lingua,    Campo::Originale,
    Campo::AltreLingue, Campo::Collana, Campo::Sottotitoli,   Campo::Posizione, Campo::Etichetta,
    Campo::Premi,       Campo::Durata,  Campo::Prezzo,        Campo::Giudizio,  Campo::Note,
};

// The title without one leading article (Il, Lo, La, L', I, Gli, Le, Un, Uno, Una, Un', The, A, An; any case,
// either apostrophe): "Il Gattopardo" gives "Gattopardo", "L'avventura" gives "avventura". A title that is
// only an article stays whole.
QStringView senzaArticolo(QStringView titolo);

// Italian collation (it_IT), case-insensitive, digit runs compared by value ("Rocky 2" before "Rocky 10").
QCollator collatore();
// The sort key of a title: of the title without its article.
QCollatorSortKey chiaveTitolo(const QCollator &collatore, QStringView titolo);

// The year a text gives: its first run of digits ("1963", "1963-64", "c. 1950"); none without digits.
std::optional<int> anno(QStringView testo);
// The minutes a text gives: "105", "105 min", "105'", "1h 45'", "1h45m", "1:45", "2 ore", "1 ora e 45 minuti"
// (seconds are ignored); none without digits.
std::optional<int> durataMinuti(QStringView testo);
// The sort key of the year or duration field; kSenzaNumero for a text without a number.
inline constexpr qint64 kSenzaNumero = std::numeric_limits<qint64>::max();
qint64 chiaveNumerica(Campo campo, QStringView testo);

// The order of the rows by one field, given each row's text of it: indices into testi. Titles by chiaveTitolo,
// year and duration by their numbers, every other field in Italian collation. Stable; blank texts (and for
// year and duration, texts without a number) last, in either direction.
std::vector<qint32> ordine(Campo campo, const QStringList &testi, Qt::SortOrder verso = Qt::AscendingOrder);

// The filter's folding: lower case, accents and ligatures taken off ("Città" gives "citta", "Œuvre" gives
// "oeuvre"), typographic apostrophes, quotes and dashes made plain; in Windows-1252, one byte a character.
QByteArray piega(QByteArrayView cp1252);
// A typed text folded the same way; nullopt when it holds a character no record can hold (it matches nothing).
std::optional<QByteArray> piegaTesto(QStringView testo);

// The 20 fields of every row, folded once, in one block: a keystroke in the filter is then one scan of it.
class Pagliaio final {
public:
    void riserva(qsizetype righe);
    void aggiungi(const VistaScheda &scheda);
    // After a save of row riga (0-based) and a deletion of it.
    void sostituisci(qsizetype riga, const VistaScheda &scheda);
    void rimuovi(qsizetype riga);
    void svuota();
    qsizetype righe() const { return static_cast<qsizetype>(m_inizi.size()) - 1; }

    // The rows, ascending, whose fields contain the text (case and accents aside); every row for a blank text.
    std::vector<qint32> filtra(QStringView testo) const;
    bool contiene(qsizetype riga, QStringView testo) const;

private:
    static QByteArray rigaPiegata(const VistaScheda &scheda);

    QByteArray m_dati;
    std::vector<qsizetype> m_inizi{0}; // row i is m_dati[m_inizi[i], m_inizi[i + 1])
};

// Where the 20 fields a filter looks in end: a filter reads this much of each record, no more.
inline constexpr int kByteFiltro = kCampi[std::size_t(Campo::File01)].offset;

// The trimmed text of a field as the list shows it and sorts it.
inline QByteArrayView grezzoTrim(const VistaScheda &scheda, Campo c) {
    return Testo::trimByte(scheda.grezzo(c));
}

// Whether the record's 20 fields hold the folded text (piegaTesto's result), as Pagliaio::contiene.
bool contiene(const VistaScheda &scheda, QByteArrayView ago);

// Set by another thread to stop a long read; the read then returns without a result.
using Annulla = std::atomic<bool>;
// Called now and then during a long read with the records read so far.
using Avanzamento = std::function<void(qint64 lette)>;

// The records 1..conta of an open collection whose fields hold the text, as Pagliaio::filtra would find them
// had every record been added to one: a byte per record, 1 for a match; every record for a blank text. Read
// from the file on two threads; nullopt when cancelled.
std::optional<std::vector<char>> filtraArchivio(ArchivioDVD &archivio, qint64 conta, QStringView testo,
                                                const Annulla *annulla = nullptr);

// The order of one column kept as a rank per record, prepared once: records of equal rank are equal in the
// order ordine() gives for their texts, and a sort is then a counting pass over the ranks, never a comparison
// of texts. Each distinct text is put in order once. A record changed later gets its rank by comparing its
// text with one record of each rank, read where the caller says.
class Classifica final {
public:
    // Blank texts (for year and duration: texts without a number) come last in either direction.
    static constexpr quint32 kUltimo = std::numeric_limits<quint32>::max();
    // The trimmed text of record i (0-based) as it stands now.
    using Lettore = std::function<QByteArray(qint32)>;

    explicit Classifica(Campo campo) : m_campo(campo) {}
    Campo campo() const { return m_campo; }

    // Building: the trimmed bytes of each record's field in file order, then concludi once.
    void riserva(qint64 righe) { m_ranghi.reserve(std::size_t(std::max<qint64>(righe, 0))); }
    void aggiungi(QByteArrayView grezzo);
    // The records another builder of the same column took, after these (both before concludi).
    void accoda(Classifica &&altra);
    void concludi();

    qint32 righe() const { return qint32(m_ranghi.size()); }
    quint32 rango(qint32 i) const { return m_ranghi[std::size_t(i)]; }
    // The records in the column's order, stable: as Elenco::ordine of their texts.
    std::vector<qint32> ordine(Qt::SortOrder verso) const;

    // Record i now holds grezzo (i == righe(): a new record at the end); the others are read through leggi.
    void sostituisci(qint32 i, QByteArrayView grezzo, const Lettore &leggi);
    void rimuovi(qint32 i);

    // Reads the column of records 1..conta of an open collection; nullopt when cancelled.
    static std::optional<Classifica> leggi(ArchivioDVD &archivio, qint64 conta, Campo campo,
                                           const Annulla *annulla = nullptr, const Avanzamento &avanzamento = {});

private:
    // Compares two texts of the column: <0, 0, >0. Neither is blank.
    int confronta(const QCollator &c, const QString &a, const QString &b) const;
    bool vuoto(QByteArrayView grezzo) const;
    // The rank a text takes: an existing one when equal to it, else a new one inserted in its place.
    quint32 rangoDi(QByteArrayView grezzo, const Lettore &leggi);
    void liberaSeVuoto(quint32 rango, qint32 tranne);

    Campo m_campo;
    Ricerca::Risultati::Colonna m_distinti; // while building only
    std::vector<quint32> m_ranghi;          // per record; while building, the number of its distinct text
    std::vector<qint32> m_esempi;           // per rank, a record holding it
};

// Calls fai(view, n, meta) for the records 1..conta of an open collection, the first half (meta 0) on this
// thread and, in a large collection, the second (meta 1) at the same time on another, each half in file order:
// copying the file out of the system's cache is most of the work, and two cores share it. fatte(n) is called
// on this thread now and then with the records done. False when cancelled; a failure of either half is thrown.
bool scorriInDue(ArchivioDVD &archivio, qint64 conta, int utili, const Annulla *annulla,
                 const std::function<void(const VistaScheda &, qint64, int)> &fai,
                 const std::function<void(qint64)> &fatte = {});

// One read of a whole collection for its list: the count, the ranks of some columns, and the filter's result
// (empty for a blank filter). A single pass over the file.
struct Lettura {
    qint64 conta = 0;
    std::vector<Classifica> classifiche; // in the order of the fields asked
    QString filtro;
    std::vector<char> dentro;
};
using Progresso = std::function<void(qint64 lette, qint64 conta)>;
// Opens the collection as the list window does (a missing one is created empty); nullopt when cancelled. A
// failure of the storage core is thrown.
std::optional<Lettura> leggiElenco(const QString &percorso, const std::vector<Campo> &campi, const QString &filtro,
                                   const Annulla *annulla = nullptr, const Progresso &progresso = {});

// Reads that run on threads of their own, each result handed to the thread of a context object through its
// event loop. A read cancelled before its result is handed over hands nothing over.
class Lavori final {
public:
    Lavori() = default;
    Lavori(const Lavori &) = delete;
    Lavori &operator=(const Lavori &) = delete;
    // Cancels every read still running and waits for it to stop.
    ~Lavori();

    // Runs leggi off this thread; then, on contesto's thread, consegna with its result (unless cancelled
    // meanwhile, or leggi returned nullopt). Returns the read's number, never 0.
    template <typename T>
    quint64 avvia(QObject *contesto, std::function<std::optional<T>(const Annulla &)> leggi,
                  std::function<void(T &&)> consegna) {
        return avviaQui(
            contesto,
            [leggi = std::move(leggi), consegna = std::move(consegna)](const Annulla &a) -> std::function<void()> {
                auto risultato = std::make_shared<std::optional<T>>(leggi(a));
                if (!*risultato)
                    return {};
                return [consegna, risultato] { consegna(std::move(**risultato)); };
            });
    }
    // Stops a read; its result is never handed over. 0 or a finished read: nothing.
    void annulla(quint64 numero);
    bool inCorso(quint64 numero) const;

private:
    quint64 avviaQui(QObject *contesto, std::function<std::function<void()>(const Annulla &)> compito);
    void raccogli();
    struct Lavoro {
        quint64 numero;
        std::shared_ptr<Annulla> annullato;
        std::shared_ptr<std::atomic<bool>> finito;
        std::thread filo;
    };
    std::vector<Lavoro> m_lavori;
    std::vector<quint64> m_attesi; // the reads whose result is still to be handed over
    quint64 m_prossimo = 1;
};

} // namespace Elenco
