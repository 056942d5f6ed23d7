/*
 * Matches the records of a collection with films from a chosen source, then writes the data of the
 * films the person confirms. A worker thread does two rounds: first the search started by avvia,
 * whose results fill a ModelloRevisione with the confident rows checked; then, on "Completa", it
 * fetches each checked film's data. Meanwhile a 100 ms timer reads the shared counter m_fatte, and
 * m_annulla stops the worker at its next record. The worker then queues ricercaConclusa or
 * datiConclusi on the GUI thread, which joins it before reading its results. Records are written
 * only there, all at once.
 */
#include "CompletaSchede.h"

#include "Collezione.h"
#include "Disegni.h"
#include "Figura.h"
#include "IndiceLocale.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Tmdb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QProgressBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryFile>

using namespace Fonti;

namespace {

// Shown when the local film archive cannot be opened; it tells the person where the archive is
// prepared.
const QString kSenzaArchivio =
    QStringLiteral("L'archivio locale dei film non è ancora pronto: aprire una scheda, premere Ctrl+D (Dati del "
                   "film) e poi «Prepara archivio locale...».");
// Passed to eseguiProtetto for a write that fails.
const QString kAccesso = QStringLiteral("Attenzione: il sistema non permette di scrivere nell'archivio. Nessuna "
                                        "scheda è stata completata.");

// ("Titolo", 1979) gives "Titolo (1979)"; a year of 0 or less leaves the title alone.
QString conAnno(const QString &titolo, int anno) {
    return anno > 0 ? QStringLiteral("%1 (%2)").arg(titolo).arg(anno) : titolo;
}

// Uses Italian grouping of thousands: 12345 becomes "12.345".
QString numero(qint64 n) {
    return QLocale(QLocale::Italian).toString(n);
}

// A poster as the source gave it, as a poster file holds it: read by the one picture reader with its limits, as
// one chosen with "Carica foto" is; a JPEG kept as it came. Empty, with the reason, for one that is no picture.
QByteArray locandinaDaSalvare(const QByteArray &dati, QString *motivo) {
    // Figura::leggi takes a file name, so the bytes go through a temporary file that is removed
    // when this function returns. A short write or a failed flush gives an empty result with a
    // reason.
    QTemporaryFile file;
    if (!file.open() || file.write(dati) != dati.size() || !file.flush()) {
        *motivo = QStringLiteral("impossibile scrivere un file temporaneo");
        return {};
    }
    const Figura figura = Figura::leggi(file.fileName(), motivo);
    // An unreadable picture keeps the reason set by Figura::leggi; a readable one is converted by
    // comeJpeg, which may set its own reason.
    return figura.isNull() ? QByteArray() : figura.comeJpeg(motivo);
}

} // namespace

// ---- The review

int ModelloRevisione::rowCount(const QModelIndex &padre) const {
    // A flat table: only the invisible root has rows, one per match.
    return padre.isValid() ? 0 : int(m_abbinamenti.size());
}

int ModelloRevisione::columnCount(const QModelIndex &padre) const {
    // The columns are record number, record title, proposed film and confidence.
    return padre.isValid() ? 0 : 4;
}

