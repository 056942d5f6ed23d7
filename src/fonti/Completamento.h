#pragma once

#include "Archivio.h"
#include "Fonte.h"
#include "Mappatura.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// Many records completed at once from a source: for each record the film that best answers its title, year and
// director, with a confidence the person reviews before anything is written; then the accepted proposals applied
// to the records as they were read, for one all-or-nothing rewrite by identity (Collezione::salvaMolte). The list
// window and the tool's `complete` both go through here, so they follow the same rules.
namespace Fonti::Completamento {

// Proposals at or above it are accepted unless the person says otherwise.
inline constexpr int kSogliaPredefinita = 70;

// What a record is searched by: Titolo DVD (Titolo originale when it is empty), the year in Anno, Regista.
struct Domanda {
    QString testo;
    int anno = 0; // 0: none in the record
    QString regista;
};
Domanda domandaDi(const VistaScheda &scheda);

// How sure the batch is, 0 to 100, that the candidate is the record's film, among the ones the search gave:
// 60 for the whole title (40 every word, 15 a word begun), 25 for the same year (15 one year off, 10 when the
// record has none), 15 when a director's surname is in the record's Regista (5 when the record has none). A best
// that another candidate equals is worth 25 less: nothing tells them apart.
int fiducia(const Domanda &domanda, const Candidato &candidato);

struct Abbinamento {
    qint64 posizione = 0;
    QByteArray letta;              // the record's bytes as read: it is rewritten only while it still holds them
    std::optional<Candidato> film; // none when the search found nothing
    int fiducia = 0;
};

// The best candidate for one record: searched with its year, and without when that finds nothing.
Abbinamento abbina(const Fonte &fonte, qint64 posizione, const VistaScheda &scheda);

// Reads the records at those positions (every record when empty) of the collection file and matches each, on a
// few threads. `fatte` counts the records done, for a progress indication; `annulla` stops early with
// ErroreAnnullato. A source's failure is thrown as it came; an unreadable file as ErroreCinarca. In position order.
QList<Abbinamento> abbinaTutte(const Fonte &fonte, const QString &percorsoCollezione, QList<qint64> posizioni,
                               std::atomic<qint64> *fatte = nullptr, const std::atomic<bool> *annulla = nullptr);

// The record with the film's proposal applied (only its empty fields, or every field the proposal has); nothing
// when it would not change. The warnings of the store rule name the record's position. With `conLocandina`, the
// film's poster as the source gave it (a JPEG or PNG file's bytes, not yet read as a picture), when it has one:
// the record then counts as completed even when no field changes.
struct Completata {
    ArchivioDVD::Riscrittura riscrittura;
    Mappatura::Applicato applicato;
    QByteArray locandina;
};
std::optional<Completata> completa(const Fonte &fonte, const Abbinamento &abbinamento, Mappatura::Riempimento modo,
                                   bool conLocandina = false);

} // namespace Fonti::Completamento
