#include "ElencoDVD.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Collezione.h"
#include "CompletaSchede.h"
#include "DisegniElenco.h"
#include "Messaggi.h"
#include "Miniature.h"
#include "SchedeEliminate.h"
#include "Testo.h"

#include "Percorsi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
const QString kConferma = QStringLiteral(
    "Si vuole eliminare dall'archivio la scheda n. %1, %2?\r\n\r\nLe schede successive salgono di una posizione, "
    "ciascuna con la propria locandina; i file allegati restano nella cartella Documenti_Allegati. La scheda va nel "
    "cestino: Ctrl+Z subito dopo, o «Schede eliminate...» nell'elenco, la rimette in fondo alla collezione.");
const QString kNonPiu = QStringLiteral("Attenzione: la scheda n. %1 non è più presente in archivio.");

// The columns a new list shows, in the order it shows them; the others are one right click away.
constexpr Campo kColonneIniziali[] = {Campo::Titolo, Campo::Regista,      Campo::Anno,
                                      Campo::Genere, Campo::Protagonista, Campo::Nazione,
                                      Campo::Durata, Campo::Posizione,    Campo::Etichetta};
// Widths a new list gives its columns, in pixels.
int larghezzaIniziale(int colonna) {
    if (colonna == ModelloElenco::kColonnaPosizione)
        return 64;
    switch (ModelloElenco::campo(colonna)) {
    case Campo::Titolo:
        return 260;
    case Campo::Anno:
    case Campo::Durata:
    case Campo::Prezzo:
        return 90;
    case Campo::Nazione:
    case Campo::Genere:
        return 110;
    default:
        return 150;
    }
}

// The narrowest a list may be made, whatever its bar needs.
constexpr int kLarghezzaMinima = 560;

// The thumbnails' size on the wall, posters being about three by four.
const QSize kLatoMiniatura(120, 160);

// The wall's rows: the titles of the list's rows, one column, so that assistive technology meets each film once.
class ModelloLocandine final : public QAbstractListModel {
public:
    ModelloLocandine(ModelloElenco *elenco, QObject *padre) : QAbstractListModel(padre), m_elenco(elenco) {
        connect(elenco, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(elenco, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    }
    int rowCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_elenco->rowCount(); }
    QVariant data(const QModelIndex &indice, int ruolo = Qt::DisplayRole) const override {
        return m_elenco->data(m_elenco->index(indice.row(), ModelloElenco::colonna(Campo::Titolo)), ruolo);
    }

private:
    ModelloElenco *m_elenco;
};

// One cell of the poster wall: the thumbnail (the placeholder until it comes) with the title beneath.
class DelegatoLocandina final : public QStyledItemDelegate {
public:
    DelegatoLocandina(Miniature *miniature, const ModelloElenco *modello, QObject *padre)
        : QStyledItemDelegate(padre), m_miniature(miniature), m_modello(modello) {}

    static QSize cella() { return {kLatoMiniatura.width() + 28, kLatoMiniatura.height() + 52}; }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return cella(); }

    void paint(QPainter *p, const QStyleOptionViewItem &opzione, const QModelIndex &indice) const override {
        const QRect r = opzione.rect.adjusted(3, 3, -3, -3);
        const bool scelta = opzione.state & QStyle::State_Selected;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (scelta) {
            p->setPen(Qt::NoPen);
            p->setBrush(Colori::claSteelblue);
            p->drawRoundedRect(r, 6, 6);
        }
        const QSize lato = m_miniature->lato();
        const QRect riquadro(r.x() + (r.width() - lato.width()) / 2, r.y() + 5, lato.width(), lato.height());
        QPixmap figura = m_miniature->miniatura(m_modello->posizione(indice.row()));
        if (figura.isNull())
            figura = m_miniature->segnaposto();
        const QSize d = figura.deviceIndependentSize().toSize();
        const QRect dove(riquadro.x() + (riquadro.width() - d.width()) / 2,
                         riquadro.y() + (riquadro.height() - d.height()), d.width(), d.height());
        p->drawPixmap(dove, figura);
        p->setPen(QColor(0xC8, 0xD6, 0xE3));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(dove).adjusted(-0.5, -0.5, 0.5, 0.5));

        const QRect testo(r.x() + 4, riquadro.bottom() + 5, r.width() - 8, r.bottom() - riquadro.bottom() - 6);
        p->setFont(opzione.font);
        p->setPen(scelta ? Colori::claWhite : Colori::blu);
        const QFontMetrics fm(opzione.font);
        // Two lines at most, the second cut with an ellipsis.
        const QString titolo = indice.data().toString();
        QString prima = titolo, seconda;
        if (fm.horizontalAdvance(titolo) > testo.width()) {
            qsizetype taglio = titolo.size();
            while (taglio > 0 && fm.horizontalAdvance(titolo.left(taglio)) > testo.width())
                taglio = titolo.lastIndexOf(u' ', taglio - 1);
            if (taglio <= 0)
                taglio = std::max<qsizetype>(1, fm.elidedText(titolo, Qt::ElideNone, testo.width()).size());
            prima = titolo.left(taglio);
            seconda = fm.elidedText(titolo.mid(taglio).trimmed(), Qt::ElideRight, testo.width());
            prima = fm.elidedText(prima, Qt::ElideRight, testo.width());
        }
        p->drawText(QRect(testo.x(), testo.y(), testo.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, prima);
        if (!seconda.isEmpty())
            p->drawText(QRect(testo.x(), testo.y() + fm.height(), testo.width(), fm.height()),
                        Qt::AlignHCenter | Qt::AlignTop, seconda);
        if (opzione.state & QStyle::State_HasFocus) {
            p->setPen(QPen(scelta ? Colori::claWhite : Colori::claSteelblue, 1, Qt::DotLine));
            p->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
        p->restore();
    }

private:
    Miniature *m_miniature;
    const ModelloElenco *m_modello;
};
} // namespace

