#pragma once

#include "Cestino.h"
#include "Comuni.h"

#include <QAbstractTableModel>
#include <QList>

class Collezione;
class QTableView;

// The bin's entries, newest first: title, director, when deleted.
class ModelloCestino final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override;

    void imposta(QList<Cestino::Voce> voci);
    const Cestino::Voce &voce(int riga) const { return m_voci[riga]; }

private:
    QList<Cestino::Voce> m_voci;
};

// "Schede eliminate": the films deleted from one collection, newest first, with the date of each deletion; a
// film chosen goes back at the end of the collection with its poster. The list window creates it per use; the
// collection tells every window of a film put back.
class TfrmSchedeEliminate final : public FinestraBase {
    Q_OBJECT
public:
    TfrmSchedeEliminate(QWidget *proprietario, Collezione &collezione);

    // Films put back while the window was open.
    int ripristinate() const { return m_ripristinate; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void leggi();
    void btnRipristinaClick();
    void btnSvuotaClick();

    Collezione &m_collezione;
    ModelloCestino *m_modello;
    QTableView *grdEliminate;
    QLabel *lblSpiega, *lblCestino, *lblStato;
    QPushButton *btnRipristina, *btnSvuota, *btnChiudi;
    int m_ripristinate = 0;
};
