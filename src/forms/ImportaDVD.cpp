#include "ImportaDVD.h"

#include "AvvisiImporta.h"
#include "Catalogo.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "DisegniElenco.h"
#include "DisegniImporta.h"
#include "Esportazione.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <new>

namespace {
// Preview columns: the 20 exported fields, then whether a poster comes with the record.
constexpr int kColonneAnteprima = 21;
// Progress is looked at every so many records.
constexpr qint64 kOgni = 256;
// Warnings the summary shows; "Mostra dettagli" shows them all.
constexpr int kAvvisiNelRiepilogo = 8;
const QColor kRosso(0xC0, 0x00, 0x00);

// On a screen too low for the whole window (a 1920 × 1080 screen at scale 2 leaves 540 points) the two tables
// are shorter and the hint under the destination goes, so that the buttons stay in view.
bool schermoBasso(const QWidget *proprietario) {
    const QScreen *s = proprietario ? proprietario->screen() : QGuiApplication::primaryScreen();
    return s && s->availableGeometry().height() < 700;
}
constexpr int kMenoAnteprima = 70;
constexpr int kMenoMappatura = 60;
int menoAnteprima(bool bassa) {
    return bassa ? kMenoAnteprima : 0;
}
int menoTutto(bool bassa) {
    return bassa ? kMenoAnteprima + kMenoMappatura : 0;
}

} // namespace

int ModelloAnteprima::rowCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : static_cast<int>(m_anteprima.schede.size());
}

int ModelloAnteprima::columnCount(const QModelIndex &padre) const {
    return padre.isValid() ? 0 : kColonneAnteprima;
}

QVariant ModelloAnteprima::data(const QModelIndex &indice, int ruolo) const {
    if (!indice.isValid() || (ruolo != Qt::DisplayRole && ruolo != Qt::AccessibleTextRole))
        return {};
    if (indice.column() == kColonneAnteprima - 1)
        return m_anteprima.conLocandina.value(indice.row()) ? QStringLiteral("sì") : QString();
    return m_anteprima.schede[indice.row()].campo(Esportazione::kColonne[std::size_t(indice.column())].campo);
}

QVariant ModelloAnteprima::headerData(int sezione, Qt::Orientation verso, int ruolo) const {
    if (ruolo != Qt::DisplayRole)
        return {};
    if (verso == Qt::Vertical)
        return sezione + 1;
    if (sezione == kColonneAnteprima - 1)
        return QStringLiteral("Locandina");
    return Catalogo::intestazione(Esportazione::kColonne[std::size_t(sezione)].campo);
}

void ModelloAnteprima::imposta(const Importazione::Anteprima &anteprima) {
    beginResetModel();
    m_anteprima = anteprima;
    endResetModel();
}