QVariant ModelloRevisione::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid())
        return {};
    const Completamento::Abbinamento &a = m_abbinamenti[indice.row()];
    // m_scelti runs parallel to m_abbinamenti, with one check flag per row.
    const bool scelto = m_scelti[std::size_t(indice.row())];
    // Only rows with a proposed film carry a check box, in the first column.
    if (ruolo == Qt::CheckStateRole && indice.column() == 0 && a.film)
        return scelto ? Qt::Checked : Qt::Unchecked;
    // The number and confidence columns are aligned right.
    if (ruolo == Qt::TextAlignmentRole && (indice.column() == 0 || indice.column() == 3))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Text is given for display and for screen readers; every other role gets nothing.
    if (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole)
        return {};
    const VistaScheda scheda(a.letta.constData());
    switch (indice.column()) {
    case 0:
        return QString::number(a.posizione);
    // Shows the record's title with its year. An empty title with a year falls back to the
    // original title, so "", "X", "1990" gives "X (1990)". With no year, the title shows as it is,
    // even when empty.
    case 1: {
        const QString titolo = scheda.campo(Campo::Titolo);
        const QString anno = scheda.campo(Campo::Anno);
        return anno.isEmpty()
                   ? titolo
                   : QStringLiteral("%1 (%2)").arg(titolo.isEmpty() ? scheda.campo(Campo::Originale) : titolo, anno);
    }
    case 2:
        if (!a.film)
            return QStringLiteral("nessun film trovato");
        // With directors, the film reads "Titolo (1979) - A, B"; without them, just the title and
        // year.
        return a.film->registi.isEmpty() ? conAnno(a.film->titolo, a.film->anno)
                                         : QStringLiteral("%1 - %2").arg(conAnno(a.film->titolo, a.film->anno),
                                                                         a.film->registi.join(QStringLiteral(", ")));
    default:
        // A confidence of 87 shows as "87%"; rows without a film show nothing.
        return a.film ? QStringLiteral("%1%").arg(a.fiducia) : QString();
    }
}

bool ModelloRevisione::setData(const QModelIndex &indice, const QVariant &valore, int ruolo) {
    // Only the check of a row with a film can be changed; anything else is refused and nothing is
    // signalled.
    if (!indice.isValid() || ruolo != Qt::CheckStateRole || indice.column() != 0 || !m_abbinamenti[indice.row()].film)
        return false;
    // Any state other than Qt::Checked, a partial check included, clears the check.
    m_scelti[std::size_t(indice.row())] = valore.toInt() == Qt::Checked;
    emit dataChanged(indice, indice, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModelloRevisione::flags(const QModelIndex &indice) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);
    // The check box is offered only where data() gives a check state, which keeps the two in step.
    if (indice.isValid() && indice.column() == 0 && m_abbinamenti[indice.row()].film)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModelloRevisione::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole || verso != Qt::Horizontal)
        return {};
    switch (sezione) {
    case 0:
        return QStringLiteral("N.");
    case 1:
        return QStringLiteral("Scheda");
    case 2:
        return QStringLiteral("Film proposto");
    default:
        return QStringLiteral("Fiducia");
    }
}

// Resets the whole table. A row starts checked only when it has a film with confidence at or above
// the threshold: with threshold t, a confidence of exactly t is checked and t - 1 is not.
void ModelloRevisione::imposta(QList<Completamento::Abbinamento> abbinamenti, int soglia) {
    beginResetModel();
    m_abbinamenti = std::move(abbinamenti);
    m_scelti.assign(std::size_t(m_abbinamenti.size()), false);
    for (qsizetype i = 0; i < m_abbinamenti.size(); ++i)
        m_scelti[std::size_t(i)] = m_abbinamenti[i].film && m_abbinamenti[i].fiducia >= soglia;
    endResetModel();
}

// Returns copies of the checked matches, in row order.
QList<Completamento::Abbinamento> ModelloRevisione::scelti() const {
    QList<Completamento::Abbinamento> esito;
    for (qsizetype i = 0; i < m_abbinamenti.size(); ++i)
        if (m_scelti[std::size_t(i)])
            esito.append(m_abbinamenti[i]);
    return esito;
}

// Counts the checked rows; rows without a film are never checked, because setData refuses them.
int ModelloRevisione::quantiScelti() const {
    return int(std::count(m_scelti.begin(), m_scelti.end(), true));
}

// ---- The window

