#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

// The journal of a collection, "<collection>.giornale" beside it: written to the disk before a write that
// cannot be made in one step (a record deleted, a batch of records appended) changes anything, and removed
// once the write is done. Under the collection's lock, whoever next opens the collection completes or undoes
// what a killed or powered-off writer left half done, so nothing ever reads the state in between.
//
// The file is UTF-8 text, one "key value" per line, whole or absent (written through FileSicuro):
//   cinarca-giornale 1
//   operazione eliminazione | accodamento | sostituzione
//   lunghezza L        the collection's size before (a deletion) / its whole records before (a batch)
//   schede N           its whole records before (a deletion) / the records of the batch
//   posizione P        the record deleted
//   prefisso B64       the posters' path up to the position (poster k: prefix + k + ".jpg"), Base64 of its bytes
//   locandine B64      bit k-1 (least significant first) set when poster k was there before, Base64
//   impronta S H1 H2   the file it was written for: size, checksums of its first and last record ("-": none)
//   dopo S H1 H2       a deletion: the same of the shorter file
//   cestino ID B64     a deletion: the bin entry it made, and the collection's name (Base64 of its UTF-8)
//   fine
// A journal whose file is neither the one before nor the one after (a collection restored or copied over it
// since) is set aside under "<journal>.scartato-<time>", with a warning, and never replayed. Journals written
// before the identity lines existed are checked by size alone.
//
// A replacement (Sostituzione: a restore, an import with posters) puts many files in place at once:
//   appoggio B64       the staging folder, beside the collection, that holds the new files
//   stato preparazione | aperta | confermata | annullata
//   sposta B64 B64 B64 C   staged file ("-": none), target, where the old target goes (inside the staging folder
//                          unless kept), C = 1 when the target existed; each the path's bytes, absolute
// plus lunghezza/schede/impronta when records are appended. While "preparazione", nothing is in place yet:
// recovery removes the staging folder. While "aperta", the moves run in order and recovery undoes those done,
// which the files themselves tell (a staged file gone is a move made; a set-aside file there is an old target
// moved); then the collection is cut back. Once "confermata" everything is in place and recovery only removes
// the staging folder; "annullata" means undone, the same. The staging folder is named relative to the
// collection's folder.
//
// A deletion writes the shorter collection into a new file while the posters move up one by one (the deleted
// record's poster is first set aside under "<its name>.eliminata"), then renames the new file over the old:
// that rename is the moment of the change. Recovery finds which file is in place by its size: the old one, and
// the posters moved so far go back (the moves are done in order, so those done are found from the files
// themselves); the new one, and only the set-aside poster is left to remove. A batch is cut back to L.
namespace Giornale {

// Which file a journal was written for.
struct Impronta {
    qint64 dimensione = -1; // -1: not recorded (an older journal)
    QByteArray prima, ultima;
    bool registrata() const { return dimensione >= 0; }
    bool operator==(const Impronta &) const = default;
};
// The identity of the first `schede` whole records of a collection (its size stands for the whole file).
Impronta improntaDi(const QString &percorsoCollezione, qint64 schede);

struct Eliminazione {
    qint64 lunghezza = 0;
    qint64 schede = 0;
    qint64 posizione = 0;
    QString prefisso;
    QByteArray presenti;
    Impronta prima, dopo; // the file before and after
    bool presente(qint64 k) const;
    // The entry the deleted record took in the collection's bin (Cestino.h), 0 for none: an undo takes it out.
    qint64 cestino = 0;
    QString nomeCollezione;
};

struct Accodamento {
    qint64 lunghezza = 0;
    qint64 schede = 0;
    Impronta impronta; // of the records before
};

// Paths as the system's own bytes, absolute: a name that is not valid text (an attachment restored from another
// system) is moved like any other.
struct Spostamento {
    QByteArray nuovo;       // in the staging folder; empty: the target is only set aside
    QByteArray bersaglio;   // where it goes
    QByteArray accantonato; // where the old target goes
    bool cera = false;      // the target was there when the moves began
};
QByteArray byteDi(const std::filesystem::path &percorso);
std::filesystem::path percorsoDi(const QByteArray &byte);

struct Sostituzione {
    enum class Stato { Preparazione, Aperta, Confermata, Annullata };
    Stato stato = Stato::Preparazione;
    QString appoggio;
    QList<Spostamento> spostamenti;
    // Records appended as part of the change: the collection's whole records before, and how many; -1: none.
    qint64 lunghezza = -1;
    qint64 schede = 0;
    Impronta impronta;
};

QString percorso(const QString &percorsoCollezione);
bool esiste(const QString &percorsoGiornale);

// Each on the disk, with its folder's entry, before it returns; ErroreAccesso on failure.
void scrivi(const QString &percorsoCollezione, const Eliminazione &e);
void scrivi(const QString &percorsoCollezione, const Accodamento &a);
void scrivi(const QString &percorsoCollezione, const Sostituzione &s);
void rimuovi(const QString &percorsoCollezione);

// With the collection's lock held: completes or undoes the operation its journal describes, then removes the
// journal. Nothing without one. ErroreAccesso when the journal is unreadable or a step fails (what could not
// be done is left to the next try). A journal written for another file is set aside with a warning.
void recupera(const QString &percorsoCollezione);
// Undoes what a replacement did so far (or tidies what a confirmed one left), then removes its journal.
void recuperaSostituzione(const QString &percorsoCollezione, const Sostituzione &s);
// Warnings of journals set aside since the last call, in Italian, for the program or the tool to show.
QStringList prendiAvvisi();

// The staging folder of a collection's replacements: "<collection>.cinarca-appoggio" beside it.
QString percorsoAppoggio(const QString &percorsoCollezione);

// The posters of a deletion.
QString percorsoLocandina(const QString &prefisso, qint64 k);
// Which of posters 1..schede are there, as the journal records them.
QByteArray locandinePresenti(const QString &prefisso, qint64 schede);
// Moves them up, in order; on a failure puts back what was moved and throws ErroreAccesso.
void spostaLocandine(const Eliminazione &e);
// Puts back whatever part of the moves was done. Throws ErroreAccesso, what() the Italian reason, when something
// could not be moved back: what is left stays for the journal.
void annullaLocandine(const Eliminazione &e);
// Removes the set-aside poster of the deleted record, once the shorter collection is in place.
void concludiLocandine(const Eliminazione &e);

// Tests: called at named points of the operations ("giornale", "locandina", "copiata", "confermata",
// "blocco", "sostituzione-aperta", "sostituzione-mossa", "sostituzione-accodata", "sostituzione-da-confermare",
// "sostituzione-confermata", "riscrittura", "riscritte"), where a test may stop the process as a kill would.
void impostaSonda(std::function<void(const char *punto)> sonda);
void sonda(const char *punto);

} // namespace Giornale
