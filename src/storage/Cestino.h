#pragma once

#include "SchedaDVD.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The bin of a collection: every record deleted from it, with its poster, until the person puts it back or
// empties the bin. Two parts:
// - "<collection>.cestino" beside the collection: the entries, oldest first, written whole (FileSicuro):
//     "CINARCA-CESTINO-1\n", then per entry: id, deletion time (ms since the epoch, UTC) and the poster's size
//     (0: none), three 64-bit little-endian numbers, then the record's bytes as the collection held them.
// - "Cestino_DVD/<collection name>_<id>.jpg" in the program folder: the poster of each entry that had one.
// A deletion adds the entry before its own moment of change, under the journal that undoes it (Giornale); a film
// put back leaves the bin in the same all-or-nothing move that appends it (Trasloco). The bin keeps the newest
// kMassimoSchede entries and kMassimoByte of posters: older entries go when a deletion would pass either.
// Every change happens under the collection's lock.
namespace Cestino {

inline constexpr int kMassimoSchede = 500;
inline constexpr qint64 kMassimoByte = qint64(200) * 1024 * 1024;
// Tests set smaller limits; values below 1 give back the ones above.
void impostaLimiti(int schede, qint64 byte);

struct Voce {
    qint64 id = 0;
    qint64 quando = 0;    // ms since the epoch, UTC
    qint64 locandina = 0; // the poster's bytes; 0 for none
    QByteArray scheda;    // kDimensioneScheda bytes
    QString titolo() const;
};

QString percorso(const QString &percorsoCollezione);
QString percorsoLocandina(const QString &nomeCollezione, qint64 id);

// The entries, oldest first; none without a bin. ErroreLettura, in Italian, for a file that is not one.
QList<Voce> leggi(const QString &percorsoCollezione);
// The same check of a bin's bytes (a restore's): empty, or what is wrong with them; and its entries.
QString difetto(const QByteArray &dati);
QList<Voce> decodifica(const QByteArray &dati);
// Posters' bytes in all.
qint64 byteLocandine(const QList<Voce> &voci);

// With the collection's lock held. The id the next deletion takes.
qint64 prossimoId(const QString &percorsoCollezione);
// Adds the record, with a copy of the poster at `locandina` if there is one, then drops the oldest entries past
// the limits. A damaged bin is set aside ("<bin>.danneggiato-<time>") and a new one begun. ErroreAccesso on a
// failure, with the bin as it was.
void aggiungi(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id, QByteArrayView scheda,
              const QString &locandina);
// Takes an entry out, and its poster: the undo of aggiungi. Nothing when it is not there.
void togli(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id);

// Each takes the collection's lock (ErroreOccupato when another writer holds it).
// Puts entry `id` back at the end of the collection with its poster, and out of the bin, all or nothing.
// Returns the new position. ErroreAccesso when the entry is not in the bin (any more).
qint64 ripristina(const QString &percorsoCollezione, const QString &nomeCollezione, qint64 id);
// Every entry and poster gone.
void svuota(const QString &percorsoCollezione, const QString &nomeCollezione);

} // namespace Cestino
