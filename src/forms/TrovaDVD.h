#pragma once

#include "Comuni.h"
#include "Ricerca.h"
#include "SchedaDVD.h"

#include <QAbstractListModel>
#include <QListView>

#include <array>
#include <optional>

// One of the ten filters of the search window: its edit, the record field it tests, caption, place (row
// and column of the grid), highlight rectangle and the next filter of the Enter ring.
struct DefinizioneFiltro {
    const char *nome;
    Campo campo;
    int riga, colonna;
    const char *evidenza;
    int prossimo; // index in the table
};
extern const std::array<DefinizioneFiltro, 10> kFiltri;

// The result list over the lines of one search: lines are built when the view asks for them, in list
// order as the search sorted them.
class ModelloRisultati final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override;
    void imposta(Ricerca::Risultati risultati);
    void svuota() { imposta({}); }
    const Ricerca::Risultati &risultati() const { return m_risultati; }

private:
    Ricerca::Risultati m_risultati;
};

// A result recalled into the record window: the record as read, and its position.
struct Richiamo {
    SchedaDVD scheda;
    qint64 posizione = 0;
};

// Search window over one collection. A modal window: its caller creates a new one per use and shows it; the
// record window then takes the recalled result, if any.
class TfrmTrovaDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmTrovaDVD(QWidget *proprietario, const QString &percorsoCollezione, Chiamante chiamante = Chiamante::Scheda);
    // The result lines as the list shows them, in list order (the summary prints them).
    QStringList righe() const;
    // The result recalled by a double click, when the record window opened the search.
    const std::optional<Richiamo> &richiamo() const { return m_richiamo; }

private:
    // Filter panel.
    QWidget *panAvvio;
    std::array<CampoTesto *, 10> txt{};
    std::array<Banda *, 10> eff{};
    CampoTesto *txtTitolo, *txtRegista, *txtGenere, *txtAnno, *txtNazione, *txtProtagonista, *txtCast, *txtEtichetta,
        *txtPremi, *txtNote;
    QPushButton *btnAnnulla, *btnCerca;
    QLabel *lblConta;     // hidden: the number of non-blank filters of the search
    QLabel *lblAttendere; // the waiting text while the search runs
    QLabel *lblMemory;    // hidden: the caller tag

    // Results panel (panContainer).
    CampoTesto *txtTrova;
    QPushButton *btnTrova;
    QListView *lstRecords;
    QPushButton *btnChiudi, *btnStampa;
    QPushButton *btnNuovaRicerca; // back to the filters, their texts kept
    QLabel *lblTrovate;

    void btnCercaMouseDown();
    void btnCercaClick();
    void btnAnnullaClick();
    void btnChiudiClick();
    void btnNuovaRicercaClick();
    void btnTrovaClick();
    void btnStampaClick();
    void lstRecordsDblClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildFiltri(QWidget *p);
    void buildRisultati(QWidget *p);
    void FormShow();
    void FormClose();
    int rigaSelezionata() const;
    void seleziona(int riga);

    ModelloRisultati *m_modello;
    QString m_percorso;
    std::optional<Richiamo> m_richiamo;
};
