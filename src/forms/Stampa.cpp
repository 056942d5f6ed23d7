/*
 * Prints report documents and previews them, runs the two record-sheet windows that produce such a
 * document, and paints the pictures these windows use. stampaDocumento chooses between a printer
 * and a PDF file, asks the user through a print or save dialog or takes a test answer from
 * cuciture().stampa, then passes the document to Report::stampa or Report::scriviPdf with an
 * optional progress dialog. FinestraAnteprima hosts a QPrintPreviewWidget that repaints through
 * Report::stampa, and a toolbar whose zoom box and actions share the widget's zoom. FinestraScheda
 * fills ModelloScheda's report with the record's texts and poster and passes the result to
 * consegna. The DisegniStampa functions paint scalable icons on transparent pixmaps.
 */
#include "Stampa.h"

#include "Cuciture.h"
#include "Dialoghi.h"
#include "Disegni.h"
#include "Locandina.h"
#include "Messaggi.h"
#include "ModelloScheda.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kStampaFallita = QStringLiteral("Attenzione: la stampa non è andata a buon fine.");
const QString kPdfNonSalvato = QStringLiteral("Attenzione: non è stato possibile salvare il file PDF %1.");
const QString kNonRiuscita =
    QStringLiteral("Attenzione: la visualizzazione dell'anteprima di stampa non è andata a buon fine.\n\r\n\r"
                   "Si consiglia di ridurre le dimensioni della foto.");

// Proposes a file named after the document with .pdf, in the documents folder, or in the home
// folder when that location is empty or missing.
QString pdfProposto(const Report::Documento &d) {
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (cartella.isEmpty() || !QDir(cartella).exists())
        cartella = QDir::homePath();
    return QDir(cartella).filePath(d.nome() + QStringLiteral(".pdf"));
}

} // namespace

