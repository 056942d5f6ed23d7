/*
 * Shows one collection's bin of deleted records and lets the user put one back or empty the bin.
 * ModelloCestino keeps a copy of the entries from Collezione::cestino in reverse order and gives a
 * table view three read-only columns. The window's leggi rereads that list from the collection,
 * rewrites the summary text and sets the buttons and current row. Restoring and emptying each call
 * the collection and then leggi, so the table is reread after every change, failed ones included.
 * Return or Enter in the table, a double click and the Ripristina button all end in
 * btnRipristinaClick; each successful restore adds one to m_ripristinate.
 */
#include "SchedeEliminate.h"

#include "Collezione.h"
#include "Disegni.h"
#include "DisegniElenco.h"
#include "Errori.h"
#include "Messaggi.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QTableView>

#include <algorithm>

int ModelloCestino::rowCount(const QModelIndex &padre) const {
    // A flat table: only the invisible root has rows, and any valid parent reports none, as Qt
    // requires of table models.
    return padre.isValid() ? 0 : int(m_voci.size());
}

int ModelloCestino::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : 3;
}

QVariant ModelloCestino::data(const QModelIndex &indice, int ruolo) const {
    // Only the display and accessible-text roles get answers, so a screen reader hears the same
    // strings that are shown. For every other role the view falls back to its defaults.
    if (!indice.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole))
        return {};
    const Cestino::Voce &v = m_voci[indice.row()];
    switch (indice.column()) {
    case 0:
        // An entry without a title shows a fixed placeholder, so the row is never blank.
        return v.titolo().isEmpty() ? QStringLiteral("(senza titolo)") : v.titolo();
    case 1:
        // The director is read from the stored record only when its byte size is exactly
        // kDimensioneScheda. A record of any other size gets an empty cell and is not parsed.
        return v.scheda.size() == kDimensioneScheda ? VistaScheda(v.scheda.constData()).campo(Campo::Regista)
                                                    : QString();
    default:
        // quando is read as milliseconds since the epoch and shown in local time; 0 shows as
        // 01/01/1970 01:00 in a UTC+1 zone.
        return QDateTime::fromMSecsSinceEpoch(v.quando).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
}

QVariant ModelloCestino::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (verso != Qt::Horizontal || ruolo != Qt::DisplayRole)
        return {};
    static const char *const kTitoli[] = {"Titolo", "Regista", "Eliminata il"};
    // Sections outside 0 to 2 get an empty QVariant.
    return sezione >= 0 && sezione < 3 ? QString::fromUtf8(kTitoli[sezione]) : QVariant();
}

void ModelloCestino::imposta(QList<Cestino::Voce> voci) {
    // The reset brackets replacing the list, so attached views drop their old indexes and ask
    // rowCount again.
    beginResetModel();
    m_voci = std::move(voci);
    // The received list is reversed, so its last entry becomes row 0.
    std::reverse(m_voci.begin(), m_voci.end());
    endResetModel();
}

