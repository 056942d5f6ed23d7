#include "DVD.h"

#include "AllegaCartella.h"
#include "AnteprimaDVD.h"
#include "Archivio.h"
#include "Catalogo.h"
#include "Collezione.h"
#include "DatiFilm.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "Domande.h"
#include "ElencoDVD.h"
#include "ExpDVD.h"
#include "Guida.h"
#include "ImportaDVD.h"
#include "Locandina.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Slideshow_DVD.h"
#include "StampaDVD.h"
#include "Testo.h"
#include "TrovaDVD.h"
#include "Zoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

using Disegni::Strumento;

// Rows top to bottom, left to right within a row; the Enter ring follows the same order.
const std::array<DefinizioneCampo, 20> kCampiScheda = {{
    {"txtTitolo", Campo::Titolo, 164, 364, 600, 1},
    {"txtRegista", Campo::Regista, 212, 364, 250, 2},
    {"txtNazione", Campo::Nazione, 212, 624, 190, 3},
    {"txtAnno", Campo::Anno, 212, 824, 140, 4},
    {"txtProtagonista", Campo::Protagonista, 260, 364, 250, 5},
    {"txtCast", Campo::Cast, 260, 624, 340, 6},
    {"txtGenere", Campo::Genere, 308, 364, 250, 7},
    {"txtDistribuzione", Campo::Distribuzione, 308, 624, 190, 8},
    {"txtLingua", Campo::Lingua, 308, 824, 140, 9},
    {"txtOriginale", Campo::Originale, 356, 364, 340, 10},
    {"txtAltreLingue", Campo::AltreLingue, 356, 714, 250, 11},
    {"txtCollana", Campo::Collana, 404, 364, 340, 12},
    {"txtSottotitoli", Campo::Sottotitoli, 404, 714, 250, 13},
    {"txtPosizione", Campo::Posizione, 452, 364, 340, 14},
    {"txtEtichetta", Campo::Etichetta, 452, 714, 250, 15},
    {"txtPremi", Campo::Premi, 500, 364, 340, 16},
    {"txtDurata", Campo::Durata, 500, 714, 120, 17},
    {"txtPrezzo", Campo::Prezzo, 500, 844, 120, 18},
    {"txtGiudizio", Campo::Giudizio, 548, 364, 600, 19},
    {"txtNote", Campo::Note, 596, 86, 878, 0},
}};

namespace {
const QString kArchivioVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
const QString kSenzaTitolo =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il titolo del DVD.");
const QString kSenzaRegista =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il nome del regista.");
const QString kModificata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kNonDuplicabile = QStringLiteral("Attenzione: la duplicazione di una scheda può avvenire soltanto "
                                               "dopo che questa è stata inserita in archivio.");
const QString kDuplicata =
    QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                   "Al termine premere Salva per inserire la scheda in archivio.");
const QString kFotoNonSalvata = QStringLiteral("Attenzione: non è stato possibile salvare la foto della scheda.");
const QString kFotoNonCaricata = QStringLiteral("Attenzione: non è stato possibile caricare la foto selezionata.");
const QString kLocandinaNonMostrata =
    QStringLiteral("Attenzione: la foto della locandina di questa scheda non può essere mostrata e al suo posto "
                   "compare l'immagine segnaposto. Il file della locandina resta com'è: il salvataggio della scheda "
                   "non lo sostituisce.");
const QString kCopiaFotoNonSalvata =
    QStringLiteral("Attenzione: non è stato possibile salvare la foto nel file indicato.");
const QString kDesign = QStringLiteral("Pronto per archiviare una nuova scheda...");
const QString kSalvareModifiche = QStringLiteral("Salvare le modifiche alla scheda corrente?");
const QString kLettereSostituite =
    QStringLiteral("Attenzione: alcune lettere non possono essere conservate in archivio e sono state sostituite con "
                   "la forma più vicina (per esempio ś con s) nei campi: ");

// The hidden labels of the attachment fields, in record order (fields 21 to 26).
constexpr Campo kAllegati[] = {Campo::File01, Campo::File02, Campo::File03,
                               Campo::Desc01, Campo::Desc02, Campo::Desc03};

bool tastoInvio(const QKeyEvent *e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Labels, edits and the banner keep the status text: the pointer passing over them must not reach the
// background beneath, whose handler empties it.
void trattieniPassaggio(QWidget *w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    w->setAttribute(Qt::WA_NoMousePropagation);
}
} // namespace

TfrmDVD::TfrmDVD()
    : FinestraBase(QStringLiteral("frmDVD"), QStringLiteral(" Cinarca 5.0 - Collezione DVD"), {1016, 713},
                   Presentazione::Massimizzata, {996, 692}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite) {
    // A main window: Escape does not end it.
    nonChiudereConEsc();
    QWidget *p = panContainer();
    lblFile = etichettaNascosta(p, QStringLiteral("lblFile"), QString());
    buildStrumenti(p);
    buildElenco(p);
    buildLocandina(p);
    buildCampi(p);
    buildBarraStato(p);

    // The hidden button that takes the focus off the fields while saving: present and focusable, but of
    // no size, so nobody sees or clicks it.
    btnFocus = new QPushButton(p);
    btnFocus->setObjectName(QStringLiteral("btnFocus"));
    btnFocus->setGeometry(0, 0, 0, 0);
    btnFocus->setFocusPolicy(Qt::ClickFocus);
    btnFocus->setAccessibleName(QStringLiteral("Conferma titolo"));
    connect(btnFocus, &QPushButton::clicked, this, &TfrmDVD::btnFocusClick);

    // The background reports pointer moves; the rectangles on it let them through.
    setMouseTracking(true);
    p->setMouseTracking(true);
    installEventFilter(this);
    p->installEventFilter(this);
}

PulsanteFigura *TfrmDVD::pulsanteStrumento(QWidget *p, const char *nome, const QRect &geometria, const QPixmap &figura,
                                           const QString &nomeAccessibile, const QString &suggerimento) {
    auto *b = new PulsanteFigura(p, QString::fromLatin1(nome), geometria, figura, nomeAccessibile, suggerimento);
    connect(b, &PulsanteFigura::suggerisci, panInfo, &QLabel::setText);
    return b;
}