TfrmImportaDVD::TfrmImportaDVD(QWidget *proprietario, const QString &collezioneProposta, std::optional<bool> bassa)
    : FinestraBase(QStringLiteral("frmImportaDVD"), QStringLiteral(" Importa schede"),
                   {900, 640 - menoTutto(bassa.value_or(schermoBasso(proprietario)))}, Presentazione::Fissa,
                   {880, 620 - menoTutto(bassa.value_or(schermoBasso(proprietario)))}, QColor(0xEB, 0xE9, 0xE9),
                   Colori::claWhite, proprietario),
      m_bassa(bassa.value_or(schermoBasso(proprietario))) {
    QWidget *p = panContainer();
    const int a = menoAnteprima(m_bassa), ab = menoTutto(m_bassa);
    // The look of the other secondary windows: a white panel, the steel-blue band with the logo and the
    // window's name, blue captions in Verdana.
    new Rettangolo(p, QStringLiteral("shpSfondo"), p->rect(), Colori::claWhite, QColor(), QColor(0xC8, 0xD6, 0xE3));
    new Rettangolo(p, QStringLiteral("shpLogo"), {16, 12, 848, 60}, Colori::claSteelblue, QColor(0xA8, 0xCA, 0xE5));
    new Immagine(p, QStringLiteral("icoLogo"), {16, 12, 250, 60}, Disegni::logo({250, 60}));
    const QLabel *titolo =
        etichetta(p, QStringLiteral("lblTitolo"), QStringLiteral("Importa schede"), {576, 12, 272, 60},
                  carattere(QStringLiteral("Verdana"), 16, true), Colori::claWhite, Qt::AlignRight | Qt::AlignVCenter);
    // The start screen's picture of the import, just before the title.
    const int inizioTitolo = 848 - titolo->fontMetrics().horizontalAdvance(titolo->text());
    new Immagine(p, QStringLiteral("icoImporta"), {inizioTitolo - 60, 18, 48, 48}, Disegni::illustrazioneImporta(48));
    const QFont testo = carattere(QStringLiteral("Verdana"), 9);
    const QFont titoletto = carattere(QStringLiteral("Verdana"), 9, true);

    lblFile = etichetta(p, QStringLiteral("lblFile"), QStringLiteral("File da importare:"), {28, 86, 150, 28},
                        titoletto, Colori::blu);
    txtFile = new QLineEdit(p);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setGeometry(180, 86, 552, 28);
    txtFile->setFont(testo);
    txtFile->setPlaceholderText(QStringLiteral("Percorso del file, oppure Scegli..."));
    stileCampo(txtFile);
    didascalia(lblFile, txtFile);
    btnScegli = pulsante(p, QStringLiteral("btnScegli"), QStringLiteral("Scegli..."), {744, 83, 108, 34});
    QStringList nomiFormati;
    for (const Importazione::Formato &f : Importazione::formati())
        nomiFormati.append(f.nomeItaliano());
    m_testoFormati = QStringLiteral("Formati: ") + nomiFormati.join(QStringLiteral(", ")) + u'.';
    lblFormato = etichetta(p, QStringLiteral("lblFormato"), m_testoFormati, {180, 118, 672, 22}, testo,
                           QColor(0x33, 0x33, 0x33));

    lblAnteprima =
        etichetta(p, QStringLiteral("lblAnteprima"), QStringLiteral("Le prime 20 schede come saranno salvate:"),
                  {28, 146, 600, 22}, titoletto, Colori::blu);
    m_modello = new ModelloAnteprima(this);
    grdAnteprima = new QTableView(p);
    grdAnteprima->setObjectName(QStringLiteral("grdAnteprima"));
    grdAnteprima->setGeometry(28, 170, 824, 200 - a);
    grdAnteprima->setModel(m_modello);
    grdAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Disegni::aspettoVista(grdAnteprima);
    grdAnteprima->verticalHeader()->setDefaultSectionSize(21);
    grdAnteprima->horizontalHeader()->setDefaultSectionSize(160);
    // One Tab stop: the arrows move through the cells, Tab goes on to the next control.
    grdAnteprima->setTabKeyNavigation(false);
    didascalia(lblAnteprima, grdAnteprima);

    lblMappatura =
        etichetta(p, QStringLiteral("lblMappatura"), QStringLiteral("Colonne del file e campi della scheda:"),
                  {28, 380 - a, 400, 22}, titoletto, Colori::blu);
    grdMappatura = new QTableWidget(0, 2, p);
    grdMappatura->setObjectName(QStringLiteral("grdMappatura"));
    grdMappatura->setGeometry(28, 404 - a, 420, 188 - (ab - a));
    grdMappatura->setHorizontalHeaderLabels({QStringLiteral("Colonna del file"), QStringLiteral("Campo della scheda")});
    Disegni::aspettoVista(grdMappatura);
    grdMappatura->horizontalHeader()->setStretchLastSection(true);
    grdMappatura->horizontalHeader()->setDefaultSectionSize(180);
    grdMappatura->verticalHeader()->hide();
    grdMappatura->verticalHeader()->setDefaultSectionSize(26);
    grdMappatura->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMappatura->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMappatura->setTabKeyNavigation(false);
    didascalia(lblMappatura, grdMappatura);

    lblCollezione =
        etichetta(p, QStringLiteral("lblCollezione"), QStringLiteral("Collezione di destinazione (esistente o nuova):"),
                  {468, 380 - a, 384, 22}, titoletto, Colori::blu);
    cmbCollezione = new QComboBox(p);
    cmbCollezione->setObjectName(QStringLiteral("cmbCollezione"));
    cmbCollezione->setGeometry(468, 404 - a, 384, 28);
    cmbCollezione->setFont(testo);
    cmbCollezione->setEditable(true);
    cmbCollezione->setInsertPolicy(QComboBox::NoInsert);
    for (const QString &file : Percorsi::elencaCollezioni(Percorsi::cartellaProgramma()))
        cmbCollezione->addItem(QFileInfo(file).fileName().chopped(4));
    cmbCollezione->setCurrentText(collezioneProposta);
    didascalia(lblCollezione, cmbCollezione);
    chkDoppioni = new QCheckBox(QStringLiteral("Unisci le righe ripetute e salta i film già presenti"), p);
    chkDoppioni->setObjectName(QStringLiteral("chkDoppioni"));
    chkDoppioni->setToolTip(QStringLiteral("Lo stesso film ha stesso titolo, regista e anno. Di due righe ripetute "
                                           "nel file resta la più completa, con i campi vuoti presi dall'altra; "
                                           "i film già nella collezione restano come sono."));
    chkDoppioni->setAccessibleDescription(chkDoppioni->toolTip());
    chkDoppioni->setGeometry(468, 440 - a, 384, 26);
    chkDoppioni->setFont(testo);
    lblSpiega = etichetta(p, QStringLiteral("lblSpiega"),
                          QStringLiteral("Ogni colonna del file va nel campo scelto accanto; «(non importare)» la "
                                         "tralascia. Invio su una colonna apre l'elenco dei campi."),
                          {468, 478 - a, 384, 54}, testo, QColor(0x55, 0x55, 0x55), Qt::AlignLeft | Qt::AlignTop);
    lblSpiega->setWordWrap(true);
    // Said to assistive technology and under the pointer too, as a low screen has no room for it.
    grdMappatura->setAccessibleDescription(lblSpiega->text());
    grdMappatura->setToolTip(lblSpiega->text());
    lblSpiega->setVisible(!m_bassa);

    btnImporta = pulsante(p, QStringLiteral("btnImporta"), QStringLiteral("Importa"), {620, 558 - ab, 112, 34});
    btnChiudi = pulsante(p, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), {744, 558 - ab, 108, 34});
    // In the place of "Importa" while the file is read: there is nothing to import before it is read.
    btnAnnullaLettura =
        pulsante(p, QStringLiteral("btnAnnullaLettura"), QStringLiteral("Annulla lettura"), {584, 558 - ab, 148, 34});
    btnAnnullaLettura->setToolTip(QStringLiteral("Smette di leggere il file (anche Esc)."));
    btnAnnullaLettura->hide();
    btnDettagli =
        pulsante(p, QStringLiteral("btnDettagli"), QStringLiteral("Mostra dettagli"), {460, 558 - ab, 148, 34});
    btnDettagli->setToolTip(QStringLiteral("Mostra tutti gli avvisi dell'ultima importazione."));
    btnDettagli->hide();
    lblCampiDoppi = etichetta(p, QStringLiteral("lblCampiDoppi"), QString(), {468, m_bassa ? 470 - a : 533, 384, 22},
                              testo, kRosso);
    lblCampiDoppi->hide();
    Disegni::aspettoPulsante(btnScegli);
    Disegni::aspettoPulsante(btnImporta, true);
    Disegni::aspettoPulsante(btnChiudi);
    Disegni::aspettoPulsante(btnAnnullaLettura);
    Disegni::aspettoPulsante(btnDettagli);
    btnScegli->setToolTip(QStringLiteral("Sceglie il file da importare."));
    btnImporta->setToolTip(QStringLiteral("Aggiunge le schede del file alla collezione di destinazione."));
    btnChiudi->setToolTip(QStringLiteral("Chiude la finestra."));
    // Enter presses the button that has the focus.
    for (QPushButton *b : {btnScegli, btnImporta, btnAnnullaLettura, btnDettagli, btnChiudi})
        b->setAutoDefault(true);

    connect(txtFile, &QLineEdit::editingFinished, this, &TfrmImportaDVD::txtFileFine);
    // Enter on a column of the mapping opens its field's list; a drop-down taking the focus takes its row.
    connect(grdMappatura, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        subVaiAMappatura(i.row(), 1);
        if (auto *c = qobject_cast<QComboBox *>(grdMappatura->cellWidget(i.row(), 1)))
            c->showPopup();
    });
    connect(grdMappatura, &QTableWidget::currentCellChanged, this, [this](int riga, int colonna) {
        if (colonna == 1 && grdMappatura->hasFocus())
            if (QWidget *scelta = grdMappatura->cellWidget(riga, 1))
                scelta->setFocus(Qt::OtherFocusReason);
    });
    connect(btnScegli, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnScegliClick);
    connect(btnImporta, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnImportaClick);
    connect(btnChiudi, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnChiudiClick);
    connect(btnAnnullaLettura, &QAbstractButton::clicked, this, &TfrmImportaDVD::subAnnullaLettura);
    connect(btnDettagli, &QAbstractButton::clicked, this, &TfrmImportaDVD::btnDettagliClick);
    btnScegli->setFocus();
}