TfrmCompletaSchede::TfrmCompletaSchede(QWidget *proprietario, Collezione &collezione, QList<qint64> posizioni,
                                       const QString &descrizione)
    : FinestraBase(QStringLiteral("frmCompletaSchede"), QStringLiteral(" Completa schede"), {900, 620},
                   Presentazione::Fissa, {880, 600}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite, proprietario),
      m_collezione(collezione), m_posizioni(std::move(posizioni)), m_descrizione(descrizione),
      m_revisione(new ModelloRevisione(this)) {
    QWidget *p = panContainer();
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpLogo"), {16, 12, 848, 60}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {16, 12, 250, 60}, Disegni::logo({250, 60}));
    etichetta(p, QStringLiteral("lblTitolo"), QStringLiteral("Completa schede"), {480, 12, 368, 60},
              carattere(QStringLiteral("Verdana"), 16, true), Colori::claWhite, Qt::AlignRight | Qt::AlignVCenter);

    const QFont titoletto = carattere(QStringLiteral("Verdana"), 9, true);
    lblSpiega = etichetta(p, QStringLiteral("lblSpiega"), QString(), {28, 82, 824, 36}, titoletto, Colori::blu);
    lblSpiega->setWordWrap(true);
    grdRevisione = griglia(p, QStringLiteral("grdRevisione"), {28, 122, 824, 344}, m_revisione);
    grdRevisione->setAccessibleName(QStringLiteral("Film proposti per le schede"));
    // The film takes what the others leave: the confidence always shows whole.
    QHeaderView *testa = grdRevisione->horizontalHeader();
    // Number, record and confidence get fixed widths, 64 + 290 + 76 = 430 of the 824, and the film
    // column stretches over the rest.
    testa->resizeSection(0, 64);
    testa->resizeSection(1, 290);
    testa->resizeSection(3, 76);
    testa->setSectionResizeMode(2, QHeaderView::Stretch);

    chkTutti = new QCheckBox(QStringLiteral("Sostituisci anche i campi già compilati"), p);
    chkTutti->setObjectName(QStringLiteral("chkTutti"));
    chkTutti->setGeometry(28, 472, 540, 22);
    chkLocandine = new QCheckBox(QStringLiteral("Aggiungi le locandine alle schede che non ne hanno"), p);
    chkLocandine->setObjectName(QStringLiteral("chkLocandine"));
    chkLocandine->setGeometry(28, 496, 540, 22);
    chkLocandine->setFont(carattere(QStringLiteral("Verdana"), 9));
    // Posters are on by default; the box is shown only for the online source.
    chkLocandine->setChecked(true);
    QLabel *capFonte =
        etichetta(p, QStringLiteral("lblFonte"), QStringLiteral("&Fonte:"), {580, 472, 60, 22},
                  carattere(QStringLiteral("Verdana"), 9, true), Colori::blu, Qt::AlignRight | Qt::AlignVCenter);
    cmbFonte = new QComboBox(p);
    cmbFonte->setObjectName(QStringLiteral("cmbFonte"));
    cmbFonte->setGeometry(648, 470, 204, 26);
    cmbFonte->setFont(carattere(QStringLiteral("Verdana"), 9));
    cmbFonte->addItem(QStringLiteral("Archivio locale"), QStringLiteral("filmdb"));
    cmbFonte->addItem(QStringLiteral("TMDb (in rete)"), QStringLiteral("tmdb"));
    cmbFonte->setToolTip(QStringLiteral("Dove cercare i film: l'archivio locale o TMDb in Internet; cambiarla "
                                        "ricomincia la ricerca."));
    cmbFonte->setAccessibleDescription(cmbFonte->toolTip());
    didascalia(capFonte, cmbFonte);
    {
        // The source last chosen here or in "Dati del film".
        const QSettings s = Percorsi::impostazioniUtente();
        // findData gives -1 for a value that is unset or not in the list; std::max turns that into
        // 0, the local archive.
        cmbFonte->setCurrentIndex(std::max(0, cmbFonte->findData(s.value(QLatin1String(Fonti::kImpostazioneFonte)))));
    }
    chkTutti->setFont(carattere(QStringLiteral("Verdana"), 9));
    chkTutti->setToolTip(QStringLiteral("Senza la spunta si riempiono soltanto i campi vuoti delle schede."));
    chkTutti->setAccessibleDescription(chkTutti->toolTip());

    lblStato = etichetta(p, QStringLiteral("lblStato"), QString(), {28, 522, 824, 36},
                         carattere(QStringLiteral("Verdana"), 9), Colori::blu);
    lblStato->setWordWrap(true);
    lblStato->setAccessibleName(QStringLiteral("Stato"));
    prgAvanzamento = new QProgressBar(p);
    prgAvanzamento->setObjectName(QStringLiteral("prgAvanzamento"));
    prgAvanzamento->setGeometry(28, 566, 560, 22);
    prgAvanzamento->setAccessibleName(QStringLiteral("Avanzamento della ricerca"));
    btnCompleta = pulsante(p, QStringLiteral("btnCompleta"), QStringLiteral("Completa"), {640, 562, 100, 30});
    btnAnnulla = pulsante(p, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), {752, 562, 100, 30});
    btnCompleta->setToolTip(QStringLiteral("Scrive nelle schede spuntate i dati dei film proposti."));
    btnAnnulla->setToolTip(QStringLiteral("Chiude la finestra senza scrivere niente."));
    for (QPushButton *b : {btnCompleta, btnAnnulla}) {
        b->setAutoDefault(true); // Enter presses the button that has the focus
        b->setAccessibleDescription(b->toolTip());
    }
    // Nothing can be completed, and the fill option cannot be changed, until the search has given
    // results.
    btnCompleta->setEnabled(false);
    chkTutti->setEnabled(false);

    // Tab goes from the review through the options and the source to the two buttons.
    setTabOrder(grdRevisione, chkTutti);
    setTabOrder(chkTutti, chkLocandine);
    setTabOrder(chkLocandine, cmbFonte);
    setTabOrder(cmbFonte, btnCompleta);
    setTabOrder(btnCompleta, btnAnnulla);

    // Polls the worker's progress ten times a second while a round runs.
    m_orologio.setInterval(100);
    connect(&m_orologio, &QTimer::timeout, this, &TfrmCompletaSchede::avanzamento);
    connect(btnCompleta, &QAbstractButton::clicked, this, &TfrmCompletaSchede::btnCompletaClick);
    connect(cmbFonte, &QComboBox::currentIndexChanged, this, &TfrmCompletaSchede::cmbFonteScelta);
    connect(btnAnnulla, &QAbstractButton::clicked, this, &QWidget::close);
    // Every change of a check recounts the checked rows for the "Completa" button.
    connect(m_revisione, &QAbstractItemModel::dataChanged, this, &TfrmCompletaSchede::aggiornaPulsante);
    connect(chkTutti, &QCheckBox::toggled, this, &TfrmCompletaSchede::aggiornaLocandine);
    // Enter in the review presses "Completa"; Space changes the row's check.
    connect(grdRevisione, &QAbstractItemView::activated, this, [this] {
        if (btnCompleta->isEnabled())
            btnCompleta->click();
    });
    // The search starts as soon as the window is built, using the source shown in cmbFonte.
    avvia();
}

