/*
 * Qt Test suite for the help windows and the links reached from them. It checks the body of each
 * help topic paragraph by paragraph, and that each window's help button shows the right topic in a
 * read-only viewer that opens at the top and is gone once closed. It also checks the pressed and
 * released colours of the links, what the guide, mail and site links hand to the opener, the info
 * and credits windows, and the printed PDF guide that the build lays into the program folder. A
 * Pilota object answers each modal help window by recording what it shows and closing it. Ambiente
 * gathers the links opened and the messages raised, so the assertions can read them.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "ExpDVD.h"
#include "Guida.h"
#include "Info.h"
#include "OpenURL.h"
#include "Splash.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrlQuery>

namespace {

// A blank line written with CRLF line ends separates two paragraphs in a topic body. The tests
// count on it, split on it, and replace it with the editor's own paragraph break.
const QString kSep = QStringLiteral("\r\n\r\n");

// One showing of a help window as Pilota records it. scorrimento stays -1 until a showing is
// recorded; proprietario holds the objectName of the window the help window is parented to.
struct Mostrata {
    QString titolo, testo;
    bool solaLettura = false;
    int scorrimento = -1;
    QString proprietario;
};

// Answers every modal window: help windows are read and closed; the export window has its help pressed.
class Pilota final {
public:
    Pilota() {
        // Recording happens before the scroll and the close below, so each field describes the
        // window as it first appeared.
        m_cuciture->modale = [this](QWidget *f) {
            if (auto *g = qobject_cast<TfrmGuida *>(f)) {
                mostrate.append({controllo<QLabel>(g, "lblTitolo")->text(),
                                 controllo<QPlainTextEdit>(g, "txtGuida")->toPlainText(),
                                 controllo<QPlainTextEdit>(g, "txtGuida")->isReadOnly(),
                                 controllo<QPlainTextEdit>(g, "txtGuida")->verticalScrollBar()->value(),
                                 g->parent()->objectName()});
                // Scrolled away before closing: the next showing must start from the top again.
                controllo<QPlainTextEdit>(g, "txtGuida")
                    ->verticalScrollBar()
                    ->setValue(controllo<QPlainTextEdit>(g, "txtGuida")->verticalScrollBar()->maximum());
                // Clicking Chiudi ends the modal showing. pulsanti later checks that no TfrmGuida
                // is left behind afterwards.
                QTest::mouseClick(controllo<QAbstractButton>(g, "btnChiudi"), Qt::LeftButton);
            } else if (auto *e = qobject_cast<TfrmExpDVD *>(f)) {
                // The export window is answered by pressing its own help button. That opens a
                // nested help window, which comes back through this same hook and is recorded with
                // the export window as its parent.
                controllo<PulsanteFigura>(e, "cmdGuida")->click();
            }
        };
    }
    QList<Mostrata> mostrate;

private:
    Cuciture::Guardia m_cuciture;
};

// Maps a window's objectName to the button whose click brings up that window's help. The start,
// create and open windows have an imgGuida button. Any other name opens a one-film record window
// and returns either its help button (frmDVD) or its export button (every other name). The export
// button reaches help only through Pilota pressing cmdGuida.
QAbstractButton *pulsanteGuida(Ambiente &amb, const QString &finestra) {
    Flusso &f = amb.f();
    if (finestra == QLatin1String("frmAvvio"))
        return controllo<PulsanteFigura>(f.avvio(), "imgGuida");
    if (finestra == QLatin1String("frmCreaDVD"))
        return controllo<PulsanteFigura>(f.creaDVD(), "imgGuida");
    if (finestra == QLatin1String("frmApriDVD"))
        return controllo<PulsanteFigura>(f.apriDVD(), "imgGuida");
    // The record window on a collection of one film; its export button leads to the export window.
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    return finestra == QLatin1String("frmDVD") ? controllo<PulsanteFigura>(dvd, "cmdGuida")
                                               : controllo<PulsanteFigura>(dvd, "cmdEsporta");
}

} // namespace

class TestGuida final : public QObject {
    Q_OBJECT
private slots:
    void argomenti_data();
    void argomenti();
    void pulsanti_data();
    void pulsanti();
    void schedaDifferisceNelQuarto();
    void colori_data();
    void colori();
    void collegamentoPdf();
    void collegamentoPdfSenzaLettore();
    void posta();
    void sitoWeb();
    void crediti();
    void guidaStampata();
};

void TestGuida::argomenti_data() {
    QTest::addColumn<int>("argomento");
    QTest::addColumn<int>("paragrafi");
    // The second column is the number of paragraphs each topic must hold. For example, the
    // collection and record topics have twelve each and the export topic has three.
    QTest::newRow("avvio") << int(Guida::Argomento::Avvio) << 20;
    QTest::newRow("collezione") << int(Guida::Argomento::Collezione) << 12;
    QTest::newRow("scheda") << int(Guida::Argomento::Scheda) << 12;
    QTest::newRow("esportazione") << int(Guida::Argomento::Esportazione) << 3;
}

void TestGuida::argomenti() {
    QFETCH(int, argomento);
    QFETCH(int, paragrafi);
    const QString corpo = Guida::corpo(Guida::argomento(Guida::Argomento(argomento)));
    // One empty line between paragraphs, none at the ends, no stray line breaks inside one.
    QCOMPARE(corpo.count(kSep), paragrafi - 1);
    // Each separator holds two line feeds, so 11 separators give 22. A single extra line break
    // inside a paragraph would make the count 23.
    QCOMPARE(corpo.count(u'\n'), 2 * (paragrafi - 1));
    QVERIFY(!corpo.startsWith(u'\r') && !corpo.endsWith(u'\n'));
    // The split gives one piece per paragraph. Each piece must carry text and have no whitespace
    // at either end.
    for (const QString &p : corpo.split(kSep))
        QVERIFY(!p.trimmed().isEmpty() && p == p.trimmed());
}

void TestGuida::pulsanti_data() {
    QTest::addColumn<QString>("finestra");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<int>("argomento");
    // The three collection windows share this title, while the record window's topic has its own
    // body.
    const QString collezione = QStringLiteral("Applicazione Collezione DVD.");
    QTest::newRow("frmAvvio") << "frmAvvio"
                              << "Uno sguardo a Cinarca 5.0." << int(Guida::Argomento::Avvio);
    QTest::newRow("frmCreaDVD") << "frmCreaDVD" << collezione << int(Guida::Argomento::Collezione);
    QTest::newRow("frmApriDVD") << "frmApriDVD" << collezione << int(Guida::Argomento::Collezione);
    QTest::newRow("frmDVD") << "frmDVD" << collezione << int(Guida::Argomento::Scheda);
    QTest::newRow("frmExpDVD") << "frmExpDVD"
                               << "Esportazione archivio DVD in Microsoft Excel."
                               << int(Guida::Argomento::Esportazione);
}

void TestGuida::pulsanti() {
    QFETCH(QString, finestra);
    QFETCH(QString, titolo);
    QFETCH(int, argomento);
    Ambiente amb;
    Pilota pilota;
    QAbstractButton *b = pulsanteGuida(amb, finestra);
    // The button is pressed twice to prove that a second showing is a new window. The first one
    // was scrolled to the end before it closed, yet the second must still open at scroll position
    // 0.
    b->click();
    b->click();
    QCOMPARE(pilota.mostrate.size(), 2);
    for (const Mostrata &m : pilota.mostrate) {
        QCOMPARE(m.titolo, titolo);
        // The editor keeps paragraphs, not line ends: one empty paragraph between two of text.
        QCOMPARE(m.testo,
                 Guida::corpo(Guida::argomento(Guida::Argomento(argomento))).replace(kSep, QStringLiteral("\n\n")));
        QVERIFY(m.solaLettura);
        QCOMPARE(m.scorrimento, 0);
        // The help window is parented to the window whose button was pressed. In the frmExpDVD row
        // that is the export window, not the record window that opened it.
        QCOMPARE(m.proprietario, finestra);
    }
    // Each showing was destroyed when it closed.
    QVERIFY(amb.f().avvio()->window()->findChildren<TfrmGuida *>().isEmpty());
    // Both the children of the start window's top level and every top-level widget are searched,
    // so a help window left either as a child or as a separate window is caught.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TfrmGuida *>(w));
}

void TestGuida::schedaDifferisceNelQuarto() {
    const QStringList a = Guida::argomento(Guida::Argomento::Collezione).paragrafi;
    const QStringList b = Guida::argomento(Guida::Argomento::Scheda).paragrafi;
    // Only index 3, the fourth paragraph, may differ between the collection and record topics.
    // Every other index must match exactly.
    for (int i = 0; i < a.size(); ++i)
        QCOMPARE(a[i] == b[i], i != 3);
    // The start screen's topic holds the record window's twelve, the password of the build among the rest.
    const QStringList avvio = Guida::argomento(Guida::Argomento::Avvio).paragrafi;
    // Start-topic paragraphs 4 to 14 repeat record paragraphs 0 to 10. Paragraph 15 begins with
    // record paragraph 11 and extends it.
    QCOMPARE(avvio.mid(4, 11), b.mid(0, 11));
    QVERIFY(avvio[15].startsWith(b[11]) && avvio[15].contains(QStringLiteral("Libre Office")));
    // The password named is the one of the store the build lays into the program folder.
    const QString password = ArchivioPassword::subLeggiPassword(QStringLiteral(CINARCA_PROGRAM_DIR "/unins000.dll"));
    QVERIFY(!password.isEmpty());
    QVERIFY(avvio[17].contains(u'"' + password + u'"'));
}

// For each of three windows there is one row for the text link lnkWeb and one for a picture
// button. Pressing either face must colour the same link.
void TestGuida::colori_data() {
    QTest::addColumn<QString>("finestra");
    QTest::addColumn<QString>("figura");
    QTest::newRow("guida testo") << "frmGuida"
                                 << "lnkWeb";
    QTest::newRow("guida figura") << "frmGuida"
                                  << "imgPDF";
    QTest::newRow("info testo") << "frmInfo"
                                << "lnkWeb";
    QTest::newRow("info figura") << "frmInfo"
                                 << "imgEmail";
    QTest::newRow("crediti testo") << "frmSplash"
                                   << "lnkWeb";
    QTest::newRow("crediti figura") << "frmSplash"
                                    << "imgWeb";
}

void TestGuida::colori() {
    QFETCH(QString, finestra);
    QFETCH(QString, figura);
    Ambiente amb;
    std::unique_ptr<FinestraBase> w;
    if (finestra == QLatin1String("frmGuida"))
        w.reset(new TfrmGuida(amb.f().avvio()));
    else if (finestra == QLatin1String("frmInfo"))
        w.reset(new TfrmInfo(amb.f().avvio()));
    else
        w.reset(new TfrmSplash(amb.f().avvio()));
    w->show();
    // Mouse presses reach the widgets only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *lnk = w->findChild<Collegamento *>(QStringLiteral("lnkWeb"));
    auto *b = w->findChild<QAbstractButton *>(figura);
    QVERIFY(lnk && b);
    QCOMPARE(lnk->colore(), QColor(0x00, 0x00, 0x8B));
    // While the button is held, the link shows its pressed colour and nothing has been opened yet.
    QTest::mousePress(b, Qt::LeftButton);
    QCOMPARE(lnk->colore(), QColor(0xFF, 0xA5, 0x00));
    QCOMPARE(amb.aperture.size(), 0);
    QTest::mouseRelease(b, Qt::LeftButton);
    // Release brings back the resting colour and opens the link. A press followed by a release
    // counts as one click.
    QCOMPARE(lnk->colore(), QColor(0x00, 0x00, 0x8B));
    // The click opened the link once, whichever face was pressed.
    QCOMPARE(amb.aperture.size(), 1);
}

void TestGuida::collegamentoPdf() {
    Ambiente amb;
    auto w = std::make_unique<TfrmGuida>(amb.f().avvio());
    w->show();
    QTest::mouseClick(controllo<QAbstractButton>(w.get(), "lnkWeb"), Qt::LeftButton);
    // The opener receives the guide path wrapped in double quotes.
    QCOMPARE(amb.aperture, QStringList{u'"' + Percorsi::cartellaProgramma() + QStringLiteral("Guida.pdf\"")});
    // A missing guide is not reported and the window stays.
    QVERIFY(amb.messaggi().isEmpty());
    QVERIFY(w->isVisible());
}

// With no program for PDF files, the link says so and where the guide is.
void TestGuida::collegamentoPdfSenzaLettore() {
    Ambiente amb;
    auto w = std::make_unique<TfrmGuida>(amb.f().avvio());
    w->show();
    {
        // The Guardia lives only inside this block, so the failing opener applies to this one
        // click.
        Cuciture::Guardia cuciture;
        cuciture->aperturaFallita = true;
        QTest::mouseClick(controllo<QAbstractButton>(w.get(), "lnkWeb"), Qt::LeftButton);
    }
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Avviso);
    QVERIFY(amb.messaggi()[0].testo.startsWith(QStringLiteral("Attenzione: non è stato possibile aprire la guida")));
    // The warning ends with the guide's path in native separators, so the person can find the file
    // by hand.
    QVERIFY(amb.messaggi()[0].testo.endsWith(QDir::toNativeSeparators(Percorsi::percorsoGuida())));
    QVERIFY(w->isVisible());
}

void TestGuida::posta() {
    Ambiente amb;
    auto w = std::make_unique<TfrmInfo>(amb.f().avvio());
    w->show();
    QTest::mouseClick(controllo<QAbstractButton>(w.get(), "lnkWeb"), Qt::LeftButton);
    // The opener gets a quoted mailto address whose subject and body are percent-encoded.
    const QString atteso = QStringLiteral(
        "\"mailto:info@cinarca.it?subject=Software%20Cinarca%205.0&body=Salve%2C%20desidererei%20avere%20le%20"
        "seguenti%20informazioni%20sul%20software%20in%20oggetto%3A\"");
    QCOMPARE(amb.aperture, QStringList{atteso});
    // The quoted string is parsed back with TMisc::urlDi. Its fully decoded body must then equal
    // the plain sentence, which proves the encoding round-trips.
    const QUrl url = TMisc::urlDi(atteso);
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QStringLiteral("info@cinarca.it"));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("Salve, desidererei avere le seguenti informazioni sul software in oggetto:"));
}

void TestGuida::sitoWeb() {
    Ambiente amb;
    // The start screen's site button is clicked before the credits window is even built, so
    // aperture[0] comes from that button and aperture[1] from the credits link.
    QTest::mouseClick(controllo<PulsanteFigura>(amb.f().avvio(), "imgSito"), Qt::LeftButton);
    auto w = std::make_unique<TfrmSplash>(amb.f().avvio());
    w->show();
    QTest::mouseClick(controllo<QAbstractButton>(w.get(), "lnkWeb"), Qt::LeftButton);
    QCOMPARE(amb.aperture.size(), 2);
    // Both faces must open the same address.
    QCOMPARE(amb.aperture[0], amb.aperture[1]);
    QVERIFY(amb.aperture[0].startsWith(QStringLiteral("https://")));
}

void TestGuida::crediti() {
    Ambiente amb;
    QStringList aperte;
    {
        // The hook records each modal window and closes it at once. Modali lives only in this
        // block, so the hook is in force just for the four clicks.
        Modali modali([&](FinestraBase *f) {
            // objectName and title are joined with nothing between them. The space seen in the
            // expected strings therefore comes at the start of each window title.
            aperte << f->objectName() + f->windowTitle();
            QTest::mouseClick(f->findChild<QPushButton *>(QStringLiteral("btnChiudi")), Qt::LeftButton);
        });
        for (int i = 0; i < 2; ++i) {
            controllo<PulsanteFigura>(amb.f().avvio(), "imgInfo")->click();
            controllo<PulsanteFigura>(amb.f().avvio(), "imgCrediti")->click();
        }
    }
    const QString info = QStringLiteral("frmInfo Informazioni su Cinarca 5.0");
    const QString crediti = QStringLiteral("frmSplash Cinarca 5.0 - Crediti e ringraziamenti");
    QCOMPARE(aperte, (QStringList{info, crediti, info, crediti}));
    // Neither window survives as a child of the start window once it is closed.
    QVERIFY(amb.f().avvio()->findChildren<TfrmInfo *>().isEmpty());
    QVERIFY(amb.f().avvio()->findChildren<TfrmSplash *>().isEmpty());
}

// The printed guide laid into the program folder by the build.
void TestGuida::guidaStampata() {
    const QString pdf = QStringLiteral(CINARCA_PROGRAM_DIR "/Guida.pdf");
    // The path is named in the failure message, so a missing file points at where it was expected.
    QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray dati = f.readAll();
    // Every PDF file starts with this header.
    QVERIFY(dati.startsWith("%PDF-"));
    // A screenshot per main window at least.
    QVERIFY(dati.count("/Subtype /Image") >= 5);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The header and image checks above still run when the text tool is missing; only the text
    // checks are skipped.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext non installato");
    QProcess p;
    // The final "-" makes pdftotext write to standard output, which is read back here. A minute is
    // allowed for it to finish.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(testo.contains(QStringLiteral("Indice")));
    for (const auto a : {Guida::Argomento::Avvio, Guida::Argomento::Scheda, Guida::Argomento::Esportazione})
        QVERIFY2(testo.contains(Guida::argomento(a).titolo), qPrintable(Guida::argomento(a).titolo));
    QVERIFY(testo.contains(Guida::passwordIniziale()));

    // No page that carries a chapter on holds only a few lines: its text reaches at least a quarter of the way
    // down the page (the footer aside).
    p.start(pdftotext, {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    // Piece 0 holds what comes before the first page tag, so pieces 1 and 2 are the cover and the
    // contents. That is why the loop below starts at 3.
    const QStringList pagine = QString::fromUtf8(p.readAllStandardOutput()).split(QStringLiteral("<page "));
    const QRegularExpression altezza(QStringLiteral("height=\"([0-9.]+)\""));
    const QRegularExpression blocco(QStringLiteral("<block [^>]*yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\""));
    const QRegularExpression parola(QStringLiteral("<word [^>]*>([^<]*)</word>"));
    int continuazioni = 0;
    for (qsizetype n = 3; n < pagine.size(); ++n) { // after the cover and the contents
        // The page height comes from the first height attribute in the piece, which is the page's
        // own.
        const qreal h = altezza.match(pagine[n]).captured(1).toDouble();
        QVERIFY(h > 0);
        // The first word of the page being a number followed by a full stop, such as "3.", marks
        // the start of a chapter. Only the other pages are measured.
        if (QRegularExpression(QStringLiteral("^\\d+\\.$")).match(parola.match(pagine[n]).captured(1)).hasMatch())
            continue; // a chapter starts here
        ++continuazioni;
        qreal fine = 0;
        for (auto it = blocco.globalMatch(pagine[n]); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Blocks whose top lies in the bottom tenth of the page count as the footer and are
            // ignored. For a page 842 high, blocks starting below 757.8 are skipped, and the rest
            // must reach down to at least 210.5.
            if (m.captured(1).toDouble() < 0.9 * h)
                fine = qMax(fine, m.captured(2).toDouble());
        }
        QVERIFY2(fine >= 0.25 * h, qPrintable(QStringLiteral("pagina %1 quasi vuota").arg(n)));
    }
    // At least one continuation page must have been measured, so the loop cannot pass by skipping
    // every page.
    QVERIFY(continuazioni > 0);
}

QTEST_MAIN(TestGuida)
#include "tst_guida.moc"