void TfrmDVD::buildStrumenti(QWidget *p) {
    // The status bar comes first so the buttons can report to it.
    panInfo = etichetta(p, QStringLiteral("panInfo"), kDesign, {22, 648, 950, 22},
                        carattere(QStringLiteral("Tahoma"), 12), Colori::claWhite);
    const QColor bianco = Colori::claWhite;
    shpNuovo = new Rettangolo(p, QStringLiteral("shpNuovo"), {16, 16, 210, 57}, bianco);
    // The print groups are narrower than first drawn, to leave room for the list's group before the navigation.
    shpStampa = new Rettangolo(p, QStringLiteral("shpStampa"), {231, 16, 133, 57}, bianco);
    shpAnteprima = new Rettangolo(p, QStringLiteral("shpAnteprima"), {369, 16, 133, 57}, bianco);
    shpRecord = new Rettangolo(p, QStringLiteral("shpRecord"), {565, 16, 219, 57}, bianco);
    shpRiepiloghi = new Rettangolo(p, QStringLiteral("shpRiepiloghi"), {789, 16, 92, 57}, bianco);
    shpEsci = new Rettangolo(p, QStringLiteral("shpEsci"), {886, 16, 92, 57}, bianco);

    const QSize t(37, 39);
    auto icona = [&](Strumento s) { return Disegni::strumento(s, t); };
    cmdNuovo = pulsanteStrumento(p, "cmdNuovo", {{24, 25}, t}, icona(Strumento::Nuovo), QStringLiteral("Nuova scheda"),
                                 QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda."));
    cmdDuplica = pulsanteStrumento(
        p, "cmdDuplica", {{64, 25}, t}, icona(Strumento::Duplica), QStringLiteral("Duplica scheda"),
        QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda duplicando i dati correnti."));
    cmdSalva = pulsanteStrumento(p, "cmdSalva", {{104, 25}, t}, icona(Strumento::Salva), QStringLiteral("Salva"),
                                 QStringLiteral("Salva la scheda in archivio."));
    cmdTrova = pulsanteStrumento(p, "cmdTrova", {{144, 25}, t}, icona(Strumento::Trova), QStringLiteral("Trova"),
                                 QStringLiteral("Trova una scheda in archivio."));
    cmdFile = pulsanteStrumento(p, "cmdFile", {{184, 25}, t}, icona(Strumento::Allega), QStringLiteral("Allega file"),
                                QStringLiteral("Allega file alla scheda."));
    cmdAnteprima = pulsanteStrumento(
        p, "cmdAnteprima", {238, 28, 119, 32}, Disegni::pulsanteStampa({119, 32}, QStringLiteral("Anteprima"), true),
        QStringLiteral("Anteprima"), QStringLiteral("Visualizza l'anteprima di stampa della scheda."));
    cmdStampa = pulsanteStrumento(p, "cmdStampa", {376, 28, 119, 32},
                                  Disegni::pulsanteStampa({119, 32}, QStringLiteral("Stampa"), false),
                                  QStringLiteral("Stampa"), QStringLiteral("Stampa la scheda."));
    cmdPrimo = pulsanteStrumento(p, "cmdPrimo", {{572, 25}, t}, icona(Strumento::Primo), QStringLiteral("Prima scheda"),
                                 QStringLiteral("Visualizza la prima scheda in archivio."));
    cmdIndietro = pulsanteStrumento(p, "cmdIndietro", {{614, 25}, t}, icona(Strumento::Indietro),
                                    QStringLiteral("Scheda precedente"),
                                    QStringLiteral("Visualizza la scheda precedente in archivio."));
    // Up to seven digits in the place of four: the font shrinks rather than the number being cut.
    lblPosizione = etichettaAdattata(p, QStringLiteral("lblPosizione"), {650, 32, 50, 24},
                                     carattere(QStringLiteral("Verdana"), 10, true), Colori::blu, Qt::AlignCenter);
    lblPosizione->setAccessibleName(QStringLiteral("Posizione"));
    trattieniPassaggio(lblPosizione);
    // The number of records, small beneath the position, where the toolbar has room.
    lblTotale = etichettaAdattata(p, QStringLiteral("lblTotale"), {650, 54, 50, 12},
                                  carattere(QStringLiteral("Verdana"), 7), Colori::blu, Qt::AlignCenter);
    trattieniPassaggio(lblTotale);
    cmdAvanti =
        pulsanteStrumento(p, "cmdAvanti", {{700, 25}, t}, icona(Strumento::Avanti), QStringLiteral("Scheda successiva"),
                          QStringLiteral("Visualizza la scheda successiva in archivio."));
    cmdUltimo =
        pulsanteStrumento(p, "cmdUltimo", {{742, 25}, t}, icona(Strumento::Ultimo), QStringLiteral("Ultima scheda"),
                          QStringLiteral("Visualizza l'ultima scheda in archivio."));
    cmdEsporta =
        pulsanteStrumento(p, "cmdEsporta", {{797, 25}, t}, icona(Strumento::Esporta), QStringLiteral("Esporta"),
                          QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel."));
    cmdSlideshow =
        pulsanteStrumento(p, "cmdSlideshow", {{837, 25}, t}, icona(Strumento::Slideshow), QStringLiteral("Slide show"),
                          QStringLiteral("Esegui lo slide show della collezione di DVD."));
    cmdGuida = pulsanteStrumento(p, "cmdGuida", {{894, 25}, t}, Disegni::icona(Disegni::Icona::Guida, 37),
                                 QStringLiteral("Guida"),
                                 QStringLiteral("Visualizza la pagina della guida sensibile al contesto."));
    cmdEsci = pulsanteStrumento(p, "cmdEsci", {{936, 25}, t}, Disegni::icona(Disegni::Icona::Esci, 37),
                                QStringLiteral("Esci"), QStringLiteral("Esci da questa schermata di lavoro."));

    connect(cmdNuovo, &QAbstractButton::clicked, this, &TfrmDVD::cmdNuovoClick);
    connect(cmdDuplica, &QAbstractButton::clicked, this, &TfrmDVD::cmdDuplicaClick);
    connect(cmdSalva, &QAbstractButton::clicked, this, &TfrmDVD::cmdSalvaClick);
    connect(cmdTrova, &QAbstractButton::clicked, this, &TfrmDVD::cmdTrovaClick);
    connect(cmdFile, &QAbstractButton::clicked, this, &TfrmDVD::cmdFileClick);
    connect(cmdAnteprima, &QAbstractButton::clicked, this, &TfrmDVD::cmdAnteprimaClick);
    connect(cmdStampa, &QAbstractButton::clicked, this, &TfrmDVD::cmdStampaClick);
    connect(cmdPrimo, &QAbstractButton::clicked, this, &TfrmDVD::cmdPrimoClick);
    connect(cmdIndietro, &QAbstractButton::clicked, this, &TfrmDVD::cmdIndietroClick);
    connect(cmdAvanti, &QAbstractButton::clicked, this, &TfrmDVD::cmdAvantiClick);
    connect(cmdUltimo, &QAbstractButton::clicked, this, &TfrmDVD::cmdUltimoClick);
    connect(cmdEsporta, &QAbstractButton::clicked, this, &TfrmDVD::cmdEsportaClick);
    connect(cmdSlideshow, &QAbstractButton::clicked, this, &TfrmDVD::cmdSlideshowClick);
    connect(cmdGuida, &QAbstractButton::clicked, this, &TfrmDVD::cmdGuidaClick);
    connect(cmdEsci, &QAbstractButton::clicked, this, &TfrmDVD::cmdEsciClick);
}

void TfrmDVD::buildLocandina(QWidget *p) {
    shpSezione01 = new Rettangolo(p, QStringLiteral("shpSezione01"), {16, 80, 962, 554}, QColor(0xC8, 0xD6, 0xE3));
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {24, 88, 946, 538}, Colori::claWhite);
    const QColor cornice(0xE0, 0xE9, 0xF1);
    shpFoto = new Rettangolo(p, QStringLiteral("shpFoto"), {30, 94, 324, 427}, cornice, QColor(), cornice);
    imgBianco = new VistaLocandina(p, QStringLiteral("imgBianco"), {38, 103, 307, 409});
    imgBianco->setFoto(Disegni::locandinaVuota({307, 409}).toImage());
    imgBianco->hide();
    imgFoto = new VistaLocandina(p, QStringLiteral("imgFoto"), {38, 103, 307, 409});
    imgFoto->setAccessibleName(QStringLiteral("Locandina"));
    connect(imgFoto, &VistaLocandina::passaggio, this, &TfrmDVD::FormMouseMove);
    connect(imgFoto, &VistaLocandina::caricata, this, &TfrmDVD::fotoCaricata);
    connect(imgFoto, &VistaLocandina::nonCaricata, this, &TfrmDVD::fotoNonCaricata);
    bkgPulsantiFoto =
        new Rettangolo(p, QStringLiteral("bkgPulsantiFoto"), {30, 526, 324, 56}, cornice, QColor(), cornice);
    btnCaricaFoto = pulsanteStrumento(p, "btnCaricaFoto", {38, 534, 157, 40}, Disegni::caricaFoto({157, 40}),
                                      QStringLiteral("Carica foto"), QStringLiteral("Carica una foto esistente."));
    btnSalvaFoto =
        pulsanteStrumento(p, "btnSalvaFoto", {204, 534, 42, 40}, Disegni::strumento(Strumento::SalvaFoto, {42, 40}),
                          QStringLiteral("Salva foto"), QStringLiteral("Salva la foto su disco."));
    btnCancFoto =
        pulsanteStrumento(p, "btnCancFoto", {254, 534, 42, 40}, Disegni::strumento(Strumento::CancellaFoto, {42, 40}),
                          QStringLiteral("Cancella foto"), QStringLiteral("Cancella la foto."));
    btnZoomFoto = pulsanteStrumento(
        p, "btnZoomFoto", {304, 534, 42, 40}, Disegni::strumento(Strumento::ZoomFoto, {42, 40}),
        QStringLiteral("Ingrandisci foto"), QStringLiteral("Visualizza la foto nelle sue dimensioni reali."));
    mostraSegnaposto();
    connect(btnCaricaFoto, &QAbstractButton::clicked, this, &TfrmDVD::btnCaricaFotoClick);
    connect(btnSalvaFoto, &QAbstractButton::clicked, this, &TfrmDVD::btnSalvaFotoClick);
    connect(btnCancFoto, &QAbstractButton::clicked, this, &TfrmDVD::btnCancFotoClick);
    connect(btnZoomFoto, &QAbstractButton::clicked, this, &TfrmDVD::btnZoomFotoClick);
}

void TfrmDVD::buildCampi(QWidget *p) {
    bkgNome = new Rettangolo(p, QStringLiteral("bkgNome"), {364, 94, 600, 32}, QColor(0x30, 0x30, 0xDD));
    trattieniPassaggio(bkgNome);
    lblNome = etichetta(p, QStringLiteral("lblNome"), QStringLiteral("Nome collezione DVD"), {364, 94, 600, 32},
                        carattere(QStringLiteral("Verdana"), 14, true), Colori::claWhite, Qt::AlignCenter);
    trattieniPassaggio(lblNome);
    auto *linSepara =
        new Rettangolo(p, QStringLiteral("linSepara"), {364, 126, 600, 6}, Colori::claSteelblue, Colori::claWhite);
    trattieniPassaggio(linSepara);

    const QFont testo = carattere(QStringLiteral("Verdana"), 12, true);
    const QFont titoletto = carattere(QStringLiteral("Verdana"), 9, true);
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i) {
        const DefinizioneCampo &d = kCampiScheda[i];
        auto *e = new QLineEdit(p);
        e->setObjectName(QString::fromLatin1(d.nome));
        e->setGeometry(d.x, d.y, d.larghezza, 22);
        e->setFont(testo);
        // FormCreate: an edit takes no more characters than its field holds.
        e->setMaxLength(info(d.campo).capacita);
        stileCampo(e);
        trattieniPassaggio(e);
        e->installEventFilter(this);
        QLabel *caption;
        const bool scritta = d.campo != Campo::Note;
        if (scritta) {
            caption = etichetta(p, QStringLiteral("lbl") + e->objectName().mid(3), Catalogo::didascalia(d.campo),
                                {d.x, d.y - 18, d.larghezza, 18}, titoletto, Colori::blu);
        } else {
            caption = new Immagine(p, QStringLiteral("icoNote"), {30, d.y, 50, 22}, Disegni::didascaliaNote({50, 22}));
            e->setAccessibleName(Catalogo::intestazione(d.campo));
        }
        trattieniPassaggio(caption);
        if (scritta)
            didascalia(caption, e);
        else
            caption->setBuddy(e);
        txt[i] = e;
    }
    txtTitolo = txt[0];
    txtRegista = txt[1];
    // Tab follows the field numbers.
    for (std::size_t i = 1; i < txt.size(); ++i)
        setTabOrder(txt[i - 1], txt[i]);
    // Beside the title's caption: the film's data from the film database (Ctrl+D too); after the fields for Tab.
    btnDatiFilm = pulsanteStrumento(p, "btnDatiFilm", {942, 143, 22, 20},
                                    Disegni::strumento(Strumento::DatiFilm, {22, 20}), QStringLiteral("Dati del film"),
                                    QStringLiteral("Compila i campi della scheda con i dati di un film cercato "
                                                   "nell'archivio dei film (Ctrl+D)."));
    connect(btnDatiFilm, &QAbstractButton::clicked, this, &TfrmDVD::btnDatiFilmClick);
    // Beside it, the deletion of the film shown (Ctrl+Canc too), so that it is found without knowing the keys.
    btnEliminaScheda = pulsanteStrumento(p, "btnEliminaScheda", {914, 143, 22, 20}, Disegni::cestino(20),
                                         QStringLiteral("Elimina scheda"),
                                         QStringLiteral("Sposta nel cestino la scheda mostrata, con la sua "
                                                        "locandina (Ctrl+Canc; Ctrl+Z la rimette)."));
    connect(btnEliminaScheda, &QAbstractButton::clicked, this, &TfrmDVD::subEliminaSchedaCorrente);
    setTabOrder(btnEliminaScheda, btnDatiFilm);

    QLabel **etichette[] = {&lblFile01, &lblFile02, &lblFile03, &lblDesc01, &lblDesc02, &lblDesc03};
    for (int i = 0; i < 6; ++i) {
        const QString nome = QString::fromLatin1(kCampi[std::size_t(kAllegati[i])].nome.data(),
                                                 qsizetype(kCampi[std::size_t(kAllegati[i])].nome.size()));
        *etichette[i] = etichettaNascosta(p, QStringLiteral("lbl") + nome, nome);
    }
}

void TfrmDVD::buildBarraStato(QWidget *p) {
    shpInfo = new Rettangolo(p, QStringLiteral("shpInfo"), {16, 642, 962, 32}, QColor(0x30, 0x30, 0xDD));
    trattieniPassaggio(shpInfo);
    panInfo->raise();
    trattieniPassaggio(panInfo);
}

QLineEdit *TfrmDVD::campo(Campo c) const {
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i)
        if (kCampiScheda[i].campo == c)
            return txt[i];
    return nullptr;
}

