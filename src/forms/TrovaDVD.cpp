/*
 * Implements the search window over a DVD collection file. Two panels lie on top of each other:
 * the filter panel with ten fields, and the results panel (the window's own container) with a
 * list, a find-in-list box and a print button. Cerca reads the ten filters into criteria, opens
 * the archive at the stored path and runs the search; on success it swaps to the results panel,
 * and Nuova ricerca swaps back. Trova steps through the results by text, and the last text it
 * looked for is kept in a static shared by every window. A double click, Enter or space on the
 * list recalls the chosen record into m_richiamo, but only when the record window opened the
 * search; closing empties the results, and each show resets the find text and the selection.
 */
#include "TrovaDVD.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Disegni.h"
#include "Messaggi.h"
#include "ModelloRiepilogo.h"
#include "Stampa.h"
#include "Testo.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

// The grid runs in Enter order: left, right, then the next row.
const std::array<DefinizioneFiltro, 10> kFiltri = {{
    {"txtTitolo", Campo::Titolo, 0, 0, "effCampo01", 1},
    {"txtRegista", Campo::Regista, 0, 1, "effCampo02", 2},
    {"txtGenere", Campo::Genere, 1, 0, "effCampo09", 3},
    {"txtAnno", Campo::Anno, 1, 1, "effCampo10", 4},
    {"txtNazione", Campo::Nazione, 2, 0, "effCampo05", 5},
    {"txtProtagonista", Campo::Protagonista, 2, 1, "effCampo06", 6},
    {"txtCast", Campo::Cast, 3, 0, "effCampo07", 7},
    {"txtEtichetta", Campo::Etichetta, 3, 1, "effCampo08", 8},
    {"txtPremi", Campo::Premi, 4, 0, "effCampo03", 9},
    {"txtNote", Campo::Note, 4, 1, "effCampo04", 0},
}};

namespace {
// The message Cerca passes to eseguiProtetto for a search that fails.
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
// Shown by Trova when the results list has no rows.
const QString kListaVuota = QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");
// Marker put in lblMemory when the record window opens the search; only with it does a recall load
// a record.
const QString kChiamanteDVD = QStringLiteral("dvd");
const QColor kCrimson(0xDC, 0x14, 0x3C);
const QColor kGrigioFiltri(0xBE, 0xC4, 0xCA);
// Left edges of the two filter columns and top edges of the five filter rows, indexed by each
// filter's colonna and riga; e.g. txtAnno (row 1, column 1) sits at x 488, y 211.
constexpr int kColonneX[2] = {144, 488};
constexpr int kRigheY[5] = {141, 211, 281, 351, 421};
// Item width the delegate reports after a successful search; it is wider than the 801-pixel list,
// so the horizontal scroll bar can bring long lines into view.
constexpr int kLarghezzaVoce = 1600;

// The lower-cased text of the last press of Trova, shared by every search window.
QString &ultimoTestoTrovato() {
    // A function-local static, one copy for the whole program; FormShow clears it, so a shown
    // window's first Trova always counts as a new text.
    static QString testo;
    return testo;
}

// Return and the keypad's Enter both count.
bool tastoInvio(const QKeyEvent *e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Items as wide as the list says, however short their text, so the whole line scrolls into view.
class DelegatoVoce final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Zero until the first successful search sets kLarghezzaVoce; while it is zero, the style's
    // own width stands.
    int larghezza = 0;
    QSize sizeHint(const QStyleOptionViewItem &opzione, const QModelIndex &indice) const override {
        QSize s = QStyledItemDelegate::sizeHint(opzione, indice);
        if (larghezza > 0)
            s.setWidth(larghezza);
        return s;
    }
};

// An instruction line: blue Verdana 9, wrapped within its rectangle.
QLabel *rigaIstruzioni(QWidget *p, const QString &nome, const QString &testo, const QRect &r) {
    QLabel *l = etichetta(p, nome, testo, r, carattere(QStringLiteral("Verdana"), 9), Colori::blu);
    l->setWordWrap(true);
    return l;
}
} // namespace

