#pragma once

#include "SchedaDVD.h"

#include <QByteArray>
#include <QCollator>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <optional>
#include <vector>

// The list of a whole collection: the order of its columns and the filter over its rows.
namespace Elenco {

// The fields a filter looks in: all but the attachments, in file order.
inline constexpr std::array<Campo, 20> kCampiFiltro = {
    Campo::Titolo,      Campo::Regista, Campo::Nazione,       Campo::Anno,      Campo::Protagonista,
    Campo::Cast,        Campo::Genere,  Campo::Distribuzione, Campo::Lingua,    Campo::Originale,
    Campo::AltreLingue, Campo::Collana, Campo::Sottotitoli,   Campo::Posizione, Campo::Etichetta,
    Campo::Premi,       Campo::Durata,  Campo::Prezzo,        Campo::Giudizio,  Campo::Note,
};

// The title without one leading article (Il, Lo, La, L', I, Gli, Le, Un, Uno, Una, Un', The, A, An; any case,
// either apostrophe): "Il Gattopardo" gives "Gattopardo", "L'avventura" gives "avventura". A title that is
// only an article stays whole.
QStringView senzaArticolo(QStringView titolo);

// Italian collation (it_IT), case-insensitive, digit runs compared by value ("Rocky 2" before "Rocky 10").
QCollator collatore();
// The sort key of a title: of the title without its article.
QCollatorSortKey chiaveTitolo(const QCollator &collatore, QStringView titolo);

// The year a text gives: its first run of digits ("1963", "1963-64", "c. 1950"); none without digits.
std::optional<int> anno(QStringView testo);
// The minutes a text gives: "105", "105 min", "105'", "1h 45'", "1h45m", "1:45", "2 ore", "1 ora e 45 minuti"
// (seconds are ignored); none without digits.
std::optional<int> durataMinuti(QStringView testo);
// The sort key of the year or duration field; kSenzaNumero for a text without a number.
inline constexpr qint64 kSenzaNumero = std::numeric_limits<qint64>::max();
qint64 chiaveNumerica(Campo campo, QStringView testo);

// The order of the rows by one field, given each row's text of it: indices into testi. Titles by chiaveTitolo,
// year and duration by their numbers, every other field in Italian collation. Stable; blank texts (and for
// year and duration, texts without a number) last, in either direction.
std::vector<qint32> ordine(Campo campo, const QStringList &testi, Qt::SortOrder verso = Qt::AscendingOrder);

// The filter's folding: lower case, accents and ligatures taken off ("Città" gives "citta", "Œuvre" gives
// "oeuvre"), typographic apostrophes, quotes and dashes made plain; in Windows-1252, one byte a character.
QByteArray piega(QByteArrayView cp1252);
// A typed text folded the same way; nullopt when it holds a character no record can hold (it matches nothing).
std::optional<QByteArray> piegaTesto(QStringView testo);

// The 20 fields of every row, folded once, in one block: a keystroke in the filter is then one scan of it.
class Pagliaio final {
public:
    void riserva(qsizetype righe);
    void aggiungi(const VistaScheda &scheda);
    // After a save of row riga (0-based) and a deletion of it.
    void sostituisci(qsizetype riga, const VistaScheda &scheda);
    void rimuovi(qsizetype riga);
    void svuota();
    qsizetype righe() const { return static_cast<qsizetype>(m_inizi.size()) - 1; }

    // The rows, ascending, whose fields contain the text (case and accents aside); every row for a blank text.
    std::vector<qint32> filtra(QStringView testo) const;
    bool contiene(qsizetype riga, QStringView testo) const;

private:
    static QByteArray rigaPiegata(const VistaScheda &scheda);

    QByteArray m_dati;
    std::vector<qsizetype> m_inizi{0}; // row i is m_dati[m_inizi[i], m_inizi[i + 1])
};

} // namespace Elenco