QLabel *TfrmDVD::etichettaAllegato(Campo c) const {
    QLabel *const etichette[] = {lblFile01, lblFile02, lblFile03, lblDesc01, lblDesc02, lblDesc03};
    for (int i = 0; i < 6; ++i)
        if (kAllegati[i] == c)
            return etichette[i];
    return nullptr;
}

void TfrmDVD::apriCollezione(const QString &percorso, const QString &nome) {
    chiudiElenco();
    lblFile->setText(percorso);
    lblNome->setText(nome);
    m_collezione = std::make_unique<Collezione>(percorsoCollezione(), nomeCollezione());
    Collezione *c = m_collezione.get();
    connect(c, &Collezione::eliminata, this, &TfrmDVD::seguiEliminazione);
    connect(c, &Collezione::aggiunte, this, &TfrmDVD::aggiornaPosizione);
    connect(c, &Collezione::ricaricata, this, &TfrmDVD::riallinea);
    // Rewritten by another window (many records completed at once): shown again unless the person is typing.
    connect(c, &Collezione::salvata, this, [this](qint64 n) {
        if (!m_inAzione && n == posizione())
            riallinea();
    });
    connect(c, &Collezione::avviso, this, [this](const QString &testo) { subAvvisa(testo, this); });
}

QString TfrmDVD::percorsoCollezione() const {
    return Testo::subTrim(lblFile->text());
}

