#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Whole-file writes through a temporary file and a rename. Qt's buffered QSaveFile can commit a file cut
// short when the disk fills (a partial write is not reported), so every write here is unbuffered and its
// count checked; the old file is replaced only when all bytes reached the disk.
class FileSicuro final {
public:
    explicit FileSicuro(const QString &percorso) : m_file(percorso) {}
    // Refuses a target that exists but is not a regular file (a folder, a device, a named pipe): replacing it
    // with a regular file would break what stood there.
    bool apri();
    bool scrivi(const char *dati, qint64 quanti);
    bool scrivi(const QByteArray &dati) { return scrivi(dati.constData(), dati.size()); }
    // Renames over the old file; false (old file intact) after any earlier failure.
    bool conferma();
    // In Italian.
    QString errore() const;
    QString percorso() const { return m_file.fileName(); }

    // Writes the whole file at once.
    static bool scriviIntero(const QString &percorso, const QByteArray &dati, QString *errore = nullptr);

private:
    QSaveFile m_file;
    QString m_errore;
    bool m_fallito = false;
};
