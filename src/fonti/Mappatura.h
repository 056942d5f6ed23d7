#pragma once

#include "Fonte.h"
#include "SchedaDVD.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one mapping from what a source knows of a film onto the record's fields, and the one way a proposal
// reaches a record: through the store rule, each transliteration and cut said in a warning as the import says
// it. Every source fills a DatiFilm and calls proposta(); no source maps fields itself.
namespace Fonti::Mappatura {

// What a source knows of a film, in its own words (genres in English, as the datasets name them).
struct DatiFilm {
    QString fonte;
    QString id;
    QString titolo;         // the primary title
    QString titoloItaliano; // empty when the source has none
    QString originale;
    int anno = 0;   // 0: unknown
    int durata = 0; // minutes; 0: unknown
    QStringList registi;
    QStringList attori;    // billed order: the first is the lead
    QStringList generi;    // English names ("Drama"), unknown ones kept as they are
    QStringList nazioni;   // in Italian
    QString lingua;        // the original language, in Italian ("inglese")
    QString distribuzione; // the first production company
    QString trama;         // the plot, in Italian where the source has it
};

// The proposal: Titolo (the Italian title, else the title), Originale, Anno, Regista (", "), Protagonista (the
// first actor), Cast (the next ones, ", ", as many whole names as the field holds), Genere (Italian, ", "),
// Durata ("N min."), Nazione (", "), Lingua, Distribuzione, Note (the plot, cut after the last whole sentence that
// fits). Empty values are left out. Regista, Genere and Nazione, like Cast, keep whole names only (the first one
// always).
Proposta proposta(const DatiFilm &film);

// The Italian name of a genre from the one table; an unknown one as it is.
QString genereItaliano(const QString &genere);
QString generiItaliani(const QStringList &generi);

// As many of the names as fit the field whole, ", " between them, measured as the store rule will store them
// (Windows-1252 bytes after transliteration); the first name always (the store rule then cuts it).
QString unisciNomi(const QStringList &nomi, Campo campo);

// A value as the store rule will keep it, and what that changed.
struct Memorizzato {
    QString testo;              // as the record will read back
    bool traslitterato = false; // letters the code page lacks became their nearest form
    bool tagliato = false;      // cut to the field's capacity
    QStringList avvisi;         // one Italian line each, as the import writes them
};
Memorizzato memorizza(Campo campo, const QString &valore);

// The plot as Note can hold it: whole when it fits, else up to the end of its last sentence that fits (a '.', '!'
// or '?' followed by a blank), else cut at a word with "...".
QString tramaPerNote(const QString &trama);

// Fields a proposal never writes over a value of the record's, whatever the mode: what the person wrote there
// is theirs (the distributor of their edition, their own notes).
bool soloSeVuoto(Campo campo);

enum class Riempimento {
    SoloVuoti, // only the fields the record has empty
    Tutti,     // every field the proposal has a value for
};

struct Applicato {
    QList<Campo> campi; // the fields written, in field order
    int traslitterati = 0;
    int tagliati = 0;
    QStringList avvisi;
};
// Writes the proposal's values into the record through the store rule.
Applicato applica(const Proposta &proposta, SchedaDVD &scheda, Riempimento modo);

} // namespace Fonti::Mappatura