// A flat list: rows exist only under the invalid root index, so no item has children.
int ModelloRisultati::rowCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : int(m_risultati.size());
}

QVariant ModelloRisultati::data(const QModelIndex &indice, int ruolo) const {
    // A row past the stored results gives no data rather than reading beyond them.
    if (!indice.isValid() || indice.row() >= m_risultati.size())
        return {};
    // The accessible role returns the same text, so screen readers read what is shown.
    if (ruolo == Qt::DisplayRole || ruolo == Qt::AccessibleTextRole)
        return m_risultati.testo(indice.row());
    return {};
}

// Replaces the whole result set; the reset pair makes the view drop its selection and ask for
// every row again.
void ModelloRisultati::imposta(Ricerca::Risultati risultati) {
    beginResetModel();
    m_risultati = std::move(risultati);
    endResetModel();
}

// panAvvio is a separate widget laid exactly over panContainer, so only one of the two is shown at
// a time; the filter panel shows first because the container is hidden.
TfrmTrovaDVD::TfrmTrovaDVD(QWidget *proprietario, const QString &percorsoCollezione, Chiamante chiamante)
    : FinestraBase(QStringLiteral("frmTrovaDVD"), QStringLiteral(" Trova DVD in archivio"), {862, 560},
                   Presentazione::Fissa, {833, 529}, Qt::black, Colori::claWhite, proprietario),
      m_percorso(percorsoCollezione) {
    // The two panels lie on each other; the results panel is the window's own container.
    panAvvio = new QWidget(this);
    panAvvio->setObjectName(QStringLiteral("panAvvio"));
    // Same size and position as the container; resizeEvent moves it again whenever the window is
    // resized.
    panAvvio->resize(panContainer()->size());
    panAvvio->move(panContainer()->pos());
    buildFiltri(panAvvio);
    buildRisultati(panContainer());
    // Hidden until a search succeeds.
    panContainer()->hide();
    // The caller, kept where the window keeps its working state.
    if (chiamante == Chiamante::Scheda)
        lblMemory->setText(kChiamanteDVD);
}

