#pragma once

#include "SchedaDVD.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The checks `check` makes of a collection's records, shared with the backup and the restore: a collection that
// fails them is never put in place by a restore, so a backup never holds one.
namespace Verifica {

// A field whose length byte says more than the field can hold.
struct CampoOltre {
    int campo;
    int lunghezza;
};

// The fields of one record that fail, in file order; empty for a sound record.
QList<CampoOltre> difetti(const VistaScheda &scheda);
// "scheda N, campo Titolo: lunghezza L oltre la capacità C".
QString descrivi(qint64 scheda, const CampoOltre &difetto);

// The records of a collection file handed over in pieces of any size, as they are read or copied.
class Controllore final {
public:
    void aggiungi(QByteArrayView pezzo);
    qint64 schede() const { return m_schede; }
    // Bytes after the last whole record.
    qint64 residui() const { return m_coda.size(); }
    // The first record that failed and what failed, in Italian; empty while every record is sound.
    const QString &primoDifetto() const { return m_primo; }
    // Empty when what was handed over is whole records, each sound (no record at all is a collection with none
    // yet); otherwise the Italian reason.
    QString esito() const;

private:
    void controlla(const char *scheda);
    QByteArray m_coda;
    qint64 m_schede = 0;
    QString m_primo;
};

// The same on a file read whole; a file that cannot be read gives its reason.
QString esitoFile(const QString &percorso);

} // namespace Verifica
