#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Builds the local film index (FormatoIndice.h) from a folder holding the public film datasets as their
// publisher names them: title.basics.tsv.gz (required), title.akas, title.crew, title.principals, name.basics,
// title.ratings (each optional: what it brings is missing without it, and a warning says so). Each file is
// streamed through zlib, never held whole; a line that does not read is counted, reported and left out.
// Kept: films, TV films and videos that are not adult titles. The index is written whole through FileSicuro:
// a failed or cancelled build leaves the previous index as it was.
namespace Fonti {

struct OpzioniCostruzione {
    // Told at the start of each phase and every few thousand rows: the phase in Italian ("Lettura dei
    // titoli") and the rows of its file read so far. Called on the thread that builds.
    std::function<void(const QString &fase, qint64 righe)> avanzamento;
    // Set from any thread to stop the build: it throws ErroreAnnullato soon after and writes nothing.
    const std::atomic<bool> *annulla = nullptr;
};

struct EsitoCostruzione {
    qint64 film = 0;
    qint64 nomi = 0;
    qint64 righeScartate = 0; // lines that did not read, over every file
    qint64 byte = 0;          // the index file's size
    QString percorso;
    QStringList avvisi; // Italian lines: missing optional files, lines left out
};

// The datasets' file names, the required one first.
QStringList fileDeiDati();

// Builds the index of the datasets in `cartella` into `destinazione` (the folder made if missing). Throws
// ErroreFonte with an Italian message when the folder lacks title.basics.tsv.gz, a file cannot be read or is
// damaged as a whole (not a gzip stream, cut short), or the index cannot be written; ErroreAnnullato when
// cancelled.
EsitoCostruzione costruisciIndice(const QString &cartella, const QString &destinazione,
                                  const OpzioniCostruzione &opzioni = {});

} // namespace Fonti