qint64 subEliminaScheda(QWidget *padre, Collezione &collezione, qint64 posizione, const QByteArray &vista,
                        const QString &titoloVisto) {
    // The film is named as the file holds it, whatever the window shows.
    QByteArray letta = vista;
    qint64 dove = posizione;
    if (!eseguiProtetto(padre, kAccesso, [&] {
            if (letta.isEmpty()) {
                if (posizione >= 1 && posizione <= collezione.conta()) {
                    const SchedaDVD s = collezione.leggi(posizione);
                    letta = QByteArray(s.dati(), kDimensioneScheda);
                } else {
                    dove = 0;
                }
            } else {
                dove = collezione.trova(posizione, letta);
            }
        }))
        return 0;
    if (dove <= 0) {
        subAvvisa(vista.isEmpty() ? kNonPiu.arg(posizione) : ArchivioDVD::messaggioCambiata(posizione), padre);
        return 0;
    }
    const QString titolo = SchedaDVD::daByte(letta.constData()).campo(Campo::Titolo);
    // The list showed another film at that place: another program moved the records since it was read.
    if (vista.isEmpty() && !titoloVisto.isNull() && titolo != titoloVisto) {
        subAvvisa(ArchivioDVD::messaggioCambiata(posizione), padre);
        return 0;
    }
    const QString nominata = titolo.isEmpty() ? QStringLiteral("senza titolo")
                                              : QStringLiteral("\u201C") + titolo + QStringLiteral("\u201D");
    // A deletion is never what a hurried Enter means.
    if (!subChiedi(kConferma.arg(dove).arg(nominata), padre, Risposta::No))
        return 0;
    // While the question was open, others may have moved it or changed it: it is deleted only as it was named.
    QString cambiata;
    qint64 eliminata = 0;
    const bool riuscito = eseguiProtetto(padre, kAccesso, [&] {
        try {
            eliminata = collezione.elimina(dove, letta);
        } catch (const ErroreSchedaCambiata &e) {
            cambiata = QString::fromUtf8(e.what());
        }
    });
    if (!cambiata.isEmpty())
        subAvvisa(cambiata, padre);
    return riuscito ? eliminata : 0;
}

TfrmElencoDVD::TfrmElencoDVD(QWidget *proprietario, Collezione &collezione)
    : FinestraBase(QStringLiteral("frmElencoDVD"), QStringLiteral(" Elenco collezione DVD - ") + collezione.nome(),
                   {1000, 640}, Presentazione::Massimizzata, {1000, 640}, QColor(0x42, 0x7A, 0xA8), Colori::claWhite,
                   proprietario),
      m_collezione(collezione), m_percorso(collezione.percorso()) {
    const QString nomeCollezione = collezione.nome();
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kLarghezzaMinima, 360);
    m_modello = new ModelloElenco(this);
    m_locandine = new ModelloLocandine(m_modello, this);
    m_miniature = new Miniature(nomeCollezione, kLatoMiniatura, this);

    QWidget *p = panContainer();
    auto *colonna = new QVBoxLayout(p);
    colonna->setContentsMargins(12, 12, 12, 12);
    colonna->setSpacing(0);
    buildBarra(p);
    panViste = new QStackedWidget(p);
    panViste->setObjectName(QStringLiteral("panViste"));
    buildTabella();
    buildLocandine();
    // The look of the other windows: the steel-blue band with the logo, the collection and its count, then the
    // white bar and the view on one white panel.
    colonna->addWidget(Disegni::fasciaTitolo(p, QStringLiteral("shpLogo"), nomeCollezione, lblConta));
    colonna->addWidget(p->findChild<QWidget *>(QStringLiteral("panBarra")));
    colonna->addWidget(panViste, 1);

    connect(m_modello, &ModelloElenco::avanzamento, this, [this](qint64 lette, qint64 da) {
        const QLocale l;
        lblConta->setText(QStringLiteral("Lettura delle schede: %1 di %2...").arg(l.toString(lette), l.toString(da)));
    });
    connect(m_modello, &ModelloElenco::caricamentoConcluso, this, &TfrmElencoDVD::caricamentoConcluso);
    connect(m_modello, &ModelloElenco::filtroConcluso, this, &TfrmElencoDVD::aggiornaConta);
    connect(m_modello, &ModelloElenco::ordinamentoInCorso, this, [](bool inCorso) {
        if (inCorso)
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // Every change of the collection, made here, in the record window or by another program.
    connect(&collezione, &Collezione::salvata, this, &TfrmElencoDVD::seguiSalvataggio);
    connect(&collezione, &Collezione::eliminata, this, &TfrmElencoDVD::seguiEliminazione);
    connect(&collezione, &Collezione::aggiunte, this, &TfrmElencoDVD::seguiAggiunte);
    connect(&collezione, &Collezione::ricaricata, this, &TfrmElencoDVD::ricaricaTutto);

    // The record chosen stays chosen, and in view, whatever reorders the rows: a sort, a filter, a change.
    connect(m_modello, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_scelta = posizioneCorrente(); });
    connect(m_modello, &QAbstractItemModel::modelReset, this, [this] {
        selezionaPosizione(m_modello->riga(m_scelta) >= 0 ? m_scelta : m_modello->posizione(0));
        if (m_modello->colonnaOrdine() != m_colonnaVista || m_modello->versoOrdine() != m_versoVisto)
            mostraOrdine();
    });
    connect(m_miniature, &Miniature::pronta, this, [this](qint64 posizione) {
        const int r = m_modello->riga(posizione);
        if (r >= 0 && lstLocandine->model())
            lstLocandine->update(m_locandine->index(r, 0));
    });
    // The bar left to right, then the view shown.
    QWidget *ordine[] = {txtFiltro,  cmbOrdina,          btnTabella, btnLocandine, btnCompleta,
                         btnElimina, btnSchedeEliminate, grdSchede,  lstLocandine};
    for (std::size_t i = 1; i < std::size(ordine); ++i)
        setTabOrder(ordine[i - 1], ordine[i]);
    leggiImpostazioni();
    txtFiltro->setFocus();
}

