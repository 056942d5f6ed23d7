/*
 * Builds the spreadsheet export window and the table model behind its grid. ModelloSchede::carica
 * reads every record through ArchivioDVD into one byte buffer, with a start offset per row and 20
 * one-byte lengths per row, so a cell is found by adding up lengths instead of keeping an object
 * per cell. Typed cells live apart in a hash keyed by row and column, and they win over the read
 * bytes both on screen and in the export. TfrmExpDVD fills the model when the program shows it,
 * and again on collection changes while nothing has been typed. cmdEsportaClick refuses to export
 * after a failed reading, asks for confirmation, then streams each row's celle() into
 * Esportazione::Scrittore behind a progress dialog.
 */
#include "ExpDVD.h"

#include "Archivio.h"
#include "Catalogo.h"
#include "Collezione.h"
#include "Disegni.h"
#include "Esportazione.h"
#include "Guida.h"
#include "Messaggi.h"
#include "OpenURL.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QProgressDialog>
#include <QShowEvent>
#include <QTableView>

#include <limits>
#include <new>

namespace {
const QString kDomanda = QStringLiteral("L'esportazione dei dati in Excel può richiedere diversi minuti a seconda del "
                                        "numero di schede presenti in archivio.\r\n\r\nSi vuole esportare i dati "
                                        "adesso?");
const QString kEsportata =
    QStringLiteral("Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?");
const QString kNonEsportata = QStringLiteral("Attenzione: il sistema non permette di esportare i dati.\n\r\n\r"
                                             "Accertarsi che il file di Excel non sia già aperto.");
const QString kNonLetta = QStringLiteral("Attenzione: non è stato possibile leggere la collezione.\r\n\r\n");
const QString kDesign = QStringLiteral("Esportazione archivio in Microsoft Excel.");
const QColor claSlateblue{0x6A, 0x5A, 0xCD};
const QColor kSfondo{0xEE, 0xED, 0xED};
// Rows written between two looks at the progress indicator.
constexpr int kPassoAvanzamento = 512;
} // namespace

// Until carica() runs, the model has kRigheVuote rows but m_lette is 0, so testo() shows every one
// of them as blank.
ModelloSchede::ModelloSchede(QObject *padre) : QAbstractTableModel(padre), m_righe(Esportazione::kRigheVuote) {}

// A flat table: any valid parent has no rows or columns, so views never look for children.
int ModelloSchede::rowCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : m_righe;
}

int ModelloSchede::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : kColonne;
}

// A read row's cells sit back to back from m_inizi[riga], so field campo starts after the lengths
// of the fields before it. Example: with lengths 3, 0, 5 from offset 100, field 2 is the 5 bytes
// at 103. Rows past m_lette yield an empty view.
QByteArrayView ModelloSchede::byteCella(int riga, int campo) const {
    if (riga >= m_lette)
        return {};
    const quint8 *lunghezze = m_lunghezze.data() + std::size_t(riga) * 20;
    qsizetype inizio = m_inizi[std::size_t(riga)];
    for (int i = 0; i < campo; ++i)
        inizio += lunghezze[i];
    return QByteArrayView(m_testo).sliced(inizio, lunghezze[campo]);
}

// Out of range gives an empty string. Otherwise a typed text wins over the read bytes. Column 0 is
// the 1-based record number, shown only for rows actually read. Any other column decodes the
// code-page bytes of field colonna - 1.
QString ModelloSchede::testo(int riga, int colonna) const {
    if (riga < 0 || riga >= m_righe || colonna < 0 || colonna >= kColonne)
        return {};
    const auto scritta = m_scritte.constFind(chiave(riga, colonna));
    if (scritta != m_scritte.cend())
        return *scritta;
    if (colonna == 0)
        return riga < m_lette ? QString::number(riga + 1) : QString();
    return Testo::daCp1252(byteCella(riga, colonna - 1));
}