TfrmCompletaSchede::~TfrmCompletaSchede() {
    // The search stops at the next record once told.
    m_annulla = true;
    // The worker captures this, so it must end before the window's members go; the join waits for
    // it.
    if (m_ricerca.joinable())
        m_ricerca.join();
}

// Only asks the worker to stop; the thread is joined when its queued call arrives, or in the
// destructor.
void TfrmCompletaSchede::closeEvent(QCloseEvent *e) {
    m_annulla = true;
    FinestraBase::closeEvent(e);
}

void TfrmCompletaSchede::stato(const QString &testo, bool errore) {
    lblStato->setText(testo);
    QPalette pal = lblStato->palette();
    // Errors show in dark red, everything else in the usual blue.
    pal.setColor(QPalette::WindowText, errore ? QColor(0xB0, 0x20, 0x20) : Colori::blu);
    lblStato->setPalette(pal);
}

void TfrmCompletaSchede::cmbFonteScelta() {
    // The choice is kept under the same setting the constructor reads, so the next window starts
    // from it.
    Percorsi::impostazioniUtente().setValue(QLatin1String(Fonti::kImpostazioneFonte),
                                            cmbFonte->currentData().toString());
    // The review from the old source is dropped at once.
    m_revisione->imposta({}, Completamento::kSogliaPredefinita);
    aggiornaPulsante();
    // A search under way stops at its next record; the new one starts when it has (never a wait here).
    if (m_inRicerca) {
        m_riavvia = true;
        m_annulla = true;
        stato(QStringLiteral("Cambio di fonte: la ricerca ricomincia..."));
        return;
    }
    // A finished worker is joined before m_ricerca takes a new thread, because assigning to a
    // std::thread that is still joinable calls std::terminate.
    if (m_ricerca.joinable())
        m_ricerca.join();
    avvia();
}