// Builds the filter panel: each filter i gets a highlight band eff[i], an edit txt[i] and a
// caption, all in kFiltri's order, which btnCercaClick relies on to pair each edit with its field.
void TfrmTrovaDVD::buildFiltri(QWidget *p) {
    new Rettangolo(p, QStringLiteral("bkgIstruzioni"), {8, 8, 817, 92}, Colori::claWhite);
    new Immagine(p, QStringLiteral("icoIstruzioni"), {20, 22, 64, 64}, Disegni::disco(64));
    rigaIstruzioni(p, QStringLiteral("lblIstruzioni01"),
                   QStringLiteral("Immettere nei campi prescelti una o più parole consecutive presenti nelle schede "
                                  "da trovare e premere il pulsante Cerca."),
                   {100, 12, 713, 34});
    rigaIstruzioni(p, QStringLiteral("lblIstruzioni02"), QStringLiteral("Lasciare in bianco tutti gli altri campi."),
                   {100, 48, 713, 20});
    rigaIstruzioni(p, QStringLiteral("lblIstruzioni03"),
                   QStringLiteral("Per ogni ricerca è possibile utilizzare uno o più campi contemporaneamente."),
                   {100, 72, 713, 20});

    new Rettangolo(p, QStringLiteral("bkgFiltri"), {8, 108, 817, 364}, kGrigioFiltri, Colori::claWhite);
    new Rettangolo(p, QStringLiteral("shpStriscia"), {16, 116, 112, 348}, Colori::claWhite);
    new Immagine(p, QStringLiteral("icoFiltro01"), {32, 134, 80, 80}, Disegni::disco(80));
    new Immagine(p, QStringLiteral("icoFiltro02"), {32, 250, 80, 80},
                 Disegni::strumento(Disegni::Strumento::Trova, {80, 80}));
    new Immagine(p, QStringLiteral("icoFiltro03"), {32, 366, 80, 80}, Disegni::mano(80));

    const QFont didascalie = carattere(QStringLiteral("Verdana"), 12);
    const QFont testo = carattere(QStringLiteral("Verdana"), 12, true);
    for (std::size_t i = 0; i < kFiltri.size(); ++i) {
        const DefinizioneFiltro &d = kFiltri[i];
        // colonna must stay within 0–1 and riga within 0–4, the bounds of the two position tables.
        const int x = kColonneX[d.colonna];
        const int y = kRigheY[d.riga];
        // Made before the edit, so it lies behind it.
        eff[i] = new Banda(p, QString::fromLatin1(d.evidenza), {x - 4, y - 4, 328, 30});
        auto *e = new CampoTesto(p, QString::fromLatin1(d.nome), {x, y, 320, 22}, testo);
        // The caption is named "lbl" plus the edit's name after its three-letter prefix, e.g.
        // txtTitolo gives lblTitolo, and sits 23 pixels above the edit.
        QLabel *caption = etichetta(p, QStringLiteral("lbl") + e->objectName().mid(3), Catalogo::didascalia(d.campo),
                                    {x, y - 23, 320, 18}, didascalie);
        didascalia(caption, e);
        // The band shows only while its edit has focus, marking the active field.
        connect(e, &CampoTesto::entrato, eff[i], &QWidget::show);
        connect(e, &CampoTesto::uscito, eff[i], &QWidget::hide);
        // Enter only moves on round the ring.
        e->tastoGiu = [this, i](QKeyEvent *k) {
            // Other keys fall through to the edit's normal handling.
            if (!tastoInvio(k))
                return false;
            // prossimo is the next field's index: from txtNote (index 9) Enter goes back to
            // txtTitolo (0). txt is read only when a key arrives, by which time all ten edits
            // exist.
            txt[std::size_t(kFiltri[i].prossimo)]->setFocus(Qt::TabFocusReason);
            return true;
        };
        txt[i] = e;
    }
    // Tab follows the same array order as Enter's ring.
    for (std::size_t i = 1; i < txt.size(); ++i)
        setTabOrder(txt[i - 1], txt[i]);
    // Gives each named member its edit; this list must stay in kFiltri's order.
    CampoTesto **nomi[] = {&txtTitolo,       &txtRegista, &txtGenere,    &txtAnno,  &txtNazione,
                           &txtProtagonista, &txtCast,    &txtEtichetta, &txtPremi, &txtNote};
    for (std::size_t i = 0; i < txt.size(); ++i)
        *nomi[i] = txt[i];

    // Annulla here and Chiudi on the results panel share the same place on their panels; both just
    // close the window.
    btnAnnulla = pulsante(p, QStringLiteral("btnAnnulla"), QStringLiteral("Chiudi"), {16, 483, 150, 30});
    btnCerca = pulsante(p, QStringLiteral("btnCerca"), QStringLiteral("Cerca"), {667, 483, 150, 30});
    lblAttendere = etichetta(p, QStringLiteral("lblAttendere"), QStringLiteral("Ricerca schede in corso. Attendere..."),
                             {176, 483, 481, 30}, carattere(QStringLiteral("Verdana"), 10, true), Colori::claDarkcyan,
                             Qt::AlignCenter);
    lblAttendere->hide();
    // Hidden labels that hold state: lblConta gets the number of filled filters on each search,
    // lblMemory the caller marker.
    lblConta = etichettaNascosta(p, QStringLiteral("lblConta"), QStringLiteral("0"));
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"), QString());

    // Pressed comes before the click, from the mouse and from the space bar alike.
    connect(btnCerca, &QAbstractButton::pressed, this, &TfrmTrovaDVD::btnCercaMouseDown);
    connect(btnCerca, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnCercaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnAnnullaClick);
}

