#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The journal of a collection, "<collection>.giornale" beside it: written to the disk before a write that
// cannot be made in one step (a record deleted, a batch of records appended) changes anything, and removed
// once the write is done. Under the collection's lock, whoever next opens the collection completes or undoes
// what a killed or powered-off writer left half done, so nothing ever reads the state in between.
//
// The file is UTF-8 text, one "key value" per line, whole or absent (written through FileSicuro):
//   cinarca-giornale 1
//   operazione eliminazione | accodamento
//   lunghezza L        the collection's size before (a deletion) / its whole records before (a batch)
//   schede N           its whole records before (a deletion) / the records of the batch
//   posizione P        the record deleted
//   prefisso B64       the posters' path up to the position (poster k: prefix + k + ".jpg"), Base64 of its bytes
//   locandine B64      bit k-1 (least significant first) set when poster k was there before, Base64
//   fine
//
// A deletion writes the shorter collection into a new file while the posters move up one by one (the deleted
// record's poster is first set aside under "<its name>.eliminata"), then renames the new file over the old:
// that rename is the moment of the change. Recovery finds which file is in place by its size: the old one, and
// the posters moved so far go back (the moves are done in order, so those done are found from the files
// themselves); the new one, and only the set-aside poster is left to remove. A batch is cut back to L.
namespace Giornale {

struct Eliminazione {
    qint64 lunghezza = 0;
    qint64 schede = 0;
    qint64 posizione = 0;
    QString prefisso;
    QByteArray presenti;
    bool presente(qint64 k) const;
};

struct Accodamento {
    qint64 lunghezza = 0;
    qint64 schede = 0;
};

QString percorso(const QString &percorsoCollezione);
bool esiste(const QString &percorsoGiornale);

// Each on the disk, with its folder's entry, before it returns; ErroreAccesso on failure.
void scrivi(const QString &percorsoCollezione, const Eliminazione &e);
void scrivi(const QString &percorsoCollezione, const Accodamento &a);
void rimuovi(const QString &percorsoCollezione);

// With the collection's lock held: completes or undoes the operation its journal describes, then removes the
// journal. Nothing without one. ErroreAccesso when the journal is unreadable or does not fit the collection
// (then nothing is changed).
void recupera(const QString &percorsoCollezione);

// The posters of a deletion.
QString percorsoLocandina(const QString &prefisso, qint64 k);
// Which of posters 1..schede are there, as the journal records them.
QByteArray locandinePresenti(const QString &prefisso, qint64 schede);
// Moves them up, in order; on a failure puts back what was moved and throws ErroreAccesso.
void spostaLocandine(const Eliminazione &e);
// Puts back whatever part of the moves was done. Best effort: false when something could not be moved.
bool annullaLocandine(const Eliminazione &e, QString *errore = nullptr);
// Removes the set-aside poster of the deleted record, once the shorter collection is in place.
void concludiLocandine(const Eliminazione &e);

// Tests: called at named points of the operations ("giornale", "locandina", "copiata", "confermata",
// "blocco"), where a test may stop the process as a kill would.
void impostaSonda(std::function<void(const char *punto)> sonda);
void sonda(const char *punto);

} // namespace Giornale