void TfrmCompletaSchede::avvia() {
    // Left empty when the source cannot be opened; the check below relies on that.
    m_fonte.reset();
    m_annulla = false;
    m_fatte = 0;
    m_errore = nullptr;
    abilitaScelte(false);
    // The source is chosen by the item data "tmdb" or "filmdb", not by the text shown.
    const bool tmdb = cmbFonte->currentData().toString() == QLatin1String("tmdb");
    lblSpiega->setText(
        QStringLiteral("Si cercano %1 %2 per titolo, anno e regista. Spuntare i film giusti e premere "
                       "«Completa».")
            .arg(m_descrizione, tmdb ? QStringLiteral("su TMDb") : QStringLiteral("nell'archivio locale dei film")));
    // Only the online source has posters.
    chkLocandine->setVisible(tmdb);
    aggiornaLocandine();
    try {
        if (tmdb) {
            // An empty key opens no source, and the person is told where to enter one.
            const ConfigTmdb config = ConfigTmdb::dalleImpostazioni();
            if (config.chiave.isEmpty())
                stato(QStringLiteral("Per cercare su TMDb serve una chiave personale: aprire una scheda, premere "
                                     "Ctrl+D (Dati del film) e poi «Chiave TMDb...»."),
                      true);
            else
                m_fonte = std::make_shared<FonteTmdb>(config);
        } else {
            m_fonte = std::make_shared<IndiceLocale>();
        }
    } catch (const ErroreIndiceMancante &) {
        stato(kSenzaArchivio, true);
    } catch (const ErroreCinarca &e) {
        stato(QString::fromUtf8(e.what()), true);
    }
    // Without a source there is no search: the bar is hidden and the focus goes to "Annulla".
    if (!m_fonte) {
        prgAvanzamento->hide();
        btnAnnulla->setFocus();
        return;
    }
    try {
        // An empty list of positions means the whole collection, counted here; otherwise there is
        // one step per given position.
        m_totale = m_posizioni.isEmpty() ? m_collezione.conta() : m_posizioni.size();
    } catch (const std::exception &e) {
        stato(QString::fromUtf8(e.what()), true);
        return;
    }
    prgAvanzamento->show();
    // The bar takes an int, so a total past INT_MAX is capped there; avanzamento caps the value
    // the same way.
    prgAvanzamento->setRange(0, int(std::min<qint64>(m_totale, std::numeric_limits<int>::max())));
    prgAvanzamento->setValue(0);
    stato(QStringLiteral("Ricerca dei film..."));
    // Set before the thread starts, so that a change of source in the meantime takes the restart
    // path.
    m_inRicerca = true;
    m_orologio.start();
    // The worker gets its own copies of the source pointer, the path and the positions, so it does
    // not read the GUI thread's members for them. It writes only m_trovati, m_errore and the
    // counters.
    m_ricerca = std::thread([this, fonte = m_fonte, percorso = m_collezione.percorso(), posizioni = m_posizioni] {
        try {
            m_trovati = Completamento::abbinaTutte(*fonte, percorso, posizioni, &m_fatte, &m_annulla);
        } catch (...) {
            m_errore = std::current_exception();
        }
        // Being queued, the call runs later on the GUI thread, where the thread is joined before
        // its results are read.
        QMetaObject::invokeMethod(this, &TfrmCompletaSchede::ricercaConclusa, Qt::QueuedConnection);
    });
    btnAnnulla->setFocus();
}