QString TfrmDVD::nomeCollezione() const {
    return Testo::subTrim(lblNome->text());
}

void TfrmDVD::richiama(const SchedaDVD &scheda, qint64 posizione) {
    subMostraScheda(scheda);
    m_letta = QByteArray(scheda.dati(), kDimensioneScheda);
    lblPosizione->setText(QString::number(posizione));
    subCaricaFotoScheda();
    aggiornaPosizione();
}

void TfrmDVD::ricordaMostrata() {
    const SchedaDVD s = subComponiScheda();
    m_mostrata = QByteArray(s.dati(), kDimensioneScheda);
    // A screen reader names the poster after its film.
    const QString titolo = s.campo(Campo::Titolo);
    imgFoto->setAccessibleName(titolo.isEmpty() ? QStringLiteral("Locandina") : QStringLiteral("Locandina: ") + titolo);
}

bool TfrmDVD::modificata() const {
    const SchedaDVD s = subComponiScheda();
    return m_fotoCambiata || QByteArrayView(s.dati(), kDimensioneScheda) != QByteArrayView(m_mostrata);
}

bool TfrmDVD::lasciaScheda() {
    if (!modificata())
        return true;
    switch (subChiediOAnnulla(kSalvareModifiche, this)) {
    case Risposta::Si:
        return salva();
    case Risposta::No:
        return true;
    default:
        return false;
    }
}

