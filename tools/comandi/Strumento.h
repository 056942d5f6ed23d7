#pragma once

// What every command of cinarca-tool shares: how it fails, its standard output, its checks of the command
// line and the search filters.
#include "Ricerca.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ArchivioDVD;
class QFileDevice;

// One command: its name, its synopsis, what --help says of it, and the routine that runs it on the arguments
// after its name (exit status as returned; failures through Strumento::esci).
using EseguiComando = int (*)(const QStringList &argomenti);
struct Comando {
    QString nome;
    QString uso;
    QString descrizione;
    EseguiComando esegui; // null: the command runs in cinarca-pagine (see pagine.cpp)
};

namespace Strumento {

inline constexpr int kErrore = 1;
inline constexpr int kUso = 2;

// Thrown for any failure the user must hear about: one line on stderr, a non-zero exit.
struct Uscita {
    int codice;
    QString messaggio;
};

[[noreturn]] void esci(int codice, const QString &messaggio);
// Something the user should know, a failure or a command that still succeeds: one line on stderr.
void avvisa(const QString &messaggio);

// One JSON value as text, escaped exactly as JSON needs: the commands write their objects' keys in the record's
// order, which QJsonObject would sort.
QByteArray valoreJson(const QJsonValue &valore);

// The system's reason for the first failed write to stdout is kept for the message at the end.
void ricordaErroreUscita();
[[noreturn]] void esciPerUscitaPersa();

// Large stdout buffer: a search of every record prints hundreds of thousands of lines.
// Lines for standard output, gathered and written in large pieces. A long output is written by a thread of its
// own while the next piece is made.
class Uscente final {
public:
    Uscente() = default;
    Uscente(const Uscente &) = delete;
    Uscente &operator=(const Uscente &) = delete;
    // Output already produced still goes out when a command stops on an error; a destructor must not throw.
    ~Uscente();
    void riga(const QString &testo);
    void rigaGrezza(QByteArrayView byte);
    // Whole lines, newlines included, that `scrivi` appends to the buffer itself: a long output is spared one
    // copy of every line.
    template <typename Scrivi> void righeScritte(Scrivi &&scrivi) {
        scrivi(m_buffer);
        forseConsegna();
    }
    // Everything written out now.
    void svuota();

private:
    void fineRiga();
    // Hands the buffer over once it is long enough.
    void forseConsegna();
    // The full buffer handed to the writing thread; the other one taken.
    void consegna();
    void scrivente();
    void attendiLibero(std::unique_lock<std::mutex> &blocco);
    QByteArray m_buffer;
    QByteArray m_inViaggio;
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    bool m_occupato = false; // m_inViaggio is being written
    bool m_persa = false;    // a write failed
    bool m_fine = false;
    std::thread m_thread;
};

void richiediFile(const QString &percorso);
// Settles, once a run, what killed writers left in a collection's folder: every journal there is completed or
// undone, also those of other collections (a restore under a new name killed before its file was in place), and
// what was set aside or could not be settled is said on stderr. apriEsistente and richiediNomeCreabile call it
// first; a command that reaches its collection otherwise calls it itself.
void sistemaCartella(const QString &percorsoCollezione);
// For a command that may create the collection: refuses, before anything is written, a new collection whose
// name would give some file of the collection a name over the system's limit.
void richiediNomeCreabile(const QString &percorso);
// Opens a collection that must exist, for reading or for appending.
void apriEsistente(ArchivioDVD &archivio, const QString &percorso, bool scrittura);
qint64 numeroPositivo(const QString &testo, const QString &cosa);
// The reason a file failed, in Italian.
QString motivoDi(const QFileDevice &file);
// Refuses at once a PDF that could not be put there, before the pages are made (the write checks again).
void richiediUscita(const QString &percorso);

// The search filters, one option per field of the search engine's filter table, in its order:
// "[--Titolo TESTO] [--Regista TESTO] ...".
QString usoFiltri();
// The search filters among the arguments, set into `criteri`; with `soloConta`, also --count. The other
// arguments are returned in order.
QStringList leggiFiltri(const QStringList &arg, Ricerca::Criteri &criteri, bool *soloConta = nullptr);

// The command line run: the command named in argv[1] picked among comandi and run, its failures turned into a
// message and an exit status; a command without a routine goes on in cinarca-pagine.
int avvia(int argc, char *argv[], const std::vector<Comando> &comandi);

} // namespace Strumento

// The commands, one routine each, in the order of the general help.
Comando comandoList();
Comando comandoShow();
Comando comandoAdd();
Comando comandoSearch();
Comando comandoSheet(EseguiComando esegui = nullptr);
Comando comandoSummary(EseguiComando esegui = nullptr);
Comando comandoExport();
Comando comandoSample();
Comando comandoCheck();
Comando comandoImport(EseguiComando esegui = nullptr);
Comando comandoBackup(EseguiComando esegui = nullptr);
Comando comandoRestore(EseguiComando esegui = nullptr);
Comando comandoDelete();
Comando comandoDeleted();
Comando comandoUndelete();
Comando comandoListRecords();
Comando comandoLookup();
Comando comandoComplete();
Comando comandoFilmdb();

// The routines of the zip commands, which only cinarca-pagine links.
int eseguiImport(const QStringList &argomenti);
int eseguiBackup(const QStringList &argomenti);
int eseguiRestore(const QStringList &argomenti);