void TfrmCompletaSchede::avanzamento() {
    // m_fatte is read in one load, while the worker may be raising it.
    const qint64 fatte = m_fatte.load();
    prgAvanzamento->setValue(int(std::min<qint64>(fatte, prgAvanzamento->maximum())));
    // One text serves both rounds, and m_inDati picks it, e.g. "Ricerca dei film: 1.234 di 5.000
    // schede...".
    stato((m_inDati ? QStringLiteral("Lettura dei dati dei film: %1 di %2 schede...")
                    : QStringLiteral("Ricerca dei film: %1 di %2 schede..."))
              .arg(numero(fatte), numero(m_totale)));
}

void TfrmCompletaSchede::ricercaConclusa() {
    // The worker has already posted this call and is ending; the join makes its writes to
    // m_trovati and m_errore visible here.
    if (m_ricerca.joinable())
        m_ricerca.join();
    m_orologio.stop();
    m_inRicerca = false;
    prgAvanzamento->hide();
    // The source changed during the search: the flag is cleared, these results are discarded and a
    // new search begins.
    if (std::exchange(m_riavvia, false)) {
        avvia();
        return;
    }
    if (m_errore) {
        try {
            std::rethrow_exception(m_errore);
        } catch (const ErroreAnnullato &) {
            stato(QStringLiteral("Ricerca interrotta: non è stato scritto niente."));
        } catch (const std::exception &e) {
            stato(QString::fromUtf8(e.what()), true);
        } catch (...) {
            stato(QStringLiteral("Ricerca non riuscita."), true);
        }
        emit ricercaFinita();
        return;
    }
    // The rows at or above the default threshold start checked.
    m_revisione->imposta(std::move(m_trovati), Completamento::kSogliaPredefinita);
    qint64 conFilm = 0;
    for (int r = 0; r < m_revisione->rowCount(); ++r)
        conFilm += m_revisione->flags(m_revisione->index(r, 0)).testFlag(Qt::ItemIsUserCheckable);
    stato(QStringLiteral("Film trovati per %1 schede su %2; spuntati quelli con fiducia almeno del %3%. La barra "
                         "spaziatrice cambia la spunta della riga, Invio completa.")
              .arg(numero(conFilm), numero(m_revisione->rowCount()))
              .arg(Completamento::kSogliaPredefinita));
    abilitaScelte(true);
    aggiornaPulsante();
    // The first row is made current so that Space and Enter work at once.
    if (m_revisione->rowCount() > 0) {
        grdRevisione->setCurrentIndex(m_revisione->index(0, 0));
        grdRevisione->setFocus();
    }
    emit ricercaFinita();
}

void TfrmCompletaSchede::aggiornaPulsante() {
    const int scelti = m_revisione->quantiScelti();
    // Off during either round and while nothing is checked.
    btnCompleta->setEnabled(!m_inRicerca && !m_inDati && scelti > 0);
    btnCompleta->setAccessibleDescription(
        QStringLiteral("%1 (%2 spuntate)").arg(btnCompleta->toolTip(), numero(scelti)));
}

void TfrmCompletaSchede::abilitaScelte(bool si) {
    chkTutti->setEnabled(si);
    chkLocandine->setEnabled(si);
}

void TfrmCompletaSchede::riprendiScelte() {
    // Nothing written: the review is the person's again, as it was before "Completa".
    abilitaScelte(true);
    // The source was locked for the data round and is free again.
    cmbFonte->setEnabled(true);
    aggiornaPulsante();
}

void TfrmCompletaSchede::aggiornaLocandine() {
    // With "every field", a poster the record has is replaced as well.
    chkLocandine->setText(chkTutti->isChecked() ? QStringLiteral("Aggiungi o sostituisci le locandine")
                                                : QStringLiteral("Aggiungi le locandine alle schede che non ne hanno"));
    chkLocandine->setToolTip(QStringLiteral("Scarica da TMDb la locandina del film proposto. Le locandine già "
                                            "presenti sono sostituite solo con «Sostituisci anche i campi già "
                                            "compilati»."));
    chkLocandine->setAccessibleDescription(chkLocandine->toolTip());
}

