#pragma once

#include "Errori.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// Whole-file writes through a temporary file beside the target and a rename over it: the old file survives
// any failure. Every write is unbuffered and its count checked (a buffered write can lose its tail to a
// full disk without a word), and the bytes reach the disk before the rename.
//
// The temporary file is nameless while it is written where the system allows it, and is named
// "<target>.XXXXXX.cinarca-tmp" only for the instant before the rename (always, elsewhere). A process killed
// in that instant leaves such a file; the next successful write of the same target removes it, and so does
// rimuoviAbbandonati() for a whole folder. No other file can carry that name, so nothing of the user's is
// ever taken for one.
//
// Where a write may land, one rule for every caller: never through a symbolic link (such links arrive with a
// restored archive or a copied folder, and would carry the write to whatever they lead to), and never onto
// one of the program's own files (a collection, its journal or lock, a poster, an attachment, the password
// store, the program itself or its guide) unless the caller names that kind of file as its target.
class FileSicuro final {
public:
    // What the caller means to replace: any other file, or one of the program's own files. Also what
    // tipoDelProgramma() says a path is.
    enum class Bersaglio {
        File,             // none of the program's own
        Collezione,       // *.dvd in the program folder
        Giornale,         // *.dvd.giornale there
        Blocco,           // *.dvd.lock, *.dvd.lock.rmlock there: never written whole
        Locandina,        // anything in the poster folder (Collezione_DVD/)
        Allegato,         // anything in the attachments folder (Documenti_Allegati/)
        Cestino,          // *.dvd.cestino in the program folder, anything in Cestino_DVD/
        ArchivioPassword, // the password store
        Programma,        // cinarca, cinarca-tool, cinarca-pagine: never written by the program
        Guida,            // Guida.pdf
    };

    explicit FileSicuro(const QString &percorso, Bersaglio bersaglio = Bersaglio::File)
        : m_percorso(percorso), m_bersaglio(bersaglio) {}
    ~FileSicuro();
    FileSicuro(const FileSicuro &) = delete;
    FileSicuro &operator=(const FileSicuro &) = delete;

    // Refuses a target that exists but is not a regular file (a folder, a device, a named pipe): replacing it
    // with a regular file would break what stood there. Refuses a symbolic link, and one of the program's own
    // files of a kind the caller did not name as its target (also when reached through a linked folder).
    bool apri();
    bool scrivi(const char *dati, qint64 quanti);
    bool scrivi(const QByteArray &dati) { return scrivi(dati.constData(), dati.size()); }
    // Brings what was written to the disk now, so a caller can overlap that wait with other work; conferma()
    // does it anyway.
    bool sincronizza();
    // Renames over the old file; false (old file intact) after any earlier failure.
    bool conferma();
    // In Italian.
    QString errore() const { return m_errore; }
    QString percorso() const { return m_percorso; }

    // Writes the whole file at once; throws ErroreScrittura, what() the Italian reason (as errore() gives it),
    // with the old file intact.
    static void scriviIntero(const QString &percorso, const QByteArray &dati, Bersaglio bersaglio = Bersaglio::File);

    // The reading side: a regular file only, opened without waiting (Piattaforma::apriFileNormale), and at
    // most `limite` bytes of it; throws ErroreLettura with the Italian reason otherwise (a longer file is
    // refused whole).
    static QByteArray leggiIntero(const QString &percorso, qint64 limite);

    // Which of the program's own files the path is, existing or not, its folder followed through any link:
    // those of the program folder (Percorsi) and the program itself and its guide in the folder of the running
    // program as well. Bersaglio::File for any other.
    static Bersaglio tipoDelProgramma(const QString &percorso);
    static bool datoDelProgramma(const QString &percorso) { return tipoDelProgramma(percorso) != Bersaglio::File; }
    // Why a write onto such a file is refused, in Italian.
    static QString motivoRifiuto(Bersaglio tipo);

    // The name ending of the temporary files.
    static constexpr const char *kSuffissoTemporaneo = ".cinarca-tmp";
    // The temporary name of a target name: within the system's limit of 255 bytes for any target name.
    static QString nomeTemporaneo(const QString &nome);
    // The byte length of a name on disk, the measure of the system's limit (NAME_MAX).
    static qsizetype byteNome(const QString &nome);
    static constexpr qsizetype kMassimoByteNome = 255;
    // A temporary file's name ending: ".XXXXXX.cinarca-tmp".
    static constexpr qsizetype kByteCodaTemporanea = 19;

    // Removes the temporary files of writes killed before their rename ("*.XXXXXX.cinarca-tmp", our own
    // pattern only, regular files only) last changed more than `eta` seconds ago, from one folder. Returns
    // how many were removed; their names go into `rimossi` when given.
    static int rimuoviAbbandonati(const QString &cartella, qint64 eta = 60, QStringList *rimossi = nullptr);

private:
    bool fallisci(const QString &motivo);
    void rimuoviResti() const;

    QString m_percorso;
    Bersaglio m_bersaglio;
    QString m_destinazione; // the target, absolute
    std::unique_ptr<QTemporaryFile> m_temporaneo;
    QDateTime m_inizio;
    QString m_errore;
    bool m_fallito = false;
    qint64 m_scritti = 0; // bytes written so far
    qint64 m_avviati = 0; // of which the disk has been asked to take already
};
