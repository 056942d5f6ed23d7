/*
 * Looks up a film by title and year, either in a local archive built from a downloaded
 * title.basics.tsv.gz file or on TMDb online, and proposes values and a poster for the record's
 * fields. Typing restarts a single-shot timer; when it fires, cerca queues the search on a
 * one-thread pool, and the answer comes back to the GUI thread through a queued call. That answer
 * is dropped unless its generation number still equals m_generazione, which every new request
 * raises. Choosing a candidate fetches its details the same way and fills ModelloProposta, whose
 * ticks decide what «Applica» leaves in m_applicati and m_locandinaApplicata before the window
 * closes. Preparing the archive runs on its own std::thread with a cancel flag, and searching
 * stays blocked while m_prepara is set.
 */
#include "DatiFilm.h"

#include "Catalogo.h"
#include "CostruzioneIndice.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "Domande.h"
#include "Figura.h"
#include "IndiceLocale.h"
#include "Mappatura.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Tmdb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSettings>
#include <QTableView>
#include <QTemporaryFile>

namespace {
// Shown by apriFonte when opening the local archive throws ErroreIndiceMancante; no source is open
// then.
const QString kSenzaArchivio =
    QStringLiteral("L'archivio locale dei film non è ancora pronto: premere «Prepara archivio locale...» e scegliere "
                   "il file title.basics.tsv.gz scaricato.");
const QString kTitoloScelta = QStringLiteral("Scegliere il file title.basics.tsv.gz dei dati dei film:");
// Alternates captions and their patterns, each separated by '|': two entries, the data file and
// all files.
const QString kFiltroScelta =
    QStringLiteral("Dati dei film (title.basics.tsv.gz)|title.basics.tsv.gz;*.tsv.gz|Tutti i file (*.*)|*.*");
// A typed search waits for this much quiet, so that a word typed quickly is one search.
constexpr int kQuiete = 150;
// An online search waits 300 ms instead of 150 ms; apriFonte picks the interval when it opens a
// source.
constexpr int kQuieteInRete = 300;

// Zero or a negative year means unknown and shows as an empty cell: 1999 gives "1999", 0 gives "".
QString anno(int a) {
    return a > 0 ? QString::number(a) : QString();
}
} // namespace

// ---- The results

int ModelloCandidati::rowCount(const QModelIndex &padre) const {
    // A flat table: only the invisible root has rows, so any valid parent has none.
    return padre.isValid() ? 0 : int(m_candidati.size());
}

int ModelloCandidati::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : 4;
}

// The same text serves display, accessibility and tooltip, so a screen reader reads what the cell
// shows; every other role is empty.
QVariant ModelloCandidati::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole && ruolo != Qt::ToolTipRole))
        return {};
    const Fonti::Candidato &c = m_candidati[indice.row()];
    switch (indice.column()) {
    case 0:
        // The kind is appended unless it is empty or "Film": title "Alien" with kind "Corto" shows
        // "Alien (Corto)".
        return c.tipo.isEmpty() || c.tipo == QLatin1String("Film") ? c.titolo
                                                                   : c.titolo + QStringLiteral(" (") + c.tipo + u')';
    case 1:
        return c.originale;
    case 2:
        return anno(c.anno);
    default:
        // Column 3, and any higher one, lists the directors joined by ", ".
        return c.registi.join(QStringLiteral(", "));
    }
}

QVariant ModelloCandidati::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole || verso != Qt::Horizontal)
        return {};
    switch (sezione) {
    case 0:
        return QStringLiteral("Titolo");
    case 1:
        return QStringLiteral("Titolo originale");
    case 2:
        return QStringLiteral("Anno");
    default:
        return QStringLiteral("Regia");
    }
}

// A reset drops the view's current index; mostraRisultati sets row 0 again afterwards.
void ModelloCandidati::imposta(const QList<Fonti::Candidato> &candidati) {
    beginResetModel();
    m_candidati = candidati;
    endResetModel();
}

// ---- The proposal

ModelloProposta::ModelloProposta(const TestiScheda &attuali, QObject *padre)
    : QAbstractTableModel(padre), m_attuali(attuali) {}

int ModelloProposta::rowCount(const QModelIndex &padre) const {
    // One fixed row per record field, 20 in all; campoN maps a row to its field.
    return padre.isValid() ? 0 : 20;
}

int ModelloProposta::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : 3;
}