TfrmElencoDVD::~TfrmElencoDVD() {
    if (m_attesaMostrata)
        QGuiApplication::restoreOverrideCursor();
    scriviImpostazioni();
}

void TfrmElencoDVD::buildBarra(QWidget *p) {
    auto *barra = new QWidget(p);
    barra->setObjectName(QStringLiteral("panBarra"));
    riempi(barra, Colori::claWhite);
    auto *riga = new QBoxLayout(QBoxLayout::LeftToRight, barra);
    riga->setContentsMargins(10, 8, 10, 8);
    riga->setSpacing(18);
    m_barra = riga;

    txtFiltro = new QLineEdit(barra);
    txtFiltro->setObjectName(QStringLiteral("txtFiltro"));
    txtFiltro->setPlaceholderText(QStringLiteral("Filtra"));
    txtFiltro->setAccessibleName(QStringLiteral("Filtro"));
    txtFiltro->setAccessibleDescription(
        QStringLiteral("Mostra soltanto le schede che contengono il testo in uno dei loro campi."));
    txtFiltro->setClearButtonEnabled(true);
    txtFiltro->setFont(carattere(QStringLiteral("Verdana"), 11, true));
    // Narrower on a small screen, so the whole bar stays in a window 1366 pixels wide.
    txtFiltro->setMinimumWidth(200);
    txtFiltro->setMaximumWidth(320);
    txtFiltro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    txtFiltro->setMinimumHeight(26);
    stileCampo(txtFiltro);
    // Shown in the band above, beside the collection's name: the bar keeps its width for the controls.
    lblConta = etichetta(barra, QStringLiteral("lblConta"), QString(), {}, carattere(QStringLiteral("Verdana"), 10),
                         Colori::blu);

    lblOrdina = etichetta(barra, QStringLiteral("lblOrdina"), QStringLiteral("&Ordina per:"), {},
                          carattere(QStringLiteral("Verdana"), 10), Colori::blu);
    cmbOrdina = new QComboBox(barra);
    cmbOrdina->setObjectName(QStringLiteral("cmbOrdina"));
    cmbOrdina->setFont(carattere(QStringLiteral("Verdana"), 10));
    for (int c = 0; c < ModelloElenco::kColonne; ++c)
        cmbOrdina->addItem(ModelloElenco::intestazione(c), c);
    cmbOrdina->setMinimumContentsLength(14);
    cmbOrdina->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbOrdina->setMaxVisibleItems(ModelloElenco::kColonne);
    didascalia(lblOrdina, cmbOrdina);
    cmbOrdina->setAccessibleName(QStringLiteral("Ordina per"));
    cmbOrdina->setAccessibleDescription(
        QStringLiteral("La colonna secondo cui sono ordinate le schede; sceglierla di nuovo inverte l'ordine."));
    cmbOrdina->setToolTip(cmbOrdina->accessibleDescription());

    btnTabella = pulsante(barra, QStringLiteral("btnTabella"), QStringLiteral("Tabella"), {});
    btnLocandine = pulsante(barra, QStringLiteral("btnLocandine"), QStringLiteral("Locandine"), {});
    btnElimina = pulsante(barra, QStringLiteral("btnElimina"), QStringLiteral("Elimina scheda"), {});
    btnCompleta = pulsante(barra, QStringLiteral("btnCompleta"), QStringLiteral("Completa schede..."), {});
    btnSchedeEliminate =
        pulsante(barra, QStringLiteral("btnSchedeEliminate"), QStringLiteral("Schede eliminate..."), {});
    btnSchedeEliminate->setAccessibleDescription(
        QStringLiteral("Mostra le schede eliminate dalla collezione e ne rimette una al suo posto."));
    btnSchedeEliminate->setToolTip(btnSchedeEliminate->accessibleDescription());
    btnSchedeEliminate->setMinimumHeight(30);
    btnCompleta->setAccessibleDescription(
        QStringLiteral("Completa dall'archivio locale dei film le schede selezionate, o tutte quelle mostrate."));
    btnCompleta->setToolTip(btnCompleta->accessibleDescription());
    btnCompleta->setMinimumHeight(30);
    btnTabella->setAccessibleDescription(QStringLiteral("Mostra le schede in una tabella."));
    btnLocandine->setAccessibleDescription(QStringLiteral("Mostra le locandine delle schede."));
    btnElimina->setAccessibleDescription(QStringLiteral("Elimina dall'archivio la scheda selezionata."));
    btnTabella->setToolTip(btnTabella->accessibleDescription());
    btnLocandine->setToolTip(btnLocandine->accessibleDescription());
    btnElimina->setToolTip(btnElimina->accessibleDescription());
    // Not an exclusive group: that would take the button not chosen out of the Tab order. The handlers keep one
    // of the two on.
    for (QPushButton *b : {btnTabella, btnLocandine}) {
        b->setCheckable(true);
        b->setMinimumHeight(30);
    }
    btnTabella->setChecked(true);
    btnElimina->setMinimumHeight(30);
    // Enter presses the button that has the focus.
    for (QPushButton *b : {btnTabella, btnLocandine, btnCompleta, btnElimina, btnSchedeEliminate}) {
        b->setAutoDefault(true);
        Disegni::aspettoPulsante(b);
    }

    // Finding and showing on the left, acting on the records on the right; one row when the window is wide
    // enough, two otherwise (see disponiBarra), so no caption is ever cut.
    m_strumenti = new QHBoxLayout;
    m_strumenti->setSpacing(8);
    m_strumenti->addWidget(txtFiltro, 1);
    m_strumenti->addStretch(1);
    m_strumenti->addWidget(lblOrdina);
    m_strumenti->addWidget(cmbOrdina);
    m_strumenti->addSpacing(8);
    m_strumenti->addWidget(btnTabella);
    m_strumenti->addWidget(btnLocandine);
    m_azioni = new QHBoxLayout;
    m_azioni->setSpacing(8);
    m_azioni->addStretch(1);
    m_azioni->addWidget(btnCompleta);
    m_azioni->addWidget(btnElimina);
    m_azioni->addWidget(btnSchedeEliminate);
    riga->addLayout(m_strumenti, 1);
    riga->addLayout(m_azioni);

    txtFiltro->installEventFilter(this);
    connect(txtFiltro, &QLineEdit::textChanged, this, &TfrmElencoDVD::txtFiltroChange);
    connect(txtFiltro, &QLineEdit::returnPressed, this, &TfrmElencoDVD::txtFiltroInvio);
    connect(cmbOrdina, &QComboBox::activated, this, &TfrmElencoDVD::cmbOrdinaScelta);
    connect(btnTabella, &QAbstractButton::clicked, this, &TfrmElencoDVD::btnTabellaClick);
    connect(btnLocandine, &QAbstractButton::clicked, this, &TfrmElencoDVD::btnLocandineClick);
    connect(btnElimina, &QAbstractButton::clicked, this, &TfrmElencoDVD::btnEliminaClick);
    connect(btnCompleta, &QAbstractButton::clicked, this, &TfrmElencoDVD::btnCompletaClick);
    connect(btnSchedeEliminate, &QAbstractButton::clicked, this, &TfrmElencoDVD::btnSchedeEliminateClick);
}