// Display and edit roles get the same text, so an editor opens on exactly what the cell shows.
QVariant ModelloSchede::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::EditRole))
        return {};
    return testo(indice.row(), indice.column());
}

// Typed text goes only into m_scritte and the read bytes stay as they were; once any entry exists,
// scritto() is true and the collection-change handler stops reloading the grid.
bool ModelloSchede::setData(const QModelIndex &indice, const QVariant &valore, int ruolo) {
    if (!indice.isValid() || ruolo != Qt::EditRole || !(flags(indice) & Qt::ItemIsEditable))
        return false;
    m_scritte.insert(chiave(indice.row(), indice.column()), valore.toString());
    emit dataChanged(indice, indice, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// Columns kPrimaScrivibile (10) to 20 are editable; column 0 and the first nine fields stay
// read-only.
Qt::ItemFlags ModelloSchede::flags(const QModelIndex &indice) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(indice);
    if (indice.isValid() && indice.column() >= kPrimaScrivibile)
        f |= Qt::ItemIsEditable;
    return f;
}

// Row headers count from 1. The column header is "N." for column 0; any other column takes the
// catalogue heading of the kColonne entry one place before it, because column 0 has no field.
QVariant ModelloSchede::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole)
        return {};
    if (verso == Qt::Vertical)
        return sezione + 1;
    if (sezione == 0)
        return QStringLiteral("N.");
    if (sezione > 0 && sezione < kColonne)
        return Catalogo::intestazione(Esportazione::kColonne[std::size_t(sezione - 1)].campo);
    return {};
}