QVariant ModelloProposta::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid())
        return {};
    const std::size_t r = std::size_t(indice.row());
    // Only a row with a proposed value gets a check box; a null check state draws none.
    if (ruolo == Qt::CheckStateRole && indice.column() == 0)
        return m_proposti[r].isEmpty() ? QVariant() : QVariant(m_scelti[r] ? Qt::Checked : Qt::Unchecked);
    if (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole && ruolo != Qt::ToolTipRole)
        return {};
    switch (indice.column()) {
    case 0:
        return Catalogo::intestazione(campoN(indice.row()));
    case 1:
        return m_attuali[r];
    default:
        return m_proposti[r];
    }
}

// Only the check state of column 0 can change, and only on a row with a proposal. The dataChanged
// emitted below reaches aggiornaApplica through the window's connection.
bool ModelloProposta::setData(const QModelIndex &indice, const QVariant &valore, int ruolo) {
    if (!indice.isValid() || indice.column() != 0 || ruolo != Qt::CheckStateRole ||
        m_proposti[std::size_t(indice.row())].isEmpty())
        return false;
    // Any state other than Qt::Checked, partial included, counts as not ticked.
    m_scelti[std::size_t(indice.row())] = valore.toInt() == Qt::Checked;
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModelloProposta::flags(const QModelIndex &indice) const {
    if (!indice.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Kept in step with data(): checkable exactly where a check state is returned.
    if (indice.column() == 0 && !m_proposti[std::size_t(indice.row())].isEmpty())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModelloProposta::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole || verso != Qt::Horizontal)
        return {};
    switch (sezione) {
    case 0:
        return QStringLiteral("Campo");
    case 1:
        return QStringLiteral("Valore nella scheda");
    default:
        return QStringLiteral("Valore proposto");
    }
}

// Rebuilds all 20 rows from a new proposal; a field missing from the map gets no proposal.
void ModelloProposta::imposta(const QMap<Campo, QString> &proposti) {
    beginResetModel();
    for (int i = 0; i < 20; ++i) {
        const std::size_t r = std::size_t(i);
        const auto trovato = proposti.constFind(campoN(i));
        // Shown as the record will keep it: transliterated and cut as the store rule does.
        m_proposti[r] = trovato == proposti.cend() ? QString() : Fonti::Mappatura::memorizza(campoN(i), *trovato).testo;
        // A proposal equal to the current value is dropped, so it can't be ticked: current "1999"
        // with proposed "1999" leaves the row with no box.
        if (m_proposti[r] == m_attuali[r])
            m_proposti[r].clear();
        // Pre-ticked only where the record's field is empty. Gaps are filled, and replacing a
        // value needs an explicit tick.
        m_scelti[r] = !m_proposti[r].isEmpty() && m_attuali[r].isEmpty();
    }
    endResetModel();
}

// Only ticked rows with a non-empty proposal, keyed by field. An empty map means there is nothing
// to apply.
QMap<Campo, QString> ModelloProposta::scelti() const {
    QMap<Campo, QString> scelti;
    for (int i = 0; i < 20; ++i)
        if (m_scelti[std::size_t(i)] && !m_proposti[std::size_t(i)].isEmpty())
            scelti.insert(campoN(i), m_proposti[std::size_t(i)]);
    return scelti;
}

// ---- The window

TfrmDatiFilm::TfrmDatiFilm(QWidget *proprietario, const TestiScheda &attuali, bool conLocandina)
    : FinestraBase(QStringLiteral("frmDatiFilm"), QStringLiteral(" Dati del film"), {900, 620}, Presentazione::Fissa,
                   {880, 600}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite, proprietario),
      m_candidati(new ModelloCandidati(this)), m_proposta(new ModelloProposta(attuali, this)),
      m_conLocandina(conLocandina) {
    // Jobs run one at a time in the order started, so no two jobs use a source at once; clear() in
    // the destructor relies on queued ones not having started.
    m_lavori.setMaxThreadCount(1);
    QWidget *p = panContainer();
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpLogo"), {16, 12, 848, 60}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {16, 12, 250, 60}, Disegni::logo({250, 60}));
    etichetta(p, QStringLiteral("lblTitolo"), QStringLiteral("Dati del film"), {480, 12, 368, 60},
              carattere(QStringLiteral("Verdana"), 16, true), Colori::claWhite, Qt::AlignRight | Qt::AlignVCenter);

    const QFont titoletto = carattere(QStringLiteral("Verdana"), 9, true);
    const QFont testo = carattere(QStringLiteral("Verdana"), 11);
    QLabel *capCerca = etichetta(p, QStringLiteral("lblCerca"), QStringLiteral("Titolo da cercare:"), {28, 84, 480, 18},
                                 titoletto, Colori::blu);
    txtCerca = new CampoTesto(p, QStringLiteral("txtCerca"), {28, 104, 480, 26}, testo);
    stileCampo(txtCerca);
    didascalia(capCerca, txtCerca);
    QLabel *capAnno =
        etichetta(p, QStringLiteral("lblAnno"), QStringLiteral("Anno:"), {520, 84, 80, 18}, titoletto, Colori::blu);
    txtAnno = new CampoTesto(p, QStringLiteral("txtAnno"), {520, 104, 80, 26}, testo);
    // cerca turns this text into a number with toInt, which gives 0 when it is empty or not
    // numeric.
    txtAnno->setMaxLength(4);
    txtAnno->setInputMethodHints(Qt::ImhDigitsOnly);
    stileCampo(txtAnno);
    didascalia(capAnno, txtAnno);
    QLabel *capFonte =
        etichetta(p, QStringLiteral("lblFonte"), QStringLiteral("&Fonte:"), {612, 84, 240, 18}, titoletto, Colori::blu);
    cmbFonte = new QComboBox(p);
    cmbFonte->setObjectName(QStringLiteral("cmbFonte"));
    cmbFonte->setGeometry(612, 104, 240, 26);
    cmbFonte->setFont(carattere(QStringLiteral("Verdana"), 10));
    // The item data is the key saved in the settings and tested in apriFonte ("tmdb" selects the
    // online source).
    cmbFonte->addItem(QStringLiteral("Archivio locale"), QStringLiteral("filmdb"));
    cmbFonte->addItem(QStringLiteral("TMDb (in rete)"), QStringLiteral("tmdb"));
    cmbFonte->setToolTip(QStringLiteral("Dove cercare il film: l'archivio locale preparato dai dati pubblici dei "
                                        "film, oppure TMDb in Internet (con locandina e trama)."));
    cmbFonte->setAccessibleDescription(cmbFonte->toolTip());
    didascalia(capFonte, cmbFonte);

    QLabel *capRisultati = etichetta(p, QStringLiteral("lblRisultati"), QStringLiteral("Film trovati:"),
                                     {28, 140, 824, 18}, titoletto, Colori::blu);
    grdRisultati = griglia(p, QStringLiteral("grdRisultati"), {28, 160, 824, 150}, m_candidati);
    grdRisultati->horizontalHeader()->resizeSection(0, 300);
    grdRisultati->horizontalHeader()->resizeSection(1, 260);
    grdRisultati->horizontalHeader()->resizeSection(2, 60);
    grdRisultati->horizontalHeader()->setStretchLastSection(true);
    didascalia(capRisultati, grdRisultati);

    QLabel *capCampi = etichetta(p, QStringLiteral("lblCampi"),
                                 QStringLiteral("Campi della scheda (spuntati: ricevono il valore proposto):"),
                                 {28, 320, 824, 18}, titoletto, Colori::blu);
    grdCampi = griglia(p, QStringLiteral("grdCampi"), {28, 340, 640, 196}, m_proposta);
    grdCampi->horizontalHeader()->resizeSection(0, 200);
    grdCampi->horizontalHeader()->resizeSection(1, 300);
    grdCampi->horizontalHeader()->setStretchLastSection(true);
    didascalia(capCampi, grdCampi);
    imgLocandina = etichetta(p, QStringLiteral("imgLocandina"), QString(), {684, 340, 168, 168},
                             carattere(QStringLiteral("Verdana"), 8), Colori::blu, Qt::AlignCenter);
    imgLocandina->setFrameShape(QFrame::StyledPanel);
    imgLocandina->setAccessibleName(QStringLiteral("Locandina proposta"));
    chkLocandina = new QCheckBox(QStringLiteral("&Usa la locandina"), p);
    chkLocandina->setObjectName(QStringLiteral("chkLocandina"));
    chkLocandina->setGeometry(684, 512, 168, 22);
    chkLocandina->setFont(carattere(QStringLiteral("Verdana"), 9));
    chkLocandina->setToolTip(QStringLiteral("Con la spunta, «Applica» mette questa locandina nella scheda, che la "
                                            "scrive quando viene salvata."));
    chkLocandina->setAccessibleDescription(chkLocandina->toolTip());
    // Enabled by mostraProposta only once a proposal brings a poster the picture reader accepted.
    chkLocandina->setEnabled(false);

    lblStato = etichetta(p, QStringLiteral("lblStato"), QString(), {28, 540, 824, 20},
                         carattere(QStringLiteral("Verdana"), 9), Colori::blu);
    lblStato->setAccessibleName(QStringLiteral("Stato"));
    btnPrepara =
        pulsante(p, QStringLiteral("btnPrepara"), QStringLiteral("Prepara archivio locale..."), {28, 562, 250, 30});
    btnChiave = pulsante(p, QStringLiteral("btnChiave"), QStringLiteral("Chiave TMDb..."), {290, 562, 160, 30});
    btnChiave->setToolTip(QStringLiteral("La chiave personale per cercare su TMDb, che si ottiene gratis "
                                         "registrandosi su themoviedb.org."));
    btnApplica = pulsante(p, QStringLiteral("btnApplica"), QStringLiteral("Applica"), {640, 562, 100, 30});
    btnAnnulla = pulsante(p, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), {752, 562, 100, 30});
    // Stays disabled until aggiornaApplica finds a ticked field or a ticked poster.
    btnApplica->setEnabled(false);
    for (QPushButton *b : {btnPrepara, btnChiave, btnApplica, btnAnnulla}) {
        b->setAutoDefault(true); // Enter presses the button that has the focus
        b->setAccessibleDescription(b->toolTip());
    }
    btnPrepara->setToolTip(QStringLiteral("Prepara l'archivio locale dai file dei dati dei film già scaricati."));
    btnApplica->setToolTip(QStringLiteral("Copia nella scheda i valori spuntati; la scheda va poi salvata."));

    // Search, year, source, results, fields, then the buttons, in the order the window is used.
    setTabOrder(txtCerca, txtAnno);
    setTabOrder(txtAnno, cmbFonte);
    setTabOrder(cmbFonte, grdRisultati);
    setTabOrder(grdRisultati, grdCampi);
    setTabOrder(grdCampi, chkLocandina);
    setTabOrder(chkLocandina, btnApplica);
    setTabOrder(btnApplica, btnAnnulla);
    setTabOrder(btnAnnulla, btnPrepara);
    setTabOrder(btnPrepara, btnChiave);

    // Each keystroke restarts this single-shot timer, so one search runs only after typing pauses
    // for the interval.
    m_attesa.setSingleShot(true);
    m_attesa.setInterval(kQuiete);
    connect(&m_attesa, &QTimer::timeout, this, &TfrmDatiFilm::cerca);
    connect(txtCerca, &QLineEdit::textChanged, this, &TfrmDatiFilm::txtCercaChange);
    connect(txtAnno, &QLineEdit::textChanged, this, &TfrmDatiFilm::txtCercaChange);
    connect(grdRisultati, &QAbstractItemView::activated, this, &TfrmDatiFilm::scegli);
    connect(btnApplica, &QAbstractButton::clicked, this, &TfrmDatiFilm::btnApplicaClick);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &QWidget::close);
    connect(btnPrepara, &QAbstractButton::clicked, this, &TfrmDatiFilm::btnPreparaClick);
    // Ticks in the field table and the poster box both decide whether Applica can be pressed.
    connect(m_proposta, &QAbstractItemModel::dataChanged, this, &TfrmDatiFilm::aggiornaApplica);
    connect(chkLocandina, &QCheckBox::toggled, this, &TfrmDatiFilm::aggiornaApplica);
    connect(btnChiave, &QAbstractButton::clicked, this, &TfrmDatiFilm::btnChiaveClick);
    // The source chosen last time.
    {
        // An unknown or missing saved source gives findData -1, which std::max turns into index 0,
        // the local archive.
        const QSettings s = Percorsi::impostazioniUtente();
        const int i = cmbFonte->findData(s.value(QLatin1String(Fonti::kImpostazioneFonte)).toString());
        cmbFonte->setCurrentIndex(std::max(i, 0));
    }
    // Connected only after the saved source is restored, so restoring it neither saves it again
    // nor opens a source; apriFonte below opens it once.
    connect(cmbFonte, &QComboBox::currentIndexChanged, this, &TfrmDatiFilm::cmbFonteScelta);
    // Lets eventFilter turn Down and Enter in either field into a move to the results.
    txtCerca->installEventFilter(this);
    txtAnno->installEventFilter(this);

    // Prefilled from the record: its title, else its original title, and its year.
    const QString titolo = attuali[std::size_t(Campo::Titolo)];
    txtCerca->setText(titolo.isEmpty() ? attuali[std::size_t(Campo::Originale)] : titolo);
    // The year is prefilled only when the field starts with four digits: "1999 restaurato" gives
    // "1999", "99" gives nothing, "12345" gives "1234".
    const QString annoScheda = attuali[std::size_t(Campo::Anno)];
    int cifre = 0;
    while (cifre < annoScheda.size() && cifre < 4 && annoScheda[cifre].isDigit())
        ++cifre;
    txtAnno->setText(cifre == 4 ? annoScheda.left(4) : QString());
    // The field opens with its text selected, so typing replaces the prefilled title.
    txtCerca->selectAll();
    txtCerca->setFocus();
    apriFonte();
    if (m_fonte)
        cerca();
}

