#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Whole-file writes through a temporary file beside the target and a rename over it: the old file survives
// any failure. Every write is unbuffered and its count checked (a buffered write can lose its tail to a
// full disk without a word), and the bytes reach the disk before the rename.
//
// The temporary file is nameless while it is written where the system allows it, and is named
// "<target>.XXXXXX.cinarca-tmp" only for the instant before the rename (always, elsewhere). A process killed
// in that instant leaves such a file; the next successful write of the same target removes it. No other
// file can carry that name, so nothing of the user's is ever taken for one.
class FileSicuro final {
public:
    explicit FileSicuro(const QString &percorso) : m_percorso(percorso) {}
    ~FileSicuro();
    FileSicuro(const FileSicuro &) = delete;
    FileSicuro &operator=(const FileSicuro &) = delete;

    // Refuses a target that exists but is not a regular file (a folder, a device, a named pipe): replacing it
    // with a regular file would break what stood there. A link to a regular file is written through.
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

    // Writes the whole file at once.
    static bool scriviIntero(const QString &percorso, const QByteArray &dati, QString *errore = nullptr);

    // The name ending of the temporary files.
    static constexpr const char *kSuffissoTemporaneo = ".cinarca-tmp";

private:
    bool fallisci(const QString &motivo);
    void rimuoviResti() const;

    QString m_percorso;
    QString m_destinazione; // the file really replaced: the target, or the file a link leads to
    std::unique_ptr<QTemporaryFile> m_temporaneo;
    QDateTime m_inizio;
    QString m_errore;
    bool m_fallito = false;
};
