#pragma once

#include "Errori.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>

class FileSicuro;
class QLockFile;

// One collection file, open for the length of one user action. Every fault is an ErroreAccesso.
// Positions are 1-based. Reads in file order are served from a large block, not one call per record.
// Every write holds the collection's lock file (percorsoBlocco) for its length, so writers in other
// processes, here or on another machine sharing the folder, never overlap; a write that cannot get the
// lock within attesaBlocco() throws ErroreOccupato and writes nothing. A write that fails part-way puts
// back the bytes it covered and cuts the file to its former length before it throws.
//
// A write that takes more than one step (a record deleted, a batch appended) keeps a journal beside the file
// (Giornale.h). The rule for readers: opening a collection that has one means an operation is under way or was
// cut short, so the reader takes the lock as a writer would (waiting for a live writer to finish, or refused
// as busy when it cannot have it), completes or undoes the operation, and only then reads. Once open, a reader
// keeps what it opened: a deletion puts a new file in place and the reader goes on reading the old one, whole;
// records of a batch still being appended are not counted until the batch is done.
class ArchivioDVD final {
public:
    ArchivioDVD() = default;
    ~ArchivioDVD() { subChiudiArchivio(); }
    ArchivioDVD(const ArchivioDVD &) = delete;
    ArchivioDVD &operator=(const ArchivioDVD &) = delete;

    // Opens for reading and writing; a missing file is created empty. Both opens first complete or undo an
    // interrupted operation (see above).
    void subApriArchivio(const QString &percorso);
    // Opens an existing file for reading only (tools that must not create or change anything).
    void apriInLettura(const QString &percorso);
    qint64 subContaSchede() const;
    SchedaDVD subLeggiScheda(qint64 n);
    // The record's bytes inside the read buffer; valid until the next call on this object.
    VistaScheda leggiVista(qint64 n);
    // Calls fai(view, n) for the records da..a in file order, reading only their first `utili` bytes, many
    // records a call, into a small buffer: only fields that end within those bytes may be read from the view,
    // which is valid during the call alone. a is within the count the last subContaSchede gave. Threads may
    // scan different parts at once (nothing else may be called meanwhile).
    void scorri(qint64 da, qint64 a, int utili, const std::function<void(const VistaScheda &, qint64)> &fai);
    // Reads the first `utili` bytes of the records da..da+quante-1 into dest, one after the other (utili apart).
    // Like scorri, within the count the last subContaSchede gave, and threads may read at once; a file cut
    // meanwhile is a failure.
    void leggiSchede(qint64 da, qint64 quante, char *dest, int utili = kDimensioneScheda);
    // n must be within the count as it stands under the lock.
    void subScriviScheda(qint64 n, const SchedaDVD &scheda);
    qint64 subAccodaScheda(const SchedaDVD &scheda);
    // Appends many records with one write and one flush to disk, all or none; returns the position of
    // the first, taken from the file's size under the lock.
    qint64 accodaSchede(const char *dati, qint64 quante);
    // The same for a batch too large to hold in memory: `quante` records read in blocks from `fonte`,
    // all under one lock, all or none.
    qint64 accodaDa(QIODevice &fonte, qint64 quante);
    // Deletes record n. The records after it move up one position, and their posters
    // (Percorsi::percorsoFoto(nomeCollezione, position)) with them, so each keeps its own; the deleted record's
    // poster is removed, its attachments stay. All or nothing, against a kill or a power cut as well. The
    // object then reads the shorter file.
    void eliminaScheda(qint64 n, const QString &nomeCollezione);
    // The bin entry (Cestino.h) the last deletion through this object made.
    qint64 ultimoCestino() const { return m_ultimoCestino; }
    // Messages of the identity checks, in Italian.
    static QString messaggioCambiata(qint64 n);
    // Write and delete by identity: positions move when records before them are deleted, and another program may
    // change a record after a window read it. Under the lock, the record at n must still hold `letta` (the bytes
    // as they were read); otherwise the one record that does, elsewhere, is taken instead. With none or more than
    // one, ErroreSchedaCambiata and nothing is written. Both return the position acted on.
    qint64 scriviSeUguale(qint64 n, QByteArrayView letta, const SchedaDVD &scheda);
    qint64 eliminaSeUguale(qint64 n, QByteArrayView letta, const QString &nomeCollezione);
    // Where the record holding exactly `letta` is: n itself when it still does, else the only other one; 0 for
    // none, -1 for more than one.
    qint64 trovaUguale(qint64 n, QByteArrayView letta);
    // Many records rewritten at once, each by identity as scriviSeUguale, under one lock: the whole file is
    // replaced through the whole-file writer, so a kill or a failure leaves it as it was before or as it is after.
    // A record no longer found (changed or deleted elsewhere, held twice, or named twice here) is left as it is.
    // Returns, for each entry, the position written, 0 for one left out. Nothing is written when none is found.
    //
    // An entry may bring a poster (the bytes of a JPEG file, checked by the caller): it goes to the position the
    // record is written at (Percorsi::percorsoFoto of `nomeCollezione`), over a poster already there only when
    // `sopraLocandina`. Records and posters are then put in place together through one journal (Trasloco): a kill
    // at any instant leaves all of them before or all after. `locandine`, when given, counts the posters placed.
    struct Riscrittura {
        qint64 n = 0;
        QByteArray letta;
        SchedaDVD scheda;
        QByteArray locandina;
        bool sopraLocandina = false;
    };
    QList<qint64> scriviMolteSeUguali(const QList<Riscrittura> &riscritture, const QString &nomeCollezione = {},
                                      qint64 *locandine = nullptr);
    void subChiudiArchivio();
    bool aperto() const { return m_file.isOpen(); }
    QString percorso() const { return m_file.fileName(); }
    // Bytes after the last whole record.
    qint64 byteResidui() const;

