#pragma once

#include "Archivio.h"
#include "Elenco.h"
#include "SchedaDVD.h"

#include <QAbstractTableModel>
#include <QByteArray>

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Every record of one collection as the rows of a table: the position, then the 20 fields in record order.
// Per record only its place is held, and for each sorted column a rank (Elenco::Classifica); the texts of a row
// are read from the file when it is shown, a few hundred rows kept. A filter reads the file's bytes.
//
// The long reads can run off the GUI thread: caricaInSottofondo, filtraInSottofondo, and a sort by a column not
// read yet in a large collection. Their results replace the rows in one reset; a newer request cancels an
// older one still running. The synchronous carica and filtra do the same reads on the calling thread.
class ModelloElenco final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColonnaPosizione = 0;
    static constexpr int kColonne = 21;
    // From this many records on, a sort by a column not read yet reads it off the GUI thread.
    static constexpr qint64 kSchedeSortoFondo = 50000;
    static int colonna(Campo c) { return int(c) + 1; }
    static Campo campo(int colonna) { return campoN(colonna - 1); }
    static QString intestazione(int colonna);

    explicit ModelloElenco(QObject *padre = nullptr);
    ~ModelloElenco() override;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo = Qt::DisplayRole) const override;
    // The rows in a column's order; in a large collection, the first sort by a column reads it off the GUI
    // thread (ordinamentoInCorso), the rows staying as they are until it is done.
    void sort(int colonna, Qt::SortOrder verso = Qt::AscendingOrder) override;

    // Reads the whole collection on this thread; a failure of the storage core is thrown, the rows left empty.
    void carica(const QString &percorso);
    // The same read off the GUI thread: avanzamento while it reads, then the rows replaced in one reset and
    // caricamentoConcluso. A failure leaves the rows empty; rilanciaErrore then throws it.
    void caricaInSottofondo(const QString &percorso);
    // Stops a load under way: the rows stay as they were, caricamentoConcluso(false) follows.
    void annullaCaricamento();
    bool inCaricamento() const { return m_lavori.inCorso(m_lavoroCarica); }
    // Throws the failure of the last load, if it failed.
    void rilanciaErrore() const;

    // Only the records containing the text in any field, case and accents aside; all for a blank text.
    void filtra(const QString &testo);
    // The same off the GUI thread: the rows change, and filtroConcluso follows, when the file has been read. A
    // newer call (or filtra) cancels one still running.
    void filtraInSottofondo(const QString &testo);
    bool inFiltro() const { return m_lavori.inCorso(m_lavoroFiltro); }
    // The text the rows shown are filtered by.
    QString filtro() const { return m_filtro; }

    // After a save of the record at that position (one past the last: a new record) and after a deletion; the
    // file already holds the change.
    void sostituisci(qint64 posizione, const VistaScheda &scheda);
    void rimuovi(qint64 posizione);

    qint64 totale() const { return m_conta; }
    // The position of the record on a row, and the row of a position (-1 when filtered out).
    qint64 posizione(int riga) const;
    int riga(qint64 posizione) const;
    QString testo(qint64 posizione, Campo c) const;
    int colonnaOrdine() const { return m_colonnaOrdine; }
    Qt::SortOrder versoOrdine() const { return m_verso; }

signals:
    // Records read so far out of da, during caricaInSottofondo.
    void avanzamento(qint64 lette, qint64 da);
    void caricamentoConcluso(bool riuscito);
    void filtroConcluso();
    // True while a sort reads its column off the GUI thread, false once the rows are in its order.
    void ordinamentoInCorso(bool inCorso);

private:
    // The columns whose ranks a load reads: the titles, the sort most asked for, and the sort column.
    std::vector<int> colonneDaLeggere() const;
    void applica(Elenco::Lettura &&letta, const std::vector<int> &colonne);
    void ordina();
    void componi();
    void ricordaClassifica(int colonna, Elenco::Classifica &&classifica);
    void ricordaUso(int colonna);
    void riavviaLavori();

    // The first kByteFiltro bytes of a record, read through a reader opened for the moment; null if unreadable.
    const char *testa(qint64 posizione) const;
    QByteArray grezzo(qint64 posizione, Campo c) const;
    void dimenticaRighe();

    QString m_percorso;
    qint64 m_conta = 0;
    std::map<int, Elenco::Classifica> m_classifiche; // by column
    std::vector<int> m_usate;                        // the columns of m_classifiche, the last used last
    int m_colonnaOrdine = kColonnaPosizione;
    Qt::SortOrder m_verso = Qt::AscendingOrder;
    QString m_filtro;
    std::vector<char> m_dentro;   // per record, 1 when the filter keeps it; empty without a filter
    std::vector<qint32> m_ordine; // every record index, in the order of the sort
    std::vector<qint32> m_righe;  // the records shown, in that order
    std::exception_ptr m_errore;

    Elenco::Lavori m_lavori;
    quint64 m_lavoroCarica = 0, m_lavoroFiltro = 0, m_lavoroOrdine = 0;
    QString m_filtroChiesto;
    int m_colonnaChiesta = kColonnaPosizione;
    Qt::SortOrder m_versoChiesto = Qt::AscendingOrder;

    // Recently shown rows, by position; the reader is closed once the event that needed it is over, so a
    // deletion's new file is the one read next.
    struct Riga {
        qint64 posizione = 0;
        std::array<char, Elenco::kByteFiltro> byte;
    };
    mutable std::vector<Riga> m_righeLette;
    mutable std::unique_ptr<ArchivioDVD> m_lettore;
    mutable qint64 m_contaLettore = 0;
};