// Previous rows, bytes, typed texts and error are all dropped inside one model reset, so attached
// views discard their indexes together.
void ModelloSchede::carica(const QString &percorso) {
    beginResetModel();
    m_righe = Esportazione::kRigheVuote;
    m_lette = 0;
    m_testo.clear();
    m_inizi.clear();
    m_lunghezze.clear();
    m_scritte.clear();
    m_errore.clear();
    // Nothing of a collection read in part is shown, nor exported as if it were the whole.
    const auto fallita = [this](const QString &motivo) {
        m_errore = motivo;
        m_righe = 0;
        m_lette = 0;
        m_testo.clear();
        m_inizi.clear();
        m_lunghezze.clear();
    };
    // Archive errors (ErroreCinarca) and lack of memory (bad_alloc) both end in fallita, leaving
    // no rows and the reason in m_errore.
    try {
        ArchivioDVD archivio;
        archivio.subApriArchivio(percorso);
        const qint64 conta = archivio.subContaSchede();
        if (conta > 0) {
            // Rows are ints in the model, so a larger count is capped at the int maximum.
            m_righe = int(std::min<qint64>(conta, std::numeric_limits<int>::max()));
            m_inizi.reserve(std::size_t(m_righe));
            // Twenty lengths per row, one per exported column, are reserved up front to avoid
            // regrowing during the loop.
            m_lunghezze.reserve(std::size_t(m_righe) * 20);
            for (int n = 1; n <= m_righe; ++n) {
                // Records are numbered from 1, in file order.
                const VistaScheda scheda = archivio.leggiVista(n);
                // QByteArray's append grows only to the byte; this grows geometrically.
                Testo::riservaPer(m_testo, kDimensioneScheda);
                // The row's start is recorded before its cells are appended, so it points at the
                // row's first byte.
                m_inizi.push_back(m_testo.size());
                for (const Esportazione::Colonna &c : Esportazione::kColonne) {
                    // Each field is trimmed before storage, and its length is kept in one byte.
                    const QByteArrayView campo = Testo::trimByte(scheda.grezzo(c.campo));
                    m_testo.append(campo);
                    m_lunghezze.push_back(quint8(campo.size()));
                }
                // m_lette advances only once a whole row is stored, so byteCella and celle never
                // reach a half-stored row.
                m_lette = n;
            }
        }
        archivio.subChiudiArchivio();
    } catch (const ErroreCinarca &e) {
        fallita(QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc &) {
        fallita(QStringLiteral("memoria insufficiente"));
    }
    // Runs after success and after both caught failures, so views always see the final rows and
    // error.
    endResetModel();
}

// Builds the 20 views of a row in one pass over its lengths, instead of summing again per cell as
// byteCella does. Rows not read give empty views. A typed cell in columns 1 to 20 is encoded into
// the caller's buffer, and the view points there. appoggio is dereferenced only when some cell was
// typed, and then must not be null.
std::array<QByteArrayView, 20> ModelloSchede::celle(int riga, std::array<QByteArray, 20> *appoggio) const {
    std::array<QByteArrayView, 20> viste;
    if (riga < m_lette) {
        const quint8 *lunghezze = m_lunghezze.data() + std::size_t(riga) * 20;
        qsizetype inizio = m_inizi[std::size_t(riga)];
        for (std::size_t i = 0; i < 20; ++i) {
            viste[i] = QByteArrayView(m_testo).sliced(inizio, lunghezze[i]);
            inizio += lunghezze[i];
        }
    }
    // Fast path when nothing was typed: no hash lookups and no encoding.
    if (m_scritte.isEmpty())
        return viste;
    for (int i = 0; i < 20; ++i) {
        const auto scritta = m_scritte.constFind(chiave(riga, i + 1));
        if (scritta != m_scritte.cend()) {
            (*appoggio)[std::size_t(i)] = Testo::aCp1252(*scritta);
            viste[std::size_t(i)] = (*appoggio)[std::size_t(i)];
        }
    }
    return viste;
}

// Only the path is kept from the collection: the grid reads the file itself through ArchivioDVD.
TfrmExpDVD::TfrmExpDVD(QWidget *proprietario, Collezione &collezione)
    : FinestraBase(QStringLiteral("frmExpDVD"), QStringLiteral(" Esporta archivio DVD in Microsoft Excel"), {862, 560},
                   Presentazione::Fissa, {837, 533}, kSfondo, kSfondo, proprietario),
      m_modello(new ModelloSchede(this)), m_percorso(collezione.percorso()) {
    // A change made elsewhere reloads only while the window is visible and nothing has been typed,
    // because reloading clears m_scritte.
    connect(&collezione, &Collezione::cambiata, this, [this] {
        if (isVisible() && !m_modello->scritto())
            subRiempiGriglia(Testo::subTrim(m_percorso));
    });
    // The status bar is built first because buildTesta connects every button's hint to panInfo,
    // which must already exist.
    QWidget *p = panContainer();
    buildBarraStato(p);
    buildTesta(p);
    buildGriglia(p);

    // The background reports pointer moves; the rectangles on it let them through.
    setMouseTracking(true);
    p->setMouseTracking(true);
    // Both the window and its container are filtered, so a pointer move over either empties the
    // status text.
    installEventFilter(this);
    p->installEventFilter(this);
}

void TfrmExpDVD::buildBarraStato(QWidget *p) {
    // The rectangle is created before the label, so the label, as the later sibling, is drawn on
    // top of it.
    shpInfo = new Rettangolo(p, QStringLiteral("shpInfo"), {8, 497, 821, 28}, claSlateblue);
    panInfo = etichetta(p, QStringLiteral("panInfo"), kDesign, {16, 500, 805, 22},
                        carattere(QStringLiteral("Tahoma"), 12), Colori::claWhite);
}

void TfrmExpDVD::buildTesta(QWidget *p) {
    shpBianco = new Rettangolo(p, QStringLiteral("shpBianco"), {8, 8, 821, 64}, Colori::claWhite);
    // The logo is drawn for the blue of the login window: white name above, deep-blue line below.
    new Rettangolo(p, QStringLiteral("shpLogo"), {14, 12, 232, 56}, Colori::claSteelblue, QColor(0xC8, 0xD6, 0xE3));
    icoLogo = new Immagine(p, QStringLiteral("icoLogo"), {20, 12, 220, 56}, Disegni::logo({220, 56}));
    icoMano = new Immagine(p, QStringLiteral("icoMano"), {627, 18, 44, 44}, Disegni::mano(44));
    // Pictures let the pointer through to the background, which empties the status text.
    for (QWidget *w : {static_cast<QWidget *>(icoLogo), static_cast<QWidget *>(icoMano)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Each picture button sends its hint to panInfo, where it stays until the pointer moves over
    // the background.
    auto pulsanteFigura = [&](const char *nome, int x, const QPixmap &figura, const QString &nomeAccessibile,
                              const QString &suggerimento) {
        auto *b =
            new PulsanteFigura(p, QString::fromLatin1(nome), {x, 18, 44, 44}, figura, nomeAccessibile, suggerimento);
        connect(b, &PulsanteFigura::suggerisci, panInfo, &QLabel::setText);
        return b;
    };
    cmdEsporta =
        pulsanteFigura("cmdEsporta", 679, Disegni::strumento(Disegni::Strumento::Esporta, {44, 44}),
                       QStringLiteral("Esporta"), QStringLiteral("Esporta l'archivio in formato Microsoft Excel."));
    cmdGuida = pulsanteFigura("cmdGuida", 727, Disegni::icona(Disegni::Icona::Guida, 44), QStringLiteral("Guida"),
                              QStringLiteral("Visualizza la pagina della guida sensibile al contesto."));
    cmdEsci = pulsanteFigura("cmdEsci", 775, Disegni::icona(Disegni::Icona::Esci, 44), QStringLiteral("Esci"),
                             QStringLiteral("Esci da questo ambiente di lavoro."));
    connect(cmdEsporta, &QAbstractButton::clicked, this, &TfrmExpDVD::cmdEsportaClick);
    connect(cmdGuida, &QAbstractButton::clicked, this, &TfrmExpDVD::cmdGuidaClick);
    connect(cmdEsci, &QAbstractButton::clicked, this, &TfrmExpDVD::cmdEsciClick);
}

void TfrmExpDVD::buildGriglia(QWidget *p) {
    grdRecords = new QTableView(p);
    grdRecords->setObjectName(QStringLiteral("grdRecords"));
    grdRecords->setGeometry(8, 80, 821, 409);
    grdRecords->setAccessibleName(QStringLiteral("Schede in archivio"));
    // Tab leaves the grid for the next control; the arrow keys move between cells.
    grdRecords->setTabKeyNavigation(false);
    grdRecords->setFont(carattere(QStringLiteral("Tahoma"), 10));
    grdRecords->setModel(m_modello);
    grdRecords->setAlternatingRowColors(true);
    grdRecords->setWordWrap(false);
    grdRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRecords->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdRecords->setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: #EEF3F8; "
                                             "color: black; }"));
    // Fixed row heights let the view place any of many rows without measuring them.
    QHeaderView *righe = grdRecords->verticalHeader();
    righe->hide();
    righe->setSectionResizeMode(QHeaderView::Fixed);
    righe->setMinimumSectionSize(1);
    righe->setDefaultSectionSize(21);
    QHeaderView *colonne = grdRecords->horizontalHeader();
    colonne->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    colonne->setSectionResizeMode(QHeaderView::Interactive);
    // Column 0 holds the record number; column c takes its width from kColonne entry c - 1.
    grdRecords->setColumnWidth(0, 60);
    for (int c = 1; c < ModelloSchede::kColonne; ++c)
        grdRecords->setColumnWidth(c, Esportazione::kColonne[std::size_t(c - 1)].larghezzaGriglia);
    // Hovering the grid also clears the status text, through eventFilter.
    grdRecords->viewport()->setMouseTracking(true);
    grdRecords->viewport()->installEventFilter(this);
}

void TfrmExpDVD::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // Only shows the program asks for reload the grid; a spontaneous show, such as after
    // minimising, keeps the grid and anything typed.
    if (!e->spontaneous())
        FormShow();
}