void TfrmDVD::aggiornaPosizione() {
    // A file's length tells the count without reading it.
    const qint64 conta = QFileInfo(percorsoCollezione()).size() / kDimensioneScheda;
    const qint64 p = posizione();
    lblTotale->setText(conta > 0 ? QStringLiteral("di %1").arg(conta) : QString());
    lblPosizione->setAccessibleName(p > 0 ? QStringLiteral("Posizione %1 di %2").arg(p).arg(conta)
                                          : QStringLiteral("Posizione: nuova scheda, %1 in archivio").arg(conta));
}

TestiAllegati TfrmDVD::allegati() const {
    TestiAllegati testi;
    for (std::size_t i = 0; i < testi.size(); ++i)
        testi[i] = Testo::subTrim(etichettaAllegato(kAllegati[i])->text());
    return testi;
}

void TfrmDVD::impostaAllegati(const TestiAllegati &testi) {
    for (std::size_t i = 0; i < testi.size(); ++i)
        etichettaAllegato(kAllegati[i])->setText(testi[i]);
}

const Figura &TfrmDVD::locandina() const {
    return imgFoto->figura();
}

void TfrmDVD::mostraSegnaposto() {
    imgFoto->setFoto(imgBianco->foto());
}

void TfrmDVD::subPulisciScheda() {
    for (QLineEdit *e : txt)
        e->clear();
    for (Campo c : kAllegati)
        etichettaAllegato(c)->clear();
    mostraSegnaposto();
    m_versioneSuDisco = kNessunaVersione;
    m_fotoCambiata = false;
    m_letta.clear();
    lblPosizione->clear();
    ricordaMostrata();
    aggiornaPosizione();
    txtTitolo->setFocus();
}

void TfrmDVD::subMostraScheda(const SchedaDVD &scheda) {
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i) {
        txt[i]->setText(scheda.campo(kCampiScheda[i].campo));
        // Show a long text from its beginning, as it is read.
        txt[i]->setCursorPosition(0);
    }
    for (Campo c : kAllegati)
        etichettaAllegato(c)->setText(scheda.campo(c));
    ricordaMostrata();
}

SchedaDVD TfrmDVD::subComponiScheda() const {
    SchedaDVD scheda;
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i)
        scheda.setCampo(kCampiScheda[i].campo, txt[i]->text());
    for (Campo c : kAllegati)
        scheda.setCampo(c, etichettaAllegato(c)->text());
    return scheda;
}

namespace {
QString percorsoFotoScheda(const QLabel *nome, const QLabel *posizione) {
    return QDir(Percorsi::cartellaFoto())
        .filePath(Testo::subTrim(nome->text()) + QStringLiteral("_Foto_") + Testo::subTrim(posizione->text()) +
                  QStringLiteral(".jpg"));
}
} // namespace

void TfrmDVD::subCaricaFotoScheda() {
    // One poster in memory at a time: the one shown goes before the next is read. It is read and decoded off
    // the GUI thread, so the window answers whatever the file holds.
    mostraSegnaposto();
    m_fotoCambiata = false;
    const QString percorso = percorsoFotoScheda(lblNome, lblPosizione);
    const QFileInfo info(percorso);
    // A record without a poster file gets the placeholder as its poster at the next save.
    if (!QDir().mkpath(Percorsi::cartellaFoto()) || (!info.exists() && !info.isSymLink())) {
        m_versioneSuDisco = kNessunaVersione;
        return;
    }
    // Until the poster comes, or if it never does, the placeholder stands for the file on disk.
    m_versioneSuDisco = imgFoto->versione();
    m_caricamento = Caricamento::Scheda;
    m_fotoInCarico = percorso;
    imgFoto->carica(percorso);
}

void TfrmDVD::fotoCaricata() {
    if (m_caricamento == Caricamento::Scheda)
        m_versioneSuDisco = imgFoto->versione();
    else
        m_fotoCambiata = true;
}

void TfrmDVD::fotoNonCaricata(const QString &motivo) {
    if (m_caricamento == Caricamento::Scelta) {
        // The person's picture could not be had: the placeholder takes the place of the one shown before, which
        // is a change only when that one was a picture.
        mostraSegnaposto();
        if (m_versioneSuDisco != kNessunaVersione)
            m_fotoCambiata = true;
        subErrore(kFotoNonCaricata + QStringLiteral("\r\n\r\n") + motivo, this);
        return;
    }
    // The record's own poster stays on disk untouched; the person hears why once for each file as it is.
    const QFileInfo info(m_fotoInCarico);
    const QString chiave = m_fotoInCarico + u'|' + QString::number(info.size()) + u'|' +
                           QString::number(info.lastModified().toMSecsSinceEpoch());
    if (m_avvisate.contains(chiave))
        return;
    m_avvisate.insert(chiave);
    subAvvisa(kLocandinaNonMostrata + QStringLiteral("\r\n\r\n") + motivo, this);
}

bool TfrmDVD::subSalvaFotoScheda(QString *errore) {
    if (!QDir().mkpath(Percorsi::cartellaFoto())) {
        if (errore)
            *errore = QDir::toNativeSeparators(Percorsi::cartellaFoto());
        return false;
    }
    // A failed write keeps the picture on screen, so the user can save again once the cause is gone.
    return imgFoto->salvaFile(percorsoFotoScheda(lblNome, lblPosizione), errore, FileSicuro::Bersaglio::Locandina);
}

void TfrmDVD::btnCaricaFotoClick() {
    DialogoFile dialogo;
    dialogo.titolo = QStringLiteral("Selezionare un file di immagine in formato Jpeg o Bitmap.");
    dialogo.filtro = QStringLiteral("Immagine JPEG (*.jpg; *.jpeg)|*.jpg;*.jpeg|Immagine Bitmap (*.bmp)|*.bmp");
    dialogo.estensione = QStringLiteral("jpg");
    const QString scelto = subScegliFile(dialogo, this);
    if (scelto.isEmpty())
        return;
    // The picture shown stays until the new one is decoded: a save meanwhile keeps to it.
    m_caricamento = Caricamento::Scelta;
    imgFoto->carica(scelto);
}

