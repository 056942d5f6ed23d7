/*
 * Tests printing a record from the record window: the confirmation windows behind cmdAnteprima and
 * cmdStampa, the preview window, printing with and without a printer, the resolution of the
 * printed poster, failures while preparing or saving, and the summary printed from the search
 * window. Pilota drives each modal window through the Cuciture modale hook. SenzaStampante makes
 * the print hook answer "no printer", so the pages go to a PDF whose name comes from the answers
 * queued in Dialoghi. The PDF is then read back with the command-line tools pdftotext, pdfimages
 * and pdfinfo through esegui.
 */
#include "Supporto.h"

#include "AnteprimaDVD.h"
#include "Archivio.h"
#include "Dialoghi.h"
#include "Locandina.h"
#include "Stampa.h"
#include "StampaDVD.h"
#include "TrovaDVD.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolBar>

namespace {

// The warning expected when the sheet cannot be filled or shown.
const QString kNonRiuscita =
    QStringLiteral("Attenzione: la visualizzazione dell'anteprima di stampa non è andata a buon fine.\n\r\n\r"
                   "Si consiglia di ridurre le dimensioni della foto.");

// The record window bound to an empty collection "Film", shown as the open window shows it.
TfrmDVD *apri(Ambiente &amb) {
    return apriFilm(amb);
}

// Every field holds its own name, typed with blanks around it; the title holds brackets.
void compilaCampi(TfrmDVD *w) {
    // mid(3) drops the "txt" prefix, so txtRegista gets "  Regista di prova \t". The blanks and
    // tab around it test the trimming on the sheet.
    for (const char *nome : {"txtTitolo",      "txtRegista", "txtNazione",       "txtAnno",      "txtProtagonista",
                             "txtCast",        "txtGenere",  "txtDistribuzione", "txtLingua",    "txtOriginale",
                             "txtAltreLingue", "txtCollana", "txtSottotitoli",   "txtPosizione", "txtEtichetta",
                             "txtPremi",       "txtDurata",  "txtPrezzo",        "txtGiudizio",  "txtNote"})
        controllo<QLineEdit>(w, nome)->setText(
            QStringLiteral("  %1 di prova \t").arg(QString::fromLatin1(nome).mid(3)));
    // The title is overwritten after the loop, so it holds brackets instead of its name.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("  [Titolo]  "));
}

QString esegui(const QString &programma, const QStringList &argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    // Returns an empty string when the program cannot start, runs past 60 seconds or exits
    // non-zero. Callers then see no lines or no match.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString testoPdf(const QString &pdf) {
    // -layout keeps fields printed side by side on one line, and "-" sends the text to standard
    // output.
    return esegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList righeTestoPdf(const QString &pdf) {
    // Blank lines are dropped and runs of blanks collapsed; "Regista di prova     Nazione di
    // prova" becomes "Regista di prova Nazione di prova".
    QStringList righe;
    for (const QString &r : testoPdf(pdf).split(u'\n'))
        if (!r.trimmed().isEmpty())
            righe.append(r.simplified());
    return righe;
}

// Width x height of the first picture in the PDF.
QString figuraPdf(const QString &pdf) {
    // Matches the first row of the pdfimages listing that begins with page 1 and has type image,
    // capturing width and height. A row "1 0 image 200 300" gives "200x300"; no match gives an
    // empty string.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)"))
            .match(esegui(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    return m.hasMatch() ? m.captured(1) + u'x' + m.captured(2) : QString();
}

int pagineePdf(const QString &pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(esegui(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Runs the modal windows a click of the record window opens: the sheet window, and the preview when the
// sheet window opens it.
struct Pilota {
    std::function<void(FinestraScheda *)> scheda;
    std::function<void(FinestraAnteprima *)> anteprima;
    // Count the windows of each kind that opened, whether or not a callback was set.
    int schede = 0, anteprime = 0;
    // Object names of any other modal window, which is recorded but not driven.
    QStringList altre;
    Pilota() {
        m_cuciture->modale = [this](QWidget *f) {
            // Each window is made active and waited on until exposed before its callback runs. A
            // window that never shows only warns.
            QApplication::setActiveWindow(f);
            if (!QTest::qWaitForWindowExposed(f))
                qWarning("finestra non esposta");
            if (auto *s = qobject_cast<FinestraScheda *>(f)) {
                ++schede;
                if (scheda)
                    scheda(s);
            } else if (auto *a = qobject_cast<FinestraAnteprima *>(f)) {
                ++anteprime;
                if (anteprima)
                    anteprima(a);
            } else {
                altre.append(f->objectName());
            }
        };
    }

private:
    // Keeps the modale hook in place for as long as the Pilota lives.
    Cuciture::Guardia m_cuciture;
};

// A machine with no printer, whatever this one has: the pages go to a PDF file the person names.
struct SenzaStampante {
    SenzaStampante() {
        // An empty optional is the "no printer" answer, unlike the true or false that
        // stampaConStampante's hook returns.
        m_cuciture->stampa = [](QPrinter &) { return std::optional<bool>(); };
    }

private:
    Cuciture::Guardia m_cuciture;
};

void clic(QToolBar *barra, const char *azione) {
    // The action is looked up by object name among the bar's children. If it is missing, the test
    // fails naming it; otherwise its toolbar button is clicked.
    QAction *a = barra->findChild<QAction *>(QString::fromLatin1(azione));
    QVERIFY2(a, azione);
    QTest::mouseClick(barra->widgetForAction(a), Qt::LeftButton);
}

// The warning message built the same way amb.messaggi() records it.
Messaggio avviso(const QString &t) {
    return {TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla, t};
}

} // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestStampa final : public QObject {
    Q_OBJECT
private slots:
    void finestreDiConferma_data();
    void finestreDiConferma();
    void anteprimaDellaScheda();
    void stampaSenzaStampante_data();
    void stampaSenzaStampante();
    void stampaConStampante_data();
    void stampaConStampante();
    void locandinaStampata_data();
    void locandinaStampata();
    void preparazioneFallita();
    void pdfNonScritto();
    void riepilogoDallaRicerca_data();
    void riepilogoDallaRicerca();
};

void TestStampa::finestreDiConferma_data() {
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("conferma");
    // The height of shpSepara: 6 in the preview's window and 4 in the print window.
    QTest::addColumn<int>("separa");
    QTest::newRow("anteprima") << "cmdAnteprima"
                               << "frmAnteprimaDVD"
                               << " Anteprima di stampa"
                               << "Mostra anteprima" << 6;
    QTest::newRow("stampa") << "cmdStampa"
                            << "frmStampaDVD"
                            << " Stampa scheda"
                            << "Stampa" << 4;
}

void TestStampa::finestreDiConferma() {
    QFETCH(QString, pulsante);
    QFETCH(QString, nome);
    QFETCH(QString, titolo);
    QFETCH(QString, conferma);
    QFETCH(int, separa);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    compilaCampi(w);
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    Pilota pilota;
    QList<FinestraScheda *> viste;
    pilota.scheda = [&](FinestraScheda *s) {
        viste.append(s);
        QCOMPARE(s->objectName(), nome);
        QCOMPARE(s->parentWidget(), w);
        QCOMPARE(s->windowTitle(), titolo);
        QCOMPARE(s->size(), QSize(364, 287));
        // Centred on the record window within 2 pixels, counting both axes together.
        QVERIFY((s->frameGeometry().center() - w->frameGeometry().center()).manhattanLength() <= 2);
        QCOMPARE(controllo<QWidget>(s, "shpSfondo")->geometry(), QRect(18, 18, 326, 215));
        QCOMPARE(controllo<QWidget>(s, "shpSepara")->geometry(), QRect(26, 120, 311, separa));
        QCOMPARE(controllo<QAbstractButton>(s, "btnAnnulla")->geometry(), QRect(18, 243, 145, 28));
        QCOMPARE(controllo<QAbstractButton>(s, "btnStampa")->geometry(), QRect(200, 243, 145, 28));
        QCOMPARE(controllo<QAbstractButton>(s, "btnAnnulla")->text(), QStringLiteral("Annulla"));
        QCOMPARE(controllo<QAbstractButton>(s, "btnStampa")->text(), conferma);
        QCOMPARE(controllo<QAbstractButton>(s, "btnStampa")->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!controllo<QWidget>(s, "imgLogo")->isVisible() &&
                !controllo<VistaLocandina>(s, "imgTemp")->isVisible());
        controllo<QAbstractButton>(s, "btnAnnulla")->setFocus();
        // Tab from Annulla must reach the confirm button.
        QTest::keyClick(controllo<QAbstractButton>(s, "btnAnnulla"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controllo<QAbstractButton>(s, "btnStampa"));
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnAnnulla"), Qt::LeftButton);
        QVERIFY(!s->isVisible());
    };
    auto *b = w->findChild<PulsanteFigura *>(pulsante);
    // Two clicks, to show that each opens a window of its own.
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    // A new window each time, destroyed once closed; Annulla prepares and prints nothing.
    QCOMPARE(viste.size(), 2);
    // Closed windows are no longer children of the record window.
    QVERIFY(w->findChildren<FinestraScheda *>().isEmpty());
    QCOMPARE(pilota.anteprime, 0);
    QVERIFY(dialoghi.richieste.isEmpty());
    QVERIFY(amb.messaggi().isEmpty());
    QVERIFY(w->isVisible());
}

void TestStampa::anteprimaDellaScheda() {
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    compilaCampi(w);
    const QString pdf = amb.cartella() + QStringLiteral("anteprima.pdf");
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    dialoghi.risposte = {pdf};
    Pilota pilota;
    pilota.scheda = [](FinestraScheda *s) {
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
    };
    pilota.anteprima = [&](FinestraAnteprima *a) {
        QCOMPARE(a->windowTitle(), QStringLiteral("Scheda DVD"));
        QVERIFY(a->windowState() & Qt::WindowMaximized);
        // Either the modal flag or any window modality is accepted.
        QVERIFY(a->isModal() || a->windowModality() != Qt::NonModal);
        QCOMPARE(a->anteprima()->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(a->anteprima()->zoomFactor(), 1.0);
        QCOMPARE(a->anteprima()->pageCount(), 1);
        QCOMPARE(a->anteprima()->orientation(), QPageLayout::Portrait);
        // The toolbar: print, zoom, full screen, close, with Italian hover texts, nothing to edit the sheet.
        QStringList comandi, suggerimenti;
        for (QAction *azione : a->barra()->actions()) {
            if (azione->isSeparator())
                continue;
            // The zoom box's action has no object name, so it is listed as "zoom".
            comandi.append(azione->objectName().isEmpty() ? QStringLiteral("zoom") : azione->objectName());
            suggerimenti.append(azione->toolTip());
        }
        QCOMPARE(comandi,
                 (QStringList{"actStampa", "actRiduci", "zoom", "actIngrandisci", "actSchermoIntero", "actChiudi"}));
        // Index 0 is actStampa and index 5 is actChiudi.
        QCOMPARE(suggerimenti[0], QStringLiteral("Stampa il documento"));
        QCOMPARE(suggerimenti[5], QStringLiteral("Chiude l'anteprima"));

        auto *zoom = a->findChild<QComboBox *>(QStringLiteral("cmbZoom"));
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        clic(a->barra(), "actIngrandisci");
        QVERIFY(a->anteprima()->zoomFactor() > 1.0);
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QStringLiteral("50%"));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        // The typed "50%" sets the factor to exactly 0.5.
        QCOMPARE(a->anteprima()->zoomFactor(), 0.5);
        clic(a->barra(), "actSchermoIntero");
        QVERIFY(a->windowState() & Qt::WindowFullScreen);
        clic(a->barra(), "actSchermoIntero");
        QVERIFY(!(a->windowState() & Qt::WindowFullScreen));

        // Printing from the preview: no printer here, so the person saves a PDF file.
        clic(a->barra(), "actStampa");
        // The file name came from the answer queued in dialoghi before the click.
        QVERIFY(QFileInfo(pdf).isFile());
        QVERIFY(a->isVisible());
        clic(a->barra(), "actChiudi");
        QVERIFY(!a->isVisible());
    };
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdAnteprima"), Qt::LeftButton);
    QCOMPARE(pilota.schede, 1);
    QCOMPARE(pilota.anteprime, 1);
    // Once closed, the preview is no longer a child of the record window.
    QVERIFY(w->findChildren<QWidget *>(QStringLiteral("frmAnteprima")).isEmpty());
    QVERIFY(w->findChildren<FinestraScheda *>().isEmpty());
    QVERIFY(amb.messaggi().isEmpty());

    // The sheet shows the fields trimmed, the brackets printed as they are.
    const QStringList righe = righeTestoPdf(pdf);
    // The first line is the collection's name, above the title.
    QCOMPARE(righe.value(0), QStringLiteral("Film"));
    QCOMPARE(righe.value(1), QStringLiteral("[Titolo]"));
    QVERIFY(righe.contains(QStringLiteral("REGISTA NAZIONE")));
    QVERIFY(righe.contains(QStringLiteral("Regista di prova Nazione di prova")));
    QVERIFY(righe.contains(QStringLiteral("Note di prova")));
    // The record window is as it was.
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("  [Titolo]  "));
    QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
}

void TestStampa::stampaSenzaStampante_data() {
    QTest::addColumn<bool>("salva");
    QTest::newRow("salvata come PDF") << true;
    QTest::newRow("dialogo annullato") << false;
}

void TestStampa::stampaSenzaStampante() {
    QFETCH(bool, salva);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    compilaCampi(w);
    const QString pdf = amb.cartella() + QStringLiteral("scheda.pdf");
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    // With no queued answer, the save dialog counts as cancelled: no file is written and no
    // message appears.
    if (salva)
        dialoghi.risposte = {pdf};
    Pilota pilota;
    pilota.scheda = [](FinestraScheda *s) {
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
    };
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdStampa"), Qt::LeftButton);
    QCOMPARE(pilota.schede, 1);
    QCOMPARE(pilota.anteprime, 0);
    QVERIFY(w->findChildren<FinestraScheda *>().isEmpty());
    QVERIFY(amb.messaggi().isEmpty());
    // Exactly one save request: a PDF, with an overwrite prompt and "Scheda DVD.pdf" as the
    // proposed name.
    QCOMPARE(dialoghi.richieste.size(), 1);
    const DialogoFile &d = dialoghi.richieste.first();
    QCOMPARE(d.tipo, DialogoFile::Tipo::Salva);
    QCOMPARE(d.estensione, QStringLiteral("pdf"));
    QVERIFY(d.chiediSovrascrittura);
    QCOMPARE(QFileInfo(d.nomeProposto).fileName(), QStringLiteral("Scheda DVD.pdf"));
    QCOMPARE(QFileInfo(pdf).isFile(), salva);
    if (salva) {
        QCOMPARE(pagineePdf(pdf), 1);
        QVERIFY(righeTestoPdf(pdf).contains(QStringLiteral("Giudizio di prova")));
    }
}

void TestStampa::stampaConStampante_data() {
    QTest::addColumn<bool>("conferma");
    QTest::newRow("stampa su file") << true;
    QTest::newRow("dialogo annullato") << false;
}

void TestStampa::stampaConStampante() {
    QFETCH(bool, conferma);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    compilaCampi(w);
    const QString pdf = amb.cartella() + QStringLiteral("su file.pdf");
    Dialoghi dialoghi;
    int dialoghiStampa = 0;
    Cuciture::Guardia cuciture;
    cuciture->stampa = [&](QPrinter &s) {
        ++dialoghiStampa;
        // What Qt's print dialog proposes: A4 portrait, one copy, all pages.
        [&] {
            QCOMPARE(s.pageLayout().pageSize().id(), QPageSize::A4);
            QCOMPARE(s.pageLayout().orientation(), QPageLayout::Portrait);
            QCOMPARE(s.copyCount(), 1);
            QCOMPARE(s.printRange(), QPrinter::AllPages);
            QCOMPARE(s.docName(), QStringLiteral("Scheda DVD"));
        }();
        // The "printer" writes to a PDF, so the output can be checked.
        s.setOutputFormat(QPrinter::PdfFormat);
        s.setOutputFileName(pdf);
        // true confirms the print dialog and false cancels it; a cancelled print writes no file.
        return conferma;
    };
    Pilota pilota;
    pilota.scheda = [](FinestraScheda *s) {
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
    };
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdStampa"), Qt::LeftButton);
    QCOMPARE(dialoghiStampa, 1);
    // With a printer, no save dialog is asked for.
    QVERIFY(dialoghi.richieste.isEmpty());
    QVERIFY(amb.messaggi().isEmpty());
    QCOMPARE(QFileInfo(pdf).isFile(), conferma);
    if (conferma)
        QVERIFY(righeTestoPdf(pdf).contains(QStringLiteral("[Titolo]")));
    QVERIFY(w->findChildren<FinestraScheda *>().isEmpty());
}

void TestStampa::locandinaStampata_data() {
    QTest::addColumn<QString>("foto");
    QTest::addColumn<QString>("stampata");
    // The size each picture is printed at: the poster as it is, 307x409 for the placeholder and
    // 297x184 for the fallback picture. "PRINT" marks the row checked against the computed print
    // size.
    QTest::newRow("la locandina mostrata") << "locandina"
                                           << "200x300";
    QTest::newRow("il segnaposto della scheda") << "segnaposto"
                                                << "307x409";
    QTest::newRow("nessuna figura: quella di riserva") << "nessuna"
                                                       << "297x184";
    // Read from a JPEG file: printed at the print resolution of its box when larger, decoded straight to it.
    QTest::newRow("JPEG oltre la risoluzione di stampa") << "jpeg 3000x4500"
                                                         << "PRINT";
    QTest::newRow("JPEG sotto la risoluzione di stampa") << "jpeg 240x360"
                                                         << "240x360";
}

void TestStampa::locandinaStampata() {
    QFETCH(QString, foto);
    QFETCH(QString, stampata);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    if (foto == QLatin1String("locandina")) {
        QImage rossa(200, 300, QImage::Format_RGB32);
        rossa.fill(Qt::red);
        controllo<VistaLocandina>(w, "imgFoto")->setFoto(rossa);
    } else if (foto.startsWith(QLatin1String("jpeg "))) {
        const QStringList lati = foto.mid(5).split(u'x');
        QImage verde(lati[0].toInt(), lati[1].toInt(), QImage::Format_RGB32);
        verde.fill(Qt::darkGreen);
        const QString file = amb.cartella() + QStringLiteral("poster.jpg");
        QVERIFY(verde.save(file, "JPEG"));
        // The poster is read from the JPEG file on disk rather than set as an image.
        QVERIFY(controllo<VistaLocandina>(w, "imgFoto")->caricaFile(file));
    } else if (foto == QLatin1String("segnaposto")) {
        // Deleting the photo leaves the record's placeholder in the view.
        controllo<PulsanteFigura>(w, "btnCancFoto")->click();
    } else {
        // An empty image: nothing to print, so the fallback picture is used.
        controllo<VistaLocandina>(w, "imgFoto")->setFoto(QImage());
    }
    const QString pdf = amb.cartella() + QStringLiteral("foto.pdf");
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    dialoghi.risposte = {pdf};
    Pilota pilota;
    pilota.scheda = [](FinestraScheda *s) {
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
    };
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdStampa"), Qt::LeftButton);
    if (stampata == QLatin1String("PRINT")) {
        // The box is 4.17 inches high and wider than a 2:3 poster needs: 1252 pixels high at 300 dpi.
        const QStringList lati = figuraPdf(pdf).split(u'x');
        QCOMPARE(lati.size(), 2);
        // 835 is two thirds of 1252 (1252 × 2 / 3 = 834.7). Two pixels of tolerance cover the
        // rounding.
        QVERIFY2(qAbs(lati[0].toInt() - 835) <= 2 && qAbs(lati[1].toInt() - 1252) <= 2, qPrintable(figuraPdf(pdf)));
    } else {
        QCOMPARE(figuraPdf(pdf), stampata);
    }
}

void TestStampa::preparazioneFallita() {
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    Pilota pilota;
    // A sheet that cannot be filled: the warning, then the window closes and nothing is printed.
    pilota.scheda = [](FinestraScheda *s) {
        // With the txtCast object removed from the report, the sheet cannot be filled.
        s->repDocumento.oggetti.removeIf([](const Report::Oggetto &o) { return o.nome == QLatin1String("txtCast"); });
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
        QVERIFY(!s->isVisible());
    };
    // Both buttons go through the same failure, giving one warning each.
    for (PulsanteFigura *b : {controllo<PulsanteFigura>(w, "cmdAnteprima"), controllo<PulsanteFigura>(w, "cmdStampa")})
        QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{avviso(kNonRiuscita), avviso(kNonRiuscita)}));
    QCOMPARE(pilota.anteprime, 0);
    QVERIFY(dialoghi.richieste.isEmpty());
}

void TestStampa::pdfNonScritto() {
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    // The folder "manca" does not exist, so the PDF cannot be written there.
    const QString pdf = amb.cartella() + QStringLiteral("manca/scheda.pdf");
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    dialoghi.risposte = {pdf};
    Pilota pilota;
    pilota.scheda = [](FinestraScheda *s) {
        QTest::mouseClick(controllo<QAbstractButton>(s, "btnStampa"), Qt::LeftButton);
    };
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdStampa"), Qt::LeftButton);
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    // The message names the path with the platform's native separators.
    QVERIFY2(
        amb.messaggi()[0].testo.startsWith(QStringLiteral("Attenzione: non è stato possibile salvare il file PDF ") +
                                           QDir::toNativeSeparators(pdf)),
        qPrintable(amb.messaggi()[0].testo));
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(w->findChildren<FinestraScheda *>().isEmpty());
}

void TestStampa::riepilogoDallaRicerca_data() {
    QTest::addColumn<int>("schede");
    QTest::addColumn<int>("pagine");
    // An empty list still prints one page; 200 rows take four.
    QTest::newRow("lista vuota") << 0 << 1;
    QTest::newRow("tre righe") << 3 << 1;
    QTest::newRow("duecento righe") << 200 << 4;
}

void TestStampa::riepilogoDallaRicerca() {
    QFETCH(int, schede);
    QFETCH(int, pagine);
    Ambiente amb;
    TfrmDVD *w = apri(amb);
    {
        ArchivioDVD a;
        a.subApriArchivio(controllo<QLabel>(w, "lblFile")->text());
        for (int i = 1; i <= schede; ++i) {
            SchedaDVD s;
            // Titles are padded to three digits; record 7 is "Film 007" with year 1907.
            s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(i, 3, 10, QChar(u'0')));
            s.setCampo(Campo::Regista, QStringLiteral("Regista %1").arg(i));
            s.setCampo(Campo::Anno, QString::number(1900 + i));
            a.subAccodaScheda(s);
        }
    }
    const QString pdf = amb.cartella() + QStringLiteral("riepilogo.pdf");
    Dialoghi dialoghi;
    SenzaStampante senzaStampante;
    dialoghi.risposte = {pdf};
    QStringList righe;
    int ricerche = 0;
    // Every modal window here must be the search window; any other fails the test.
    Modali modali([&](FinestraBase *f) {
        auto *t = qobject_cast<TfrmTrovaDVD *>(f);
        QVERIFY(t);
        ++ricerche;
        QApplication::setActiveWindow(t);
        QVERIFY(QTest::qWaitForWindowExposed(t));
        QTest::mouseClick(controllo<QAbstractButton>(t, "btnCerca"), Qt::LeftButton);
        // The listed rows are taken after the search and before printing. The window must still be
        // open once printing is done.
        righe = t->righe();
        QTest::mouseClick(controllo<QAbstractButton>(t, "btnStampa"), Qt::LeftButton);
        QVERIFY(t->isVisible());
    });
    QTest::mouseClick(controllo<PulsanteFigura>(w, "cmdTrova"), Qt::LeftButton);
    QCOMPARE(ricerche, 1);
    QCOMPARE(righe.size(), schede);
    QVERIFY(amb.messaggi().isEmpty());
    // value(0) gives an empty request when none was made, so the name check fails instead of
    // crashing.
    QCOMPARE(QFileInfo(dialoghi.richieste.value(0).nomeProposto).fileName(), QStringLiteral("Riepilogo dati.pdf"));
    QCOMPARE(pagineePdf(pdf), pagine);

    // The lines as listed, between the title and the footer with the day of printing.
    const QStringList letto = righeTestoPdf(pdf);
    QStringList attese{QStringLiteral("Riepilogo DVD in archivio")};
    for (const QString &r : righe)
        attese.append(r.simplified());
    attese.append(QStringLiteral("Stampa eseguita in data ") +
                  QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // An exact comparison: the title and the footer each appear once in the whole document, even
    // across four pages.
    QCOMPARE(letto, attese);
}

QTEST_MAIN(TestStampa)
#include "tst_stampa.moc"