TfrmSchedeEliminate::TfrmSchedeEliminate(QWidget *proprietario, Collezione &collezione)
    : FinestraBase(QStringLiteral("frmSchedeEliminate"), QStringLiteral(" Schede eliminate - ") + collezione.nome(),
                   {760, 560}, Presentazione::Fissa, {740, 540}, QColor(0xEB, 0xE9, 0xE9), Colori::claWhite,
                   proprietario),
      m_collezione(collezione), m_modello(new ModelloCestino(this)) {
    QWidget *p = panContainer();
    // The background takes the panel's rectangle as it is at construction.
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpLogo"), {16, 12, 708, 60}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {16, 12, 250, 60}, Disegni::logo({250, 60}));
    etichetta(p, QStringLiteral("lblTitolo"), QStringLiteral("Schede eliminate"), {340, 12, 368, 60},
              carattere(QStringLiteral("Verdana"), 16, true), Colori::claWhite, Qt::AlignRight | Qt::AlignVCenter);

    lblSpiega = etichetta(p, QStringLiteral("lblSpiega"),
                          QStringLiteral("Le schede eliminate dalla collezione «%1», dalla più recente. «Ripristina» "
                                         "rimette la scheda scelta in fondo alla collezione, con la sua locandina.")
                              .arg(collezione.nome()),
                          {28, 82, 684, 36}, carattere(QStringLiteral("Verdana"), 9, true), Colori::blu);
    lblSpiega->setWordWrap(true);
    grdEliminate = griglia(p, QStringLiteral("grdEliminate"), {28, 122, 684, 300}, m_modello);
    grdEliminate->setAccessibleName(QStringLiteral("Schede eliminate"));
    QHeaderView *testa = grdEliminate->horizontalHeader();
    // Columns 1 and 2 get fixed widths of 200 and 140; column 0 stretches over the rest of the
    // 684-pixel grid.
    testa->resizeSection(1, 200);
    testa->resizeSection(2, 140);
    testa->setSectionResizeMode(0, QHeaderView::Stretch);
    // The filter lets Return and Enter in the table restore the current entry (see eventFilter).
    grdEliminate->installEventFilter(this);

    lblCestino = etichetta(p, QStringLiteral("lblCestino"), QString(), {28, 428, 684, 36},
                           carattere(QStringLiteral("Verdana"), 9), Colori::blu);
    lblCestino->setWordWrap(true);
    lblStato = etichetta(p, QStringLiteral("lblStato"), QString(), {28, 466, 684, 22},
                         carattere(QStringLiteral("Verdana"), 9, true), Colori::blu);
    lblStato->setAccessibleName(QStringLiteral("Stato"));

    btnRipristina = pulsante(p, QStringLiteral("btnRipristina"), QStringLiteral("&Ripristina"), {28, 496, 120, 30});
    btnSvuota = pulsante(p, QStringLiteral("btnSvuota"), QStringLiteral("&Svuota cestino..."), {160, 496, 150, 30});
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {612, 496, 100, 30});
    btnRipristina->setToolTip(QStringLiteral("Rimette la scheda scelta in fondo alla collezione (Invio)."));
    btnSvuota->setToolTip(QStringLiteral("Elimina definitivamente tutte le schede del cestino e le loro locandine."));
    btnChiudi->setToolTip(QStringLiteral("Chiude la finestra (Esc)."));
    for (QPushButton *b : {btnRipristina, btnSvuota, btnChiudi}) {
        b->setAutoDefault(true); // Enter presses the button that has the focus
        // The tooltip text doubles as the accessible description, so both give the same
        // explanation.
        b->setAccessibleDescription(b->toolTip());
        Disegni::aspettoPulsante(b, b == btnRipristina);
    }
    Disegni::aspettoVista(grdEliminate);
    connect(btnRipristina, &QAbstractButton::clicked, this, &TfrmSchedeEliminate::btnRipristinaClick);
    connect(btnSvuota, &QAbstractButton::clicked, this, &TfrmSchedeEliminate::btnSvuotaClick);
    connect(btnChiudi, &QAbstractButton::clicked, this, &QWidget::close);
    connect(grdEliminate, &QAbstractItemView::doubleClicked, this, &TfrmSchedeEliminate::btnRipristinaClick);
    setTabOrder(grdEliminate, btnRipristina);
    setTabOrder(btnRipristina, btnSvuota);
    setTabOrder(btnSvuota, btnChiudi);
    // leggi fills the model and selects row 0 before the table takes focus, so the keyboard starts
    // on the newest entry.
    leggi();
    grdEliminate->setFocus();
}

void TfrmSchedeEliminate::leggi() {
    QList<Cestino::Voce> voci;
    try {
        // If reading fails, the message goes to lblStato and voci stays empty. The window then
        // shows an empty bin with both action buttons disabled.
        voci = m_collezione.cestino();
    } catch (const ErroreCinarca &errore) {
        lblStato->setText(QString::fromUtf8(errore.what()));
    }
    // Total poster bytes of the entries. At zero the text says "nessuna locandina" instead of a
    // size.
    const qint64 byte = Cestino::byteLocandine(voci);
    m_modello->imposta(voci);
    const QLocale it(QLocale::Italian);
    // Example: 3 entries whose posters total 1572864 bytes give "Il cestino contiene 3 schede (1,5
    // MB di locandine)." Exactly one entry uses the singular "scheda", and the sizes use Italian
    // separators.
    lblCestino->setText(
        (voci.isEmpty() ? QStringLiteral("Il cestino è vuoto.")
                        : QStringLiteral("Il cestino contiene %1 %2 (%3).")
                              .arg(it.toString(voci.size()),
                                   voci.size() == 1 ? QStringLiteral("scheda") : QStringLiteral("schede"),
                                   byte == 0 ? QStringLiteral("nessuna locandina")
                                             : it.formattedDataSize(byte, 1, QLocale::DataSizeTraditionalFormat) +
                                                   QStringLiteral(" di locandine"))) +
        QStringLiteral(" Tiene le ultime %1 schede eliminate e al massimo %2 di locandine: oltre, le più vecchie "
                       "lasciano il posto alle nuove.")
            .arg(it.toString(Cestino::kMassimoSchede),
                 it.formattedDataSize(Cestino::kMassimoByte, 0, QLocale::DataSizeTraditionalFormat)));
    // Row 0 becomes current, so Ripristina acts on the newest entry without a click.
    if (m_modello->rowCount() > 0)
        grdEliminate->setCurrentIndex(m_modello->index(0, 0));
    // Both action buttons follow the row count: with no rows they are disabled.
    btnRipristina->setEnabled(m_modello->rowCount() > 0);
    btnSvuota->setEnabled(m_modello->rowCount() > 0);
}