void TfrmDVD::btnSalvaFotoClick() {
    DialogoFile dialogo;
    dialogo.tipo = DialogoFile::Tipo::Salva;
    dialogo.titolo = QStringLiteral("Selezionare la cartella in cui si desidera salvare il file Jpeg.");
    dialogo.filtro = QStringLiteral("File Jpeg (*.jpg)|*.jpg");
    dialogo.nomeProposto = QStringLiteral("Foto.jpg");
    dialogo.estensione = QStringLiteral("jpg");
    dialogo.chiediSovrascrittura = true;
    const QString scelto = subScegliFile(dialogo, this);
    if (scelto.isEmpty())
        return;
    // A copy that could not be written leaves the picture on screen: it is still the record's poster.
    QString errore;
    if (!imgFoto->salvaFile(scelto, &errore))
        subErrore(kCopiaFotoNonSalvata + QStringLiteral("\r\n\r\n") + errore, this);
}

void TfrmDVD::btnCancFotoClick() {
    // Clearing a record that had no picture of its own changes nothing the person would lose.
    if (m_fotoCambiata || m_versioneSuDisco != kNessunaVersione)
        m_fotoCambiata = true;
    mostraSegnaposto();
}

void TfrmDVD::btnZoomFotoClick() {
    apriModale<TfrmZoom>(this, imgFoto->figura(), imgFoto->disegno());
}

void TfrmDVD::cmdFileClick() {
    const auto w = apriModale<TfrmAllegaCartella>(this, Chiamante::Scheda, allegati());
    if (w->applicati())
        impostaAllegati(*w->applicati());
}

void TfrmDVD::btnDatiFilmClick() {
    TestiScheda testi;
    for (std::size_t i = 0; i < testi.size(); ++i)
        testi[i] = Testo::subTrim(campo(campoN(int(i)))->text());
    const bool conLocandina = m_fotoCambiata || m_versioneSuDisco != kNessunaVersione;
    const auto w = apriModale<TfrmDatiFilm>(this, testi, conLocandina);
    if (!w->applicati())
        return;
    // Into the edits only: the person saves, or is asked to when leaving the record.
    for (auto v = w->applicati()->cbegin(); v != w->applicati()->cend(); ++v)
        campo(v.key())->setText(v.value());
    // The poster takes the way of one chosen with "Carica foto": read by the poster view, written on save.
    if (!w->locandina().isEmpty()) {
        auto file =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/cinarca-locandina-XXXXXX.jpg"));
        if (file->open() && file->write(w->locandina()) == w->locandina().size() && file->flush()) {
            m_fotoScaricata = std::move(file);
            m_caricamento = Caricamento::Scelta;
            imgFoto->carica(m_fotoScaricata->fileName());
        } else {
            subErrore(kFotoNonCaricata, this);
        }
    }
    txtTitolo->setFocus();
}

qint64 TfrmDVD::posizione() const {
    bool ok = false;
    const qint64 p = Testo::subTrim(lblPosizione->text()).toLongLong(&ok);
    return ok && p > 0 ? p : 0;
}

void TfrmDVD::naviga(qint64 (*scegli)(qint64, qint64), bool svuotaSeVuoto) {
    qint64 scelta = kFermo;
    SchedaDVD scheda;
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        scelta = scegli(m_collezione->conta(), posizione());
        if (scelta > 0)
            scheda = m_collezione->leggi(scelta);
    });
    // The fields change only once the record was read whole.
    if (!riuscito || scelta == kFermo)
        return;
    if (scelta == kVuoto) {
        if (svuotaSeVuoto)
            lblPosizione->clear();
        subInforma(kArchivioVuoto, this);
        return;
    }
    if (!lasciaScheda())
        return;
    richiama(scheda, scelta);
}

void TfrmDVD::cmdPrimoClick() {
    naviga([](qint64 n, qint64) { return n == 0 ? kVuoto : 1; });
}

void TfrmDVD::cmdIndietroClick() {
    naviga([](qint64 n, qint64 p) {
        if (p == 1)
            return kFermo;
        if (n == 0)
            return kVuoto;
        return p >= 3 ? p - 1 : qint64(1);
    });
}

void TfrmDVD::cmdAvantiClick() {
    naviga([](qint64 n, qint64 p) { return n == 0 ? kVuoto : p < n ? p + 1 : kFermo; }, true);
}

void TfrmDVD::cmdUltimoClick() {
    naviga([](qint64 n, qint64) { return n == 0 ? kVuoto : n; });
}

void TfrmDVD::cmdNuovoClick() {
    if (lasciaScheda())
        subPulisciScheda();
}

void TfrmDVD::cmdDuplicaClick() {
    if (Testo::subTrim(lblPosizione->text()).isEmpty()) {
        subAvvisa(kNonDuplicabile, this);
        return;
    }
    for (Campo c : kAllegati)
        etichettaAllegato(c)->clear();
    lblPosizione->clear();
    mostraSegnaposto();
    m_versioneSuDisco = kNessunaVersione;
    m_fotoCambiata = false;
    m_letta.clear();
    ricordaMostrata();
    aggiornaPosizione();
    txtTitolo->setFocus();
    subInforma(kDuplicata, this);
}

void TfrmDVD::cmdSalvaClick() {
    salva();
}

void TfrmDVD::traslitteraCampi() {
    QStringList cambiati;
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i) {
        if (Testo::rappresentabile(txt[i]->text()))
            continue;
        txt[i]->setText(Testo::traslittera(txt[i]->text()));
        txt[i]->setCursorPosition(0);
        cambiati.append(txt[i]->accessibleName());
    }
    if (!cambiati.isEmpty())
        subAvvisa(kLettereSostituite + cambiati.join(QStringLiteral(", ")) + u'.', this);
}