void TfrmExpDVD::FormShow() {
    subRiempiGriglia(Testo::subTrim(m_percorso));
}

// On failure the model is already empty; the message adds the model's reason to kNonLetta.
void TfrmExpDVD::subRiempiGriglia(const QString &percorso) {
    m_modello->carica(percorso);
    if (!m_modello->errore().isEmpty())
        subErrore(kNonLetta + m_modello->errore(), this);
}

void TfrmExpDVD::FormMouseMove() {
    panInfo->clear();
}

bool TfrmExpDVD::eventFilter(QObject *o, QEvent *e) {
    // Only mouse moves over the window, its container or the grid's viewport clear the text; every
    // event still reaches the base filter.
    if (e->type() == QEvent::MouseMove && (o == this || o == panContainer() || o == grdRecords->viewport()))
        FormMouseMove();
    return FinestraBase::eventFilter(o, e);
}

bool TfrmExpDVD::subScriviFile() {
    // A cell still being typed into counts as typed.
    const QModelIndex corrente = grdRecords->currentIndex();
    if (QWidget *editor = corrente.isValid() ? grdRecords->indexWidget(corrente) : nullptr)
        grdRecords->itemDelegateForIndex(corrente)->setModelData(editor, m_modello, corrente);

    const int righe = m_modello->rowCount();
    // Shown only when the export lasts: a large collection takes more than a moment.
    QProgressDialog avanzamento(QStringLiteral("Esportazione delle schede in corso..."), QString(), 0, righe, this);
    avanzamento.setWindowTitle(windowTitle());
    avanzamento.setWindowModality(Qt::WindowModal);
    avanzamento.setMinimumDuration(500);
    avanzamento.setAutoClose(false);
    avanzamento.setAutoReset(false);
    avanzamento.setValue(0);

    Esportazione::Scrittore scrittore(Percorsi::percorsoEsportazione());
    bool ok = scrittore.inizia();
    std::array<QByteArray, 20> appoggio;
    // Writing stops at the first row that fails. Progress moves every 512 rows: a 1300-row export
    // shows 512 and 1024, then 1300 after the loop.
    for (int r = 0; ok && r < righe; ++r) {
        ok = scrittore.rigaGrezza(m_modello->celle(r, &appoggio));
        if ((r + 1) % kPassoAvanzamento == 0)
            avanzamento.setValue(r + 1);
    }
    // Nothing replaces the old file unless every byte was written.
    ok = scrittore.termina() && ok;
    avanzamento.setValue(righe);
    return ok;
}

void TfrmExpDVD::cmdEsportaClick() {
    // A grid that could not be read is never exported: the file would say the collection is empty.
    if (!m_modello->errore().isEmpty()) {
        subErrore(kNonLetta + m_modello->errore(), this);
        return;
    }
    if (!subChiedi(kDomanda, this))
        return;
    bool scritto = false;
    // When eseguiProtetto reports failure, the function returns with nothing more shown here.
    if (!eseguiProtetto(
            this, kNonEsportata, [&] { scritto = subScriviFile(); }, true))
        return;
    // The writer returned false: the previous export file is left in place.
    if (!scritto) {
        subMostra(kNonEsportata, this);
        return;
    }
    if (subChiedi(kEsportata, this))
        TMisc::Open(u'"' + Percorsi::percorsoEsportazione() + u'"');
}

void TfrmExpDVD::cmdGuidaClick() {
    // Help opens as a modal window on the export topic.
    apriModale<TfrmGuida>(this, Guida::Argomento::Esportazione);
}

void TfrmExpDVD::cmdEsciClick() {
    close();
}
