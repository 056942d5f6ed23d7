#pragma once

#include "Comuni.h"
#include "Fonte.h"

#include "SchedaDVD.h"
#include <QImage>

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QTableView;

// The 20 text fields of a record as the record window shows them, in field order.
using TestiScheda = std::array<QString, 20>;

// The films a search found: title, original title, year, directors.
class ModelloCandidati final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override;
    void imposta(const QList<Fonti::Candidato> &candidati);
    const Fonti::Candidato &candidato(int riga) const { return m_candidati[riga]; }

private:
    QList<Fonti::Candidato> m_candidati;
};

// The record's fields beside what the chosen film proposes, each with a check box: checked, the proposal goes
// into the record. A field with nothing proposed cannot be checked.
class ModelloProposta final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloProposta(const TestiScheda &attuali, QObject *padre = nullptr);
    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &indice, int ruolo) const override;
    bool setData(const QModelIndex &indice, const QVariant &valore, int ruolo) override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    QVariant headerData(int sezione, Qt::Orientation verso, int ruolo) const override;

    // The proposal's values as the record will keep them; empty fields checked, filled ones not.
    void imposta(const QMap<Campo, QString> &proposti);
    // The checked fields and their values.
    QMap<Campo, QString> scelti() const;

private:
    TestiScheda m_attuali;
    std::array<QString, 20> m_proposti;
    std::array<bool, 20> m_scelti{};
};

// "Dati del film": looks a film up in a film source by title and year, shows what it proposes for each field
// of the record, and hands back the values the person checked. A modal window the record window creates per
// use with the texts it shows; it writes nothing itself. The source is searched off the GUI thread as the
// person types; the local archive of the public film datasets is prepared from here too.
class TfrmDatiFilm final : public FinestraBase {
    Q_OBJECT
public:
    // `conLocandina`: the record shows a poster already (a proposed one then starts unchecked).
    TfrmDatiFilm(QWidget *proprietario, const TestiScheda &attuali, bool conLocandina = false);
    ~TfrmDatiFilm() override;

    // The values "Applica" took, by field; nothing when the window was left any other way.
    const std::optional<QMap<Campo, QString>> &applicati() const { return m_applicati; }
    // The poster "Applica" took (its bytes, a picture the picture reader decoded), empty for none.
    const QByteArray &locandina() const { return m_locandinaApplicata; }

signals:
    // A search's results or a film's proposal are on screen; the archive's preparation ended (tests wait on these).
    void risultatiMostrati();
    void propostaMostrata();
    void preparazioneFinita();

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *txtCerca, *txtAnno;
    QTableView *grdRisultati, *grdCampi;
    QLabel *lblStato;
    QPushButton *btnApplica, *btnAnnulla, *btnPrepara, *btnChiave;
    QComboBox *cmbFonte;
    QLabel *imgLocandina;
    QCheckBox *chkLocandina;

    void txtCercaChange();
    void cerca();
    void scegli(const QModelIndex &indice);
    void btnApplicaClick();
    void btnPreparaClick();
    void btnChiaveClick();
    void cmbFonteScelta();
    void aggiornaApplica();

    void apriFonte();
    void mostraRisultati(quint64 generazione, const QList<Fonti::Candidato> &candidati, const QString &errore);
    void mostraProposta(quint64 generazione, const Fonti::Proposta &proposta, const QString &errore,
                        const QImage &anteprima);
    void avanzamento(const QString &fase, qint64 righe);
    void preparazioneConclusa();
    void stato(const QString &testo, bool errore = false);
    void attiva(bool libero);

    ModelloCandidati *m_candidati;
    ModelloProposta *m_proposta;
    std::shared_ptr<const Fonti::Fonte> m_fonte;
    QTimer m_attesa;
    QThreadPool m_lavori;
    quint64 m_generazione = 0;
    std::thread m_preparazione;
    std::atomic<bool> m_annullaPreparazione{false};
    std::exception_ptr m_errorePreparazione;
    qint64 m_filmPreparati = 0;
    QStringList m_avvisiPreparazione;
    bool m_prepara = false;
    std::optional<QMap<Campo, QString>> m_applicati;
    bool m_conLocandina = false;
    QByteArray m_locandina;          // of the film shown
    QByteArray m_locandinaApplicata; // taken by "Applica"
};
