#include "Archivio.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// About 1 MiB: large enough that a sequential scan costs few system calls, small enough to stay in cache.
constexpr qint64 kSchedePerBlocco = 274;
} // namespace

void ArchivioDVD::fallisci(const char *cosa) const
{
    throw ErroreAccesso(std::string(cosa) + ": " + m_file.fileName().toStdString() + ": " +
                        m_file.errorString().toStdString());
}

void ArchivioDVD::apri(const QString &percorso, QIODevice::OpenMode modo)
{
    subChiudiArchivio();
    m_file.setFileName(percorso);
    // Unbuffered: our own read blocks do the buffering, and a partial write must show in the write's count.
    if (percorso.isEmpty() || QFileInfo(percorso).isDir() || !m_file.open(modo | QIODevice::Unbuffered))
        fallisci("apertura");
}

void ArchivioDVD::subApriArchivio(const QString &percorso)
{
    // ReadWrite creates a missing file empty: the open-or-create rule.
    apri(percorso, QIODevice::ReadWrite);
}

void ArchivioDVD::apriInLettura(const QString &percorso)
{
    apri(percorso, QIODevice::ReadOnly);
}

qint64 ArchivioDVD::subContaSchede() const
{
    if (!m_file.isOpen())
        throw ErroreAccesso("archivio non aperto");
    return m_file.size() / kDimensioneScheda;
}

qint64 ArchivioDVD::byteResidui() const
{
    return m_file.isOpen() ? m_file.size() % kDimensioneScheda : 0;
}

VistaScheda ArchivioDVD::leggiVista(qint64 n)
{
    // Inside the current block the record is known to exist; the size is asked only when reading.
    if (n < m_primoBlocco || n >= m_primoBlocco + m_schedeBlocco) {
        const qint64 conta = subContaSchede();
        if (n < 1 || n > conta)
            throw ErroreAccesso("posizione fuori dall'archivio");
        // A read right after the previous one is a scan: fetch a whole block. Otherwise just the record.
        const qint64 quante = (n == m_ultimaLetta + 1) ? std::min(kSchedePerBlocco, conta - n + 1) : 1;
        m_blocco.resize(quante * kDimensioneScheda);
        m_schedeBlocco = 0;
        if (!m_file.seek((n - 1) * kDimensioneScheda))
            fallisci("posizionamento");
        qint64 letti = 0;
        while (letti < m_blocco.size()) {
            const qint64 r = m_file.read(m_blocco.data() + letti, m_blocco.size() - letti);
            if (r <= 0)
                break;
            letti += r;
        }
        if (letti < kDimensioneScheda)
            fallisci("lettura incompleta");
        m_primoBlocco = n;
        m_schedeBlocco = letti / kDimensioneScheda;
    }
    m_ultimaLetta = n;
    return VistaScheda(m_blocco.constData() + (n - m_primoBlocco) * kDimensioneScheda);
}

SchedaDVD ArchivioDVD::subLeggiScheda(qint64 n)
{
    return SchedaDVD::daByte(leggiVista(n).dati());
}

void ArchivioDVD::scriviA(qint64 n, const char *dati, qint64 quante)
{
    m_schedeBlocco = 0; // the buffer may hold the old bytes
    if (!m_file.seek((n - 1) * kDimensioneScheda))
        fallisci("posizionamento");
    qint64 resto = quante * kDimensioneScheda;
    while (resto > 0) {
        const qint64 scritti = m_file.write(dati, resto);
        if (scritti <= 0)
            fallisci("scrittura");
        dati += scritti;
        resto -= scritti;
    }
#ifdef Q_OS_UNIX
    // A record confirmed as saved must survive a crash right after.
    if (::fsync(m_file.handle()) != 0)
        fallisci("scrittura su disco");
#endif
}

void ArchivioDVD::subScriviScheda(qint64 n, const SchedaDVD &scheda)
{
    if (n < 1 || n > subContaSchede())
        throw ErroreAccesso("posizione fuori dall'archivio");
    scriviA(n, scheda.dati(), 1);
}

qint64 ArchivioDVD::subAccodaScheda(const SchedaDVD &scheda)
{
    return accodaSchede(scheda.dati(), 1);
}

qint64 ArchivioDVD::accodaSchede(const char *dati, qint64 quante)
{
    const qint64 n = subContaSchede() + 1;
    if (quante > 0)
        scriviA(n, dati, quante);
    return n;
}

void ArchivioDVD::subChiudiArchivio()
{
    if (m_file.isOpen())
        m_file.close();
    m_blocco.clear();
    m_primoBlocco = 0;
    m_schedeBlocco = 0;
    m_ultimaLetta = -1;
}