// Order matters. The timer stops so no new search starts; queued jobs are dropped, and the running
// one is awaited. Its queued answer, whose context is this window, is not delivered once the
// window is gone. The preparation thread must be joined before the members it writes are
// destroyed.
TfrmDatiFilm::~TfrmDatiFilm() {
    // A search still running answers into this window: it ends first. A preparation stops soon after it is told.
    m_attesa.stop();
    m_lavori.clear();
    m_lavori.waitForDone();
    m_annullaPreparazione = true;
    if (m_preparazione.joinable())
        m_preparazione.join();
}

// Only the cancel flag is set here; the thread is joined in preparazioneConclusa or in the
// destructor.
void TfrmDatiFilm::closeEvent(QCloseEvent *e) {
    // Closing during a preparation stops it; the previous archive stays as it was.
    if (m_prepara)
        m_annullaPreparazione = true;
    FinestraBase::closeEvent(e);
}

// Handled only when results exist. Returning true keeps the key from the line edit, so Enter
// doesn't also press a default button; with an empty list the key passes on.
bool TfrmDatiFilm::eventFilter(QObject *o, QEvent *e) {
    if ((o == txtCerca || o == txtAnno) && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Down or Enter from the search goes to the results, on the first one.
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            m_candidati->rowCount() > 0) {
            // A pending search is started at once, not awaited. Focus moves to the list shown now,
            // and mostraRisultati sets row 0 when the new answer arrives.
            if (m_attesa.isActive()) {
                m_attesa.stop();
                cerca();
            }
            grdRisultati->setFocus();
            if (!grdRisultati->currentIndex().isValid())
                grdRisultati->setCurrentIndex(m_candidati->index(0, 0));
            return true;
        }
    }
    return FinestraBase::eventFilter(o, e);
}