void TfrmElencoDVD::buildTabella() {
    grdSchede = new QTableView(panViste);
    grdSchede->setObjectName(QStringLiteral("grdSchede"));
    grdSchede->setAccessibleName(QStringLiteral("Tabella delle schede"));
    grdSchede->setFont(carattere(QStringLiteral("Verdana"), 9));
    grdSchede->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows for "Completa schede"; the other actions take the current one.
    grdSchede->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdSchede->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSchede->setAlternatingRowColors(true);
    grdSchede->setWordWrap(false);
    grdSchede->setTabKeyNavigation(false);
    QPalette pal = grdSchede->palette();
    pal.setColor(QPalette::AlternateBase, Colori::claAliceblue);
    pal.setColor(QPalette::Highlight, Colori::claSteelblue);
    pal.setColor(QPalette::HighlightedText, Colori::claWhite);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xA8, 0xC4, 0xDC));
    // Deep blue on the pale selection while the focus is in the filter: white would hardly read.
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Colori::blu);
    grdSchede->setPalette(pal);
    QHeaderView *righe = grdSchede->verticalHeader();
    righe->hide();
    righe->setSectionResizeMode(QHeaderView::Fixed);
    righe->setDefaultSectionSize(grdSchede->fontMetrics().height() + 8);
    grdSchede->setModel(m_modello);
    QHeaderView *testa = grdSchede->horizontalHeader();
    testa->setFont(carattere(QStringLiteral("Verdana"), 9, true));
    testa->setSectionsMovable(true);
    testa->setHighlightSections(false);
    testa->setStretchLastSection(false);
    testa->setContextMenuPolicy(Qt::CustomContextMenu);
    testa->setSortIndicatorShown(true);
    for (int c = 0; c < ModelloElenco::kColonne; ++c) {
        // Never narrower than its caption with the sort arrow beside it.
        grdSchede->setColumnWidth(
            c, std::max(larghezzaIniziale(c),
                        testa->fontMetrics().horizontalAdvance(ModelloElenco::intestazione(c)) + 34));
        grdSchede->setColumnHidden(c, c != ModelloElenco::kColonnaPosizione);
    }
    for (std::size_t i = 0; i < std::size(kColonneIniziali); ++i) {
        const int c = ModelloElenco::colonna(kColonneIniziali[i]);
        grdSchede->setColumnHidden(c, false);
        testa->moveSection(testa->visualIndex(c), int(i) + 1);
    }
    testa->setSortIndicator(ModelloElenco::kColonnaPosizione, Qt::AscendingOrder);
    panViste->addWidget(grdSchede);
    grdSchede->installEventFilter(this);
    // The menu of the columns is also the table's own, so the menu key and Shift+F10 reach it.
    grdSchede->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(testa, &QWidget::customContextMenuRequested, this, &TfrmElencoDVD::grdSchedeHeaderMenu);
    connect(grdSchede, &QWidget::customContextMenuRequested, this, &TfrmElencoDVD::menuColonne);
    connect(testa, &QHeaderView::sortIndicatorChanged, this,
            [this](int c) { cmbOrdina->setCurrentIndex(cmbOrdina->findData(c)); });
    connect(grdSchede, &QAbstractItemView::activated, this, &TfrmElencoDVD::scegli);
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this, &TfrmElencoDVD::annullaEliminazione);
    auto *canc = new QShortcut(QKeySequence::Delete, grdSchede, nullptr, nullptr, Qt::WidgetShortcut);
    connect(canc, &QShortcut::activated, this, &TfrmElencoDVD::btnEliminaClick);
}

