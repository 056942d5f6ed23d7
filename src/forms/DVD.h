#pragma once

#include "AllegaCartella.h"
#include "Collezione.h"
#include "Comuni.h"
#include "SchedaDVD.h"

#include <QPointer>
#include <QSet>
#include <QTemporaryFile>

#include <array>
#include <memory>
#include <optional>

class Figura;
class TfrmElencoDVD;
class VistaLocandina;
struct SchedaDaStampare;

// One of the 20 fields of the record window: its control, the record field it shows, caption, place, size,
// capacity and the next field of the Enter ring.
struct DefinizioneCampo {
    const char *nome;
    Campo campo;
    int y, x, larghezza;
    int prossimo; // index in the table
};
extern const std::array<DefinizioneCampo, 20> kCampiScheda;

// The record window: shows one record of the collection it is bound to, with its poster, and leads to
// every other working window. It owns the open collection's state; other windows get what they need from
// these calls when they are created and answer by return value.
class TfrmDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmDVD();

    // Binds the window to a collection: its file and its name (shown in the banner, naming its posters).
    void apriCollezione(const QString &percorso, const QString &nome);
    // The open collection every window of it reads and writes through, and listens to.
    Collezione *collezione() const { return m_collezione.get(); }
    QString percorsoCollezione() const;
    QString nomeCollezione() const;
    // Shows a record read from the collection at that position, with its poster. Edits not saved are dropped:
    // callers ask first with lasciaScheda().
    void richiama(const SchedaDVD &scheda, qint64 posizione);
    // True when the record shown may be left: its fields are as last shown or saved, or the person chose to
    // save them (and the save succeeded) or to drop them. False when the person chose to stay.
    bool lasciaScheda();
    // The record as the fields hold it, attachments included; its position, 0 for one not yet in the file.
    SchedaDVD scheda() const { return subComponiScheda(); }
    qint64 posizioneScheda() const { return posizione(); }
    TestiAllegati allegati() const;
    void impostaAllegati(const TestiAllegati &testi);
    // The poster shown (the placeholder when the record has none).
    const Figura &locandina() const;

signals:
    // Closed: the start window comes back.
    void chiusa();