// Errors show in dark red, every other message in the usual blue.
void TfrmDatiFilm::stato(const QString &testo, bool errore) {
    lblStato->setText(testo);
    QPalette pal = lblStato->palette();
    pal.setColor(QPalette::WindowText, errore ? QColor(0xB0, 0x20, 0x20) : Colori::blu);
    lblStato->setPalette(pal);
}

// The current source is dropped first. When the key or the archive is missing, m_fonte stays null,
// and cerca and txtCercaChange do nothing until a source opens.
void TfrmDatiFilm::apriFonte() {
    m_fonte.reset();
    const bool inRete = cmbFonte->currentData().toString() == QLatin1String("tmdb");
    // An online search waits longer for quiet: each one is a request.
    m_attesa.setInterval(inRete ? kQuieteInRete : kQuiete);
    btnPrepara->setVisible(!inRete);
    btnChiave->setVisible(inRete);
    if (inRete) {
        const Fonti::ConfigTmdb config = Fonti::ConfigTmdb::dalleImpostazioni();
        if (config.chiave.isEmpty()) {
            stato(QStringLiteral("Per cercare su TMDb serve una chiave personale: premere «Chiave TMDb...». Si "
                                 "ottiene gratis registrandosi su themoviedb.org."));
            return;
        }
        m_fonte = std::make_shared<Fonti::FonteTmdb>(config);
        // Only the last four characters of the key are shown.
        stato(QStringLiteral("TMDb in rete (chiave …%1): si inviano soltanto il titolo e l'anno scritti.")
                  .arg(config.chiave.right(4)));
        return;
    }
    // info() is read before m_fonte is assigned, so a throw leaves no source open.
    try {
        auto indice = std::make_shared<Fonti::IndiceLocale>();
        const Fonti::InfoIndice info = indice->info();
        m_fonte = std::move(indice);
        stato(QStringLiteral("Archivio locale: %1 film, preparato il %2.")
                  .arg(QLocale(QLocale::Italian).toString(info.film),
                       QLocale(QLocale::Italian).toString(info.data, QStringLiteral("d/M/yyyy"))));
    } catch (const Fonti::ErroreIndiceMancante &) {
        stato(kSenzaArchivio);
    } catch (const ErroreCinarca &e) {
        stato(QString::fromUtf8(e.what()), true);
    }
}