void TfrmElencoDVD::buildLocandine() {
    lstLocandine = new QListView(panViste);
    lstLocandine->setObjectName(QStringLiteral("lstLocandine"));
    lstLocandine->setAccessibleName(QStringLiteral("Locandine delle schede"));
    lstLocandine->setViewMode(QListView::IconMode);
    lstLocandine->setMovement(QListView::Static);
    lstLocandine->setResizeMode(QListView::Adjust);
    lstLocandine->setUniformItemSizes(true);
    lstLocandine->setGridSize(DelegatoLocandina::cella());
    lstLocandine->setSpacing(0);
    lstLocandine->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstLocandine->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLocandine->setFont(carattere(QStringLiteral("Verdana"), 8, true));
    // Laid out a batch at a time between events, so a long collection never holds the window still.
    lstLocandine->setLayoutMode(QListView::Batched);
    lstLocandine->setBatchSize(2000);
    lstLocandine->setItemDelegate(new DelegatoLocandina(m_miniature, m_modello, lstLocandine));
    panViste->addWidget(lstLocandine);
    auto *canc = new QShortcut(QKeySequence::Delete, lstLocandine, nullptr, nullptr, Qt::WidgetShortcut);
    connect(canc, &QShortcut::activated, this, &TfrmElencoDVD::btnEliminaClick);
    connect(lstLocandine, &QAbstractItemView::activated, this, &TfrmElencoDVD::scegli);
}

bool TfrmElencoDVD::grande() const {
    return QFileInfo(m_percorso).size() / kDimensioneScheda >= kSchedeInSottofondo;
}

bool TfrmElencoDVD::carica() {
    // A large collection is read off the GUI thread: the window shows and answers at once, the count says how far
    // the reading is, Escape closes it and stops the reading.
    if (grande()) {
        m_sceltaDopo = 0;
        caricaInSottofondo();
        return true;
    }
    const bool letta = eseguiProtetto(this, kAccesso, [&] { m_modello->carica(m_percorso); });
    aggiornaConta();
    if (m_modello->rowCount() > 0)
        selezionaPosizione(m_modello->posizione(0));
    return letta;
}

void TfrmElencoDVD::caricaInSottofondo() {
    if (!m_attesaMostrata) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_attesaMostrata = true;
    }
    lblConta->setText(QStringLiteral("Lettura delle schede..."));
    m_modello->caricaInSottofondo(m_percorso);
}

void TfrmElencoDVD::caricamentoConcluso(bool riuscito) {
    if (std::exchange(m_attesaMostrata, false))
        QGuiApplication::restoreOverrideCursor();
    if (!riuscito)
        eseguiProtetto(this, kAccesso, [&] { m_modello->rilanciaErrore(); });
    aggiornaConta();
    if (m_modello->rowCount() > 0)
        selezionaPosizione(m_sceltaDopo > 0 && m_modello->riga(m_sceltaDopo) >= 0 ? m_sceltaDopo
                                                                                  : m_modello->posizione(0));
}

void TfrmElencoDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // Measured again now that the look is applied.
    disponiBarra(width());
    // A window of its own, not one kept above the record window: the film chosen there must come into view.
    if (QWindow *w = windowHandle())
        w->setTransientParent(nullptr);
}