void TfrmCompletaSchede::btnCompletaClick() {
    const QList<Completamento::Abbinamento> scelti = m_revisione->scelti();
    // Ignores a click that arrives with nothing checked, no source, or a round under way.
    if (scelti.isEmpty() || !m_fonte || m_inRicerca || m_inDati)
        return;
    const auto modo = chkTutti->isChecked() ? Mappatura::Riempimento::Tutti : Mappatura::Riempimento::SoloVuoti;
    // The box is hidden for the local source, so posters are fetched only from TMDb.
    const bool locandine = chkLocandine->isVisible() && chkLocandine->isChecked();
    // Replacing a poster needs both boxes checked; with posters alone, only records without a
    // poster file get one.
    const bool sopra = locandine && chkTutti->isChecked();
    // A poster is fetched only for a record that will take it; the write asks again under the collection's lock.
    std::vector<bool> conLocandina;
    // One flag per chosen match, in the same order. With posters on and replacing off, a photo
    // file already at a record's position gives false.
    for (const Completamento::Abbinamento &a : scelti)
        conLocandina.push_back(locandine &&
                               (sopra || !QFileInfo::exists(Percorsi::percorsoFoto(m_collezione.nome(), a.posizione))));
    // The data of each film come from the source off the GUI thread (TMDb answers over the network); nothing is
    // written until all of them are here, and "Annulla" stops at the next film with nothing written.
    m_inDati = true;
    m_annulla = false;
    m_fatte = 0;
    m_totale = scelti.size();
    m_errore = nullptr;
    m_pronte.clear();
    m_avvisiDati.clear();
    m_nienteDaAggiungere = 0;
    abilitaScelte(false);
    cmbFonte->setEnabled(false);
    aggiornaPulsante();
    prgAvanzamento->show();
    prgAvanzamento->setRange(0, int(std::min<qint64>(m_totale, std::numeric_limits<int>::max())));
    prgAvanzamento->setValue(0);
    avanzamento();
    m_orologio.start();
    // The worker takes copies of the choices and the flags, so checks changed in the meantime do
    // not affect it.
    m_ricerca = std::thread([this, fonte = m_fonte, scelti, modo, sopra, conLocandina] {
        try {
            for (qsizetype i = 0; i < scelti.size(); ++i) {
                // Checked before each film, so "Annulla" stops at the next one. Nothing has been
                // written yet, because writing waits for datiConclusi.
                if (m_annulla.load())
                    throw ErroreAnnullato("Completamento interrotto: non è stato scritto niente.");
                std::optional<Completamento::Completata> c =
                    Completamento::completa(*fonte, scelti[i], modo, conLocandina[std::size_t(i)]);
                // Counted for every film tried, whether or not it brings anything.
                ++m_fatte;
                if (c && !c->locandina.isEmpty()) {
                    QString motivo;
                    // The poster becomes the bytes a poster file holds, and the raw download is
                    // dropped.
                    c->riscrittura.locandina = locandinaDaSalvare(c->locandina, &motivo);
                    c->riscrittura.sopraLocandina = sopra;
                    c->locandina.clear();
                    // An unusable poster is left out with a warning; if the film added no field
                    // either, the record has nothing to add.
                    if (c->riscrittura.locandina.isEmpty()) {
                        m_avvisiDati.append(QStringLiteral("Scheda %1: locandina lasciata fuori (%2)")
                                                .arg(scelti[i].posizione)
                                                .arg(motivo));
                        if (c->applicato.campi.isEmpty())
                            c.reset();
                    }
                }
                if (!c) {
                    ++m_nienteDaAggiungere;
                    continue;
                }
                // The warnings of a kept record join the list shown at the end.
                m_avvisiDati += c->applicato.avvisi;
                m_pronte.append(std::move(*c));
            }
        } catch (...) {
            m_errore = std::current_exception();
        }
        // Sent on success, failure and cancel alike.
        QMetaObject::invokeMethod(this, &TfrmCompletaSchede::datiConclusi, Qt::QueuedConnection);
    });
    btnAnnulla->setFocus();
}