// The choice is saved at once, and the list is cleared before the other source opens.
void TfrmDatiFilm::cmbFonteScelta() {
    Percorsi::impostazioniUtente().setValue(QLatin1String(Fonti::kImpostazioneFonte),
                                            cmbFonte->currentData().toString());
    ++m_generazione; // an answer of the other source is no longer wanted
    m_candidati->imposta({});
    apriFonte();
    if (m_fonte)
        cerca();
}

// A cancelled or blank answer changes nothing. A failed save shows its reason in the status line
// and keeps the current source.
void TfrmDatiFilm::btnChiaveClick() {
    // The key is never shown again: the field starts empty.
    const std::optional<QString> chiave =
        subChiediTesto(QStringLiteral("Chiave TMDb"),
                       QStringLiteral("La chiave API (v3) o il token di accesso in lettura di TMDb. Resta nelle "
                                      "impostazioni di questo utente e va soltanto a TMDb:"),
                       QString(), this);
    if (!chiave || chiave->trimmed().isEmpty())
        return;
    try {
        Fonti::ConfigTmdb::salvaChiave(*chiave);
    } catch (const ErroreCinarca &e) {
        stato(QString::fromUtf8(e.what()), true);
        return;
    }
    apriFonte();
    if (m_fonte)
        cerca();
}

