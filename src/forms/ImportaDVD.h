#pragma once

#include "Comuni.h"
#include "Importazione.h"
#include "Messaggi.h"

#include <QAbstractTableModel>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QEventLoop;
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
    // `bassa`: the shorter layout of a low screen; by default as the screen is.
    explicit TfrmImportaDVD(QWidget *proprietario, const QString &collezioneProposta = {},
                            std::optional<bool> bassa = {});
    // Records appended by the last import of this window (0 when none).
    qint64 importate() const { return m_importate; }
    // The collection file the last import went into.
    QString percorsoImportato() const { return m_percorsoImportato; }
    ModelloAnteprima *modello() const { return m_modello; }
    // True while the file is read for its preview (the window answers meanwhile).
    bool inLettura() const { return m_ciclo != nullptr; }
    ~TfrmImportaDVD() override;

protected:
    bool focusNextPrevChild(bool avanti) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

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
    QLabel *lblSpiega;
    QPushButton *btnImporta;
    QPushButton *btnAnnullaLettura;
    QPushButton *btnDettagli;
    QLabel *lblCampiDoppi;
    QPushButton *btnChiudi;

    void btnScegliClick();
    // The path typed or pasted in the field, read when the person presses Enter there or leaves it.
    void txtFileFine();
    // Reads the file's preview and its columns afresh; an empty path empties both.
    void subCaricaFile(const QString &percorso);
    // Moves through the mapping table: the column's name (colonna 0) or its field's drop-down (1).
    void subVaiAMappatura(int riga, int colonna);
    // Information with OK only: everything this window tells has already happened, nothing is left to cancel.
    void subInformaSolo(TipoMessaggio tipo, const QString &testo);
    void btnImportaClick();
    void btnChiudiClick();
    // Reads the preview again with the mapping as it stands, on a worker thread; returns once it is read, cancelled
    // or overtaken by another read. `riconoscere`: the format is first recognised from the file.
    void subAggiornaAnteprima(bool riconoscere = false);
    // Drops the read under way: its result, when it comes, is thrown away.
    void subAnnullaLettura();
    void subRiempiMappatura();
    // Marks the fields chosen for more than one column; their names and columns, one line each, for the question.
    QStringList subSegnaCampiDoppi();
    void btnDettagliClick();
    Importazione::Opzioni opzioni() const;

    bool m_bassa;
    ModelloAnteprima *m_modello;
    QString m_sorgente;
    // The text of the path field last read, so leaving the field unchanged reads nothing again.
    QString m_letto;
    QString m_testoFormati;
    Importazione::Formato m_formato = Importazione::Formato::Automatico;
    QList<QPair<QString, int>> m_mappa;
    qint64 m_importate = 0;
    QString m_percorsoImportato;
    // The last import's summary: its warnings, all of them, for "Mostra dettagli".
    std::optional<Importazione::Resoconto> m_resoconto;

    // What a read on the worker hands back.
    struct Lettura {
        Importazione::Formato formato;
        std::optional<Importazione::Anteprima> anteprima;
        QString errore;
    };
    // Each read has a number; only the latest one's result is used.
    quint64 m_numeroLettura = 0;
    std::shared_ptr<Lettura> m_lettura;
    // The loop that waits for the current read; none when nothing is read.
    QEventLoop *m_ciclo = nullptr;
    // Last: destroyed first, it waits for a read still running, which posts its result to this window.
    QThreadPool m_lettori;
    // The flag of the latest read: set, that read stops at its next block of the file.
    std::shared_ptr<std::atomic<bool>> m_annullaLettura;
};
