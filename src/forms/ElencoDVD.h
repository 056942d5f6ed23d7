#pragma once

#include "Comuni.h"
#include "ModelloElenco.h"
#include "SchedaDVD.h"

#include <QAbstractListModel>
#include <QByteArray>

#include <array>
#include <vector>

class Collezione;
class Miniature;
class QAbstractItemView;
class QBoxLayout;
class QHBoxLayout;
class QComboBox;
class QListView;
class QStackedWidget;
class QTableView;
class VistaScheda;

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
    // From this many records on, reading and filtering run off the GUI thread (tests lower it).
    static inline qint64 kSchedeInSottofondo = 20000;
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
    QPushButton *btnTabella, *btnLocandine, *btnElimina, *btnCompleta, *btnSchedeEliminate;
    QStackedWidget *panViste;
    QTableView *grdSchede;
    QListView *lstLocandine;
    QBoxLayout *m_barra = nullptr;
    QHBoxLayout *m_strumenti = nullptr, *m_azioni = nullptr;

    void buildBarra(QWidget *p);
    // The bar in one row in a window this wide, in two (the actions under the rest) in a narrower one.
    void disponiBarra(int larghezza);
    void buildTabella();
    void buildLocandine();

    void txtFiltroChange();
    void txtFiltroInvio();
    void btnTabellaClick();
    void btnLocandineClick();
    void btnEliminaClick();
    void btnCompletaClick();
    void btnSchedeEliminateClick();
    // Ctrl+Z right after a deletion made here: the film back from the bin, at the end.
    void annullaEliminazione();
    bool grande() const;
    void caricaInSottofondo();
    void caricamentoConcluso(bool riuscito);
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
    qint64 m_daAnnullare = 0; // the bin entry of the deletion made here last
    qint64 m_sceltaDopo = 0;  // the record to choose once a reading off the GUI thread is done
    bool m_attesaMostrata = false;
};