bool TfrmElencoDVD::eventFilter(QObject *o, QEvent *e) {
    if (o == grdSchede && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier) {
            menuColonne();
            return true;
        }
        if (grdSchedeEstremo(k))
            return true;
    }
    // Up and down in the filter move through the rows it leaves, so Enter opens the one wanted.
    // Ctrl+Z right after a deletion takes it back, unless the filter has typing of its own to undo.
    if (o == txtFiltro && e->type() == QEvent::ShortcutOverride && m_daAnnullare > 0 &&
        static_cast<QKeyEvent *>(e)->matches(QKeySequence::Undo) && !txtFiltro->isUndoAvailable())
        return true;
    if (o == txtFiltro && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        if (tasto == Qt::Key_Up || tasto == Qt::Key_Down || tasto == Qt::Key_PageUp || tasto == Qt::Key_PageDown) {
            QAbstractItemView *v = vistaAttiva();
            QKeyEvent copia(QEvent::KeyPress, tasto, static_cast<QKeyEvent *>(e)->modifiers());
            QCoreApplication::sendEvent(v, &copia);
            btnElimina->setEnabled(v->currentIndex().isValid());
            return true;
        }
    }
    return FinestraBase::eventFilter(o, e);
}

void TfrmElencoDVD::resizeEvent(QResizeEvent *e) {
    FinestraBase::resizeEvent(e);
    disponiBarra(width());
    // The list takes the whole window: it has no fixed layout to keep.
    panContainer()->setGeometry(rect());
}

void TfrmElencoDVD::disponiBarra(int larghezza) {
    if (!m_barra)
        return; // a resize while the window is being built
    const QMargins bordi = m_barra->contentsMargins();
    const int margini = 2 * 12 + bordi.left() + bordi.right();
    const int strumenti = m_strumenti->minimumSize().width() + margini;
    const int inUnaRiga = strumenti + m_barra->spacing() + m_azioni->minimumSize().width();
    const auto verso = larghezza >= inUnaRiga ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_barra->direction() != verso)
        m_barra->setDirection(verso);
    // Never narrower than the bar's first row, as the fonts and the look measure it once shown: below that even
    // two rows would cut captions.
    const int minima = std::max({kLarghezzaMinima, strumenti, m_azioni->minimumSize().width() + margini});
    if (minimumWidth() != minima)
        setMinimumWidth(minima);
}

QAbstractItemView *TfrmElencoDVD::vistaAttiva() const {
    return panViste->currentWidget() == lstLocandine ? static_cast<QAbstractItemView *>(lstLocandine) : grdSchede;
}

qint64 TfrmElencoDVD::posizioneCorrente() const {
    const QModelIndex i = vistaAttiva()->currentIndex();
    return i.isValid() ? m_modello->posizione(i.row()) : 0;
}

void TfrmElencoDVD::selezionaPosizione(qint64 posizione) {
    QAbstractItemView *v = vistaAttiva();
    const int r = m_modello->riga(posizione);
    if (r < 0 || !v->model()) {
        btnElimina->setEnabled(false);
        return;
    }
    const QModelIndex i = v == lstLocandine ? m_locandine->index(r, 0)
                                            : m_modello->index(r, grdSchede->horizontalHeader()->logicalIndex(0));
    v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    v->scrollTo(i);
    btnElimina->setEnabled(true);
}

void TfrmElencoDVD::aggiornaConta() {
    const QLocale l;
    const qint64 totale = m_modello->totale();
    lblConta->setText(QStringLiteral("%1 di %2 %3")
                          .arg(l.toString(m_modello->rowCount()), l.toString(totale),
                               totale == 1 ? QStringLiteral("scheda") : QStringLiteral("schede")));
    btnElimina->setEnabled(vistaAttiva()->currentIndex().isValid());
}

void TfrmElencoDVD::txtFiltroChange() {
    // In a large collection each keystroke's filter reads the file off the GUI thread, the next one cancelling it.
    if (m_modello->totale() >= kSchedeInSottofondo) {
        m_modello->filtraInSottofondo(txtFiltro->text());
        // Said until the rows are there: the count shown is the last filter's.
        lblConta->setText(
            QStringLiteral("Filtro in corso su %1 schede...").arg(QLocale().toString(m_modello->totale())));
        return;
    }
    m_modello->filtra(txtFiltro->text());
    aggiornaConta();
}

void TfrmElencoDVD::txtFiltroInvio() {
    const qint64 p = posizioneCorrente();
    if (p > 0)
        emit schedaScelta(p);
}

void TfrmElencoDVD::scegli(const QModelIndex &indice) {
    if (indice.isValid())
        emit schedaScelta(m_modello->posizione(indice.row()));
}

void TfrmElencoDVD::btnTabellaClick() {
    const qint64 p = posizioneCorrente();
    btnTabella->setChecked(true);
    btnLocandine->setChecked(false);
    panViste->setCurrentWidget(grdSchede);
    // The wall lets go of the rows while hidden: nothing is laid out that nobody sees.
    lstLocandine->setModel(nullptr);
    selezionaPosizione(p);
    grdSchede->setFocus();
}

void TfrmElencoDVD::btnLocandineClick() {
    const qint64 p = posizioneCorrente();
    btnLocandine->setChecked(true);
    btnTabella->setChecked(false);
    if (!lstLocandine->model())
        lstLocandine->setModel(m_locandine);
    panViste->setCurrentWidget(lstLocandine);
    selezionaPosizione(p);
    lstLocandine->setFocus();
}

