/*
 * Tests the report layer: the sheet template (ModelloScheda) and the summary template
 * (ModelloRiepilogo) are filled, turned into a Report::Documento, and then rendered to images or
 * written as PDF. Image tests probe pixels at millimetre positions of the paper, using the 254 dpi
 * helpers below. PDF tests read files back through the poppler tools pdftotext, pdfinfo, pdffonts
 * and pdfimages. Tests that switch to Qt's writer with Report::detail::setPdfSoloQt hold a scope
 * guard that switches back to the direct writer however the test returns. initTestCase runs first:
 * it calls sostituisciCaratteri and checks the temporary directory that every PDF test writes
 * into.
 */
#include "Caratteri.h"
#include "Figura.h"
#include "ModelloRiepilogo.h"
#include "ModelloScheda.h"
#include "Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Lets Report::Documento be a QTest data column, as scrittorePdf_data and pdfComeQt_data use it.
Q_DECLARE_METATYPE(Report::Documento)

namespace {

// 254 dots per inch: ten pixels to the millimetre, so probes read as the sheet's own measures.
constexpr int kDpi = 254;
// 254 / 25.4 is exactly 10, so 12.0 mm maps to pixel 120, and an A4 page at this resolution is
// 2100 x 2970 pixels, as schedaAlleSueMisure checks.
constexpr double kPxMm = kDpi / 25.4;

// Reference colours compared exactly against rendered pixels, so the template's bar colours must
// match them bit for bit.
const QColor kRoyalblue{0x41, 0x69, 0xE1};
const QColor kSlategray{0x70, 0x80, 0x90};
// A fixed print day so the footer text is predictable; riepilogoPagine compares the footer
// literally.
const QDate kGiorno{2024, 3, 7};

// Truncates millimetres to a pixel index, so 4.7 mm reads pixel 47; there is no bounds check, so
// probes must stay on the page.
QColor colore(const QImage &img, double xMm, double yMm) {
    return img.pixelColor(int(xMm * kPxMm), int(yMm * kPxMm));
}

// Any pixel whose grey level is under half of the 0..255 scale counts as ink.
bool scuro(QRgb c) {
    return qGray(c) < 128;
}

// The darkened (ink) pixels in a rectangle given in millimetres of the paper.
int inchiostro(const QImage &img, const QRectF &mm) {
    int n = 0;
    // Edges are truncated to pixels and the bottom and right edges are excluded, so a 0.5 mm wide
    // probe covers 5 columns; an empty or inverted rectangle counts 0.
    for (int y = int(mm.top() * kPxMm); y < int(mm.bottom() * kPxMm); ++y)
        for (int x = int(mm.left() * kPxMm); x < int(mm.right() * kPxMm); ++x)
            n += scuro(img.pixel(x, y));
    return n;
}

// The box of the pixels of one colour, in millimetres.
QRectF riquadroDi(const QImage &img, const QColor &c) {
    // Starts from an inverted box so the first matching pixel sets all four edges; x1 stays -1 if
    // no pixel matches.
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        // Each scan line is read directly as 32-bit pixels, with no conversion per pixel.
        const QRgb *riga = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((riga[x] & 0xFFFFFF) == (c.rgb() & 0xFFFFFF)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    // No pixel of the colour gives a null QRectF, whose width and height are 0.
    if (x1 < 0)
        return {};
    // x1 and y1 are inclusive, hence the +1: pixels 110..816 across give 707 pixels, which is 70.7
    // mm.
    return QRectF(x0 / kPxMm, y0 / kPxMm, (x1 - x0 + 1) / kPxMm, (y1 - y0 + 1) / kPxMm);
}

// A plain-colour poster; only its size and proportions matter to the layout tests.
QImage tinta(QSize d, const QColor &c) {
    QImage img(d, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The sheet filled with a poster and texts by object name (empty for the others).
Report::Documento scheda(const QImage &poster, const QHash<QString, QString> &testi = {}) {
    // Each call fills a fresh template once; compila asks the lambda for each object name, and
    // QHash::value gives an empty string for names not in testi.
    Report::Modello m = ModelloScheda::modello();
    ModelloScheda::compila(m, poster, [&](const QString &nome) { return testi.value(nome); });
    return Report::Documento(m);
}

// Waits up to 60 s. A timeout, a failure to start or a non-zero exit all give an empty string, so
// the callers' comparisons fail instead of hanging.
QString esegui(const QString &programma, const QStringList &argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page as poppler reads it back.
QStringList testoPdf(const QString &pdf) {
    // pdftotext separates pages with form feeds; -layout keeps the column spacing of padded lines.
    QStringList pagine =
        esegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    // Drops the blank piece after the last form feed so the list size is the page count; an empty
    // output becomes an empty list.
    if (!pagine.isEmpty() && pagine.last().trimmed().isEmpty())
        pagine.removeLast();
    return pagine;
}

// Returns width x height in points from pdfinfo's "Page size" line, e.g. "595x842" for A4
// portrait, or an empty string if the line is missing.
QString dimensionePagina(const QString &pdf) {
    const QString info = esegui(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    return m.hasMatch() ? m.captured(1) + u'x' + m.captured(2) : QString();
}

// The fonts of a PDF as pdffonts lists them, one "type encoding" a line: the direct writer's simple fonts
// read "TrueType WinAnsi", Qt's "CID TrueType Identity-H".
QStringList caratteriPdf(const QString &pdf) {
    QStringList tipi;
    // mid(2) skips pdffonts' header line and its dashed rule.
    const QStringList righe = esegui(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &r : righe.mid(2)) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\s((?:CID )?TrueType)\\s+(\\S+)\\s+yes")).match(r);
        // A line that does not match is kept whole, so scrittoDiretto sees it as a foreign font
        // type.
        tipi.append(m.hasMatch() ? m.captured(1) + u' ' + m.captured(2) : r);
    }
    return tipi;
}

// True only if the PDF lists at least one font and every font is a simple TrueType WinAnsi font; a
// PDF with no fonts does not count as direct.
bool scrittoDiretto(const QString &pdf) {
    const QStringList tipi = caratteriPdf(pdf);
    return !tipi.isEmpty() && std::all_of(tipi.cbegin(), tipi.cend(),
                                          [](const QString &t) { return t == QStringLiteral("TrueType WinAnsi"); });
}

// One word read back by pdftotext -bbox, with its box in points as poppler reports it.
struct Parola {
    QString testo;
    QRectF riquadro; // points
};

// The words of every page with their boxes, as poppler reads them back.
QList<QList<Parola>> parolePdf(const QString &pdf) {
    QList<QList<Parola>> pagine;
    const QString html = esegui(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Two alternatives: a "<page " tag opens a new page list, and a word element captures its four
    // coordinates and its text.
    static const QRegularExpression pagina(QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                          "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto i = pagina.globalMatch(html); i.hasNext();) {
        const QRegularExpressionMatch m = i.next();
        // Only the page alternative leaves groups 1 and 5 empty, because a word always captures
        // its xMin.
        if (m.captured(5).isEmpty() && m.captured(1).isEmpty()) {
            pagine.append(QList<Parola>());
            continue;
        }
        // Guards against word elements seen before any page tag.
        if (pagine.isEmpty())
            pagine.append(QList<Parola>());
        pagine.last().append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return pagine;
}

// The largest distance between the edges of two boxes.
double scostamento(const QRectF &a, const QRectF &b) {
    return std::max({qAbs(a.left() - b.left()), qAbs(a.top() - b.top()), qAbs(a.right() - b.right()),
                     qAbs(a.bottom() - b.bottom())});
}

// Line i reads "Film " and i zero-padded to four digits, padded with blanks to 55 characters
// (leftJustified never truncates here), then "  Regista: Regista i"; for i = 7 that is "Film
// 0007", 46 blanks, then the director part.
QStringList righeRisultato(int n) {
    QStringList righe;
    for (int i = 1; i <= n; ++i)
        righe.append(QStringLiteral("Film %1").arg(i, 4, 10, QChar(u'0')).leftJustified(55) +
                     QStringLiteral("  Regista: Regista %1").arg(i));
    return righe;
}

} // namespace

// Each test slot with a _data partner runs once for each row that partner adds.
class TestReport final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void schedaAlleSueMisure_data();
    void schedaAlleSueMisure();
    void locandinaAdattata_data();
    void locandinaAdattata();
    void testiTagliatiAlBordo();
    void testiStampatiComeSono();
    void schedaInPdf();
    void riepilogoAltezze_data();
    void riepilogoAltezze();
    void riepilogoPagine_data();
    void riepilogoPagine();
    void riepilogoBianchiERitaglio();
    void preparatoNonCambia();
    void pdfNonScritto_data();
    void pdfNonScritto();
    void pdfInterrotto_data();
    void pdfInterrotto();
    void pagineScelte_data();
    void pagineScelte();
    void scrittorePdf_data();
    void scrittorePdf();
    void pdfComeQt_data();
    void pdfComeQt();
    void locandinaGrande();
    void locandinaOltreIlLimite();

private:
    // One temporary directory for the whole run; some files in it are rewritten by name on each
    // row, such as scrittore.pdf.
    QTemporaryDir m_dir;
};

void TestReport::initTestCase() {
    sostituisciCaratteri();
    QVERIFY(m_dir.isValid());
}

void TestReport::schedaAlleSueMisure_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // Each row probes one pixel of page 0, at paper millimetres, against an exact colour.
    QTest::addColumn<QColor>("atteso");
    // Paper millimetres: the printable area starts at 10, 10.
    QTest::newRow("sopra la barra del titolo") << 100.0 << 10.0 + 4.7 << QColor(Qt::white);
    QTest::newRow("barra del titolo") << 12.0 << 10.0 + 5.3 << kRoyalblue;
    QTest::newRow("fine della barra del titolo") << 198.7 << 10.0 + 12.7 << kRoyalblue;
    QTest::newRow("sotto la barra del titolo") << 100.0 << 10.0 + 13.3 << QColor(Qt::white);
    QTest::newRow("barra REGISTA") << 11.3 << 10.0 + 125.3 << kRoyalblue;
    QTest::newRow("fine barra REGISTA") << 103.7 << 10.0 + 129.6 << kRoyalblue;
    QTest::newRow("tra le colonne") << 105.0 << 10.0 + 127.0 << QColor(Qt::white);
    QTest::newRow("barra NAZIONE") << 106.3 << 10.0 + 125.3 << kRoyalblue;
    QTest::newRow("cornice riquadro REGISTA") << 11.1 << 10.0 + 133.0 << QColor(Qt::black);
    QTest::newRow("dentro riquadro REGISTA") << 50.0 << 10.0 + 133.0 << QColor(Qt::white);
    QTest::newRow("fondo riquadro REGISTA") << 50.0 << 10.0 + 135.9 << QColor(Qt::black);
    QTest::newRow("tra le righe") << 50.0 << 10.0 + 137.5 << QColor(Qt::white);
    QTest::newRow("barra CAST intera") << 197.0 << 10.0 + 237.3 << kRoyalblue;
    QTest::newRow("barra NOTE") << 100.0 << 10.0 + 269.5 << kRoyalblue;
    QTest::newRow("fondo riquadro NOTE") << 100.0 << 10.0 + 275.9 << QColor(Qt::black);
    QTest::newRow("sotto l'ultimo riquadro") << 100.0 << 10.0 + 276.5 << QColor(Qt::white);
    QTest::newRow("figura, angolo alto sinistro") << 11.3 << 10.0 + 16.3 << QColor(Qt::red);
    QTest::newRow("figura, angolo basso destro") << 198.7 << 10.0 + 121.7 << QColor(Qt::red);
    QTest::newRow("sotto la figura") << 100.0 << 10.0 + 122.5 << QColor(Qt::white);
}

void TestReport::schedaAlleSueMisure() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QColor, atteso);
    // A poster of the box's own proportions fills it.
    const QImage pagina = Report::immagine(scheda(tinta({1880, 1060}, Qt::red)), 0, kDpi);
    QCOMPARE(pagina.size(), QSize(2100, 2970));
    QCOMPARE(colore(pagina, x, y), atteso);
}

void TestReport::locandinaAdattata_data() {
    QTest::addColumn<QSize>("poster");
    QTest::addColumn<QSizeF>("stampata");
    // Expected printed size in the 188 x 106 mm box: a 2:3 poster is limited by the height, so it
    // is 106 x 2/3 = 70.7 wide. A 4:1 poster is limited by the width, so it is 188 / 4 = 47 high.
    // Small posters are scaled up to the same size.
    QTest::newRow("2:3 ridotta") << QSize(2000, 3000) << QSizeF(70.7, 106.0);
    QTest::newRow("2:3 piccola ingrandita") << QSize(20, 30) << QSizeF(70.7, 106.0);
    QTest::newRow("4:1 larga") << QSize(800, 200) << QSizeF(188.0, 47.0);
    QTest::newRow("quadrata") << QSize(50, 50) << QSizeF(106.0, 106.0);
}

void TestReport::locandinaAdattata() {
    QFETCH(QSize, poster);
    QFETCH(QSizeF, stampata);
    const QImage pagina = Report::immagine(scheda(tinta(poster, Qt::red)), 0, kDpi);
    const QRectF r = riquadroDi(pagina, Qt::red);
    // The tolerance of 0.2 mm is 2 pixels at this resolution.
    QVERIFY2(qAbs(r.width() - stampata.width()) <= 0.2, qPrintable(QString::number(r.width())));
    QVERIFY2(qAbs(r.height() - stampata.height()) <= 0.2, qPrintable(QString::number(r.height())));
    // Centred in the box 11..199 x 26..132 mm of the paper.
    QVERIFY(qAbs(r.center().x() - 105.0) <= 0.2);
    QVERIFY(qAbs(r.center().y() - 79.0) <= 0.2);
}

void TestReport::testiTagliatiAlBordo() {
    // 300 W characters are wider than either field, so the clipping edge is what gets measured.
    const QString lungo = QString(300, u'W');
    const QImage pagina = Report::immagine(
        scheda(QImage(), {{QStringLiteral("txtRegista"), lungo}, {QStringLiteral("txtCast"), lungo}}), 0, kDpi);
    // The director's text object ends at 93 mm of the printable width, its box at 94; the next column's box
    // stays empty.
    QVERIFY(inchiostro(pagina, QRectF(10 + 60, 10 + 131.2, 30, 3.6)) > 0);
    // A 0.5 mm strip just past 93 mm must be empty: the text is clipped at its text object's edge,
    // not at the box's.
    QCOMPARE(inchiostro(pagina, QRectF(10 + 93.15, 10 + 130.5, 0.5, 5)), 0);
    // From 96.5 mm across 92 mm, the whole neighbouring column's box.
    QCOMPARE(inchiostro(pagina, QRectF(10 + 96.5, 10 + 130.5, 92, 5)), 0);
    // The cast spans the full width and is cut at 188 mm, inside its box.
    QVERIFY(inchiostro(pagina, QRectF(10 + 170, 10 + 243.5, 17, 3.6)) > 0);
    // 0.5 mm past 188 mm of the printable width, where the cast text object ends.
    QCOMPARE(inchiostro(pagina, QRectF(10 + 188.15, 10 + 242.5, 0.5, 5)), 0);
    // No picture: the box is left empty.
    QCOMPARE(inchiostro(pagina, QRectF(11, 26, 188, 106)), 0);
}

void TestReport::testiStampatiComeSono() {
    // Brackets and field-like texts are printed, never evaluated; blanks around values are dropped.
    const QString pdf = m_dir.filePath(QStringLiteral("parentesi.pdf"));
    const Report::Documento d =
        scheda(tinta({10, 10}, Qt::blue), {{QStringLiteral("txtTitolo"), QStringLiteral("  [Titolo]\t")},
                                           {QStringLiteral("txtNome"), QStringLiteral("Film")},
                                           {QStringLiteral("txtNote"), QStringLiteral("[DATE] <b>x</b>")}});
    // The sheet is written as a PDF and read back as text, so a bracket that was evaluated would
    // show up as a missing literal.
    QCOMPARE(Report::scriviPdf(d, pdf), Report::Esito::Fatto);
    const QStringList pagine = testoPdf(pdf);
    QCOMPARE(pagine.size(), 1);
    QVERIFY2(pagine[0].contains(QStringLiteral("[Titolo]")), qPrintable(pagine[0]));
    QVERIFY(pagine[0].contains(QStringLiteral("[DATE] <b>x</b>")));
}

void TestReport::schedaInPdf() {
    QHash<QString, QString> testi;
    // Each text object gets its own name minus its first three characters plus " valore", e.g.
    // "txtRegista" gives "Regista valore", so every value is distinct and can be found.
    for (const char *nome : ModelloScheda::kTesti)
        testi.insert(QString::fromLatin1(nome), QString::fromLatin1(nome).mid(3) + QStringLiteral(" valore"));
    const QString pdf = m_dir.filePath(QStringLiteral("scheda.pdf"));
    QCOMPARE(Report::scriviPdf(scheda(tinta({200, 300}, Qt::darkGreen), testi), pdf), Report::Esito::Fatto);
    // A4 portrait in points.
    QCOMPARE(dimensionePagina(pdf), QStringLiteral("595x842"));
    const QString testo = testoPdf(pdf).value(0);
    // Every caption of the sheet must come out as printed text, whatever the values are.
    for (const char *didascalia :
         {"REGISTA", "NAZIONE", "ANNO PRODUZIONE", "PROTAGONISTA", "DISTRIBUZIONE", "GENERE", "LINGUA ORIGINALE",
          "ALTRE LINGUE", "TITOLO ORIGINALE", "SOTTOTITOLI", "COLLANA", "PREMI E RICONOSCIMENTI",
          "POSIZIONE SU SCAFFALE", "CODICE SU ETICHETTA", "DURATA", "PREZZO", "CAST", "GIUDIZIO", "NOTE"})
        QVERIFY2(testo.contains(QString::fromLatin1(didascalia)), didascalia);
    for (auto i = testi.cbegin(); i != testi.cend(); ++i)
        QVERIFY2(testo.contains(i.value()), qPrintable(i.value()));
}

void TestReport::riepilogoAltezze_data() {
    QTest::addColumn<int>("righe");
    QTest::addColumn<double>("memo");
    QTest::addColumn<double>("banda");
    // The memo grows 12.822 units a line (3 lines give 38.466, 200 give 2564.4), and the band is
    // always the memo plus 10.
    QTest::newRow("nessuna") << 0 << 0.0 << 10.0;
    QTest::newRow("tre") << 3 << 38.466 << 48.466;
    QTest::newRow("duecento") << 200 << 2564.4 << 2574.4;
}

void TestReport::riepilogoAltezze() {
    QFETCH(int, righe);
    QFETCH(double, memo);
    QFETCH(double, banda);
    Report::Modello m = ModelloRiepilogo::modello();
    ModelloRiepilogo::compila(m, righeRisultato(righe), kGiorno);
    // QCOMPARE on doubles is fuzzy in Qt Test, so the products need not be bit-exact.
    QCOMPARE(m.oggetto(QStringLiteral("txtRiepilogo")).area.height(), memo);
    QCOMPARE(m.banda(QStringLiteral("MasterData")).altezza, banda);
    QCOMPARE(m.oggetto(QStringLiteral("txtTitolo")).testo(), QStringLiteral("Riepilogo DVD in archivio"));
}

void TestReport::riepilogoPagine_data() {
    QTest::addColumn<int>("righe");
    QTest::addColumn<int>("pagine");
    // 53 lines fit under the title, 56 on a page without it; the footer follows the last line.
    QTest::newRow("nessuna") << 0 << 1;
    QTest::newRow("tre") << 3 << 1;
    // 53 lines fill the first page, so the footer moves to a second page. 200 lines fill 53 + 56 +
    // 56 = 165 lines on three pages, and the last 35 go on a fourth.
    QTest::newRow("prima pagina piena") << 53 << 2;
    QTest::newRow("duecento") << 200 << 4;
}

void TestReport::riepilogoPagine() {
    QFETCH(int, righe);
    QFETCH(int, pagine);
    const QStringList elenco = righeRisultato(righe);
    // prepara fills the template and lays out the pages in one call.
    const Report::Documento d = ModelloRiepilogo::prepara(elenco, kGiorno);
    QCOMPARE(d.pagine(), pagine);
    const QString pdf = m_dir.filePath(QStringLiteral("riepilogo%1.pdf").arg(righe));
    QCOMPARE(Report::scriviPdf(d, pdf), Report::Esito::Fatto);
    // The summary is A4 landscape.
    QCOMPARE(dimensionePagina(pdf), QStringLiteral("842x595"));
    // Text-only pages within Windows-1252 must go to the direct writer.
    QVERIFY(scrittoDiretto(pdf));

    const QStringList testo = testoPdf(pdf);
    QCOMPARE(testo.size(), pagine);
    const QString titolo = QStringLiteral("Riepilogo DVD in archivio");
    const QString piede = QStringLiteral("Stampa eseguita in data 07/03/2024");
    QVERIFY(testo.first().contains(titolo));
    QVERIFY(testo.last().contains(piede));
    // Every line once, in order, on the pages; the title only on the first, the footer after the last line.
    QStringList letti;
    for (int p = 0; p < testo.size(); ++p) {
        QCOMPARE(testo[p].contains(titolo), p == 0);
        QCOMPARE(testo[p].contains(piede), p == testo.size() - 1);
        // -layout keeps runs of blanks, so both sides are compared after simplified().
        for (const QString &r : testo[p].split(u'\n'))
            if (r.trimmed().startsWith(QStringLiteral("Film ")))
                letti.append(r.simplified());
    }
    QStringList attesi;
    for (const QString &r : elenco)
        attesi.append(r.simplified());
    QCOMPARE(letti, attesi);
    // left(9) is "Film " plus the last line's number, unique among the lines; the footer must come
    // after it on the last page.
    if (righe > 0)
        QVERIFY(testo.last().indexOf(piede) > testo.last().indexOf(elenco.last().left(9)));

    // On the picture of the first page: the title bar 1 mm under the top of the band, the footer bar
    // right under the band.
    const QImage prima = Report::immagine(d, 0, kDpi);
    // Both ends of the title bar and a point 0.7 mm under the band top, above the bar.
    QCOMPARE(colore(prima, 10 + 2.3, 10 + 1.3), kSlategray);
    QCOMPARE(colore(prima, 10 + 274.7, 10 + 5.7), kSlategray);
    QCOMPARE(colore(prima, 10 + 100, 10 + 0.7), QColor(Qt::white));
    if (righe == 0) {
        // Title band 8, data band 10 units, footer bar 2 below the footer band's top.
        const double piedeMm = 8 + 10 / Report::kUnitaPerMm + 2;
        // 0.3 mm either side of the footer bar's top edge.
        QCOMPARE(colore(prima, 10 + 3.3, 10 + piedeMm + 0.3), kSlategray);
        QCOMPARE(colore(prima, 10 + 3.3, 10 + piedeMm - 0.3), QColor(Qt::white));
    }
}

void TestReport::riepilogoBianchiERitaglio() {
    // "X" followed by 220 M characters, far wider than the memo.
    const QString lunga = QStringLiteral("X") + QString(220, u'M');
    // The first line keeps ten blanks between A and B: A is character 0 and B is character 11.
    const Report::Documento d = ModelloRiepilogo::prepara({QStringLiteral("A          B"), lunga}, kGiorno);
    const QImage pagina = Report::immagine(d, 0, kDpi);
    // Courier New 8: 4.8 points a character. The memo starts 3 mm into the band, 8 mm under the top.
    const double passo = 8 * 0.6 * 25.4 / 72;
    // One memo line in millimetres, the same 12.822 units that each line adds in riepilogoAltezze.
    const double riga = 12.822 / Report::kUnitaPerMm;
    const double x0 = 10 + 3, y0 = 10 + 8;
    QVERIFY(inchiostro(pagina, QRectF(x0, y0, passo, riga)) > 0);
    // From 1.1 to 10.9 characters in, the interior blanks must leave no ink.
    QCOMPARE(inchiostro(pagina, QRectF(x0 + passo * 1.1, y0, passo * 9.8, riga)), 0);
    QVERIFY(inchiostro(pagina, QRectF(x0 + passo * 11, y0, passo, riga)) > 0);
    // The long line is cut at the memo's right edge (276 mm of the printable width).
    QVERIFY(inchiostro(pagina, QRectF(x0 + 250, y0 + riga, 22, riga)) > 0);
    // Past 276.1 mm of the paper, i.e. beyond the memo's right edge, nothing is drawn.
    QCOMPARE(inchiostro(pagina, QRectF(10 + 276.1, y0 + riga, 10, riga)), 0);
}

void TestReport::preparatoNonCambia() {
    // Printing twice gives the same pages; filling the template again does not reach pages prepared before.
    Report::Modello m = ModelloRiepilogo::modello();
    ModelloRiepilogo::compila(m, righeRisultato(120), kGiorno);
    const Report::Documento primo(m);
    // 120 lines make three pages (53 + 56 = 109 < 120), so page index 2 is the last one; 96 dpi
    // keeps the comparison small.
    const QImage a = Report::immagine(primo, 2, 96);
    ModelloRiepilogo::compila(m, righeRisultato(120), kGiorno);
    const Report::Documento secondo(m);
    QCOMPARE(secondo.pagine(), primo.pagine());
    // Filling the same template again with the same lines must lay out identical pages.
    QCOMPARE(Report::immagine(secondo, 2, 96), a);
    ModelloRiepilogo::compila(m, righeRisultato(3), kGiorno);
    // After the template is refilled with 3 lines, the earlier Documento must still render its own
    // page unchanged.
    QCOMPARE(Report::immagine(primo, 2, 96), a);
}

void TestReport::pdfNonScritto_data() {
    QTest::addColumn<QString>("percorso");
    // The first row's parent folder does not exist; the second row's target is a folder.
    QTest::newRow("cartella mancante") << QStringLiteral("manca/scheda.pdf");
    QTest::newRow("una cartella al posto del file") << QStringLiteral("cartella");
}

void TestReport::pdfNonScritto() {
    QFETCH(QString, percorso);
    // Creates the folder that the second row tries to write over.
    QDir(m_dir.path()).mkpath(QStringLiteral("cartella"));
    const QString pieno = m_dir.filePath(percorso);
    // In the first row this folder does not exist, and both listings are empty.
    const QDir padre = QFileInfo(pieno).absoluteDir();
    const QStringList prima = padre.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString errore;
    QCOMPARE(Report::scriviPdf(scheda(QImage()), pieno, &errore), Report::Esito::Fallito);
    QVERIFY(!errore.isEmpty());
    // isFile is false both when nothing is there and when the path is the folder.
    QVERIFY(!QFileInfo(pieno).isFile());
    // Nothing half-written is left beside it.
    QCOMPARE(padre.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), prima);
}

// The direct writer and Qt's, for the tests that hold for both.
void perEntrambiGliScrittori() {
    // One row per writer; false keeps the direct writer.
    QTest::addColumn<bool>("soloQt");
    QTest::newRow("diretto") << false;
    QTest::newRow("Qt") << true;
}

void TestReport::pdfInterrotto_data() {
    perEntrambiGliScrittori();
}

void TestReport::pdfInterrotto() {
    QFETCH(bool, soloQt);
    Report::detail::setPdfSoloQt(soloQt);
    // QCOMPARE returns from the test on failure, so the guard is what restores the direct writer
    // for the tests that follow.
    const auto ripristina = qScopeGuard([] { Report::detail::setPdfSoloQt(false); });
    const QString pdf = m_dir.filePath(QStringLiteral("interrotto.pdf"));
    // A file already at the path must keep its old content when the write is interrupted.
    QFile vecchio(pdf);
    QVERIFY(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    int chiamate = 0;
    // Called with pages done and the total; returning false when 2 of 4 are done asks the writer
    // to stop.
    const auto ferma = [&](int fatte, int totale) {
        ++chiamate;
        return !(fatte == 2 && totale == 4);
    };
    QCOMPARE(Report::scriviPdf(ModelloRiepilogo::prepara(righeRisultato(200), kGiorno), pdf, nullptr, ferma),
             Report::Esito::Interrotto);
    // Exactly two calls show the writer asked no more after the first false.
    QCOMPARE(chiamate, 2);
    QVERIFY(vecchio.open(QIODevice::ReadOnly));
    QCOMPARE(vecchio.readAll(), QByteArray("vecchio"));
}

void TestReport::pagineScelte_data() {
    perEntrambiGliScrittori();
}

void TestReport::pagineScelte() {
    QFETCH(bool, soloQt);
    Report::detail::setPdfSoloQt(soloQt);
    const auto ripristina = qScopeGuard([] { Report::detail::setPdfSoloQt(false); });
    const QString pdf = m_dir.filePath(QStringLiteral("scelte.pdf"));
    QPageRanges scelte;
    // QPageRanges counts from 1: pages 2 and 3 of the 4 pages that 200 lines make.
    scelte.addRange(2, 3);
    QCOMPARE(Report::scriviPdf(ModelloRiepilogo::prepara(righeRisultato(200), kGiorno), pdf, nullptr, {}, scelte),
             Report::Esito::Fatto);
    const QStringList testo = testoPdf(pdf);
    QCOMPARE(testo.size(), 2);
    QVERIFY(testo[0].contains(QStringLiteral("Film 0054")));
    QVERIFY(testo[1].contains(QStringLiteral("Film 0165")));
    // The page selection keeps the writer that the flag chose.
    QCOMPARE(scrittoDiretto(pdf), !soloQt);
}

void TestReport::scrittorePdf_data() {
    QTest::addColumn<Report::Documento>("documento");
    QTest::addColumn<QString>("atteso"); // a text the file holds
    QTest::addColumn<bool>("diretto");
    QStringList righe = righeRisultato(200);
    // The expected text is simplified because scrittorePdf searches the simplified read-back text.
    QTest::newRow("riepilogo") << ModelloRiepilogo::prepara(righe, kGiorno) << righe.last().simplified() << true;
    // Windows-1252 beyond Latin-1 and the characters a PDF string escapes.
    righe[7] = QStringLiteral(
        "Film (\\) 0008 \u20AC 12,50 \u201Cvirgolette\u201D \u0152uvre \u017D\u00E0\u00E8\u00EC\u00F2\u00F9");
    QTest::newRow("riepilogo, caratteri di Windows-1252")
        << ModelloRiepilogo::prepara(righe, kGiorno) << righe[7] << true;
    // Polish and Greek letters: in the fonts, not in Windows-1252.
    righe[7] = QStringLiteral("\u017Bywot Mateusza \u03A9\u03BC\u03AD\u03B3\u03B1");
    // Letters outside Windows-1252 send the summary to Qt's writer.
    QTest::newRow("riepilogo fuori da Windows-1252") << ModelloRiepilogo::prepara(righe, kGiorno) << righe[7] << false;
    // A sheet with no poster is text only and goes to the direct writer, parentheses included.
    QTest::newRow("scheda senza locandina")
        << scheda(QImage(), {{QStringLiteral("txtRegista"), QStringLiteral("Federico (Fellini)")}})
        << QStringLiteral("Federico (Fellini)") << true;
    // A sheet with a picture goes to Qt's writer.
    QTest::newRow("scheda con locandina")
        << scheda(tinta({20, 30}, Qt::red), {{QStringLiteral("txtRegista"), QStringLiteral("Federico Fellini")}})
        << QStringLiteral("Federico Fellini") << false;
}

// Text-only documents in Windows-1252 go to the direct writer, the others to Qt's; both read back whole.
void TestReport::scrittorePdf() {
    QFETCH(Report::Documento, documento);
    QFETCH(QString, atteso);
    QFETCH(bool, diretto);
    const QString pdf = m_dir.filePath(QStringLiteral("scrittore.pdf"));
    QCOMPARE(Report::scriviPdf(documento, pdf), Report::Esito::Fatto);
    QCOMPARE(scrittoDiretto(pdf), diretto);
    const QStringList testo = testoPdf(pdf);
    QCOMPARE(testo.size(), documento.pagine());
    // Pages are joined and simplified, so a text spread over -layout spacing still matches.
    QVERIFY2(testo.join(u'\f').simplified().contains(atteso), qPrintable(atteso));
    const QString info = esegui(QStringLiteral("pdfinfo"), {pdf});
    // Both writers must set the same Creator, and the Title from documento.nome().
    QVERIFY2(info.contains(QStringLiteral("Creator:         Cinarca 5.0")), qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("Title:           ") + documento.nome()));
    // poppler finds nothing to complain of.
    QProcess p;
    // A plain text extraction to /dev/null; any warning poppler prints on stderr fails the test.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("/dev/null")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
}

void TestReport::pdfComeQt_data() {
    QTest::addColumn<Report::Documento>("documento");
    // 120 lines give a three-page summary.
    QStringList righe = righeRisultato(120);
    // Accented letters, Windows-1252 signs and parentheses in one line, checked for position word
    // by word.
    righe[3] = QStringLiteral("Amélie \u20AC (1) Ça ira \u2026");
    QTest::newRow("riepilogo") << ModelloRiepilogo::prepara(righe, kGiorno);
    QHash<QString, QString> testi;
    for (const char *nome : ModelloScheda::kTesti)
        testi.insert(QString::fromLatin1(nome), QString::fromLatin1(nome).mid(3) + QStringLiteral(" Valore AVTo"));
    QTest::newRow("scheda") << scheda(QImage(), testi);
}

// The direct writer puts every word where Qt's writer does.
void TestReport::pdfComeQt() {
    QFETCH(Report::Documento, documento);
    const QString diretto = m_dir.filePath(QStringLiteral("diretto.pdf"));
    const QString qt = m_dir.filePath(QStringLiteral("qt.pdf"));
    QCOMPARE(Report::scriviPdf(documento, diretto), Report::Esito::Fatto);
    Report::detail::setPdfSoloQt(true);
    const auto ripristina = qScopeGuard([] { Report::detail::setPdfSoloQt(false); });
    QCOMPARE(Report::scriviPdf(documento, qt), Report::Esito::Fatto);
    QVERIFY(scrittoDiretto(diretto));
    QVERIFY(!scrittoDiretto(qt));
    QCOMPARE(dimensionePagina(diretto), dimensionePagina(qt));

    // Words are compared in reading order: the same count per page, the same text, and edges
    // within 0.5 points.
    const QList<QList<Parola>> nostre = parolePdf(diretto);
    const QList<QList<Parola>> sue = parolePdf(qt);
    QCOMPARE(nostre.size(), documento.pagine());
    QCOMPARE(sue.size(), nostre.size());
    for (qsizetype p = 0; p < nostre.size(); ++p) {
        QCOMPARE(nostre[p].size(), sue[p].size());
        for (qsizetype w = 0; w < nostre[p].size(); ++w) {
            const Parola &a = nostre[p][w];
            const Parola &b = sue[p][w];
            QCOMPARE(a.testo, b.testo);
            QVERIFY2(scostamento(a.riquadro, b.riquadro) <= 0.5,
                     qPrintable(QStringLiteral("pagina %1, %2: %3 punti")
                                    .arg(p + 1)
                                    .arg(a.testo)
                                    .arg(scostamento(a.riquadro, b.riquadro))));
        }
    }
}

void TestReport::locandinaGrande() {
    // A 6000 x 9000 poster is printed at 300 dpi of its printed size: 70.7 x 106 mm, about 835 x 1252.
    QImage poster(6000, 9000, QImage::Format_RGB32);
    for (int y = 0; y < poster.height(); ++y) {
        QRgb *riga = reinterpret_cast<QRgb *>(poster.scanLine(y));
        for (int x = 0; x < poster.width(); ++x)
            riga[x] = qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF);
    }
    const QString pdf = m_dir.filePath(QStringLiteral("grande.pdf"));
    QCOMPARE(Report::scriviPdf(scheda(poster), pdf), Report::Esito::Fatto);
    // The file must stay under 5 MiB.
    QVERIFY2(QFileInfo(pdf).size() < 5 * 1024 * 1024, qPrintable(QString::number(QFileInfo(pdf).size())));
    const QString immagini = esegui(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)")).match(immagini);
    QVERIFY2(m.hasMatch(), qPrintable(immagini));
    QVERIFY(qAbs(m.captured(1).toInt() - 835) <= 1);
    QVERIFY(qAbs(m.captured(2).toInt() - 1252) <= 1);
}