bool TfrmDVD::salva() {
    QWidget *prima = QApplication::focusWidget();
    btnFocus->setFocus();
    if (Testo::subTrim(txtTitolo->text()).isEmpty()) {
        subAvvisa(kSenzaTitolo, this);
        txtTitolo->setFocus();
        return false;
    }
    if (Testo::subTrim(txtRegista->text()).isEmpty()) {
        subAvvisa(kSenzaRegista, this);
        txtRegista->setFocus();
        return false;
    }
    traslitteraCampi();
    // The hidden button has no size: the focus goes back where the person was, or to the save button.
    const auto rimetti = [this, prima] {
        if (prima && prima != btnFocus && prima->isVisible() && prima->window() == this)
            prima->setFocus();
        else
            cmdSalva->setFocus();
    };
    const qint64 p = posizione();
    qint64 scritta = 0;
    const SchedaDVD scheda = subComponiScheda();
    QString cambiata;
    // The record reaches the disk (the core flushes every write) before the confirmation is shown. It is
    // written over the film that was read, wherever that is now, or not at all.
    m_daAnnullare = 0; // a save is the last change now
    m_inAzione = true;
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        try {
            scritta = m_collezione->salva(p, m_letta, scheda);
        } catch (const ErroreSchedaCambiata &e) {
            cambiata = QString::fromUtf8(e.what());
        }
    });
    m_inAzione = false;
    if (!cambiata.isEmpty()) {
        schedaCambiataAltrove(cambiata);
        rimetti();
        return false;
    }
    if (!riuscito) {
        rimetti();
        return false;
    }
    lblPosizione->setText(QString::number(scritta));
    m_letta = QByteArray(scheda.dati(), kDimensioneScheda);
    ricordaMostrata();
    aggiornaPosizione();
    QString errore;
    const bool fotoScritta = imgFoto->versione() == m_versioneSuDisco || subSalvaFotoScheda(&errore);
    // The file now holds the picture shown.
    if (fotoScritta) {
        m_versioneSuDisco = imgFoto->versione();
        m_fotoCambiata = false;
    }
    subInforma(p > 0 ? kModificata : kInserita, this);
    if (!fotoScritta)
        subErrore(kFotoNonSalvata + QStringLiteral("\r\n\r\n") + errore, this);
    rimetti();
    return true;
}

void TfrmDVD::btnFocusClick() {
    txtTitolo->setText(Testo::subTrim(txtTitolo->text()));
}

// The windows these buttons open come with their own parts of the program.
void TfrmDVD::cmdTrovaClick() {
    const auto w = apriModale<TfrmTrovaDVD>(this, percorsoCollezione(), Chiamante::Scheda);
    if (w->richiamo() && lasciaScheda())
        richiama(w->richiamo()->scheda, w->richiamo()->posizione);
}

SchedaDaStampare TfrmDVD::daStampare() const {
    SchedaDaStampare s;
    for (std::size_t i = 0; i < kCampiScheda.size(); ++i)
        s.testi[std::size_t(kCampiScheda[i].campo)] = txt[i]->text();
    s.nomeCollezione = lblNome->text();
    s.locandina = imgFoto->figura();
    return s;
}

void TfrmDVD::cmdAnteprimaClick() {
    apriModale<TfrmAnteprimaDVD>(this, daStampare());
}

void TfrmDVD::cmdStampaClick() {
    apriModale<TfrmStampaDVD>(this, daStampare());
}

void TfrmDVD::cmdEsportaClick() {
    apriModale<TfrmExpDVD>(this, *m_collezione);
}

void TfrmDVD::subImportaSchede() {
    apriModale<TfrmImportaDVD>(this, nomeCollezione());
    // The records came in at the end of the file, written by the import itself: every window of the collection
    // hears of them.
    m_collezione->controlla();
}

void TfrmDVD::cmdSlideshowClick() {
    apriModale<TfrmSlideshow_DVD>(this, *m_collezione);
}

void TfrmDVD::cmdGuidaClick() {
    apriModale<TfrmGuida>(this, Guida::Argomento::Scheda);
}

void TfrmDVD::cmdEsciClick() {
    close();
}

void TfrmDVD::FormShow() {
    subPulisciScheda();
}

void TfrmDVD::FormMouseMove() {
    panInfo->clear();
}

void TfrmDVD::FormClose() {
    chiudiElenco();
    // A poster still being read is given up: no word of it comes after the window is gone.
    mostraSegnaposto();
    emit chiusa();
}

void TfrmDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmDVD::closeEvent(QCloseEvent *e) {
    if (isVisible() && !lasciaScheda()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

bool TfrmDVD::eventFilter(QObject *o, QEvent *e) {
    // Ctrl+Canc deletes the record even from a field, which would otherwise take it to delete a word.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier)
            return true;
        // Ctrl+Z right after a deletion brings the film back, unless the field has typing of its own to undo.
        if (const auto *campo = qobject_cast<QLineEdit *>(o);
            m_daAnnullare > 0 && k->matches(QKeySequence::Undo) && (!campo || !campo->isUndoAvailable()))
            return true;
    }
    if (e->type() == QEvent::KeyPress && m_daAnnullare > 0 &&
        !static_cast<QKeyEvent *>(e)->matches(QKeySequence::Undo) && qobject_cast<QLineEdit *>(o) &&
        !static_cast<QKeyEvent *>(e)->text().isEmpty())
        m_daAnnullare = 0; // typing starts something new
    if (e->type() == QEvent::FocusOut) {
        // A field left shows its text from the beginning, as it is read.
        if (auto *campo = qobject_cast<QLineEdit *>(o); campo && campo->parentWidget() == panContainer())
            campo->setCursorPosition(0);
    }
    if (e->type() == QEvent::MouseMove && (o == this || o == panContainer())) {
        FormMouseMove();
        return false;
    }
    if (e->type() == QEvent::KeyPress && tastoInvio(static_cast<QKeyEvent *>(e))) {
        for (std::size_t i = 0; i < txt.size(); ++i) {
            if (o == txt[i]) {
                // Enter only moves on round the ring: the text stays, nothing is saved or pressed.
                txt[std::size_t(kCampiScheda[i].prossimo)]->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return FinestraBase::eventFilter(o, e);
}

void TfrmDVD::buildElenco(QWidget *p) {
    shpElenco = new Rettangolo(p, QStringLiteral("shpElenco"), {507, 16, 53, 57}, Colori::claWhite);
    cmdElenco = pulsanteStrumento(p, "cmdElenco", {515, 25, 37, 39}, Disegni::strumento(Strumento::Elenco, {37, 39}),
                                  QStringLiteral("Elenco"),
                                  QStringLiteral("Visualizza l'elenco di tutte le schede della collezione."));
    connect(cmdElenco, &QAbstractButton::clicked, this, &TfrmDVD::cmdElencoClick);
    const auto scorciatoia = [this](const QKeySequence &tasti, void (TfrmDVD::*azione)()) {
        connect(new QShortcut(tasti, this), &QShortcut::activated, this, azione);
    };
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_L), &TfrmDVD::cmdElencoClick);
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_G), &TfrmDVD::subVaiAllaScheda);
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_Delete), &TfrmDVD::subEliminaSchedaCorrente);
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_I), &TfrmDVD::subImportaSchede);
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_D), &TfrmDVD::btnDatiFilmClick);
    scorciatoia(QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmDVD::cmdSalvaClick);
    scorciatoia(QKeySequence::Undo, &TfrmDVD::subAnnullaEliminazione);
}