void TfrmElencoDVD::btnEliminaClick() {
    const qint64 p = posizioneCorrente();
    if (p <= 0)
        return;
    // The collection announces the deletion, to this window as to the others. The film is the one the row shows.
    if (subEliminaScheda(this, m_collezione, p, {}, m_modello->testo(p, Campo::Titolo)) > 0)
        m_daAnnullare = m_collezione.ultimoCestino();
}

void TfrmElencoDVD::annullaEliminazione() {
    const qint64 id = std::exchange(m_daAnnullare, 0);
    try {
        // The collection announces the film back at the end; it is then the row chosen.
        if (const qint64 tornata = m_collezione.annullaEliminazione(id); tornata > 0)
            selezionaPosizione(tornata);
    } catch (const ErroreCinarca &e) {
        subMessaggio(TipoMessaggio::Errore, PulsantiMessaggio::Ok,
                     QStringLiteral("La scheda non è stata rimessa: %1").arg(QString::fromUtf8(e.what())), this);
    }
}

void TfrmElencoDVD::btnCompletaClick() {
    if (m_modello->rowCount() == 0)
        return;
    // Several rows selected: those; otherwise every row the filter shows (all of them without a filter).
    QList<qint64> posizioni;
    const QModelIndexList selezionate = vistaAttiva()->selectionModel()->selectedRows();
    QString descrizione;
    if (selezionate.size() > 1) {
        for (const QModelIndex &i : selezionate)
            posizioni.append(m_modello->posizione(i.row()));
        descrizione = QStringLiteral("le %1 schede selezionate").arg(QLocale().toString(posizioni.size()));
    } else if (m_modello->rowCount() < m_modello->totale()) {
        for (int r = 0; r < m_modello->rowCount(); ++r)
            posizioni.append(m_modello->posizione(r));
        descrizione = QStringLiteral("le %1 schede mostrate dal filtro").arg(QLocale().toString(posizioni.size()));
    } else {
        descrizione =
            QStringLiteral("tutte le %1 schede della collezione").arg(QLocale().toString(m_modello->totale()));
    }
    // The collection tells this window, and the record window, of the records it rewrote.
    apriModale<TfrmCompletaSchede>(this, m_collezione, posizioni, descrizione);
}

void TfrmElencoDVD::btnSchedeEliminateClick() {
    // A film put back is announced by the collection, like any addition.
    apriModale<TfrmSchedeEliminate>(this, m_collezione);
}

void TfrmElencoDVD::seguiEliminazione(qint64 posizione) {
    const qint64 corrente = posizioneCorrente();
    const int rigaCorrente = vistaAttiva()->currentIndex().row();
    m_modello->rimuovi(posizione);
    m_miniature->dimentica();
    aggiornaConta();
    if (corrente == posizione) {
        // The row that took its place, or the new last one.
        selezionaPosizione(m_modello->posizione(std::min(rigaCorrente, m_modello->rowCount() - 1)));
    } else if (corrente > 0) {
        selezionaPosizione(corrente > posizione ? corrente - 1 : corrente);
    }
}

void TfrmElencoDVD::seguiSalvataggio(qint64 posizione) {
    if (posizione < 1 || posizione > m_modello->totale() + 1) {
        // Written by someone else meanwhile: read everything again.
        ricaricaTutto();
        return;
    }
    SchedaDVD scheda;
    bool letta = false;
    const bool riuscito = eseguiProtetto(this, kAccesso, [&] {
        letta = posizione <= m_collezione.conta();
        if (letta)
            scheda = m_collezione.leggi(posizione);
    });
    if (!riuscito || !letta)
        return;
    const qint64 corrente = posizioneCorrente();
    m_modello->sostituisci(posizione, scheda.vista());
    // Its poster may have changed with it.
    m_miniature->dimentica();
    aggiornaConta();
    selezionaPosizione(corrente > 0 ? corrente : posizione);
}

void TfrmElencoDVD::seguiAggiunte(qint64 prima, qint64 quante) {
    // One new record is read alone; a batch with everything else.
    if (quante == 1 && prima == m_modello->totale() + 1)
        seguiSalvataggio(prima);
    else
        ricaricaTutto();
}

void TfrmElencoDVD::ricaricaTutto() {
    const qint64 corrente = posizioneCorrente();
    if (grande()) {
        m_miniature->dimentica();
        m_sceltaDopo = corrente;
        caricaInSottofondo();
        return;
    }
    eseguiProtetto(this, kAccesso, [&] { m_modello->carica(m_percorso); });
    m_miniature->dimentica();
    aggiornaConta();
    selezionaPosizione(corrente);
}

int TfrmElencoDVD::locandineInAttesa() const {
    return m_miniature->inAttesa();
}

void TfrmElencoDVD::grdSchedeHeaderMenu(const QPoint &punto) {
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Colonne"));
    QHeaderView *testa = grdSchede->horizontalHeader();
    for (int c = 0; c < ModelloElenco::kColonne; ++c) {
        QAction *a = menu.addAction(ModelloElenco::intestazione(c));
        a->setCheckable(true);
        a->setChecked(!testa->isSectionHidden(c));
        // The position and the title always stay: without them a row names nothing.
        a->setEnabled(c != ModelloElenco::kColonnaPosizione && c != ModelloElenco::colonna(Campo::Titolo));
        connect(a, &QAction::toggled, this, [this, c](bool mostra) {
            grdSchede->setColumnHidden(c, !mostra);
            if (mostra && grdSchede->columnWidth(c) < 30)
                grdSchede->setColumnWidth(c, larghezzaIniziale(c));
        });
    }
    menu.exec(testa->viewport()->mapToGlobal(punto));
}