// A JPEG poster larger than a picture held whole is printed all the same: decoded straight to its 300 dpi size.
void TestReport::locandinaOltreIlLimite() {
    // A 9000 x 8000 grey image: grey level 200 in the top half and 40 from row 4000 down.
    QImage grigia(9000, 8000, QImage::Format_Grayscale8);
    grigia.fill(200);
    for (int y = 4000; y < 8000; ++y)
        std::fill_n(grigia.scanLine(y), grigia.width(), uchar(40));
    const QString file = m_dir.filePath(QStringLiteral("enorme.jpg"));
    QVERIFY(grigia.save(file, "JPEG", 80));
    // Releases the full image before the file is read back.
    grigia = QImage();
    // The poster box's size as the sheet template defines it.
    const QSizeF riquadro = ModelloScheda::modello().oggetto(QStringLiteral("imgLogo")).area.size();
    QString errore;
    const QImage stampata = Report::leggiFigura(file, riquadro, &errore);
    QVERIFY2(!stampata.isNull(), qPrintable(errore));
    // Within its printed size in pixels at 300 dpi, touching it on one side (to the pixel).
    const QSize massima = Report::dimensioneDiStampa({9000, 8000}, riquadro);
    // Less than a quarter of the source width, so the picture read back is far smaller than the
    // file's.
    QVERIFY(massima.width() < 9000 / 4);
    QVERIFY2(stampata.width() <= massima.width() && stampata.height() <= massima.height() &&
                 (massima.width() - stampata.width() <= 1 || massima.height() - stampata.height() <= 1),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(stampata.width())
                            .arg(stampata.height())
                            .arg(massima.width())
                            .arg(massima.height())));
    // Five rows from the top and from the bottom at mid-width, within 24 grey levels of each half,
    // allowing for JPEG and scaling.
    QVERIFY(qAbs(qGray(stampata.pixel(stampata.width() / 2, 5)) - 200) < 24);
    QVERIFY(qAbs(qGray(stampata.pixel(stampata.width() / 2, stampata.height() - 5)) - 40) < 24);
    // Whole, it is more than a picture may hold.
    QVERIFY(Figura::leggi(file).intera(&errore).isNull());
    QVERIFY2(errore.contains(QStringLiteral("troppo grande")), qPrintable(errore));
}

// QTEST_MAIN creates an application object before the tests run.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