Report::Esito stampaDocumento(QWidget *padre, const Report::Documento &documento, bool avanzamento) {
    using Report::Esito;
    // Full-page mode puts the origin at the paper's corner rather than inside the margins.
    // setFromTo starts the dialog's range as the whole document.
    QPrinter stampante(QPrinter::HighResolution);
    stampante.setDocName(documento.nome());
    stampante.setPageLayout(documento.impaginazione());
    stampante.setFullPage(true);
    stampante.setFromTo(1, documento.pagine());

    QString pdf;
    const auto &risposta = cuciture().stampa;
    // The test hook answers in three states: true confirms, false cancels, and nullopt stands for
    // no printer. Without a hook the value is nullopt as well. A nullopt from a present hook
    // forces PDF output, so the file path below runs as on a machine with no printer.
    const std::optional<bool> rispostaTest = risposta ? risposta(stampante) : std::nullopt;
    // A test's "no printer" holds on a machine that has one.
    if (risposta && !rispostaTest)
        stampante.setOutputFormat(QPrinter::PdfFormat);
    // The dialog step runs when the hook gave a yes or no, or when there is no hook and at least
    // one printer is installed. A hook answer replaces the dialog entirely.
    if (rispostaTest || (!risposta && !QPrinterInfo::availablePrinterNames().isEmpty())) {
        bool confermata;
        if (rispostaTest) {
            confermata = *rispostaTest;
        } else {
            QPrintDialog dialogo(&stampante, padre);
            dialogo.setWindowTitle(QStringLiteral("Stampa"));
            dialogo.setMinMax(1, documento.pagine());
            dialogo.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                               QAbstractPrintDialog::PrintCollateCopies);
            confermata = dialogo.exec() == QDialog::Accepted;
        }
        if (!confermata)
            return Esito::Interrotto;
        // The dialog's print-to-file option can set PDF output with a file name; that name then
        // becomes the target.
        if (stampante.outputFormat() == QPrinter::PdfFormat)
            pdf = stampante.outputFileName();
    }
    // Reached when the output is PDF and no file name came from the dialog step. Cancelling the
    // save dialog ends as Interrotto, like cancelling the print dialog.
    if (pdf.isEmpty() && stampante.outputFormat() == QPrinter::PdfFormat) {
        // No printer: the pages go to a PDF file the person names, as desktops offer.
        DialogoFile d;
        d.tipo = DialogoFile::Tipo::Salva;
        d.titolo = QStringLiteral("Nessuna stampante installata: salva come file PDF");
        d.filtro = QStringLiteral("Documenti PDF (*.pdf)|*.pdf");
        d.nomeProposto = pdfProposto(documento);
        d.estensione = QStringLiteral("pdf");
        d.chiediSovrascrittura = true;
        pdf = subScegliFile(d, padre);
        if (pdf.isEmpty())
            return Esito::Interrotto;
    }

    std::unique_ptr<QProgressDialog> progresso;
    Report::Avanzamento avanza;
    // Only when avanzamento is set; otherwise avanza stays an empty function.
    if (avanzamento) {
        progresso = std::make_unique<QProgressDialog>(QStringLiteral("Stampa in corso..."), QStringLiteral("Annulla"),
                                                      0, documento.pagine(), padre);
        progresso->setWindowTitle(QStringLiteral(" Stampa"));
        progresso->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the work lasts over half a second. With autoClose off it
        // stays until the unique_ptr destroys it when the function returns.
        progresso->setMinimumDuration(500);
        progresso->setAutoClose(false);
        // The lambda captures progresso by reference, and both live until the function returns. It
        // updates the bar and returns false once Annulla has been pressed.
        avanza = [&progresso](int fatte, int totale) {
            progresso->setMaximum(totale);
            progresso->setValue(fatte);
            return !progresso->wasCanceled();
        };
    }

    // The pages the dialog chose, also when they go to a file.
    const QPageRanges scelte = stampante.printRange() == QPrinter::PageRange ? stampante.pageRanges() : QPageRanges();
    // scelte holds the dialog's page ranges only when it chose a range; otherwise an empty
    // QPageRanges is passed to scriviPdf.
    Esito esito;
    if (!pdf.isEmpty()) {
        QString errore;
        esito = Report::scriviPdf(documento, pdf, &errore, avanza, scelte);
        // The PDF error shows the native path, a blank line, then the text scriviPdf put in
        // errore.
        if (esito == Esito::Fallito)
            subErrore(kPdfNonSalvato.arg(QDir::toNativeSeparators(pdf)) + QStringLiteral("\n\r\n\r") + errore, padre);
    } else {
        esito = Report::stampa(documento, &stampante, avanza);
        if (esito == Esito::Fallito)
            subErrore(kStampaFallita, padre);
    }
    return esito;
}

// ---------------------------------------------------------------------------------------------------------
// Preview

