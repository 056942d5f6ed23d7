#pragma once

// What the readers of XML collections (Tellico, GCstar) share: a bounded XML reader and the fields of a record
// gathered by name.

#include "Lettore.h"

#include <QXmlStreamReader>

namespace Importazione {

// XML read in blocks with a bound on any one token; no entity declarations.
class LetturaXml final {
public:
    explicit LetturaXml(const QString &percorso);
    QXmlStreamReader::TokenType prossimo();
    // The text up to the end of the current element; child elements' texts included.
    QString testo();
    // Skips the rest of the current element.
    void salta();
    QXmlStreamReader &x() { return m_x; }
    // Embedded pictures make longer texts than any line of a table.
    static qint64 limiteToken() { return 64 * limiteRiga(); }

private:
    QFile m_file;
    QXmlStreamReader m_x;
    qint64 m_senzaToken = 0;
};

// The values that are not blank, trimmed, joined by `separatore`.
QString unisci(const QStringList &valori, const QString &separatore);
// The four digits of a year inside a date, or the text as it is.
QString anno(const QString &data);
// Images are named by the file, never by a path it gives: the file name, or empty.
QString nomeImmagine(const QString &id);

// Fields of one record, gathered by name before they are composed.
struct Raccolta {
    QString titolo, originale, regista, nazione, anno, genere, durata, supporto, formato, note, giudizio, lingue,
        sottotitoli, distribuzione, collana, posizione;
    QStringList cast;
    void componi(SchedaDVD &s, Compositore &c) const;
};

} // namespace Importazione