    // The lock file of a collection: its path followed by ".lock".
    static QString percorsoBlocco(const QString &percorsoCollezione);
    // How long a write waits for the lock; 5 seconds unless changed (tests shorten it).
    static std::chrono::milliseconds attesaBlocco();
    static void impostaAttesaBlocco(std::chrono::milliseconds attesa);
    // Removes the temporary files of whole-file writes killed before their rename (FileSicuro's own pattern
    // only, last changed more than kEtaResti seconds ago) from the collection's folder and its poster and
    // attachment folders; returns their names, relative to the collection's folder. The first
    // subApriArchivio of a collection in a process does it.
    static QStringList rimuoviResti(const QString &percorsoCollezione);
    static constexpr qint64 kEtaResti = 60;
    // Completes or undoes, under the lock, an operation a killed writer left half done (every open does it).
    static void recuperaInterrotta(const QString &percorsoCollezione);
    // The same for every journal in a folder, also of collections not there (a restore under a new name killed
    // before its file was in place); failures and warnings go into `avvisi`.
    static void recuperaCartella(const QString &cartella, QStringList *avvisi = nullptr);
    // The lock a restore holds inside the folder it unpacks into, beside the collections, while it works.
    static constexpr const char *kBloccoEstrazione = ".attivo";
    // Takes a collection's lock for the length of one write, or throws without having touched anything.
    static void blocca(QLockFile &blocco);

private:
    void apri(const QString &percorso, QIODevice::OpenMode modo);
    void riapri();
    // The deletion itself, with the lock already held.
    void eliminaSottoBlocco(qint64 n, const QString &nomeCollezione);
    qint64 posizioneUguale(qint64 n, QByteArrayView letta);
    // Takes the lock and finds the record read as `letta` (ErroreSchedaCambiata when it is nowhere or twice).
    qint64 bloccaUguale(QLockFile &blocco, qint64 n, QByteArrayView letta);
    void richiediAperto() const;
    // Right after taking the lock: an interrupted operation completed or undone, and the file reopened if a
    // deletion has put another in its place.
    void preparaSottoBlocco();
    // Which entries of a batch rewrite are written where (position -> entry), each found by identity.
    std::map<qint64, qsizetype> sceltePerIdentita(const QList<Riscrittura> &riscritture, qint64 conta);
    // The whole file with the chosen records replaced, passed block by block to `scrivi` (which throws on failure).
    void copiaConScelte(qint64 conta, const std::map<qint64, qsizetype> &scelte, const QList<Riscrittura> &riscritture,
                        const std::function<void(const char *, qint64)> &scrivi);
    QList<qint64> scriviMolteConLocandine(const QList<Riscrittura> &riscritture, const QString &nomeCollezione,
                                          qint64 *locandine);
    // The records but n, into the new file of a deletion; empty, or the failure's description.
    std::string copiaTranne(qint64 n, qint64 conta, FileSicuro &nuovo);
    // What a write must put back if it fails part-way.
    struct Ripristino {
        qint64 lunghezza;
        qint64 inizio;
        QByteArray vecchi;
    };
    Ripristino preparaScrittura(qint64 inizio, qint64 quanti);
    // Empty, or the failure's description.
    std::string scriviQui(const char *dati, qint64 quanti);
    // Flushes to disk, or on any failure puts back what the write covered and throws.
    void concludiScrittura(const Ripristino &r, std::string errore);
    void ripristina(const Ripristino &r);
    void scriviA(qint64 inizio, const char *dati, qint64 quanti);
    bool leggiA(qint64 inizio, char *dest, qint64 quanti);
    std::string descrivi(const char *cosa) const;
    [[noreturn]] void fallisci(const char *cosa) const;

    QFile m_file;
    QIODevice::OpenMode m_modo;
    QString m_percorsoBlocco;
    QString m_percorsoGiornale;
    mutable qint64 m_contaSicura = 0; // the count when no journal was beside the file
    QByteArray m_blocco;
    qint64 m_primoBlocco = 0; // position of the first record in m_blocco
    qint64 m_schedeBlocco = 0;
    qint64 m_ultimoCestino = 0;
    qint64 m_ultimaLetta = -1;
};
