#pragma once

#include "Comuni.h"
#include "Importazione.h"

#include <QAbstractTableModel>

class QCheckBox;
class QComboBox;
class QTableView;
class QTableWidget;

// The first records of an input as they will be stored, one column per field and one for the poster.
class ModelloAnteprima final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo = Qt::DisplayRole) const override;
    void imposta(const Importazione::Anteprima &anteprima);

private:
    Importazione::Anteprima m_anteprima;
};

// "Importa schede": records from a CSV list, the spreadsheet export, Tellico or GCstar into an existing or a
// new collection. A modal window: its caller creates one per use, optionally proposing a collection, and
// reads afterwards how many records came in.
class TfrmImportaDVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmImportaDVD(QWidget *proprietario, const QString &collezioneProposta = {});
    // Records appended by the last import of this window (0 when none).
    qint64 importate() const { return m_importate; }
    // The collection file the last import went into.
    QString percorsoImportato() const { return m_percorsoImportato; }
    ModelloAnteprima *modello() const { return m_modello; }

private:
    QLabel *lblFile;
    QLineEdit *txtFile;
    QPushButton *btnScegli;
    QLabel *lblFormato;
    QLabel *lblAnteprima;
    QTableView *grdAnteprima;
    QLabel *lblMappatura;
    QTableWidget *grdMappatura;
    QLabel *lblCollezione;
    QComboBox *cmbCollezione;
    QCheckBox *chkDoppioni;
    QPushButton *btnImporta;
    QPushButton *btnChiudi;

    void btnScegliClick();
    void btnImportaClick();
    void btnChiudiClick();
    // Reads the preview again with the mapping as it stands.
    void subAggiornaAnteprima();
    void subRiempiMappatura();
    Importazione::Opzioni opzioni() const;

    ModelloAnteprima *m_modello;
    QString m_sorgente;
    Importazione::Formato m_formato = Importazione::Formato::Automatico;
    QList<QPair<QString, int>> m_mappa;
    qint64 m_importate = 0;
    QString m_percorsoImportato;
};
