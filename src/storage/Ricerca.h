#pragma once

#include "Archivio.h"
#include "SchedaDVD.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace Ricerca {

// The fields a search can filter on, in the order of the search window's Enter key.
inline constexpr std::array<Campo, 10> kCampiFiltro = {
    Campo::Titolo,       Campo::Regista, Campo::Genere,    Campo::Anno,  Campo::Nazione,
    Campo::Protagonista, Campo::Cast,    Campo::Etichetta, Campo::Premi, Campo::Note,
};
inline constexpr int kLarghezzaTitolo = 55;
inline constexpr int kLarghezzaNome = 30;

// True when the needle, already in the code page with A-Z lower-cased, occurs in the text with A-Z folded.
// Texts of any length.
bool contieneAZ(QByteArrayView testo, QByteArrayView ago);

// Up to ten filters keyed by field. A record matches when every non-blank filter text occurs in its field,
// with only A-Z folded. Filter texts are used as typed (not trimmed); the field as stored (not trimmed).
class Criteri final {
public:
    // Sets the filter of a search field (a field outside kCampiFiltro is ignored).
    void imposta(Campo campo, const QString &testo);
    int nonVuoti() const { return m_nonVuoti; }
    bool corrisponde(const VistaScheda &scheda) const;

private:
    struct Filtro {
        Campo campo;
        QByteArray ago;   // lower-cased, in the code page
        bool impossibile; // holds a character no field can hold, so it never matches
    };
    std::vector<Filtro> m_filtri;
    int m_nonVuoti = 0;
};

// Where a listed line came from: the last position in file order whose record gave it, and the record
// count of the file when it was read. Lets a recall read one record instead of the whole file.
struct Provenienza {
    qint64 posizione = 0; // 0: unknown
    qint64 conta = 0;
};

// The result lines of a search. Only the four trimmed fields of each line are kept, in the code page,
// in one block: a third of the memory of the padded lines, and sorting compares short texts. The padded
// line is built when it is shown. Each line keeps the position of its record beside it, never in the text.
class Risultati final {
public:
    // Room for that many lines (their texts grow as they come).
    void riserva(qint64 righe) { m_righe.reserve(std::size_t(righe)); }
    void aggiungi(const VistaScheda &scheda, qint64 posizione = 0);
    // List order (Testo::precedeAZ) of the built lines.
    void ordina();
    qsizetype size() const { return static_cast<qsizetype>(m_righe.size()); }
    // Builds line i in the code page into dest (emptied first).
    void riga(qsizetype i, QByteArray &dest) const;
    QString testo(qsizetype i) const;
    QStringList elenco() const;
    qint64 posizione(qsizetype i) const { return m_righe[std::size_t(i)].posizione; }
    // Line i's provenance for a recall: the last position in file order among the lines equal to it
    // (case counts), and the count the search saw.
    Provenienza provenienza(qsizetype i) const;
    void setConta(qint64 conta) { m_conta = conta; }
    // Find in the list: from line inizio (tested first when provaInizio), then the following lines,
    // wrapping, up to line inizio again; the first whose text holds testo with A-Z folded. -1 when none;
    // an empty text matches nothing.
    qsizetype trova(const QString &testo, qsizetype inizio, bool provaInizio) const;

private:
    struct Riga {
        std::uint64_t chiave; // ranks of the first eight characters of the padded title: most comparisons end here
        qsizetype inizio;
        qint64 posizione;
        std::array<std::uint8_t, 4> lunghezze; // title, director, lead actor, year
    };
    // List order of two lines: <0, 0 (equal with a-z folded) or >0.
    int confronta(const Riga &a, const Riga &b) const;

    QByteArray m_dati;
    std::vector<Riga> m_righe;
    qint64 m_conta = 0;
};

// The 144-character line of a listed record, followed by the year.
QString subRigaRisultato(const VistaScheda &scheda);
// The same line in the code page.
void rigaRisultatoGrezza(const VistaScheda &scheda, QByteArray &dest);

// Reads the open collection once in file order; the result lines of the matching records, sorted.
Risultati cerca(ArchivioDVD &archivio, const Criteri &criteri);
QStringList subCerca(ArchivioDVD &archivio, const Criteri &criteri);
// The position of the last record in file order whose line, trimmed, equals the given line trimmed; 0 if none.
// The record found is copied to *scheda. With a provenance, only its record and the records appended since
// the search are read, unless that record no longer gives the line (the file changed meanwhile): then the
// whole file is read, as without one. A record rewritten in place after the search to give the line at a
// later position is therefore not seen.
qint64 subPosizioneRichiamo(ArchivioDVD &archivio, const QString &riga, Provenienza da = {},
                            SchedaDVD *scheda = nullptr);

} // namespace Ricerca
