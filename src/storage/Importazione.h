#pragma once

#include "Errori.h"
#include "SchedaDVD.h"

#include <QLatin1String>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QTemporaryFile;

// Records brought in from other lists: CSV / TSV / semicolon text, our own spreadsheet export, Tellico's
// video collections (.tc) and GCstar's film collections (.gcs), one reader each in importa/, listed in the
// table of formats (importa/Formati.cpp). Every reader streams: memory stays bounded whatever the input's size. The
// records wait in a temporary file; they and their posters reach the collection together, all or nothing (Trasloco.h),
// under the collection's lock.
namespace Importazione {

// A format of the table of formats (importa/Formati.cpp), known by the name the tool's --format takes.
// Automatico has none: the format is recognised from the file.
class Formato final {
public:
    constexpr Formato() = default;
    constexpr explicit Formato(QLatin1String nome) : m_nome(nome) {}
    // "csv", "xls", "tellico", "gcstar", …; empty for Automatico.
    QLatin1String nome() const { return m_nome; }
    // As the import window lists it, e.g. "Tellico (.tc)"; empty for a format not in the table.
    QString nomeItaliano() const;
    // The file dialog's patterns, e.g. {"*.tc"}.
    QStringList filtri() const;
    friend bool operator==(Formato a, Formato b) { return a.m_nome == b.m_nome; }

    // The formats callers name; any other of the table is found by formatoDaNome().
    static const Formato Automatico, Csv, Xls, Tellico, Gcstar;

private:
    QLatin1String m_nome;
};
inline constexpr Formato Formato::Automatico{};
inline constexpr Formato Formato::Csv{QLatin1String("csv")};
inline constexpr Formato Formato::Xls{QLatin1String("xls")};
inline constexpr Formato Formato::Tellico{QLatin1String("tellico")};
inline constexpr Formato Formato::Gcstar{QLatin1String("gcstar")};

// Every format of the table, in its order.
QList<Formato> formati();

// An input refused (hostile, damaged, unreadable) or an import that could not be done; what() is the
// Italian message. Nothing was written.
class ErroreImportazione final : public ErroreCinarca {
public:
    using ErroreCinarca::ErroreCinarca;
};

// The format of the table with that name; Automatico for any other name.
Formato formatoDaNome(const QString &nome);
// Its name; "automatico" for Automatico.
QString nomeFormato(Formato formato);
// From the file's first bytes (and its name when they say nothing); a text list when nothing else fits.
Formato riconosci(const QString &percorso);

struct Opzioni {
    Formato formato = Formato::Automatico;
    // Column name (as in the header) to field index, or -1 to leave the column out; over the automatic one.
    QList<QPair<QString, int>> mappa;
    // Merges rows repeated inside the input (the fuller kept, its empty fields filled from the other) and leaves
    // out the films already in the collection. Without it every row is a record of its own.
    bool saltaDoppioni = false;
    // Any cut or changed letter refuses the whole import.
    bool rigoroso = false;
    // Reads and counts everything, writes nothing.
    bool prova = false;
    // Records read so far; false cancels (nothing written).
    std::function<bool(qint64)> avanzamento;
    // Set from another thread, the read stops at its next block of the file with ErroreImportazione
    // ("Lettura annullata."), whatever the format: a preview given up leaves no read running on.
    const std::atomic<bool> *annulla = nullptr;
};

struct Resoconto {
    qint64 lette = 0;
    qint64 importate = 0;
    // Rows with the same title + director + year as an earlier row of the input: merged into that row's record
    // when `giaPresentiSaltati`, else imported as they are.
    qint64 ripetute = 0;
    // Films of the input (each counted once) with the same title + director + year as a record of the collection:
    // left out when `giaPresentiSaltati`, else imported again. A record already there is never changed.
    qint64 giaPresenti = 0;
    bool giaPresentiSaltati = false; // saltaDoppioni was asked
    qint64 tagliati = 0;             // fields cut to their capacity
    qint64 traslitterati = 0;        // fields with letters the code page lacks, changed to their nearest form
    qint64 locandine = 0;
    qint64 primaPosizione = 0;
    // One Italian line each: cuts, changed letters, columns and fields left out, posters, rows merged and films
    // left out as already there; the first 200 of them.
    QStringList avvisi;
    qint64 numeroAvvisi = 0; // all of them, those in `avvisi` included
    // Every warning, whole and in order (those past `avvisi` read back from a temporary file). Throws
    // ErroreImportazione when that file cannot be read.
    QStringList tuttiGliAvvisi() const;
    // The same, one at a time, for a caller that writes them out without holding them all; false stops.
    void perOgniAvviso(const std::function<bool(const QString &)> &ciascuno) const;
    // Writes every warning to a text file (UTF-8, one a line), whole or not at all (FileSicuro); throws
    // ErroreScrittura with the Italian reason, or ErroreImportazione when the warnings cannot be read back.
    void salvaAvvisi(const QString &percorso) const;
    // The warnings past `avvisi`, kept for the three above; shared by the copies of this summary.
    std::shared_ptr<QTemporaryFile> altriAvvisi;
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

// Both read the input on the calling thread and share no state with other calls: the import window may call them
// on a worker thread (the progress callback is then called on that thread).

// Appends the records of `sorgente` to the collection file (created if missing); posters are named after the
// collection's name (the file name without ".dvd") and the new positions. A poster the input names but that is
// missing or no picture is left out with a warning; one that cannot be written fails the whole import.
Resoconto importa(const QString &sorgente, const QString &percorsoCollezione, const Opzioni &opzioni = {});

// The longest line (or cell, or XML text) accepted, in bytes: 1 MiB unless changed (tests lower it).
qint64 limiteRiga();
void impostaLimiteRiga(qint64 byte);

} // namespace Importazione
