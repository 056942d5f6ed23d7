#pragma once

// What the readers of XML collections (Tellico, GCstar) share: a bounded XML reader and the fields of a record
// gathered by name.

#include "Lettore.h"

#include <QXmlStreamReader>

namespace Importazione {

// XML read in blocks with a bound on any one token and on the nesting; no entity declarations. Each reader has
// its own file and parser and shares nothing: it may be used on any one thread.
class LetturaXml final {
public:
    // Deeper nesting than any collection uses: each open element costs the parser memory, so a file of millions
    // of nested elements is refused at this depth, after reading little of it.
    static constexpr int kProfonditaMassima = 64;
    // Far more attributes than a GCstar item has (a few dozen).
    static constexpr int kAttributiMassimi = 512;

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
    // Looks at the bytes before the parser does: the parser compares each attribute of an element with every one
    // before it, so a start tag of a few megabytes of attributes would take it hours. Counted here, in one pass.
    struct Sentinella {
        enum class Stato { Testo, Apertura, Esclamativo, Tag, Virgolette, Commento, CData, Istruzione, Dichiarazione };
        Stato stato = Stato::Testo;
        char virgoletta = 0;
        bool daTag = false; // the quotes are inside a tag (else inside a declaration)
        int attributi = 0;
        int consecutivi = 0; // '-' or ']' just before, for the ends of comments and CDATA
        int parentesi = 0;   // '[' open inside a declaration
        char prima = 0;
        qint64 riga = 1;
        void esamina(QByteArrayView pezzo);
    };

    QFile m_file;
    QXmlStreamReader m_x;
    Sentinella m_sentinella;
    qint64 m_senzaToken = 0;
    int m_profondita = 0;
};

// The values that are not blank, trimmed, joined by `separatore`.
QString unisci(const QStringList &valori, const QString &separatore);
// The four digits of a year inside a date, or the text as it is.
QString anno(const QString &data);
// Images are named by the file, never by a path it gives: the file name, or empty.
QString nomeImmagine(const QString &id);

// The text cut to fit `posto` bytes of the record's code page: at the last sentence end that fits, else at the
// last word, with "…". `tagliato` says whether it was cut.
QString tagliaAFineFrase(const QString &testo, qsizetype posto, bool &tagliato);

// Fields of one record, gathered by name before they are composed.
struct Raccolta {
    QString titolo, originale, regista, nazione, anno, genere, durata, supporto, formato, note, giudizio, lingue,
        sottotitoli, distribuzione, collana, posizione;
    // Into the notes when they are empty: the plot, cut at a sentence end to fit beside the rest.
    QString trama;
    // Who has the film on loan, into the notes.
    QString prestito;
    QStringList cast;
    void componi(SchedaDVD &s, Compositore &c) const;
};

} // namespace Importazione
