#include "FileSicuro.h"

#include "Motivo.h"

#include <QFileInfo>

bool FileSicuro::apri()
{
    // Follows links: a link to a regular file is written through, as QSaveFile does.
    const QFileInfo destinazione(m_file.fileName());
    if (destinazione.exists() && !destinazione.isFile()) {
        m_fallito = true;
        m_errore = destinazione.isDir() ? QStringLiteral("è una cartella")
                                        : QStringLiteral("non è un file normale (un dispositivo o un canale): "
                                                         "si scrive solo su un file normale o su un nome nuovo");
        return false;
    }
    m_fallito = !m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return !m_fallito;
}

bool FileSicuro::scrivi(const char *dati, qint64 quanti)
{
    while (!m_fallito && quanti > 0) {
        const qint64 scritti = m_file.write(dati, quanti);
        if (scritti <= 0) {
            m_fallito = true;
            m_errore = m_file.errorString();
            m_errore = m_errore.isEmpty() || m_errore == QStringLiteral("Unknown error")
                           ? QStringLiteral("scrittura incompleta")
                           : Motivo::italiano(m_errore);
            break;
        }
        dati += scritti;
        quanti -= scritti;
    }
    return !m_fallito;
}

QString FileSicuro::errore() const
{
    return m_errore.isEmpty() ? Motivo::italiano(m_file.errorString()) : m_errore;
}

bool FileSicuro::conferma()
{
    if (m_fallito || !m_file.isOpen()) {
        m_file.cancelWriting();
        if (m_file.isOpen())
            m_file.commit(); // discards the temporary file
        return false;
    }
    return m_file.commit();
}

bool FileSicuro::scriviIntero(const QString &percorso, const QByteArray &dati, QString *errore)
{
    FileSicuro f(percorso);
    const bool ok = f.apri() && f.scrivi(dati) && f.conferma();
    if (!ok && errore)
        *errore = f.errore();
    return ok;
}