bool TfrmSchedeEliminate::eventFilter(QObject *o, QEvent *e) {
    // Enter in the list puts the chosen film back, as the button does.
    if (o == grdEliminate && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        // Consumed by returning true, so the table never handles this Return or Enter itself.
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            btnRipristinaClick();
            return true;
        }
    }
    return FinestraBase::eventFilter(o, e);
}

void TfrmSchedeEliminate::btnRipristinaClick() {
    const QModelIndex i = grdEliminate->currentIndex();
    // With no current row, for instance in an empty table, nothing happens.
    if (!i.isValid())
        return;
    const Cestino::Voce v = m_modello->voce(i.row());
    try {
        // ripristina returns the record's new position, which the status shows; 42 gives "scheda
        // n. 42".
        const qint64 posizione = m_collezione.ripristina(v.id);
        // Counted only after ripristina returns. An exception skips the count and shows the error
        // message instead.
        ++m_ripristinate;
        lblStato->setText(QStringLiteral("«%1» è tornata nella collezione come scheda n. %2.")
                              .arg(v.titolo(), QLocale(QLocale::Italian).toString(posizione)));
    } catch (const ErroreCinarca &errore) {
        subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::Ok,
                     QStringLiteral("La scheda non è stata ripristinata: %1").arg(QString::fromUtf8(errore.what())),
                     this);
    }
    // The row is kept so that roughly the same place is reselected after the reload. Restoring row
    // 4 of 5 leaves 4 rows, and row min(4, 3) = 3 becomes current.
    const int riga = i.row();
    leggi();
    // Once the list is empty, focus goes to Chiudi, because the table has nothing left and
    // Ripristina is disabled.
    if (m_modello->rowCount() > 0)
        grdEliminate->setCurrentIndex(m_modello->index(std::min(riga, m_modello->rowCount() - 1), 0));
    (m_modello->rowCount() > 0 ? static_cast<QWidget *>(grdEliminate) : btnChiudi)->setFocus();
}

void TfrmSchedeEliminate::btnSvuotaClick() {
    // The count is taken from the model as shown; with no rows there is nothing to confirm.
    const int quante = m_modello->rowCount();
    if (quante == 0)
        return;
    // The wording follows the count: 1 gives "la scheda del cestino", 5 gives "le 5 schede del
    // cestino". A negative answer returns before anything is deleted.
    if (!subChiedi(QStringLiteral("Eliminare definitivamente %1 e le loro locandine? Non potranno più essere "
                                  "ripristinate.")
                       .arg(quante == 1 ? QStringLiteral("la scheda del cestino")
                                        : QStringLiteral("le %1 schede del cestino").arg(quante)),
                   this, Risposta::No))
        return;
    try {
        m_collezione.svuotaCestino();
        lblStato->setText(QStringLiteral("Il cestino è stato svuotato."));
    } catch (const ErroreCinarca &errore) {
        subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::Ok,
                     QStringLiteral("Il cestino non è stato svuotato: %1").arg(QString::fromUtf8(errore.what())), this);
    }
    // Reread after success and after failure alike, so the list shows whatever the collection now
    // holds.
    leggi();
    // After a successful empty the list has no rows and both action buttons are disabled, which
    // leaves Chiudi as the useful target.
    btnChiudi->setFocus();
}