void TfrmDVD::cmdElencoClick() {
    if (m_elenco && m_elenco->isVisible()) {
        m_elenco->raise();
        m_elenco->activateWindow();
        return;
    }
    auto *w = new TfrmElencoDVD(this, *m_collezione);
    if (!w->carica()) {
        delete w;
        return;
    }
    // The film chosen comes into view: the record window comes before the list, which Ctrl+L brings back.
    connect(w, &TfrmElencoDVD::schedaScelta, this, [this](qint64 scelta) {
        mostraPosizione(scelta);
        raise();
        activateWindow();
    });
    m_elenco = w;
    w->show();
    w->activateWindow();
}

void TfrmDVD::chiudiElenco() {
    // At once, not later: a list of another collection must never meet this one's records.
    delete m_elenco.data();
}

std::optional<qint64> TfrmDVD::contaSchede() {
    qint64 conta = 0;
    if (!eseguiProtetto(this, kAccesso, [&] { conta = m_collezione->conta(); }))
        return std::nullopt;
    return conta;
}

void TfrmDVD::mostraPosizione(qint64 scelta) {
    SchedaDVD scheda;
    bool presente = false;
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        presente = scelta >= 1 && scelta <= m_collezione->conta();
        if (presente)
            scheda = m_collezione->leggi(scelta);
    });
    if (riuscito && presente && lasciaScheda())
        richiama(scheda, scelta);
}

void TfrmDVD::subVaiAllaScheda() {
    const std::optional<qint64> conta = contaSchede();
    if (!conta)
        return;
    if (*conta == 0) {
        subInforma(kArchivioVuoto, this);
        return;
    }
    const std::optional<qint64> scelta = subChiediNumero(QStringLiteral("Vai alla scheda"),
                                                         QStringLiteral("Numero della scheda (da 1 a %1):").arg(*conta),
                                                         1, *conta, std::max<qint64>(1, posizione()), this);
    if (scelta)
        mostraPosizione(*scelta);
}

void TfrmDVD::subEliminaSchedaCorrente() {
    const qint64 p = posizione();
    if (p == 0) {
        subAvvisa(QStringLiteral("Attenzione: la scheda corrente non è ancora stata inserita in archivio."), this);
        return;
    }
    // The film shown is the one deleted, wherever it stands now; the collection tells every window.
    const QByteArray vista = m_letta;
    m_inAzione = true;
    const qint64 eliminata = subEliminaScheda(this, *m_collezione, p, vista);
    m_inAzione = false;
    // Found elsewhere, the deletion came as a change of the whole file: the record shown is gone all the same.
    if (eliminata > 0 && m_letta == vista) {
        lblPosizione->setText(QString::number(eliminata));
        seguiEliminazione(eliminata);
    }
    if (eliminata > 0)
        m_daAnnullare = m_collezione->ultimoCestino();
}

void TfrmDVD::subAnnullaEliminazione() {
    const qint64 id = std::exchange(m_daAnnullare, 0);
    qint64 tornata = 0;
    m_inAzione = true;
    eseguiProtetto(this, kAccesso, [&] { tornata = m_collezione->annullaEliminazione(id); });
    m_inAzione = false;
    // The film back is shown where it now stands: at the end.
    if (tornata > 0)
        mostraPosizione(tornata);
}

void TfrmDVD::riallinea() {
    aggiornaPosizione();
    const qint64 p = posizione();
    if (p == 0 || m_letta.isEmpty())
        return;
    qint64 dove = 0;
    try {
        dove = m_collezione->trova(p, m_letta);
    } catch (const std::exception &) {
        // Unreadable now: the next action the person takes says why.
        return;
    }
    if (dove > 0 && dove != p) {
        lblPosizione->setText(QString::number(dove));
        aggiornaPosizione();
        return;
    }
    // Gone or changed elsewhere: with nothing typed, the window shows what the file holds now at that place; with
    // edits, or during this window's own save or deletion, the fields stay and the action says what happened.
    if (dove == 0 && !m_inAzione && !modificata()) {
        const std::optional<qint64> conta = contaSchede();
        if (!conta)
            return;
        if (*conta == 0)
            subPulisciScheda();
        else
            mostraPosizione(std::min(p, *conta));
    }
}

void TfrmDVD::schedaCambiataAltrove(const QString &messaggio) {
    // What the person typed stays: without the position it is a new record, which "Salva" adds at the end.
    lblPosizione->clear();
    m_letta.clear();
    m_versioneSuDisco = kNessunaVersione;
    m_mostrata.clear();
    aggiornaPosizione();
    subErrore(messaggio + QStringLiteral("\r\n\r\nI dati della finestra restano: «Salva» li aggiunge come nuova "
                                         "scheda. Per vedere la scheda com'è ora, richiamarla dall'elenco."),
              this);
}

void TfrmDVD::seguiEliminazione(qint64 eliminata) {
    const qint64 p = posizione();
    if (p == 0 || eliminata > p) {
        // The count beside the position is one less.
        aggiornaPosizione();
        return;
    }
    if (eliminata < p) {
        // The same record, one place up, its poster with it.
        lblPosizione->setText(QString::number(p - 1));
        aggiornaPosizione();
        return;
    }
    const std::optional<qint64> conta = contaSchede();
    if (!conta)
        return;
    // The record shown is gone: its edits have nowhere to be saved.
    ricordaMostrata();
    m_fotoCambiata = false;
    if (*conta == 0)
        subPulisciScheda();
    else
        mostraPosizione(std::min(p, *conta));
}