// Builds the results panel on the window's container: the find box and its button, the list backed
// by m_modello, and the close, new-search and print buttons.
void TfrmTrovaDVD::buildRisultati(QWidget *p) {
    // The logo's lettering is white: it stands on a blue ground.
    new Rettangolo(p, QStringLiteral("shpLogo"), {8, 8, 212, 80}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {14, 12, 200, 72}, Disegni::logo({200, 72}));
    new Rettangolo(p, QStringLiteral("bkgSuggerimenti"), {224, 8, 601, 80}, Colori::claWhite);
    rigaIstruzioni(p, QStringLiteral("lblSuggerimento01"),
                   QStringLiteral("Immettere una o più parole consecutive presenti nella scheda in elenco da cercare "
                                  "e premere il pulsante Trova."),
                   {234, 12, 583, 34});
    rigaIstruzioni(p, QStringLiteral("lblSuggerimento02"),
                   QStringLiteral("Per spostarsi sulla voce successiva contenente la stessa chiave di ricerca, fare di "
                                  "nuovo clic su Trova."),
                   {234, 48, 583, 34});

    new Rettangolo(p, QStringLiteral("bkgLente"), {8, 96, 44, 40}, Colori::claWhite);
    new Immagine(p, QStringLiteral("icoLente"), {11, 96, 37, 39},
                 Disegni::strumento(Disegni::Strumento::Trova, {37, 39}));
    new Rettangolo(p, QStringLiteral("bkgTrova"), {56, 96, 769, 40}, Qt::black, Colori::claWhite);
    txtTrova = new CampoTesto(p, QStringLiteral("txtTrova"), {72, 105, 593, 22},
                              carattere(QStringLiteral("Verdana"), 12, true));
    txtTrova->setAccessibleName(QStringLiteral("Testo da trovare"));
    btnTrova = pulsante(p, QStringLiteral("btnTrova"), QStringLiteral("Trova"), {684, 101, 105, 30});
    // Enter in the find box only moves focus to Trova; the search runs when Trova is pressed.
    txtTrova->tastoGiu = [this](QKeyEvent *k) {
        if (!tastoInvio(k))
            return false;
        btnTrova->setFocus(Qt::TabFocusReason);
        return true;
    };

    new Rettangolo(p, QStringLiteral("bkgLista"), {8, 144, 817, 289}, Colori::claSteelblue, Colori::claWhite);
    m_modello = new ModelloRisultati(this);
    lstRecords = new QListView(p);
    lstRecords->setObjectName(QStringLiteral("lstRecords"));
    lstRecords->setGeometry(16, 152, 801, 273);
    lstRecords->setFont(carattere(QStringLiteral("Courier New"), 12));
    // No style of the item: black text on the list's own ground, columns lined up.
    lstRecords->setStyleSheet(QStringLiteral("QListView { color: #000000; background: white; }"));
    // One size for every item: the view lays out a whole collection without asking each line.
    lstRecords->setUniformItemSizes(true);
    lstRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstRecords->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The delegate is parented to the list, and btnCercaClick casts the list's delegate back to
    // DelegatoVoce, so it must stay this type.
    lstRecords->setItemDelegate(new DelegatoVoce(lstRecords));
    lstRecords->setModel(m_modello);
    lstRecords->setAccessibleName(QStringLiteral("Schede trovate"));
    // Mouse clicks arrive at the viewport, not at the list itself, so the viewport is filtered
    // here and the list further down.
    lstRecords->viewport()->installEventFilter(this);
    etichetta(p, QStringLiteral("lblRichiamo"),
              QStringLiteral("Per richiamare i dati di una scheda, selezionarla con un doppio clic."),
              {16, 439, 801, 20}, carattere(QStringLiteral("Verdana"), 10, true), kCrimson);

    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {16, 483, 150, 30});
    lblTrovate = etichetta(p, QStringLiteral("lblTrovate"), QStringLiteral("Il presente elenco contiene 0 schede."),
                           {166, 483, 345, 30}, carattere(QStringLiteral("Verdana"), 10, true), Colori::claDarkcyan,
                           Qt::AlignCenter);
    lblTrovate->setWordWrap(true);
    btnNuovaRicerca =
        pulsante(p, QStringLiteral("btnNuovaRicerca"), QStringLiteral("Nuova ricerca"), {511, 483, 150, 30});
    btnStampa = pulsante(p, QStringLiteral("btnStampa"), QStringLiteral("Stampa"), {667, 483, 150, 30});

    connect(btnTrova, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnTrovaClick);
    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnChiudiClick);
    connect(btnNuovaRicerca, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnNuovaRicercaClick);
    // Tab runs Chiudi, Nuova ricerca, Stampa, matching their left-to-right order.
    setTabOrder(btnChiudi, btnNuovaRicerca);
    setTabOrder(btnNuovaRicerca, btnStampa);
    // Enter or the space bar on a line recalls it, as a double click does.
    lstRecords->installEventFilter(this);
    connect(btnStampa, &QAbstractButton::clicked, this, &TfrmTrovaDVD::btnStampaClick);
}