private:
    QLabel *lblFile;      // full path of the open collection file
    QLabel *lblNome;      // the collection name, in the banner
    QLabel *lblPosizione; // position of the record shown; empty for a record not yet in the file
    std::array<QLineEdit *, 20> txt{};
    QLineEdit *txtTitolo, *txtRegista;
    QLabel *lblFile01, *lblFile02, *lblFile03, *lblDesc01, *lblDesc02, *lblDesc03;
    VistaLocandina *imgFoto;
    VistaLocandina *imgBianco; // hidden: holds the placeholder picture
    QPushButton *btnFocus;
    QLabel *panInfo;

    Rettangolo *shpNuovo, *shpStampa, *shpAnteprima, *shpRecord, *shpRiepiloghi, *shpEsci;
    Rettangolo *shpSezione01, *shpSfondo, *shpFoto, *bkgPulsantiFoto, *bkgNome, *shpInfo;
    PulsanteFigura *cmdNuovo, *cmdDuplica, *cmdSalva, *cmdTrova, *cmdFile, *cmdAnteprima, *cmdStampa;
    PulsanteFigura *cmdPrimo, *cmdIndietro, *cmdAvanti, *cmdUltimo, *cmdEsporta, *cmdSlideshow, *cmdGuida, *cmdEsci;
    PulsanteFigura *btnCaricaFoto, *btnSalvaFoto, *btnCancFoto, *btnZoomFoto;
    PulsanteFigura *btnDatiFilm, *btnEliminaScheda;

    // The field shown in that control, and the label holding attachment field 21 to 26.
    QLineEdit *campo(Campo c) const;
    QLabel *etichettaAllegato(Campo c) const;

    void subPulisciScheda();
    void subMostraScheda(const SchedaDVD &scheda);
    SchedaDVD subComponiScheda() const;
    void subCaricaFotoScheda();
    // False when the poster file could not be written; the reason in *errore.
    bool subSalvaFotoScheda(QString *errore = nullptr);
    void mostraSegnaposto();
    // The poster file is written by a save only when the picture shown is not what the file holds: the person
    // changed it (loaded, cleared, a new or duplicated record) or the record has no poster file yet. A poster
    // that could not be shown, or is still being decoded, stays on disk as it is. This is the poster view's
    // version while it shows the file (or the placeholder standing in for it); kNessunaVersione: no file.
    static constexpr quint64 kNessunaVersione = ~quint64(0);
    quint64 m_versioneSuDisco = kNessunaVersione;
    // Whose load is under way: the record's own poster, or a file the person chose.
    enum class Caricamento { Scheda, Scelta } m_caricamento = Caricamento::Scheda;
    QString m_fotoInCarico;
    // A poster taken from an online source, in a file of its own until the poster view has read it.
    std::unique_ptr<QTemporaryFile> m_fotoScaricata;
    // Poster files (path, size, time) whose failure the person was told of: once is enough.
    QSet<QString> m_avvisate;
    void fotoCaricata();
    void fotoNonCaricata(const QString &motivo);
    void btnCaricaFotoClick();
    void btnSalvaFotoClick();
    void btnCancFotoClick();
    void btnZoomFotoClick();
    void btnDatiFilmClick();

    void cmdNuovoClick();
    void cmdDuplicaClick();
    void cmdSalvaClick();
    void cmdPrimoClick();
    void cmdIndietroClick();
    void cmdAvantiClick();
    void cmdUltimoClick();
    void cmdEsciClick();
    void cmdTrovaClick();
    void cmdFileClick();
    void cmdAnteprimaClick();
    void cmdStampaClick();
    void cmdEsportaClick();
    void cmdSlideshowClick();
    void cmdGuidaClick();
    void btnFocusClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildStrumenti(QWidget *p);
    void buildLocandina(QWidget *p);
    void buildCampi(QWidget *p);
    void buildBarraStato(QWidget *p);
    PulsanteFigura *pulsanteStrumento(QWidget *p, const char *nome, const QRect &geometria, const QPixmap &figura,
                                      const QString &nomeAccessibile, const QString &suggerimento);

    void FormShow();
    void FormClose();
    SchedaDaStampare daStampare() const;
    // The save behind "Salva": false when nothing was written (a check failed, the person stopped, the file
    // refused it).
    bool salva();
    // Fields whose text the store cannot hold exactly take their nearest form, and the person is told which.
    void traslitteraCampi();
    // The record as last shown or saved, in stored form: edits are what differs from it.
    QByteArray m_mostrata;
    // The record's bytes as the file held them when read or saved: what a save or a deletion acts on, wherever
    // it has moved since. Empty for a record not in the file.
    QByteArray m_letta;
    // The person loaded, cleared or replaced the poster since the record was shown or saved.
    bool m_fotoCambiata = false;
    // A save or deletion of this window is under way: a change the collection announces meanwhile is its own.
    bool m_inAzione = false;
    qint64 m_daAnnullare = 0; // the bin entry of the deletion made here last; 0 once something else happened
    std::unique_ptr<Collezione> m_collezione;
    // Another program changed the file: the position follows the record shown, if it is still there.
    void riallinea();
    // The record shown was changed or deleted elsewhere: the person is told, and the fields stay as a new record.
    void schedaCambiataAltrove(const QString &messaggio);
    void ricordaMostrata();
    bool modificata() const;
    // The position label's accessible name and the count beside it.
    QLabel *lblTotale;
    void aggiornaPosizione();
    void FormMouseMove();
    // Opens the collection and lets the button choose a record from the count and the position shown
    // (0: none): a position to show, kFermo to stop silently or kVuoto for the empty collection.
    static constexpr qint64 kFermo = 0, kVuoto = -1;
    void naviga(qint64 (*scegli)(qint64 conteggio, qint64 posizione), bool svuotaSeVuoto = false);
    qint64 posizione() const;

    // The list of the whole collection (one, owned here), going to a record by number, deleting the record shown.
    Rettangolo *shpElenco;
    PulsanteFigura *cmdElenco;
    QPointer<TfrmElencoDVD> m_elenco;
    void buildElenco(QWidget *p);
    void cmdElencoClick();
    void subVaiAllaScheda();
    void subEliminaSchedaCorrente();
    // Ctrl+Z right after a deletion made here: the film back from the bin, at the end of the collection.
    void subAnnullaEliminazione();
    // Ctrl+I: the import window, proposing this collection.
    void subImportaSchede();
    void chiudiElenco();
    // Shows the record at that position, read from the file; nothing when it is not there.
    void mostraPosizione(qint64 posizione);
    // After the record at that position was deleted: the position shown follows its record up, and a record
    // deleted while shown gives way to the one that took its place.
    void seguiEliminazione(qint64 posizione);
    // The record count, or nothing after the error message.
    std::optional<qint64> contaSchede();
};