void TfrmElencoDVD::cmbOrdinaScelta(int voce) {
    const int c = cmbOrdina->itemData(voce).toInt();
    QHeaderView *testa = grdSchede->horizontalHeader();
    // The same column again reverses the order, as a click on its header does.
    const Qt::SortOrder verso = testa->sortIndicatorSection() == c && testa->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    testa->setSortIndicator(c, verso);
}

void TfrmElencoDVD::menuColonne() {
    QHeaderView *testa = grdSchede->horizontalHeader();
    const int c =
        grdSchede->currentIndex().isValid() ? grdSchede->currentIndex().column() : ModelloElenco::kColonnaPosizione;
    grdSchedeHeaderMenu(QPoint(std::max(0, testa->sectionViewportPosition(c)), testa->height()));
}

void TfrmElencoDVD::mostraOrdine() {
    m_colonnaVista = m_modello->colonnaOrdine();
    m_versoVisto = m_modello->versoOrdine();
    const QModelIndex i = grdSchede->currentIndex();
    if (vistaAttiva() != grdSchede || !i.isValid())
        return;
    // The row first, then the column sorted by: its header shows the arrow of the order.
    grdSchede->scrollTo(i.siblingAtColumn(grdSchede->horizontalHeader()->logicalIndex(0)));
    // A hidden column stays hidden (the arrows of the list go through every column): the list names it.
    if (!grdSchede->isColumnHidden(m_colonnaVista))
        grdSchede->scrollTo(i.siblingAtColumn(m_colonnaVista));
}

bool TfrmElencoDVD::grdSchedeEstremo(const QKeyEvent *e) {
    if (e->key() != Qt::Key_Home && e->key() != Qt::Key_End)
        return false;
    const Qt::KeyboardModifiers mod = e->modifiers() & ~Qt::KeypadModifier;
    if ((mod & ~(Qt::ControlModifier | Qt::ShiftModifier)) != Qt::NoModifier || m_modello->rowCount() == 0)
        return false;
    const int meta = e->key() == Qt::Key_Home ? 0 : m_modello->rowCount() - 1;
    const QModelIndex corrente = grdSchede->currentIndex();
    if (mod & Qt::ShiftModifier) {
        // Shift extends the selection of whole rows to the first or last, for "Completa schede".
        QItemSelectionModel *sel = grdSchede->selectionModel();
        const int da = corrente.isValid() ? corrente.row() : 0;
        const int prima = grdSchede->horizontalHeader()->logicalIndex(0);
        sel->select(
            QItemSelection(m_modello->index(std::min(da, meta), prima), m_modello->index(std::max(da, meta), prima)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->setCurrentIndex(m_modello->index(meta, prima), QItemSelectionModel::NoUpdate);
        grdSchede->scrollTo(m_modello->index(meta, prima));
        btnElimina->setEnabled(true);
        return true;
    }
    // The row, never a sideways move: the table starts again from its first columns.
    selezionaPosizione(m_modello->posizione(meta));
    return true;
}

void TfrmElencoDVD::leggiImpostazioni() {
    QSettings s = Percorsi::impostazioniUtente();
    const QByteArray stato = s.value(QStringLiteral("Elenco/intestazione")).toByteArray();
    QHeaderView *testa = grdSchede->horizontalHeader();
    if (!stato.isEmpty() && testa->restoreState(stato)) {
        for (int c : {ModelloElenco::kColonnaPosizione, ModelloElenco::colonna(Campo::Titolo)})
            testa->setSectionHidden(c, false);
    }
    const QByteArray geometria = s.value(QStringLiteral("Elenco/geometria")).toByteArray();
    if (geometria.isEmpty() || !restoreGeometry(geometria)) {
        // The first time, over the middle of the screen, a little lower than the record window's toolbar; wide
        // enough for the whole bar.
        const QRect schermo = screen()->availableGeometry();
        resize(std::min(1320, schermo.width() - 40), std::min(720, schermo.height() - 160));
        const int libero = schermo.height() - height();
        move(schermo.x() + (schermo.width() - width()) / 2,
             schermo.y() + libero / 2 + std::clamp(libero / 2 - 40, 0, 40));
    }
    // The sort the header shows is the one made: the records are read before the header sorts them.
    grdSchede->setSortingEnabled(true);
    cmbOrdina->setCurrentIndex(cmbOrdina->findData(testa->sortIndicatorSection()));
    if (s.value(QStringLiteral("Elenco/vista")).toString() == QLatin1String("locandine"))
        btnLocandineClick();
}

void TfrmElencoDVD::scriviImpostazioni() const {
    QSettings s = Percorsi::impostazioniUtente();
    s.setValue(QStringLiteral("Elenco/intestazione"), grdSchede->horizontalHeader()->saveState());
    s.setValue(QStringLiteral("Elenco/geometria"), saveGeometry());
    s.setValue(QStringLiteral("Elenco/vista"),
               panViste->currentWidget() == lstLocandine ? QStringLiteral("locandine") : QStringLiteral("tabella"));
}