// The displayed lines of the current results, which Stampa turns into the printed summary.
QStringList TfrmTrovaDVD::righe() const {
    return m_modello->risultati().elenco();
}

void TfrmTrovaDVD::btnCercaMouseDown() {
    lblAttendere->show();
    // Painted now: the search that follows holds the event loop.
    lblAttendere->repaint();
}

// Each edit is paired with its field by shared index, so txt and kFiltri must stay in the same
// order.
void TfrmTrovaDVD::btnCercaClick() {
    Ricerca::Criteri criteri;
    for (std::size_t i = 0; i < kFiltri.size(); ++i)
        criteri.imposta(kFiltri[i].campo, txt[i]->text());
    // Counted before the search runs, whether or not it succeeds.
    lblConta->setText(QString::number(criteri.nonVuoti()));
    // The old results go first, so a failed search leaves the list empty and the filter panel in
    // view.
    m_modello->svuota();
    Ricerca::Risultati risultati;
    const QString percorso = Testo::subTrim(m_percorso);
    // riuscita is false when the lambda failed; eseguiProtetto then shows kAccesso and the results
    // are thrown away.
    const bool riuscita = eseguiProtetto(
        this, kAccesso,
        [&] {
            ArchivioDVD archivio;
            archivio.subApriArchivio(percorso);
            risultati = Ricerca::cerca(archivio, criteri);
            archivio.subChiudiArchivio();
        },
        true);
    // The filters keep their text and the waiting text stays: the search can be repeated.
    if (!riuscita)
        return;
    // The items are widened and both scroll bars forced only once a search has succeeded; they
    // stay that way for later searches.
    static_cast<DelegatoVoce *>(lstRecords->itemDelegate())->larghezza = kLarghezzaVoce;
    lstRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstRecords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moved, not copied, into the model.
    m_modello->imposta(std::move(risultati));
    lblTrovate->setText(QStringLiteral("Il presente riepilogo contiene ") + QString::number(m_modello->rowCount()) +
                        QStringLiteral(" schede."));
    panContainer()->show();
    panAvvio->hide();
    // The find box starts empty with focus, ready for Trova.
    txtTrova->clear();
    txtTrova->setFocus();
}

void TfrmTrovaDVD::btnAnnullaClick() {
    close();
}

void TfrmTrovaDVD::btnChiudiClick() {
    close();
}

// Back to the filters, which still hold their text; the waiting label is hidden here, not after
// the search.
void TfrmTrovaDVD::btnNuovaRicercaClick() {
    m_modello->svuota();
    lblAttendere->hide();
    panAvvio->show();
    panContainer()->hide();
    txtTitolo->setFocus();
}

// -1 when nothing is selected; single selection allows at most one index.
int TfrmTrovaDVD::rigaSelezionata() const {
    const QModelIndexList scelte = lstRecords->selectionModel()->selectedIndexes();
    return scelte.isEmpty() ? -1 : scelte.first().row();
}

// An out-of-range row gives an invalid index: the selection is cleared and nothing scrolls.
void TfrmTrovaDVD::seleziona(int riga) {
    const QModelIndex indice = m_modello->index(riga);
    lstRecords->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect);
    if (indice.isValid())
        lstRecords->scrollTo(indice);
}

