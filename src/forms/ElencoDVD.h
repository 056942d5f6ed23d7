#pragma once

#include "Comuni.h"
#include "Elenco.h"
#include "SchedaDVD.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QByteArray>

#include <array>
#include <vector>

class Collezione;
class Miniature;
class QAbstractItemView;
class QComboBox;
class QListView;
class QStackedWidget;
class QTableView;
class VistaScheda;

// Every record of one collection, read once, as the rows of a table: the position, then the 20 fields in
// record order. Sorting and filtering happen here, on the bytes held, so a keystroke never asks the view
// for its texts.
class ModelloElenco final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColonnaPosizione = 0;
    static constexpr int kColonne = 21;
    static int colonna(Campo c) { return int(c) + 1; }
    static Campo campo(int colonna) { return campoN(colonna - 1); }
    static QString intestazione(int colonna);

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo = Qt::DisplayRole) const override;
    void sort(int colonna, Qt::SortOrder verso = Qt::AscendingOrder) override;

    // Reads the whole collection; a failure of the storage core is thrown, the rows left empty.
    void carica(const QString &percorso);
    // Only the records containing the text in any field, case and accents aside; all for a blank text.
    void filtra(const QString &testo);
    // After a save of the record at that position (one past the last: a new record) and after a deletion.
    void sostituisci(qint64 posizione, const VistaScheda &scheda);
    void rimuovi(qint64 posizione);

    qint64 totale() const { return qint64(m_inizi.size()); }
    // The position of the record on a row, and the row of a position (-1 when filtered out).
    qint64 posizione(int riga) const;
    int riga(qint64 posizione) const;
    QString testo(qint64 posizione, Campo c) const;
    int colonnaOrdine() const { return m_colonnaOrdine; }
    Qt::SortOrder versoOrdine() const { return m_verso; }

private:
    void aggiungiByte(qsizetype indice, const VistaScheda &scheda);
    void ordina();
    void componi();

    // The trimmed bytes of the 20 fields of each record, one after another; a record changed by a save gets
    // new bytes at the end.
    QByteArray m_testo;
    std::vector<qsizetype> m_inizi;
    std::vector<std::array<quint8, 20>> m_lunghezze;
    Elenco::Pagliaio m_pagliaio;

    int m_colonnaOrdine = kColonnaPosizione;
    Qt::SortOrder m_verso = Qt::AscendingOrder;
    QString m_filtro;
    std::vector<qint32> m_ordine; // every record index, in the order of the sort
    std::vector<qint32> m_righe;  // the records shown, in that order
};

// Asks for confirmation, naming the film, and deletes it with its poster; the records after it move up with
// theirs. The film is the record at that position as the file holds it now, or, given its bytes as a window read
// them, that record wherever it has moved; a film changed or deleted elsewhere meanwhile is never deleted in
// its place. Returns the position deleted, 0 for none. Both the list and the record window delete through it,
// and the collection tells every window.
// Without the bytes, `titoloVisto` (the title the person saw at that position) must still be the film's there.
qint64 subEliminaScheda(QWidget *padre, Collezione &collezione, qint64 posizione, const QByteArray &letta = {},
                        const QString &titoloVisto = {});

// The list of a whole collection: a sortable table and a wall of posters over the same rows, with a filter
// above them. Not modal: it stays open beside the record window that made it. It follows the collection's
// changes, whoever made them, and says which record the person wants to see.
class TfrmElencoDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmElencoDVD(QWidget *proprietario, Collezione &collezione);
    ~TfrmElencoDVD() override;

    // Reads the collection; false, after the error message, when it cannot be read.
    bool carica();
    // The record at that position was saved (one past the last: appended), or deleted elsewhere.
    void seguiSalvataggio(qint64 posizione);
    void seguiEliminazione(qint64 posizione);
    void seguiAggiunte(qint64 prima, qint64 quante);
    // Thumbnails asked for by the wall and not yet shown.
    int locandineInAttesa() const;

signals:
    // The person chose this record (Enter, double click): the record window shows it.
    void schedaScelta(qint64 posizione);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *txtFiltro;
    QLabel *lblConta;
    QLabel *lblOrdina;
    QComboBox *cmbOrdina;
    QPushButton *btnTabella, *btnLocandine, *btnElimina, *btnCompleta;
    QStackedWidget *panViste;
    QTableView *grdSchede;
    QListView *lstLocandine;

    void buildBarra(QWidget *p);
    void buildTabella();
    void buildLocandine();

    void txtFiltroChange();
    void txtFiltroInvio();
    void btnTabellaClick();
    void btnLocandineClick();
    void btnEliminaClick();
    void btnCompletaClick();
    void cmbOrdinaScelta(int voce);
    void grdSchedeHeaderMenu(const QPoint &punto);
    // The same menu from the keyboard, under the header of the current column.
    void menuColonne();
    // Home, End, Ctrl+Home and Ctrl+End in the table: the first or last row, the N. and title in view.
    bool grdSchedeEstremo(const QKeyEvent *e);
    // After a sort: the chosen row in view with the column sorted by.
    void mostraOrdine();
    void scegli(const QModelIndex &indice);

    QAbstractItemView *vistaAttiva() const;
    // The position of the current row of the view shown; 0 for none.
    qint64 posizioneCorrente() const;
    void selezionaPosizione(qint64 posizione);
    void aggiornaConta();
    void ricaricaTutto();
    void leggiImpostazioni();
    void scriviImpostazioni() const;

    Collezione &m_collezione;
    QString m_percorso;
    qint64 m_scelta = 0; // the record chosen before the rows change
    int m_colonnaVista =
        ModelloElenco::kColonnaPosizione; // the sort the rows last showed, to tell a sort from a filter
    Qt::SortOrder m_versoVisto = Qt::AscendingOrder;
    ModelloElenco *m_modello;
    QAbstractListModel *m_locandine; // the wall's view of the same rows
    Miniature *m_miniature;
};