// Applica needs no preparation running, plus at least one ticked field or a ticked poster that
// exists.
void TfrmDatiFilm::aggiornaApplica() {
    btnApplica->setEnabled(!m_prepara &&
                           (!m_proposta->scelti().isEmpty() || (chkLocandina->isChecked() && !m_locandina.isEmpty())));
}

// Ignored without a source or during a preparation; otherwise each change restarts the quiet
// interval.
void TfrmDatiFilm::txtCercaChange() {
    if (m_fonte && !m_prepara)
        m_attesa.start();
}

// The generation rises even for empty text, so an answer still pending for older text is discarded
// too.
void TfrmDatiFilm::cerca() {
    if (!m_fonte || m_prepara)
        return;
    const quint64 generazione = ++m_generazione;
    const QString testo = txtCerca->text().trimmed();
    const int anno = txtAnno->text().trimmed().toInt();
    if (testo.isEmpty()) {
        m_candidati->imposta({});
        emit risultatiMostrati();
        return;
    }
    // The job holds its own copy of the shared source. A source replaced by apriFonte meanwhile
    // stays alive until the job ends, and its answer is then dropped by the generation check.
    m_lavori.start([this, fonte = m_fonte, generazione, testo, anno] {
        QList<Fonti::Candidato> candidati;
        QString errore;
        try {
            candidati = fonte->cerca(testo, anno);
        } catch (const ErroreCinarca &e) {
            // Errors of the program's own type carry UTF-8 text; other standard exceptions are
            // read in the local 8-bit encoding.
            errore = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            errore = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, generazione, candidati, errore] { mostraRisultati(generazione, candidati, errore); },
            Qt::QueuedConnection);
    });
}

// risultatiMostrati is emitted only for the answer that is still wanted, and also for an empty
// search.
void TfrmDatiFilm::mostraRisultati(quint64 generazione, const QList<Fonti::Candidato> &candidati,
                                   const QString &errore) {
    // An answer to a text typed over since is no longer wanted.
    if (generazione != m_generazione)
        return;
    m_candidati->imposta(candidati);
    if (!errore.isEmpty())
        stato(errore, true);
    else if (candidati.isEmpty())
        stato(QStringLiteral("Nessun film trovato: provare con meno parole o senza l'anno."));
    else
        stato(candidati.size() == 1
                  ? QStringLiteral("1 film trovato: Invio o doppio clic per sceglierlo.")
                  : QStringLiteral("%1 film trovati: Invio o doppio clic per sceglierne uno.").arg(candidati.size()));
    // Row 0 becomes current, so Enter on the list chooses the first film.
    if (!candidati.isEmpty())
        grdRisultati->setCurrentIndex(m_candidati->index(0, 0));
    emit risultatiMostrati();
}