void TfrmTrovaDVD::btnTrovaClick() {
    if (m_modello->rowCount() == 0) {
        subMostra(kListaVuota, this);
        return;
    }
    // With nothing selected, row 0 is selected and the search starts there.
    int selezionata = rigaSelezionata();
    if (selezionata < 0) {
        selezionata = 0;
        seleziona(0);
    }
    const QString testo = Testo::minuscoleAZ(txtTrova->text());
    // A new text looks from the top, the first line included; the same text again goes on after the selection.
    const bool nuova = testo != ultimoTestoTrovato();
    // E.g. the first press with "rossi" passes 0 and true, so row 0 itself can match; pressing
    // again with row 5 selected passes 5 and false, so the search goes on after row 5.
    const qsizetype trovata = m_modello->risultati().trova(testo, nuova ? 0 : selezionata, nuova);
    // No match leaves the selection where it was.
    if (trovata >= 0)
        seleziona(int(trovata));
    // Remembered even when nothing matched.
    ultimoTestoTrovato() = testo;
}

// The summary of the list as it stands; the print routine reports its own failures and a cancelled dialog
// prints nothing.
void TfrmTrovaDVD::btnStampaClick() {
    // The true asks for the page-progress dialog; eseguiProtetto shows its message only for errors
    // that escape the print routine.
    eseguiProtetto(this, QStringLiteral("Attenzione: la stampa non è andata a buon fine."),
                   [this] { stampaDocumento(this, ModelloRiepilogo::prepara(righe()), true); });
}

void TfrmTrovaDVD::lstRecordsDblClick() {
    // Only a window opened by the record window loads a record; with any other caller a recall
    // just closes the window.
    const int riga = rigaSelezionata();
    if (riga >= 0 && Testo::subTrim(lblMemory->text()) == kChiamanteDVD) {
        qint64 posizione = 0;
        SchedaDVD scheda;
        // A recall that cannot read the file closes the window without a word, the record window untouched.
        try {
            ArchivioDVD archivio;
            archivio.subApriArchivio(Testo::subTrim(m_percorso));
            // Finds the record from the line's text and origin and fills scheda; a position of 0
            // or less means no record, so m_richiamo stays unset.
            posizione = Ricerca::subPosizioneRichiamo(archivio, m_modello->risultati().testo(riga),
                                                      m_modello->risultati().provenienza(riga), &scheda);
            archivio.subChiudiArchivio();
        } catch (const std::exception &) {
            posizione = 0;
        }
        if (posizione > 0)
            m_richiamo = Richiamo{scheda, posizione};
    }
    // Closes in every case, recalled or not.
    close();
}

// Runs on each show the application makes: Trova starts afresh, and since FormClose emptied the
// model, seleziona(0) clears the selection; focus goes to the first filter.
void TfrmTrovaDVD::FormShow() {
    ultimoTestoTrovato().clear();
    seleziona(0);
    txtTrova->clear();
    txtTitolo->setFocus();
}

void TfrmTrovaDVD::FormClose() {
    // Empties the results so a reopened window starts with nothing in the list.
    m_modello->svuota();
    lblAttendere->hide();
}

void TfrmTrovaDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring from minimised; they leave
    // the window's state alone.
    if (!e->spontaneous())
        FormShow();
}

void TfrmTrovaDVD::closeEvent(QCloseEvent *e) {
    FormClose();
    // The close always goes through.
    e->accept();
}

void TfrmTrovaDVD::resizeEvent(QResizeEvent *e) {
    FinestraBase::resizeEvent(e);
    // Keeps the filter panel over the container after the base class lays the window out.
    panAvvio->move(panContainer()->pos());
}

// Handles both the list and its viewport: a left double click, Enter, Return or space calls
// lstRecordsDblClick and is consumed, so the list does not also act on it. The recalled row is the
// selected one, not the one under the mouse.
bool TfrmTrovaDVD::eventFilter(QObject *o, QEvent *e) {
    // A double click anywhere on the list, on a line or below the last one.
    if (o == lstRecords->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        lstRecordsDblClick();
        return true;
    }
    if (o == lstRecords && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter || tasto == Qt::Key_Space) {
            lstRecordsDblClick();
            return true;
        }
    }
    // Everything else goes to the base class.
    return FinestraBase::eventFilter(o, e);
}
