#pragma once

#include "Errori.h"
#include "SchedaDVD.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Records brought in from other lists: CSV / TSV / semicolon text, our own spreadsheet export, Tellico's
// video collections (.tc) and GCstar's film collections (.gcs). Every reader streams: memory stays bounded
// whatever the input's size. The records wait in a temporary file; they and their posters reach the collection
// together, all or nothing (Trasloco.h), under the collection's lock.
namespace Importazione {

enum class Formato { Automatico, Csv, Xls, Tellico, Gcstar };

// An input refused (hostile, damaged, unreadable) or an import that could not be done; what() is the
// Italian message. Nothing was written.
class ErroreImportazione final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// "csv", "xls", "tellico", "gcstar"; Automatico for anything else.
Formato formatoDaNome(const QString &nome);
QString nomeFormato(Formato formato);
// From the file's first bytes (and its name when they say nothing).
Formato riconosci(const QString &percorso);

struct Opzioni {
    Formato formato = Formato::Automatico;
    // Column name (as in the header) to field index, or -1 to leave the column out; over the automatic one.
    QList<QPair<QString, int>> mappa;
    bool saltaDoppioni = false;
    // Any cut or changed letter refuses the whole import.
    bool rigoroso = false;
    // Reads and counts everything, writes nothing.
    bool prova = false;
    // Records read so far; false cancels (nothing written).
    std::function<bool(qint64)> avanzamento;
};

struct Resoconto {
    qint64 lette = 0;
    qint64 importate = 0;
    qint64 doppioni = 0;      // same title + director + year as a record already there (or earlier in the input)
    qint64 saltate = 0;       // doppioni left out
    qint64 tagliati = 0;      // fields cut to their capacity
    qint64 traslitterati = 0; // fields with letters the code page lacks, changed to their nearest form
    qint64 locandine = 0;
    qint64 primaPosizione = 0;
    QStringList avvisi; // one Italian line each: cuts, changed letters, columns and fields left out, posters
    // The summary a person reads.
    QString riepilogo() const;
};

struct Anteprima {
    Formato formato = Formato::Automatico;
    QString descrizione;  // e.g. "CSV, separatore «;», codifica Windows-1252"
    QStringList colonne;  // the header (tabular formats)
    QList<int> mappatura; // per column: field index or -1
    QList<SchedaDVD> schede;
    QList<bool> conLocandina;
};

// The first `righe` records as they would be stored.
Anteprima anteprima(const QString &sorgente, const Opzioni &opzioni = {}, int righe = 20);

// Appends the records of `sorgente` to the collection file (created if missing); posters are named after the
// collection's name (the file name without ".dvd") and the new positions. A poster the input names but that is
// missing or no picture is left out with a warning; one that cannot be written fails the whole import.
Resoconto importa(const QString &sorgente, const QString &percorsoCollezione, const Opzioni &opzioni = {});

// The longest line (or cell, or XML text) accepted, in bytes: 1 MiB unless changed (tests lower it).
qint64 limiteRiga();
void impostaLimiteRiga(qint64 byte);

} // namespace Importazione