// Raising the generation also discards a search answer still pending. The id is read on the GUI
// thread, before the job starts.
void TfrmDatiFilm::scegli(const QModelIndex &indice) {
    if (!indice.isValid() || !m_fonte || m_prepara)
        return;
    const quint64 generazione = ++m_generazione;
    const QString id = m_candidati->candidato(indice.row()).id;
    stato(QStringLiteral("Lettura dei dati del film..."));
    m_lavori.start([this, fonte = m_fonte, generazione, id] {
        Fonti::Proposta proposta;
        QString errore;
        QImage anteprima;
        try {
            proposta = fonte->dettagli(id);
        } catch (const ErroreCinarca &e) {
            errore = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            errore = QString::fromLocal8Bit(e.what());
        }
        // The poster goes through the one picture reader, with its limits; one it refuses is not proposed.
        if (!proposta.locandina.isEmpty()) {
            QTemporaryFile file;
            QString motivo;
            if (file.open() && file.write(proposta.locandina) == proposta.locandina.size() && file.flush())
                anteprima = Figura::leggi(file.fileName(), &motivo).entro(QSize(166, 166));
            if (anteprima.isNull())
                proposta.locandina.clear();
        }
        QMetaObject::invokeMethod(
            this,
            [this, generazione, proposta, errore, anteprima] {
                mostraProposta(generazione, proposta, errore, anteprima);
            },
            Qt::QueuedConnection);
    });
}

// Answers to superseded requests are ignored, as in mostraRisultati.
void TfrmDatiFilm::mostraProposta(quint64 generazione, const Fonti::Proposta &proposta, const QString &errore,
                                  const QImage &anteprima) {
    if (generazione != m_generazione)
        return;
    m_locandina = proposta.locandina;
    imgLocandina->setPixmap(anteprima.isNull() ? QPixmap() : QPixmap::fromImage(anteprima));
    // "Nessuna locandina" appears only when the details arrived without a usable poster, not after
    // an error.
    imgLocandina->setText(anteprima.isNull() && errore.isEmpty() ? QStringLiteral("Nessuna locandina") : QString());
    chkLocandina->setEnabled(!m_locandina.isEmpty());
    // Pre-ticked only when a poster came and m_conLocandina is false; otherwise the person ticks
    // it.
    chkLocandina->setChecked(!m_locandina.isEmpty() && !m_conLocandina);
    // On error, the poster area is updated but the field table keeps its previous proposal.
    if (!errore.isEmpty()) {
        stato(errore, true);
        emit propostaMostrata();
        return;
    }
    m_proposta->imposta(proposta.valori);
    // A count of 0 means no empty field of the record received a value, which picks the second
    // message.
    const int scelti = int(m_proposta->scelti().size());
    aggiornaApplica();
    stato(scelti > 0 ? QStringLiteral("Spuntati i campi vuoti della scheda: Spazio cambia la spunta, «Applica» li "
                                      "copia nella scheda.")
                     : QStringLiteral("La scheda ha già tutti i valori proposti: spuntare quelli da sostituire."));
    grdCampi->setFocus();
    grdCampi->setCurrentIndex(m_proposta->index(0, 0));
    emit propostaMostrata();
}

// The outcome stays in m_applicati and m_locandinaApplicata for the caller once the window is
// closed; the poster bytes are empty when it was not chosen.
void TfrmDatiFilm::btnApplicaClick() {
    const QMap<Campo, QString> scelti = m_proposta->scelti();
    const bool conLocandina = chkLocandina->isChecked() && !m_locandina.isEmpty();
    if (scelti.isEmpty() && !conLocandina)
        return;
    m_applicati = scelti;
    m_locandinaApplicata = conLocandina ? m_locandina : QByteArray();
    close();
}

// During a preparation the search controls are disabled, but Prepara stays enabled as «Interrompi»
// to cancel it. aggiornaApplica reads m_prepara, so callers set it before calling here.
void TfrmDatiFilm::attiva(bool libero) {
    for (QWidget *w : {static_cast<QWidget *>(txtCerca), static_cast<QWidget *>(txtAnno),
                       static_cast<QWidget *>(grdRisultati), static_cast<QWidget *>(grdCampi)})
        w->setEnabled(libero);
    aggiornaApplica();
    cmbFonte->setEnabled(libero);
    btnPrepara->setText(libero ? QStringLiteral("Prepara archivio locale...") : QStringLiteral("Interrompi"));
}

