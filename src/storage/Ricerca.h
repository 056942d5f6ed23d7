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
    // How many bytes from the start of a record the search reads: the listed fields and those filtered on.
    int byteNecessari() const;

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

// The result lines of a search. A line is kept as the numbers of its four trimmed texts, each distinct text
// of a column stored once in the code page: a collection repeats its directors, actors and years, often its
// titles, so the lines take a few bytes each, and sorting compares numbers. The padded line is built when it
// is shown. Each line keeps the position of its record beside it, never in the text.
class Risultati final {
public:
    // Room for that many lines.
    void riserva(qint64 righe) { m_righe.reserve(std::size_t(righe)); }
    void aggiungi(const VistaScheda &scheda, qint64 posizione = 0);
    // The lines another reader of the same file added; their positions place them among these.
    void accoda(Risultati &&altra);
    // List order (Testo::precedeAZ) of the built lines; lines equal in it keep file order: the order of their
    // positions, or the order they were added in where they have none.
    void ordina();
    qsizetype size() const { return static_cast<qsizetype>(m_righe.size() + m_seguito.size()); }
    // Builds line i in the code page into dest (emptied first).
    void riga(qsizetype i, QByteArray &dest) const;
    // Appends lines da to a - 1 in UTF-8 to dest, each ended by a newline. The first call lays out, once,
    // the texts of the columns that repeat.
    void aggiungiRigheUtf8(qsizetype da, qsizetype a, QByteArray &dest);
    QString testo(qsizetype i) const;
    QStringList elenco() const;
    qint64 posizione(qsizetype i) const { return rigaN(i).posizione; }
    // Line i's provenance for a recall: the last position in file order among the lines equal to it
    // (case counts), and the count the search saw.
    Provenienza provenienza(qsizetype i) const;
    void setConta(qint64 conta) { m_conta = conta; }
    // Find in the list: from line inizio (tested first when provaInizio), then the following lines,
    // wrapping, up to line inizio again; the first whose text holds testo with A-Z folded. -1 when none;
    // an empty text matches nothing.
    qsizetype trova(const QString &testo, qsizetype inizio, bool provaInizio) const;

    // The distinct texts of one column, each with a number in order of arrival.
    class Colonna final {
    public:
        std::uint32_t numero(QByteArrayView testo);
        QByteArrayView testo(std::uint32_t numero) const {
            return QByteArrayView(m_testi.constData() + m_inizi[numero], m_inizi[numero + 1] - m_inizi[numero]);
        }
        std::uint32_t quanti() const { return std::uint32_t(m_impronte.size()); }
        // Dense ranks in list order, texts equal in it sharing one; a column with a width compares as padded.
        void classifica(bool riempita);
        std::uint32_t rango(std::uint32_t numero) const { return m_ranghi[numero]; }
        std::uint32_t ranghi() const { return m_quantiRanghi; }

    private:
        void ingrandisci();
        QByteArray m_testi;
        std::vector<std::uint32_t> m_inizi{0};
        std::vector<std::uint64_t> m_impronte;
        std::vector<std::uint32_t> m_posti; // number + 1; 0 is free
        std::vector<std::uint32_t> m_ranghi;
        std::uint32_t m_quantiRanghi = 0;
    };

private:
    struct Riga {
        std::array<std::uint32_t, 4> numeri; // title, director, lead actor, year
        qint64 posizione;
    };
    // Line k in the order the lines were added.
    const Riga &aggiunta(std::size_t k) const {
        return k < m_righe.size() ? m_righe[k] : m_seguito[k - m_righe.size()];
    }
    const Riga &rigaN(qsizetype i) const { return aggiunta(m_ordine.empty() ? std::size_t(i) : m_ordine[i]); }
    // The four texts of line i.
    std::array<QByteArrayView, 4> pezzi(qsizetype i) const;
    // Whether two lines are equal in list order (after ordina).
    bool pari(const Riga &a, const Riga &b) const;

    std::array<Colonna, 4> m_colonne;
    std::vector<Riga> m_righe; // in the order they were added (file order), then m_seguito's
    // The lines another reader added, in file order among themselves, taken over whole rather than copied
    // (see accoda).
    std::vector<Riga> m_seguito;
    std::vector<std::uint64_t> m_ordine; // after ordina: the lines in list order
    // A column's distinct texts laid out for output in UTF-8 (padded, followed by what comes after them), one
    // every `passo` bytes; none (passo 0) when the column repeats too little for it to pay.
    struct Celle {
        std::vector<char> byte;
        std::vector<std::uint16_t> lunghezze;
        std::size_t passo = 0;
    };
    void preparaCelle();
    std::array<Celle, 4> m_celle;
    bool m_cellePronte = false;
    qint64 m_conta = 0;
};

// The 144-character line of a listed record, followed by the year.
QString subRigaRisultato(const VistaScheda &scheda);
// The same line in the code page.
void rigaRisultatoGrezza(const VistaScheda &scheda, QByteArray &dest);

// From this many records on, a search reads the file on two threads, in pieces of kSchedePerPezzo.
inline constexpr qint64 kSchedeInParallelo = 8192;
inline constexpr qint64 kSchedePerPezzo = 1024;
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
