#pragma once

#include "Completamento.h"
#include "Comuni.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

class Collezione;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QTableView;

// The film found for each record, with its confidence and a check box: checked, the record is completed.
class ModelloRevisione final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo) const override;
    bool setData(const QModelIndex &indice, const QVariant &valore, int ruolo) override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override;

    // Checked: the ones with a film at or above the threshold.
    void imposta(QList<Fonti::Completamento::Abbinamento> abbinamenti, int soglia);
    QList<Fonti::Completamento::Abbinamento> scelti() const;
    int quantiScelti() const;

private:
    QList<Fonti::Completamento::Abbinamento> m_abbinamenti;
    std::vector<bool> m_scelti;
};

// "Completa schede": looks each record up in the chosen source (the local film archive or TMDb) by its title, year
// and director, lets the person review the film found and its confidence, then fills the accepted records (their
// empty fields, or every field the film has; with TMDb also the poster) in one rewrite of the collection, all or
// nothing. Searches and the films' data are fetched off the GUI thread. The list window creates it per use with
// the positions to complete; the collection tells every window of the change.
class TfrmCompletaSchede final : public FinestraBase {
    Q_OBJECT
public:
    // `descrizione` says which records these are ("le 3 schede selezionate").
    TfrmCompletaSchede(QWidget *proprietario, Collezione &collezione, QList<qint64> posizioni,
                       const QString &descrizione);
    ~TfrmCompletaSchede() override;

    // Records rewritten by "Completa"; 0 when the window was left any other way.
    qint64 completate() const { return m_completate; }

signals:
    // The search of every record ended (tests wait on it).
    void ricercaFinita();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QLabel *lblSpiega, *lblStato;
    QTableView *grdRevisione;
    QCheckBox *chkTutti, *chkLocandine;
    QComboBox *cmbFonte;
    QProgressBar *prgAvanzamento;
    QPushButton *btnCompleta, *btnAnnulla;

    void avvia();
    void cmbFonteScelta();
    void avanzamento();
    void ricercaConclusa();
    void btnCompletaClick();
    void datiConclusi();
    void scrivi();
    void stato(const QString &testo, bool errore = false);
    void aggiornaPulsante();
    void aggiornaLocandine();
    void abilitaScelte(bool si);
    void riprendiScelte();

    Collezione &m_collezione;
    QList<qint64> m_posizioni;
    QString m_descrizione;
    ModelloRevisione *m_revisione;
    std::shared_ptr<const Fonti::Fonte> m_fonte;
    std::thread m_ricerca;
    std::atomic<qint64> m_fatte{0};
    std::atomic<bool> m_annulla{false};
    qint64 m_totale = 0;
    QList<Fonti::Completamento::Abbinamento> m_trovati;
    std::exception_ptr m_errore;
    QTimer m_orologio;
    bool m_inRicerca = false;
    bool m_riavvia = false; // another source was chosen during a search: it starts once that one has stopped
    // After "Completa": the films' data (and posters) are fetched off the GUI thread, then written at once.
    bool m_inDati = false;
    QList<Fonti::Completamento::Completata> m_pronte;
    qint64 m_nienteDaAggiungere = 0;
    QStringList m_avvisiDati;
    qint64 m_completate = 0;
};
