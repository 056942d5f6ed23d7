/*
 * Checks the pictures Disegni draws for buttons and posters by reading their pixels, not by
 * comparing them with stored images. Each pixmap is turned into a 32-bit ARGB image and then
 * tested for its size, how many distinct colours it has, and the alpha of chosen pixels. The tool
 * bar and the photo bar are checked button by button and against each other. The wide buttons are
 * checked one at a time, and the empty poster at the two sizes it is shown at.
 */
#include "Disegni.h"

#include <QImage>
#include <QSet>
#include <QTest>

using Disegni::Strumento;

namespace {
const QSize kTastoBarra{37, 39};
const QSize kTastoFoto{42, 40};

// These pictures are drawn at kTastoBarra size. Each must differ from the others in this list, but
// is not compared with kBarraFoto's.
const QList<Strumento> kBarraStrumenti = {Strumento::Nuovo,  Strumento::Duplica, Strumento::Salva,    Strumento::Trova,
                                          Strumento::Allega, Strumento::Primo,   Strumento::Indietro, Strumento::Avanti,
                                          Strumento::Ultimo, Strumento::Esporta, Strumento::Slideshow};
const QList<Strumento> kBarraFoto = {Strumento::SalvaFoto, Strumento::CancellaFoto, Strumento::ZoomFoto};

// Converting to one fixed format lets pixel() carry the alpha channel. It also makes two images
// compare equal only by content, whatever format the pixmap held.
QImage immagine(const QPixmap &pm) {
    return pm.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts distinct pixel values, alpha included. A flat fill gives 1, so the thresholds of 12 and
// 100 used below reject blank or plain pictures.
int colori(const QImage &im) {
    QSet<QRgb> visti;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            visti.insert(im.pixel(x, y));
    return int(visti.size());
}

// A button picture: its size, a shape with detail, see-through corners and a solid middle.
void controllaPulsante(const QPixmap &pm, QSize attesa) {
    QVERIFY(!pm.isNull());
    QCOMPARE(pm.size(), attesa);
    const QImage im = immagine(pm);
    QVERIFY2(colori(im) >= 12, "a flat or nearly flat picture");
    // These are the last column and row indexes. For 37x39 the corners are (0,0), (36,0), (0,38)
    // and (36,38), and the centre is (18,19).
    const int w = im.width() - 1, h = im.height() - 1;
    for (const QPoint angolo : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
        QCOMPARE(qAlpha(im.pixel(angolo)), 0);
    QCOMPARE(qAlpha(im.pixel(im.width() / 2, im.height() / 2)), 255);
}
} // namespace

class TestDisegni final : public QObject {
    Q_OBJECT
private slots:
    void strumenti();
    void pulsantiLarghi();
    void locandinaOpaca_data();
    void locandinaOpaca();
};

void TestDisegni::strumenti() {
    // Every button has its own picture: no two in one bar alike.
    for (const auto &[barra, dimensione] :
         {std::pair{kBarraStrumenti, kTastoBarra}, std::pair{kBarraFoto, kTastoFoto}}) {
        // Holds the images already seen in this bar. QImage equality compares pixels, so
        // contains() finds a drawing identical to an earlier one.
        QList<QImage> viste;
        for (const Strumento s : barra) {
            const QPixmap pm = Disegni::strumento(s, dimensione);
            controllaPulsante(pm, dimensione);
            const QImage im = immagine(pm);
            QVERIFY2(!viste.contains(im), qPrintable(QStringLiteral("picture %1 repeats another").arg(int(s))));
            viste << im;
        }
    }
}

void TestDisegni::pulsantiLarghi() {
    controllaPulsante(Disegni::caricaFoto({157, 40}), {157, 40});
    const QPixmap anteprima = Disegni::pulsanteStampa({148, 32}, QStringLiteral("Anteprima"), true);
    const QPixmap stampa = Disegni::pulsanteStampa({148, 32}, QStringLiteral("Stampa"), false);
    controllaPulsante(anteprima, {148, 32});
    controllaPulsante(stampa, {148, 32});
    // The caption and the flag must both change the drawing, or the two print buttons would look
    // alike.
    QVERIFY(immagine(anteprima) != immagine(stampa));
    controllaPulsante(Disegni::didascaliaNote({50, 22}), {50, 22});
}

void TestDisegni::locandinaOpaca_data() {
    QTest::addColumn<QSize>("dimensione");
    QTest::newRow("record window") << QSize(307, 409);
    QTest::newRow("slide show") << QSize(689, 529);
}

void TestDisegni::locandinaOpaca() {
    // It is saved as a JPEG poster, so no pixel may rely on what lies behind it.
    QFETCH(QSize, dimensione);
    const QPixmap pm = Disegni::locandinaVuota(dimensione);
    QCOMPARE(pm.size(), dimensione);
    const QImage im = immagine(pm);
    int trasparenti = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            trasparenti += qAlpha(im.pixel(x, y)) != 255;
    QCOMPARE(trasparenti, 0);
    // Being opaque is not enough: the placeholder must also carry real detail, not a solid fill.
    QVERIFY(colori(im) >= 100);
}

QTEST_MAIN(TestDisegni)
#include "tst_disegni.moc"