TfrmImportaDVD::~TfrmImportaDVD() {
    // A read dropped but still running posts to this window: it must end first, told to stop at once.
    if (m_annullaLettura)
        *m_annullaLettura = true;
    m_lettori.waitForDone();
}

void TfrmImportaDVD::keyPressEvent(QKeyEvent *e) {
    // Escape while the file is read stops the read; the window stays.
    if (inLettura() && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        subAnnullaLettura();
        return;
    }
    FinestraBase::keyPressEvent(e);
}

void TfrmImportaDVD::closeEvent(QCloseEvent *e) {
    subAnnullaLettura();
    FinestraBase::closeEvent(e);
}

bool TfrmImportaDVD::focusNextPrevChild(bool avanti) {
    // The window's own order, so Tab never walks into the mapping's drop-downs one by one nor wraps inside a table.
    const QWidget *fermate[] = {txtFile,     btnScegli,   grdAnteprima, grdMappatura,      cmbCollezione,
                                chkDoppioni, btnDettagli, btnImporta,   btnAnnullaLettura, btnChiudi};
    constexpr int n = int(std::size(fermate));
    const QWidget *f = focusWidget();
    int i = 0;
    while (i < n && f != fermate[i] && !fermate[i]->isAncestorOf(f))
        ++i;
    if (i == n)
        return FinestraBase::focusNextPrevChild(avanti);
    for (int passo = 1; passo < n; ++passo) {
        auto *w = const_cast<QWidget *>(fermate[(i + (avanti ? passo : n - passo)) % n]);
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool TfrmImportaDVD::eventFilter(QObject *o, QEvent *e) {
    auto *scelta = qobject_cast<QComboBox *>(o);
    if (!scelta || scelta->parentWidget() != grdMappatura->viewport())
        return FinestraBase::eventFilter(o, e);
    // The wheel over a drop-down nobody is working in scrolls the table: a mapping never changes by chance.
    if (e->type() == QEvent::Wheel && !scelta->hasFocus()) {
        QApplication::sendEvent(grdMappatura->viewport(), e);
        return true;
    }
    if (e->type() != QEvent::KeyPress || scelta->view()->isVisible())
        return FinestraBase::eventFilter(o, e);
    const auto *k = static_cast<QKeyEvent *>(e);
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return FinestraBase::eventFilter(o, e);
    const int riga = grdMappatura->indexAt(scelta->geometry().center()).row();
    switch (k->key()) {
    // Up and down go on through the table's rows, as they do on the column names.
    case Qt::Key_Up:
        subVaiAMappatura(riga - 1, 1);
        return true;
    case Qt::Key_Down:
        subVaiAMappatura(riga + 1, 1);
        return true;
    case Qt::Key_Left:
        subVaiAMappatura(riga, 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        scelta->showPopup();
        return true;
    default:
        return FinestraBase::eventFilter(o, e);
    }
}

void TfrmImportaDVD::subVaiAMappatura(int riga, int colonna) {
    if (riga < 0 || riga >= grdMappatura->rowCount())
        return;
    grdMappatura->setCurrentCell(riga, colonna);
    grdMappatura->scrollToItem(grdMappatura->item(riga, 0));
    QWidget *scelta = grdMappatura->cellWidget(riga, 1);
    if (colonna == 1 && scelta)
        scelta->setFocus(Qt::OtherFocusReason);
    else
        grdMappatura->setFocus(Qt::OtherFocusReason);
}

void TfrmImportaDVD::subInformaSolo(TipoMessaggio tipo, const QString &testo) {
    subMessaggio(tipo, PulsantiMessaggio::Ok, testo, this);
}

Importazione::Opzioni TfrmImportaDVD::opzioni() const {
    Importazione::Opzioni o;
    o.formato = m_formato;
    o.mappa = m_mappa;
    o.saltaDoppioni = chkDoppioni->isChecked();
    return o;
}

void TfrmImportaDVD::btnScegliClick() {
    DialogoFile d;
    d.titolo = QStringLiteral("Scegli il file da importare");
    QStringList modelli;
    for (const Importazione::Formato &f : Importazione::formati())
        modelli += f.filtri();
    d.filtro = QStringLiteral("Elenchi e collezioni|") + modelli.join(u';') + QStringLiteral("|Tutti i file|*.*");
    const QString scelto = subScegliFile(d, this);
    if (scelto.isEmpty())
        return;
    txtFile->setText(QDir::toNativeSeparators(scelto));
    subCaricaFile(scelto);
}

void TfrmImportaDVD::txtFileFine() {
    if (txtFile->text() == m_letto)
        return;
    QString percorso = txtFile->text().trimmed();
    // A path pasted from a file manager may come quoted or as an address.
    if (percorso.size() >= 2 && percorso.startsWith(u'"') && percorso.endsWith(u'"'))
        percorso = percorso.mid(1, percorso.size() - 2).trimmed();
    if (percorso.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        percorso = QUrl(percorso).toLocalFile();
    subCaricaFile(QDir::fromNativeSeparators(percorso));
}

void TfrmImportaDVD::subCaricaFile(const QString &percorso) {
    // Remembered before any message: the box taking the focus must not read the field a second time.
    m_letto = txtFile->text();
    m_sorgente = percorso;
    m_mappa.clear();
    if (percorso.isEmpty()) {
        m_formato = Importazione::Formato::Automatico;
        m_modello->imposta({});
        lblFormato->setText(m_testoFormati);
        btnImporta->setEnabled(true);
        subRiempiMappatura();
    } else {
        // The mapping empties at once: the columns of the file read before are not this file's.
        subRiempiMappatura();
        subAggiornaAnteprima(true);
    }
}

void TfrmImportaDVD::subAggiornaAnteprima(bool riconoscere) {
    // A read under way is for a file or a mapping now left behind.
    subAnnullaLettura();
    m_annullaLettura = std::make_shared<std::atomic<bool>>(false);
    const quint64 numero = ++m_numeroLettura;
    Importazione::Opzioni o = opzioni();
    const QString sorgente = m_sorgente;
    // The worker touches no widget: it reads with copies and posts its result back to this window, which keeps the
    // result only when it is still the latest read.
    m_lettori.start([this, numero, sorgente, o, riconoscere, annulla = m_annullaLettura]() mutable {
        auto esito = std::make_shared<Lettura>();
        o.annulla = annulla.get();
        try {
            if (riconoscere)
                o.formato = Importazione::riconosci(sorgente);
            esito->formato = o.formato;
            esito->anteprima = Importazione::anteprima(sorgente, o);
        } catch (const ErroreCinarca &e) {
            esito->errore = QString::fromUtf8(e.what());
        } catch (const std::bad_alloc &) {
            esito->errore = QStringLiteral("Memoria insufficiente per leggere il file.");
        } catch (...) {
            // Nothing may leave a pool's task: it would end the program.
            esito->errore = QStringLiteral("Impossibile leggere il file: errore inatteso.");
        }
        QMetaObject::invokeMethod(
            this,
            [this, numero, esito] {
                if (numero != m_numeroLettura || !m_ciclo)
                    return;
                m_lettura = esito;
                m_ciclo->quit();
            },
            Qt::QueuedConnection);
    });
    lblFormato->setText(QStringLiteral("Lettura del file..."));
    const bool focoSuImporta = btnImporta->hasFocus();
    btnImporta->hide();
    // Its place is taken by "Annulla lettura" for the while.
    btnDettagli->hide();
    btnAnnullaLettura->show();
    if (focoSuImporta)
        btnAnnullaLettura->setFocus();
    // The window answers while the file is read; the caller goes on once the preview is there, as a person
    // expects after choosing a file. A read started meanwhile (another file, another field) ends this loop.
    QEventLoop ciclo;
    m_ciclo = &ciclo;
    m_lettura.reset();
    ciclo.exec();
    if (m_ciclo == &ciclo)
        m_ciclo = nullptr;
    if (numero != m_numeroLettura)
        return; // overtaken by another read: that one shows its own result
    const bool focoSuAnnulla = btnAnnullaLettura->hasFocus();
    btnAnnullaLettura->hide();
    btnImporta->show();
    btnDettagli->setVisible(m_resoconto && m_resoconto->numeroAvvisi > kAvvisiNelRiepilogo);
    if (focoSuAnnulla)
        btnImporta->setFocus();
    const std::shared_ptr<Lettura> esito = std::exchange(m_lettura, nullptr);
    if (!esito) {
        if (riconoscere) {
            // Cancelled before anything of the file was known: it is as if none was chosen.
            m_modello->imposta({});
            lblFormato->setText(QStringLiteral("Lettura annullata: scegliere di nuovo il file per leggerlo."));
            m_sorgente.clear();
            btnImporta->setEnabled(true);
        } else {
            lblFormato->setText(QStringLiteral("Lettura annullata: l'anteprima non segue l'ultima scelta dei campi."));
        }
        return;
    }
    if (riconoscere)
        m_formato = esito->formato;
    if (esito->anteprima) {
        const Importazione::Anteprima &a = *esito->anteprima;
        m_modello->imposta(a);
        lblFormato->setText(QStringLiteral("Formato riconosciuto: ") + a.descrizione + u'.');
        btnImporta->setEnabled(true);
        // The file's columns and their fields, when the format has columns.
        if (m_mappa.isEmpty()) {
            for (qsizetype i = 0; i < a.colonne.size(); ++i)
                m_mappa.append({a.colonne[i], a.mappatura.value(i, -1)});
            subRiempiMappatura();
        }
    } else {
        m_modello->imposta({});
        lblFormato->setText(QStringLiteral("File non importabile."));
        btnImporta->setEnabled(false);
        subInformaSolo(TipoMessaggio::Errore, esito->errore);
    }
}

void TfrmImportaDVD::subAnnullaLettura() {
    // The read itself stops at its next block; nothing waits for it here.
    if (m_annullaLettura)
        *m_annullaLettura = true;
    if (!m_ciclo)
        return;
    m_lettura.reset();
    QEventLoop *ciclo = std::exchange(m_ciclo, nullptr);
    ciclo->quit();
}

void TfrmImportaDVD::subRiempiMappatura() {
    grdMappatura->setRowCount(static_cast<int>(m_mappa.size()));
    for (int r = 0; r < m_mappa.size(); ++r) {
        auto *nome = new QTableWidgetItem(m_mappa[r].first);
        grdMappatura->setItem(r, 0, nome);
        auto *scelta = new QComboBox(grdMappatura);
        scelta->setObjectName(QStringLiteral("cmbCampo%1").arg(r + 1));
        // The wheel changes it only once it has the focus (see eventFilter).
        scelta->setFocusPolicy(Qt::StrongFocus);
        scelta->installEventFilter(this);
        scelta->setAccessibleName(QStringLiteral("Campo per la colonna ") + m_mappa[r].first);
        scelta->addItem(QStringLiteral("(non importare)"), -1);
        // The attachment fields are past the catalogue's text fields: they go by their name in the layout.
        for (int c = 0; c < kNumeroCampi; ++c)
            scelta->addItem(c < static_cast<int>(Catalogo::kVoci.size()) ? Catalogo::intestazione(campoN(c))
                                                                         : Catalogo::nomeNeiMessaggi(campoN(c)),
                            c);
        scelta->setCurrentIndex(scelta->findData(m_mappa[r].second));
        connect(scelta, &QComboBox::currentIndexChanged, this, [this, r, scelta] {
            m_mappa[r].second = scelta->currentData().toInt();
            subSegnaCampiDoppi();
            subAggiornaAnteprima();
        });
        grdMappatura->setCellWidget(r, 1, scelta);
    }
    if (!m_mappa.isEmpty())
        grdMappatura->setCurrentCell(0, 0);
    lblMappatura->setVisible(!m_mappa.isEmpty());
    lblSpiega->setVisible(!m_mappa.isEmpty() && !m_bassa);
    grdMappatura->setVisible(!m_mappa.isEmpty());
    subSegnaCampiDoppi();
}

QStringList TfrmImportaDVD::subSegnaCampiDoppi() {
    QStringList doppi, righe;
    for (int r = 0; r < m_mappa.size(); ++r) {
        QStringList colonne;
        if (m_mappa[r].second >= 0)
            for (const auto &[colonna, campo] : std::as_const(m_mappa))
                if (campo == m_mappa[r].second)
                    colonne.append(colonna);
        const bool doppio = colonne.size() > 1;
        auto *scelta = qobject_cast<QComboBox *>(grdMappatura->cellWidget(r, 1));
        if (!scelta)
            continue;
        const QString nomeCampo = scelta->currentText();
        const QString nota =
            doppio ? QStringLiteral("Campo scelto per più colonne: %1 (%2).").arg(nomeCampo, colonne.join(u", "))
                   : QString();
        scelta->setStyleSheet(doppio ? QStringLiteral("QComboBox { color: #C00000; }") : QString());
        scelta->setToolTip(nota);
        scelta->setAccessibleDescription(nota);
        if (QTableWidgetItem *nome = grdMappatura->item(r, 0)) {
            nome->setForeground(doppio ? QBrush(kRosso) : QBrush());
            nome->setToolTip(nota);
        }
        if (doppio && !doppi.contains(nomeCampo)) {
            doppi.append(nomeCampo);
            righe.append(QStringLiteral("«%1»: colonne %2").arg(nomeCampo, colonne.join(QStringLiteral(", "))));
        }
    }
    lblCampiDoppi->setText(QStringLiteral("Campo scelto per più colonne: ") + doppi.join(QStringLiteral(", ")) + u'.');
    lblCampiDoppi->setAccessibleName(lblCampiDoppi->text());
    lblCampiDoppi->setVisible(!doppi.isEmpty() && grdMappatura->isVisibleTo(this));
    return righe;
}

void TfrmImportaDVD::btnDettagliClick() {
    if (!m_resoconto)
        return;
    QStringList tutti;
    try {
        tutti = m_resoconto->tuttiGliAvvisi();
    } catch (const ErroreCinarca &e) {
        subInformaSolo(TipoMessaggio::Errore, QString::fromUtf8(e.what()));
        return;
    }
    TfrmAvvisiImporta finestra(this, tutti);
    mostraModale(&finestra);
    btnDettagli->setFocus();
}

void TfrmImportaDVD::btnImportaClick() {
    if (m_sorgente.isEmpty()) {
        subInformaSolo(TipoMessaggio::Avviso, QStringLiteral("Scegliere prima il file da importare."));
        btnScegli->setFocus();
        return;
    }
    const QString nome = Testo::subTrim(cmbCollezione->currentText());
    static const QString kVietati = QStringLiteral("\\/:*?\"<>|");
    if (nome.isEmpty() || std::any_of(nome.cbegin(), nome.cend(), [](QChar c) { return kVietati.contains(c); })) {
        subInformaSolo(TipoMessaggio::Avviso,
                       QStringLiteral("Indicare il nome della collezione in cui importare le schede (senza i "
                                      "caratteri \\ / : * ? \" < > |)."));
        cmbCollezione->setFocus();
        return;
    }
    // Two columns into one field: one of them would be lost or mixed, which the person may not have meant.
    if (const QStringList doppi = subSegnaCampiDoppi(); !doppi.isEmpty()) {
        const Risposta r = subMessaggio(
            TipoMessaggio::Conferma, PulsantiMessaggio::SiNo,
            QStringLiteral("Campi scelti per più colonne del file:\r\n%1\r\n\r\nSi vuole importare lo stesso?")
                .arg(doppi.join(QStringLiteral("\r\n"))),
            this, Risposta::No);
        if (r != Risposta::Si) {
            grdMappatura->setFocus();
            return;
        }
    }
    const QString percorso = Percorsi::percorsoCollezione(nome);
    Importazione::Opzioni o = opzioni();
    m_resoconto.reset();
    btnDettagli->hide();
    QProgressDialog avanzamento(QStringLiteral("Importazione delle schede in corso..."), QStringLiteral("Annulla"), 0,
                                0, this);
    avanzamento.setWindowTitle(QStringLiteral(" Importa schede"));
    avanzamento.setObjectName(QStringLiteral("dlgAvanzamento"));
    avanzamento.setWindowModality(Qt::WindowModal);
    avanzamento.setMinimumDuration(0);
    avanzamento.reset();
    QElapsedTimer tempo;
    tempo.start();
    // Shown only for an import longer than half a second.
    o.avanzamento = [&](qint64 lette) {
        if (lette % kOgni == 0) {
            if (!avanzamento.isVisible() && tempo.elapsed() > 500)
                avanzamento.show();
            avanzamento.setLabelText(QStringLiteral("Importazione delle schede in corso: %1 lette...").arg(lette));
            QApplication::processEvents();
        }
        return !avanzamento.wasCanceled();
    };
    try {
        if (!o.saltaDoppioni) {
            Importazione::Opzioni prova = o;
            prova.prova = true;
            const Importazione::Resoconto r = Importazione::importa(m_sorgente, percorso, prova);
            // The two counts apart: rows repeated inside the file, films already in the collection. Yes, the
            // first and the answer Enter gives, merges the one and leaves out the other; No imports every row;
            // Cancel imports nothing.
            QStringList quali;
            if (r.ripetute > 0)
                quali << (r.ripetute == 1 ? QStringLiteral("1 riga ripetuta nel file")
                                          : QStringLiteral("%1 righe ripetute nel file").arg(r.ripetute));
            if (r.giaPresenti > 0)
                quali << (r.giaPresenti == 1
                              ? QStringLiteral("1 film già presente nella collezione")
                              : QStringLiteral("%1 film già presenti nella collezione").arg(r.giaPresenti));
            QString domanda;
            if (r.ripetute > 0 && r.giaPresenti > 0)
                domanda = QStringLiteral("Si vuole unire le righe ripetute, tenendo la più completa, e saltare i film "
                                         "già presenti?");
            else if (r.ripetute > 0)
                domanda = QStringLiteral("Si vuole unire le righe ripetute, tenendo la più completa?");
            else
                domanda = QStringLiteral("Si vuole saltarli?");
            const Risposta doppioni =
                quali.isEmpty()
                    ? Risposta::No
                    : subMessaggio(TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla,
                                   quali.join(QStringLiteral("\r\n")) +
                                       QStringLiteral(" (stesso titolo, regista e anno).\r\n\r\n") + domanda,
                                   this);
            if (doppioni == Risposta::Annulla)
                return;
            o.saltaDoppioni = doppioni == Risposta::Si;
        }
        const Importazione::Resoconto r = Importazione::importa(m_sorgente, percorso, o);
        avanzamento.hide();
        m_importate = r.importate;
        m_percorsoImportato = percorso;
        QString riepilogo = r.riepilogo();
        if (!r.avvisi.isEmpty())
            riepilogo += QStringLiteral("\r\n\r\n") + r.avvisi.mid(0, kAvvisiNelRiepilogo).join(QStringLiteral("\r\n"));
        const bool altri = r.numeroAvvisi > kAvvisiNelRiepilogo;
        if (altri)
            riepilogo += QStringLiteral("\r\n… e altri %1 avvisi: «Mostra dettagli» li elenca tutti.")
                             .arg(r.numeroAvvisi - kAvvisiNelRiepilogo);
        m_resoconto = r;
        btnDettagli->setVisible(altri);
        subInformaSolo(TipoMessaggio::Informazione, riepilogo);
        // The next key reaches every warning.
        if (altri)
            btnDettagli->setFocus();
    } catch (const ErroreCinarca &e) {
        avanzamento.hide();
        subInformaSolo(TipoMessaggio::Errore, QString::fromUtf8(e.what()));
    }
}

void TfrmImportaDVD::btnChiudiClick() {
    close();
}