namespace {

// Toolbar pictures in the house style: deep blue strokes, a gold accent.
enum class Comando { Stampa, Riduci, Ingrandisci, SchermoIntero, Chiudi };

// Painted at twice the size with a pixel ratio of 2, so the 24-pixel icon stays sharp on dense
// screens; all coordinates below are in 0 to 24 logical units.
QIcon iconaComando(Comando c) {
    const int lato = 24;
    QPixmap pm(lato * 2, lato * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen tratto(Colori::blu, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tratto);
    switch (c) {
    case Comando::Stampa:
        // The printer picture is drawn at 48 pixels into the 24-unit logical square.
        p.drawPixmap(QRect(0, 0, lato, lato), DisegniStampa::stampante({lato * 2, lato * 2}, false));
        break;
    case Comando::Riduci:
    case Comando::Ingrandisci:
        p.setBrush(QColor(0xE8, 0xF1, 0xF8));
        // The magnifier: a lens at (10,10) with radius 7, a thick gold handle toward the corner,
        // and a minus bar. Ingrandisci adds the vertical bar that makes it a plus.
        p.drawEllipse(QPointF(10, 10), 7, 7);
        p.setPen(QPen(Colori::oro, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15.5, 15.5), QPointF(21.5, 21.5));
        p.setPen(tratto);
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
        if (c == Comando::Ingrandisci)
            p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
        break;
    case Comando::SchermoIntero:
        for (const QPointF &a : {QPointF(3, 3), QPointF(21, 3), QPointF(21, 21), QPointF(3, 21)}) {
            // Each bracket's arms point inward from its corner: the corner (3,3) gets arms to
            // (9,3) and (3,9), and (21,21) gets arms to (15,21) and (21,15).
            const double dx = a.x() < 12 ? 6 : -6, dy = a.y() < 12 ? 6 : -6;
            p.drawPolyline(QPolygonF({a + QPointF(dx, 0), a, a + QPointF(0, dy)}));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Colori::oro);
        // A gold square of 6 units fills the centre, from 9 to 15.
        p.drawRect(QRectF(9, 9, 6, 6));
        break;
    case Comando::Chiudi:
        p.setPen(QPen(Colori::blu, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    p.end();
    return QIcon(pm);
}

QAction *comando(QToolBar *barra, const char *nome, Comando c, const QString &testo, const QString &suggerimento,
                 const QKeySequence &tasto) {
    // The action and its tool button get the same object name, so either can be found by it. The
    // button also carries the tooltip as its accessible description.
    QAction *a = barra->addAction(iconaComando(c), testo);
    a->setObjectName(QString::fromLatin1(nome));
    a->setToolTip(suggerimento);
    a->setShortcut(tasto);
    if (QWidget *w = barra->widgetForAction(a)) {
        w->setObjectName(QString::fromLatin1(nome));
        w->setAccessibleDescription(suggerimento);
    }
    return a;
}

// Percentages listed after the two fit entries, in that order.
const int kZoom[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

} // namespace

FinestraAnteprima::FinestraAnteprima(const Report::Documento &documento, QWidget *proprietario)
    : FinestraBase(QStringLiteral("frmAnteprima"), documento.nome(), {1016, 713}, Presentazione::Massimizzata,
                   {1016, 713}, Colori::claSteelblue, Colori::claWhite, proprietario),
      m_documento(documento), m_stampante(new QPrinter(QPrinter::HighResolution)) {
    QWidget *p = panContainer();
    auto *colonna = new QVBoxLayout(p);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    m_barra = new QToolBar(p);
    m_barra->setObjectName(QStringLiteral("barAnteprima"));
    m_barra->setIconSize({24, 24});
    m_barra->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_barra->setFont(carattere(QStringLiteral("Tahoma"), 10));
    m_barra->setAccessibleName(QStringLiteral("Comandi dell'anteprima"));
    m_barra->setStyleSheet(QStringLiteral("QToolBar { background: #EEF3F8; border: none; border-bottom: 1px solid "
                                          "#9DB3C8; padding: 3px; spacing: 6px; }"));
    colonna->addWidget(m_barra);

    m_stampante->setDocName(documento.nome());
    m_stampante->setPageLayout(documento.impaginazione());
    m_stampante->setFullPage(true);
    m_anteprima = new QPrintPreviewWidget(m_stampante.get(), p);
    m_anteprima->setObjectName(QStringLiteral("prvDocumento"));
    m_anteprima->setAccessibleName(QStringLiteral("Anteprima del documento"));
    colonna->addWidget(m_anteprima, 1);
    // Each time the preview needs its pages, Report::stampa renders the whole document into the
    // preview's printer.
    connect(m_anteprima, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *s) { Report::stampa(m_documento, s); });

    QAction *stampa = comando(m_barra, "actStampa", Comando::Stampa, QStringLiteral("Stampa"),
                              QStringLiteral("Stampa il documento"), QKeySequence::Print);
    connect(stampa, &QAction::triggered, this,
            [this] { eseguiProtetto(this, kStampaFallita, [this] { stampaDocumento(this, m_documento); }); });
    m_barra->addSeparator();
    QAction *riduci = comando(m_barra, "actRiduci", Comando::Riduci, QStringLiteral("Riduci"),
                              QStringLiteral("Riduce lo zoom"), QKeySequence::ZoomOut);
    connect(riduci, &QAction::triggered, m_anteprima, [this] { m_anteprima->zoomOut(); });
    m_zoom = new QComboBox(m_barra);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setEditable(true);
    // NoInsert keeps typed values out of the list; scegliZoom reads them from the edit text
    // instead.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setMinimumContentsLength(12);
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->lineEdit()->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom della pagina"));
    m_zoom->addItem(QStringLiteral("Pagina intera"));
    m_zoom->addItem(QStringLiteral("Larghezza pagina"));
    for (int z : kZoom)
        m_zoom->addItem(QStringLiteral("%1%").arg(z));
    m_barra->addWidget(m_zoom);
    // Picking an entry and finishing a typed value both go to scegliZoom.
    connect(m_zoom, &QComboBox::activated, this, &FinestraAnteprima::scegliZoom);
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, &FinestraAnteprima::scegliZoom);
    QAction *ingrandisci = comando(m_barra, "actIngrandisci", Comando::Ingrandisci, QStringLiteral("Ingrandisci"),
                                   QStringLiteral("Aumenta lo zoom"), QKeySequence::ZoomIn);
    connect(ingrandisci, &QAction::triggered, m_anteprima, [this] { m_anteprima->zoomIn(); });
    m_barra->addSeparator();
    QAction *intero = comando(m_barra, "actSchermoIntero", Comando::SchermoIntero, QStringLiteral("Schermo intero"),
                              QStringLiteral("Mostra l'anteprima a schermo intero"), QKeySequence::FullScreen);
    intero->setCheckable(true);
    connect(intero, &QAction::toggled, this, &FinestraAnteprima::schermoIntero);
    QAction *chiudi = comando(m_barra, "actChiudi", Comando::Chiudi, QStringLiteral("Chiudi"),
                              QStringLiteral("Chiude l'anteprima"), QKeySequence(Qt::Key_Escape));
    connect(chiudi, &QAction::triggered, this, &QWidget::close);

    // previewChanged rewrites the box text after any zoom change, including zoomIn, zoomOut and
    // the fit modes.
    connect(m_anteprima, &QPrintPreviewWidget::previewChanged, this, &FinestraAnteprima::mostraZoom);
    // Starts at a custom zoom of 1.0, so the box first shows "100%".
    m_anteprima->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_anteprima->setZoomFactor(1.0);
    mostraZoom();
}

FinestraAnteprima::~FinestraAnteprima() = default;

void FinestraAnteprima::resizeEvent(QResizeEvent *e) {
    FinestraBase::resizeEvent(e);
    // The preview takes the whole window.
    panContainer()->setGeometry(rect());
}

void FinestraAnteprima::mostraZoom() {
    // The factor is shown as a rounded percentage: 0.754 gives "75%".
    m_zoom->setEditText(QStringLiteral("%1%").arg(qRound(m_anteprima->zoomFactor() * 100)));
}

void FinestraAnteprima::scegliZoom() {
    // currentText of an editable combo box is its edit text, so typed values arrive here too.
    const QString testo = m_zoom->currentText().trimmed();
    if (testo == QLatin1String("Pagina intera")) {
        m_anteprima->fitInView();
    } else if (testo == QLatin1String("Larghezza pagina")) {
        m_anteprima->fitToWidth();
    } else {
        bool numero = false;
        // Example: "62,5 %" loses the %, is trimmed to "62,5", becomes "62.5", and gives a factor
        // of 0.625.
        const double z = QString(testo).remove(u'%').trimmed().replace(u',', u'.').toDouble(&numero);
        // Values that are not numbers or fall outside 10 to 1000 are ignored; mostraZoom then puts
        // back the current factor's text.
        if (numero && z >= 10 && z <= 1000) {
            m_anteprima->setZoomMode(QPrintPreviewWidget::CustomZoom);
            m_anteprima->setZoomFactor(z / 100);
        }
    }
    mostraZoom();
}

void FinestraAnteprima::schermoIntero(bool intero) {
    // Unchecking returns to the maximized state rather than to any earlier size.
    if (intero)
        showFullScreen();
    else
        showMaximized();
}

void mostraAnteprima(QWidget *padre, const Report::Documento &documento) {
    apriModale<FinestraAnteprima>(documento, padre);
}

// ---------------------------------------------------------------------------------------------------------
// The two sheet windows

namespace {

// The background colour of the sheet windows, also used for the plain separator bar.
const QColor kSfondo{0x42, 0x7A, 0xA8};

// What the sheet shows for an object: the collection name, or the field named after the record window's
// control (txtTitolo: Titolo).
QString testoDellaScheda(const SchedaDaStampare &scheda, const QString &nome) {
    // txtNome maps to the collection name rather than to a record field.
    if (nome == QLatin1String("txtNome"))
        return scheda.nomeCollezione;
    if (nome.startsWith(QLatin1String("txt"))) {
        // "txtTitolo" becomes "Titolo" and is looked up with indiceCampo. A negative index, or one
        // past the end of testi, falls through to the throw.
        const int i = indiceCampo(nome.mid(3).toStdString());
        if (i >= 0 && std::size_t(i) < scheda.testi.size())
            return scheda.testi[std::size_t(i)];
    }
    // Any object name that is neither txtNome nor a known txt field throws ErroreReport.
    throw Report::ErroreReport("no record field for " + nome.toStdString());
}

} // namespace

FinestraScheda::FinestraScheda(const Aspetto &a, QWidget *proprietario, const SchedaDaStampare &scheda)
    : FinestraBase(a.nome, a.titolo, {364, 287}, Presentazione::Fissa, {364, 287}, kSfondo, Colori::claWhite,
                   proprietario),
      repDocumento(ModelloScheda::modello()), m_scheda(scheda) {
    QWidget *p = panContainer();
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {18, 18, 326, 215}, Colori::claWhite);
    icoInf01 = new Immagine(p, QStringLiteral("icoInf01"), {QPoint(28, 28), a.dimensioneInf01},
                            DisegniStampa::nota(a.dimensioneInf01, a.intestazione, a.frase));
    icoInf01->setAccessibleName(a.intestazione);
    icoInf01->setAccessibleDescription(a.frase);
    imgLogo01 = new Immagine(p, QStringLiteral("imgLogo01"), {280, 31, 51, 81}, DisegniStampa::custodia({51, 81}));
    // separaSfumato chooses a 6-pixel steel-blue and white bar; otherwise the bar is 4 pixels in
    // the background colour.
    if (a.separaSfumato)
        shpSepara =
            new Rettangolo(p, QStringLiteral("shpSepara"), {26, 120, 311, 6}, Colori::claSteelblue, Colori::claWhite);
    else
        shpSepara = new Rettangolo(p, QStringLiteral("shpSepara"), {26, 120, 311, 4}, kSfondo);
    imgSezione04 = new Immagine(p, QStringLiteral("imgSezione04"), {QPoint(30, 140), a.sezione.size()}, a.sezione);
    icoInf02 = new Immagine(p, QStringLiteral("icoInf02"), a.rettangoloInf02,
                            DisegniStampa::nota(a.rettangoloInf02.size(), {}, a.frase02));
    icoInf02->setAccessibleName(a.frase02);
    btnAnnulla = pulsante(p, QStringLiteral("btnAnnulla"), QStringLiteral("Annulla"), {18, 243, 145, 28});
    btnStampa = pulsante(p, QStringLiteral("btnStampa"), a.pulsante, {200, 243, 145, 28});
    // Two hidden views: imgTemp holds the empty-poster placeholder, and imgLogo holds the poster
    // to print, starting from that placeholder.
    imgTemp = new VistaLocandina(p, QStringLiteral("imgTemp"), {0, 0, 297, 184});
    imgTemp->setFoto(Disegni::locandinaVuota({297, 184}).toImage());
    imgTemp->hide();
    imgLogo = new VistaLocandina(p, QStringLiteral("imgLogo"), {0, 0, 297, 184});
    imgLogo->setFoto(imgTemp->foto());
    imgLogo->hide();

    connect(btnAnnulla, &QPushButton::clicked, this, &FinestraScheda::btnAnnullaClick);
    connect(btnStampa, &QPushButton::clicked, this, &FinestraScheda::btnStampaClick);
}

void FinestraScheda::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    // A spontaneous show, such as restoring from minimized, neither re-centres the window nor
    // reloads the poster.
    if (e->spontaneous())
        return;
    // Centred on the record window that opened it, not on the screen.
    if (const QWidget *padre = parentWidget(); padre && padre->isVisible())
        move(padre->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    FormShow();
}

// A record with no poster gets the placeholder again, so no earlier poster is left in imgLogo.
void FinestraScheda::FormShow() {
    // Shares the record's poster as it is held; its pixels are decoded, to the printed size, only to print.
    if (!m_scheda.locandina.isNull())
        imgLogo->setFigura(m_scheda.locandina);
    else
        imgLogo->setFoto(imgTemp->foto());
}

void FinestraScheda::btnAnnullaClick() {
    close();
}

void FinestraScheda::btnStampaClick() {
    bool riuscito = false;
    Report::Documento scheda;
    try {
        // The area of the report's imgLogo object. The poster is decoded only to the size
        // dimensioneDiStampa gives for that area.
        const QSizeF riquadro = repDocumento.oggetto(QStringLiteral("imgLogo")).area.size();
        QImage poster = imgLogo->fotoEntro(Report::dimensioneDiStampa(imgLogo->dimensioneFoto(), riquadro));
        if (poster.isNull()) // pixels that cannot be decoded: the sheet shows the placeholder instead
            poster = imgTemp->foto();
        // Every text object in the report is filled through testoDellaScheda.
        ModelloScheda::compila(repDocumento, poster,
                               [this](const QString &nome) { return testoDellaScheda(m_scheda, nome); });
        scheda = Report::Documento(repDocumento);
        riuscito = true;
        // consegna receives the finished document.
        consegna(scheda);
    } catch (const std::exception &) {
        // A poster too large to prepare ends here (out of memory), as does a sheet that cannot be filled.
        riuscito = false;
    }
    if (!riuscito)
        subAvvisa(kNonRiuscita, this);
    // The window closes in both outcomes, after any warning.
    close();
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

namespace DisegniStampa {

namespace {

const QColor kBordo{0x16, 0x3A, 0x5C};
const QColor kRighe{0x46, 0x82, 0xB4};

QPixmap trasparente(QSize d) {
    QPixmap pm(d);
    pm.fill(Qt::transparent);
    return pm;
}

// Paints in a 100 x 100 design square fitted and centred in the picture.
void quadrato(QPainter &p, QSize d) {
    // Example: a 48 by 32 picture gives a side of 32, a shift of 8 to the right and a scale of
    // 0.32, so the 100-unit square maps to 32 pixels in the middle.
    p.setRenderHint(QPainter::Antialiasing);
    const double lato = std::min(d.width(), d.height());
    p.translate((d.width() - lato) / 2, (d.height() - lato) / 2);
    p.scale(lato / 100, lato / 100);
}

QFont verdana(int pixel, bool grassetto) {
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(pixel);
    f.setBold(grassetto);
    return f;
}

} // namespace

QPixmap stampante(QSize d, bool lente) {
    QPixmap pm = trasparente(d);
    QPainter p(&pm);
    quadrato(p, d);
    // The sheet going in.
    p.setPen(QPen(kRighe, 1.5));
    p.setBrush(Qt::white);
    // Coordinates from here on are in the 0 to 100 design units.
    p.drawRect(QRectF(24, 6, 52, 36));
    // The body.
    QLinearGradient corpo(0, 34, 0, 76);
    corpo.setColorAt(0, QColor(0xEE, 0xF2, 0xF6));
    corpo.setColorAt(1, QColor(0xA9, 0xB8, 0xC8));
    p.setPen(QPen(kBordo, 2.5));
    p.setBrush(corpo);
    p.drawRoundedRect(QRectF(4, 34, 92, 40), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(kBordo);
    // The dark slot and the gold light on the printer's body.
    p.drawRoundedRect(QRectF(16, 60, 68, 7), 2, 2);
    p.setBrush(Colori::oro);
    p.drawEllipse(QPointF(82, 45), 4, 4);
    // The printed sheet coming out, with lines of text.
    p.setPen(QPen(kRighe, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(22, 64, 56, 32));
    p.setPen(QPen(kRighe, 3, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(30, 74 + i * 7), QPointF(i == 2 ? 56 : 70, 74 + i * 7));
    // lente adds a magnifier over the lower right: gold handle first, then the tinted lens, then a
    // white arc as a highlight.
    if (lente) {
        p.setPen(QPen(Colori::oro, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(82, 82), QPointF(95, 95));
        p.setPen(QPen(Colori::blu, 5));
        p.setBrush(QColor(0xB8, 0xD8, 0xF0, 170));
        p.drawEllipse(QPointF(70, 70), 17, 17);
        p.setPen(QPen(QColor(255, 255, 255, 200), 3, Qt::SolidLine, Qt::RoundCap));
        // Arc angles are in sixteenths of a degree: it starts at 100° and spans 70°.
        p.drawArc(QRectF(60, 60, 20, 20), 100 * 16, 70 * 16);
    }
    return pm;
}

QPixmap custodia(QSize d) {
    QPixmap pm = trasparente(d);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = d.width(), h = d.height();
    // The disc slides out of the case on the right.
    const int disco = qRound(w * 0.66);
    // Example at 51 by 81: disco is qRound(33.66) = 34, drawn at x 16 and y 13 from a 68-pixel
    // image. The case painted next covers the disc's left part.
    p.drawPixmap(QRect(int(w) - disco - 1, qRound(h * 0.16), disco, disco), Disegni::disco(disco * 2));
    // The case takes 68% of the width and nearly the full height, leaving room on the right for
    // the disc.
    const QRectF caso(1, 1, w * 0.68, h - 2);
    QLinearGradient g(caso.topLeft(), caso.topRight());
    g.setColorAt(0, Colori::blu);
    g.setColorAt(0.25, QColor(0x5B, 0x95, 0xC6));
    g.setColorAt(1, Colori::claSteelblue.darker(120));
    p.setPen(QPen(kBordo, 1));
    p.setBrush(g);
    p.drawRoundedRect(caso, 3, 3);
    // The spine, and a cover label with a gold band.
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawLine(QPointF(caso.left() + 4.5, caso.top() + 3), QPointF(caso.left() + 4.5, caso.bottom() - 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF7, 0xFA));
    // The cover label starts 58% of the way down and is 24% of the height tall, with a 3-pixel
    // gold band and two lines on top.
    const QRectF etichetta(caso.left() + 8, caso.top() + h * 0.58, caso.width() - 12, h * 0.24);
    p.drawRect(etichetta);
    p.setBrush(Colori::oro);
    p.drawRect(QRectF(etichetta.left(), etichetta.top(), etichetta.width(), 3));
    p.setPen(QPen(kRighe, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(etichetta.left() + 3, etichetta.top() + 8), QPointF(etichetta.right() - 3, etichetta.top() + 8));
    p.drawLine(QPointF(etichetta.left() + 3, etichetta.top() + 13),
               QPointF(etichetta.right() - 8, etichetta.top() + 13));
    return pm;
}

QPixmap nota(QSize d, const QString &intestazione, const QString &frase) {
    QPixmap pm = trasparente(d);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    double y = 0;
    if (!intestazione.isEmpty()) {
        p.setFont(verdana(14, true));
        p.setPen(Colori::blu);
        const QRectF r(0, 0, d.width(), 20);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, intestazione);
        p.setPen(QPen(Colori::oro, 2));
        p.drawLine(QPointF(0, 22), QPointF(d.width() * 0.6, 22));
        // A heading takes 20 pixels, then a gold rule at y 22, so the sentence starts at 27.
        y = 27;
    }
    // The largest size up to 12 px at which the sentence fits the rest of the picture.
    const QRectF resto(0, y, d.width(), d.height() - y);
    // Starts at 12 pixels and shrinks one step at a time while the wrapped sentence is taller than
    // the space left. At 8 it stops shrinking, even if the text still overflows.
    int pixel = 12;
    const int flag = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    while (pixel > 8 && QFontMetricsF(verdana(pixel, false)).boundingRect(resto, flag, frase).height() > resto.height())
        --pixel;
    p.setFont(verdana(pixel, false));
    p.setPen(QColor(0x22, 0x22, 0x22));
    // The sentence is drawn with the same flags used to measure it, so it wraps as the measurement
    // assumed.
    p.drawText(resto, flag, frase);
    return pm;
}

} // namespace DisegniStampa
