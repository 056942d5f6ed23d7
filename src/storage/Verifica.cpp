/*
 * Checks a collection's records for fields whose length byte exceeds the field's capacity, and for
 * a trailing fragment shorter than one record. Controllore takes the bytes in pieces of any size,
 * joins a record split across pieces in m_coda, counts every record and keeps the description of
 * the first fault only. esitoFile feeds it a file read 256 records at a time.
 */
#include "Verifica.h"

#include "Motivo.h"
#include "Piattaforma.h"

#include <QFile>

namespace Verifica {

QList<CampoOltre> difetti(const VistaScheda &scheda) {
    QList<CampoOltre> r;
    for (int i = 0; i < kNumeroCampi; ++i) {
        const int l = scheda.lunghezzaDichiarata(campoN(i));
        // A length equal to the capacity passes; only a greater one is a fault.
        if (l > kCampi[i].capacita)
            r.append({i, l});
    }
    return r;
}

QString descrivi(qint64 scheda, const CampoOltre &difetto) {
    const InfoCampo &c = kCampi[std::size_t(difetto.campo)];
    return QStringLiteral("scheda %1, campo %2: lunghezza %3 oltre la capacità %4")
        .arg(scheda)
        .arg(QString::fromLatin1(c.nome.data(), c.nome.size()))
        .arg(difetto.lunghezza)
        .arg(c.capacita);
}

void Controllore::controlla(const char *scheda) {
    // Counting goes on past the first fault, so schede() is the full count, but later records are
    // not examined.
    ++m_schede;
    if (!m_primo.isEmpty())
        return;
    // m_schede is already incremented, so the record number in the message counts from 1.
    const QList<CampoOltre> d = difetti(VistaScheda(scheda));
    if (!d.isEmpty())
        m_primo = descrivi(m_schede, d.first());
}

void Controllore::aggiungi(QByteArrayView pezzo) {
    if (!m_coda.isEmpty()) {
        // With records of 100 bytes and 30 held, a 200-byte piece gives 70 to finish the held
        // record, then one whole record, and leaves 30 held.
        const qsizetype manca = std::min<qsizetype>(kDimensioneScheda - m_coda.size(), pezzo.size());
        m_coda.append(pezzo.first(manca));
        pezzo = pezzo.sliced(manca);
        // The piece was too short to finish the record: all of it is now held, and nothing is left
        // to scan.
        if (m_coda.size() < kDimensioneScheda)
            return;
        controlla(m_coda.constData());
        m_coda.clear();
    }
    while (pezzo.size() >= kDimensioneScheda) {
        controlla(pezzo.data());
        pezzo = pezzo.sliced(kDimensioneScheda);
    }
    m_coda.append(pezzo);
}

QString Controllore::esito() const {
    if (!m_primo.isEmpty())
        return m_primo;
    // Leftover bytes are reported only when every whole record was sound.
    if (residui() != 0)
        return QStringLiteral("dopo %1 schede intere restano %2 byte, meno di una scheda: non è un file di "
                              "collezione integro")
            .arg(m_schede)
            .arg(residui());
    return {};
}

QString esitoFile(const QString &percorso) {
    QFile file(percorso);
    QString motivo;
    if (!Piattaforma::apriFileNormale(file, &motivo))
        return motivo;
    Controllore flusso;
    // Reads of any length work, because Controllore joins records across pieces.
    QByteArray pezzo(kDimensioneScheda * 256, Qt::Uninitialized);
    for (;;) {
        const qint64 letti = file.read(pezzo.data(), pezzo.size());
        if (letti < 0)
            return Motivo::italiano(file.errorString());
        if (letti == 0)
            break;
        flusso.aggiungi(QByteArrayView(pezzo.constData(), letti));
    }
    return flusso.esito();
}

} // namespace Verifica
