#include "FileSicuro.h"

bool FileSicuro::apri()
{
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
            if (m_errore.isEmpty() || m_errore == QStringLiteral("Unknown error"))
                m_errore = QStringLiteral("scrittura incompleta");
            break;
        }
        dati += scritti;
        quanti -= scritti;
    }
    return !m_fallito;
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