// A second press while the archive is being built only asks the thread to stop.
void TfrmDatiFilm::btnPreparaClick() {
    if (m_prepara) {
        m_annullaPreparazione = true;
        stato(QStringLiteral("Interruzione della preparazione..."));
        return;
    }
    DialogoFile d;
    d.titolo = kTitoloScelta;
    d.filtro = kFiltroScelta;
    const QString scelto = subScegliFile(d, this);
    if (scelto.isEmpty())
        return;
    const QString cartella = QFileInfo(scelto).absolutePath();
    // A thread that ended but was never joined must be joined before a new one is assigned;
    // assigning to a joinable std::thread terminates the program.
    if (m_preparazione.joinable())
        m_preparazione.join();
    // Flags and results are reset before the thread starts. The thread writes m_filmPreparati,
    // m_avvisiPreparazione and m_errorePreparazione, which the GUI reads only after the join in
    // preparazioneConclusa.
    m_prepara = true;
    m_annullaPreparazione = false;
    m_errorePreparazione = nullptr;
    m_avvisiPreparazione.clear();
    m_attesa.stop();
    ++m_generazione; // a search under way is no longer wanted
    attiva(false);
    btnPrepara->setFocus();
    stato(QStringLiteral("Preparazione dell'archivio locale..."));
    m_preparazione = std::thread([this, cartella] {
        Fonti::OpzioniCostruzione opzioni;
        opzioni.annulla = &m_annullaPreparazione;
        // Progress is posted to the GUI thread, where avanzamento updates the status line.
        opzioni.avanzamento = [this](const QString &fase, qint64 righe) {
            QMetaObject::invokeMethod(
                this, [this, fase, righe] { avanzamento(fase, righe); }, Qt::QueuedConnection);
        };
        try {
            // Builds the archive from the folder of the chosen file into the fixed archive path;
            // the cancel flag is passed as opzioni.annulla.
            const Fonti::EsitoCostruzione esito = Fonti::costruisciIndice(cartella, Fonti::percorsoIndice(), opzioni);
            m_filmPreparati = esito.film;
            m_avvisiPreparazione = esito.avvisi;
        } catch (...) {
            m_errorePreparazione = std::current_exception();
        }
        // Posted to the GUI thread; the join in preparazioneConclusa then finishes the thread.
        QMetaObject::invokeMethod(this, &TfrmDatiFilm::preparazioneConclusa, Qt::QueuedConnection);
    });
}

// Progress is ignored once a stop was asked, so "Interruzione della preparazione..." stays on
// screen.
void TfrmDatiFilm::avanzamento(const QString &fase, qint64 righe) {
    if (m_prepara && !m_annullaPreparazione)
        stato(QStringLiteral("%1: %2 righe lette. «Interrompi» lascia l'archivio com'era.")
                  .arg(fase, QLocale(QLocale::Italian).toString(righe)));
}

// The join comes before anything the thread wrote is read. With no error stored, the try block
// throws nothing, and the preparation counts as successful.
void TfrmDatiFilm::preparazioneConclusa() {
    if (m_preparazione.joinable())
        m_preparazione.join();
    m_prepara = false;
    attiva(true);
    QString errore;
    bool annullata = false;
    try {
        if (m_errorePreparazione)
            std::rethrow_exception(m_errorePreparazione);
    } catch (const Fonti::ErroreAnnullato &) {
        annullata = true;
    } catch (const ErroreCinarca &e) {
        errore = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        errore = QString::fromLocal8Bit(e.what());
    }
    // A window already closed shows no message and starts no search, but preparazioneFinita is
    // still emitted. Every outcome reopens the source, picking up a new archive or keeping the old
    // one.
    if (isVisible()) {
        if (annullata) {
            apriFonte();
            stato(QStringLiteral("Preparazione interrotta: l'archivio locale è rimasto com'era."));
        } else if (!errore.isEmpty()) {
            apriFonte();
            subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::Ok,
                         QStringLiteral("Non è stato possibile preparare l'archivio locale dei film.\n\n") + errore,
                         this);
        } else {
            apriFonte();
            // A summary dialog appears only when there are warnings; otherwise apriFonte's status
            // line already shows the film count.
            if (!m_avvisiPreparazione.isEmpty())
                subMessaggio(TipoMessaggio::Informazione, PulsantiMessaggio::Ok,
                             QStringLiteral("Archivio locale preparato: %1 film.\n\n")
                                     .arg(QLocale(QLocale::Italian).toString(m_filmPreparati)) +
                                 m_avvisiPreparazione.join(u'\n'),
                             this);
        }
        txtCerca->setFocus();
        cerca();
    }
    emit preparazioneFinita();
}