void TfrmCompletaSchede::datiConclusi() {
    if (m_ricerca.joinable())
        m_ricerca.join();
    m_orologio.stop();
    m_inDati = false;
    prgAvanzamento->hide();
    // Only a round with no error goes on to write.
    if (!m_errore) {
        stato(QStringLiteral("Scrittura delle schede..."));
        scrivi();
        return;
    }
    // On any error nothing is written, and the review is handed back to the person.
    riprendiScelte();
    try {
        std::rethrow_exception(m_errore);
    } catch (const ErroreAnnullato &e) {
        stato(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        stato(QStringLiteral("%1\nNessuna scheda è stata completata.").arg(QString::fromUtf8(e.what())), true);
    } catch (...) {
        stato(QStringLiteral("Lettura dei dati dei film non riuscita: nessuna scheda è stata completata."), true);
    }
}

void TfrmCompletaSchede::scrivi() {
    // The rewrites are moved out of the prepared records, which are then dropped.
    QList<ArchivioDVD::Riscrittura> riscritture;
    for (Completamento::Completata &c : m_pronte)
        riscritture.append(std::move(c.riscrittura));
    m_pronte.clear();
    QStringList avvisi = m_avvisiDati;
    qint64 scritte = 0, cambiate = 0, locandine = 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // eseguiProtetto runs the write with kAccesso as its message; false sends the person back to
    // the review.
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        // Having nothing to write is not a failure: the summary still counts the records with
        // nothing to add.
        if (riscritture.isEmpty())
            return;
        // There is one result per rewrite, in the same order: a positive value means the record
        // was written, anything else means it changed since the search.
        const QList<qint64> dove = m_collezione.salvaMolte(riscritture, &locandine);
        for (qsizetype i = 0; i < dove.size(); ++i) {
            if (dove[i] > 0) {
                ++scritte;
                continue;
            }
            ++cambiate;
            avvisi.append(QStringLiteral("Scheda %1: cambiata o eliminata da un altro programma dopo la ricerca, "
                                         "lasciata com'è.")
                              .arg(riscritture[i].n));
        }
    });
    QGuiApplication::restoreOverrideCursor();
    if (!riuscito) {
        riprendiScelte();
        return;
    }
    m_completate = scritte;
    // One record gives the singular "È stata completata 1 scheda."; 0 or more than 1 gives the
    // plural.
    QString testo = scritte == 1 ? QStringLiteral("È stata completata 1 scheda.")
                                 : QStringLiteral("Sono state completate %1 schede.").arg(numero(scritte));
    if (locandine > 0)
        testo += locandine == 1 ? QStringLiteral("\nAggiunta 1 locandina.")
                                : QStringLiteral("\nAggiunte %1 locandine.").arg(numero(locandine));
    if (m_nienteDaAggiungere > 0)
        testo += QStringLiteral("\n%1 senza niente da aggiungere.").arg(numero(m_nienteDaAggiungere));
    if (cambiate > 0)
        testo += QStringLiteral("\n%1 cambiate da un altro programma nel frattempo, lasciate com'erano.")
                     .arg(numero(cambiate));
    if (!avvisi.isEmpty()) {
        // At most 15 warnings are listed: with 20, the message shows the first 15 and then "... e
        // altri 5 avvisi.".
        constexpr int kMostrati = 15;
        testo += QStringLiteral("\n\n") + avvisi.mid(0, kMostrati).join(u'\n');
        if (avvisi.size() > kMostrati)
            testo += QStringLiteral("\n... e altri %1 avvisi.").arg(avvisi.size() - kMostrati);
    }
    subMessaggio(TipoMessaggio::Informazione, PulsantiMessaggio::Ok, testo, this);
    // The window closes only after the summary has been acknowledged.
    close();
}
