/*
 * Tests the poster view of the record window: where a picture is drawn, what is kept of it, how it
 * is loaded, saved, copied and zoomed, and how unreadable or hostile files are handled. Most tests
 * open a fresh Ambiente with a "Film" collection of numbered records. They drive the window's
 * buttons, answer its file dialogs through Dialoghi and its questions through amb.risposte, and
 * then check the picture held, the messages raised and the poster files on disk. Helpers in the
 * anonymous namespace forge pictures and files, and check afterwards that the files are still as
 * they were. Loads run in the background, so after each click that starts one the test calls
 * attesa; Trattenuta instead holds such reads back, to show that the window never blocks on them.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "LetturaFigura.h"
#include "LimiteFile.h"
#include "Locandina.h"
#include "Zoom.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>

#include <sys/stat.h>

namespace {
// Message openings the window must show word for word; where a reason follows, the tests expect it
// after a blank line ("\r\n\r\n").
const QString kFotoNonCaricata = QStringLiteral("Attenzione: non è stato possibile caricare la foto selezionata.");
const QString kCopiaFotoNonSalvata =
    QStringLiteral("Attenzione: non è stato possibile salvare la foto nel file indicato.");
const QString kFotoNonSalvata = QStringLiteral("Attenzione: non è stato possibile salvare la foto della scheda.");
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kModificata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kLocandinaNonMostrata =
    QStringLiteral("Attenzione: la foto della locandina di questa scheda non può essere mostrata e al suo posto "
                   "compare l'immagine segnaposto. Il file della locandina resta com'è: il salvataggio della scheda "
                   "non lo sostituisce.");

// A poster being read in the background has arrived, or failed.
bool attesa(QWidget *w, const char *nome = "imgFoto") {
    // The view is looked up by object name; "imgFoto" is the main poster view.
    VistaLocandina *v = controllo<VistaLocandina>(w, nome);
    // Polls until the view reports no load in progress, for at most 60000 ms. A false return makes
    // QVERIFY(attesa(...)) fail instead of hanging the run.
    return QTest::qWaitFor([v] { return !v->inCaricamento(); }, 60000);
}

// Holds every background read before it starts, until released: what the window does meanwhile shows that it
// never waits for one.
struct Trattenuta {
    // Starts with no permits, so every acquire in a worker blocks until the destructor releases
    // some.
    QSemaphore via;
    LetturaFigura::Guardia cuciture;
    Trattenuta() {
        // The hook runs in the worker before each background read, so every read started while
        // this object lives waits here.
        cuciture.impostaPrimaDelLavoro([this] { via.acquire(); });
    }
    ~Trattenuta() {
        // Far more permits than the few reads a test starts, so every held read can go on.
        via.release(1000);
        // Waits for the pool so that no read is still running once the test and its window go
        // away.
        LetturaFigura::lavoratori()->waitForDone();
    }
};

// A picture whose halves differ, so that a flip, a crop or a swap of two pictures shows.
QImage figura(QSize dimensione, QColor alto = Qt::red, QColor basso = Qt::blue) {
    // For example, a 100x150 picture gets rows 0..74 in the top colour and rows 75..149 in the
    // bottom one.
    QImage im(dimensione, QImage::Format_RGB32);
    im.fill(alto);
    // With a height of one, height/2 is 0 and the loop would paint the whole picture in the bottom
    // colour; the guard keeps a 1x1 picture all in the top colour.
    if (dimensione.height() > 1)
        for (int y = dimensione.height() / 2; y < dimensione.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(im.scanLine(y)), dimensione.width(), basso.rgb());
    return im;
}

// Near enough after a lossy encoding.
bool simile(QRgb a, QColor b) {
    // Each channel may differ by at most 23, enough to absorb JPEG error and scaling at the sample
    // points used.
    return std::abs(qRed(a) - b.red()) < 24 && std::abs(qGreen(a) - b.green()) < 24 &&
           std::abs(qBlue(a) - b.blue()) < 24;
}

QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    // A file that cannot be opened reads as empty, so comparing it with real data fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

QString fotoScheda(int posizione) {
    // For example, position 7 gives Film_Foto_7.jpg inside the poster folder.
    return QDir(Percorsi::cartellaFoto()).filePath(QStringLiteral("Film_Foto_%1.jpg").arg(posizione));
}

// The record window bound to collection "Film" holding n records.
TfrmDVD *apri(Ambiente &amb, int schede) {
    // The records are numbered, and the window opens on the collection built from them.
    return apriFilm(amb, filmNumerati(schede));
}

// Makes a JPEG claim a size it does not hold: the frame header's height and width are rewritten.
QByteArray jpegDichiarato(int larghezza, int altezza) {
    // A genuine 64x64 JPEG is encoded first; only its declared size is then changed.
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    figura({64, 64}).save(&b, "JPEG");
    // First occurrence of the two-byte frame marker; without it the helper returns empty data.
    const qsizetype sof = dati.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    // Height and width are written big-endian at offsets 5..8 from the marker. For example, 60000
    // becomes the bytes 0xEA, 0x60, so sizes above 65535 cannot be declared here.
    dati[sof + 5] = char(altezza >> 8);
    dati[sof + 6] = char(altezza & 0xFF);
    dati[sof + 7] = char(larghezza >> 8);
    dati[sof + 8] = char(larghezza & 0xFF);
    return dati;
}

QByteArray bmpDichiarato(qint32 larghezza, qint32 altezza) {
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    // Encodes a real 8x8 bitmap before rewriting its header fields.
    figura({8, 8}).save(&b, "BMP");
    // BITMAPINFOHEADER: width at 18, height at 22, little-endian.
    for (int i = 0; i < 4; ++i) {
        // Byte i of each 32-bit value goes at offset 18+i or 22+i. For example, 100000
        // (0x000186A0) is stored as A0 86 01 00.
        dati[18 + i] = char((larghezza >> (8 * i)) & 0xFF);
        dati[22 + i] = char((altezza >> (8 * i)) & 0xFF);
    }
    return dati;
}

// A small file that decodes to a huge picture: a one-colour PNG.
QByteArray pngEnorme() {
    // At one bit per pixel, 20000x20000 takes 50,000,000 bytes once decoded, while a single colour
    // compresses to very little in PNG.
    QImage im(20000, 20000, QImage::Format_Mono);
    im.fill(0);
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    im.save(&b, "PNG");
    return dati;
}

QByteArray jpegValido(QSize dimensione) {
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    // Quality 95 keeps the two halves close enough to their colours for simile.
    figura(dimensione).save(&b, "JPEG", 95);
    return dati;
}

// A JPEG whose EXIF block asks for a quarter turn clockwise when shown.
QByteArray jpegRuotato(QSize dimensione) {
    // A big-endian TIFF block with one directory entry, the orientation tag.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 14); // orientation 6
    tiff += QByteArray(4, '\0');
    // app1 is 6 + 8 + 14 + 4 = 32 bytes long.
    const QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segmento("\xFF\xE1", 2);
    // The JPEG length field counts its own two bytes, so here it holds 34, high byte first.
    segmento += char((app1.size() + 2) >> 8);
    segmento += char((app1.size() + 2) & 0xFF);
    const QByteArray jpeg = jpegValido(dimensione);
    // The segment goes right after the first two bytes, the start-of-image marker, ahead of
    // everything the encoder wrote.
    return jpeg.left(2) + segmento + app1 + jpeg.mid(2);
}

QByteArray bmpValido(QSize dimensione) {
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    figura(dimensione).save(&b, "BMP");
    return dati;
}
// A progressive JPEG whose last scan is repeated: each scan is a pass over the whole picture, so a few hundred
// take minutes to decode however small the file.
QByteArray jpegBomba(int scansioni) {
    // Returns empty data if the writer fails or the scan markers are not found.
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    QImageWriter scrittore(&b, "jpeg");
    // Progressive mode makes the encoder split the picture into several scans.
    scrittore.setProgressiveScanWrite(true);
    if (!scrittore.write(figura({64, 64})))
        return {};
    // The last scan runs from its SOS marker to the end-of-image marker.
    const qsizetype ultima = dati.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype fine = dati.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (ultima < 0 || fine < ultima)
        return {};
    // A copy of the last scan, from its marker up to, but not including, the end-of-image marker.
    const QByteArray scansione = dati.mid(ultima, fine - ultima);
    // Scans the encoder already wrote, so the total comes to the number asked for. For example, if
    // the encoder wrote 10 scans, 290 copies are added to reach 300.
    const int presenti = Figura::contaScansioni(dati);
    // The trailing end-of-image marker is cut here and added back once after the copies.
    QByteArray bomba = dati.left(fine);
    for (int i = presenti; i < scansioni; ++i)
        bomba += scansione;
    return bomba + QByteArray("\xFF\xD9", 2);
}

// A grey JPEG, light above and dark below, written without holding its pixels in colour.
QByteArray jpegGrigio(QSize dimensione) {
    // Values 200 above and 40 below; locandinaGrandissima samples exactly these greys.
    QImage im(dimensione, QImage::Format_Grayscale8);
    im.fill(200);
    for (int y = dimensione.height() / 2; y < dimensione.height(); ++y)
        std::fill_n(im.scanLine(y), dimensione.width(), uchar(40));
    QByteArray dati;
    QBuffer b(&dati);
    b.open(QIODevice::WriteOnly);
    im.save(&b, "JPEG", 80);
    return dati;
}

// A poster file of that kind: "file" holds the bytes, "fifo" is a named pipe, "zero" a link to /dev/zero,
// "cartella" a folder.
bool creaOstile(const QString &percorso, const QString &tipo, const QByteArray &dati) {
    // A named pipe readable and writable by its owner only; opening it for reading would block
    // until a writer appears.
    if (tipo == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(percorso).constData(), 0600) == 0;
    if (tipo == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), percorso);
    if (tipo == QLatin1String("cartella"))
        return QDir().mkpath(percorso);
    // Any other kind, "file" included, writes the given bytes.
    return scriviFile(percorso, dati);
}

// Whatever stood there still does, as it was.
bool intatto(const QString &percorso, const QString &tipo, const QByteArray &dati) {
    struct stat info {};
    // lstat does not follow links, so the link itself is examined rather than the device behind
    // it.
    if (::lstat(QFile::encodeName(percorso).constData(), &info) != 0)
        return false;
    if (tipo == QLatin1String("fifo"))
        return S_ISFIFO(info.st_mode);
    if (tipo == QLatin1String("zero"))
        return S_ISLNK(info.st_mode) && QFileInfo(percorso).symLinkTarget() == QLatin1String("/dev/zero");
    if (tipo == QLatin1String("cartella"))
        return S_ISDIR(info.st_mode) && QDir(percorso).isEmpty();
    // A regular file must still hold exactly the bytes it was created with.
    return S_ISREG(info.st_mode) && leggiFile(percorso) == dati;
}
} // namespace

// Each private slot is one test; a slot named X_data supplies the table rows that X runs once
// each.
class TestLocandina final : public QObject {
    Q_OBJECT
private slots:
    void regolaAdattamento_data();
    void regolaAdattamento();
    void caricaTieneLaRisoluzione_data();
    void caricaTieneLaRisoluzione();
    void caricaDialogo();
    void fileIllegibili_data();
    void fileIllegibili();
    void salvaScriveLaLocandina();
    void salvaSegnapostoSenzaFoto();
    void cancellaSenzaSalvare();
    void fotoPersaNavigando();
    void salvaConNome_data();
    void salvaConNome();
    void salvaConNomeFallito_data();
    void salvaConNomeFallito();
    void scritturaInterrottaLasciaIlFile();
    void zoom_data();
    void zoom();
    void locandinaGrandissima();
    void decodificaScaduta();
    void zoomDuranteLaDecodifica();
};

void TestLocandina::regolaAdattamento_data() {
    QTest::addColumn<QSize>("foto");
    QTest::addColumn<QSize>("riquadro");
    QTest::addColumn<QRect>("atteso");
    // The poster box of the record window. A picture is scaled down to fit inside it, keeping its
    // proportions, and centred. For 2000x3000 the scale is min(307/2000, 409/3000) = 0.1363,
    // giving 273x409, and x = (307-273)/2 = 17.
    const QSize box(307, 409);
    QTest::newRow("2000x3000 ridotta") << QSize(2000, 3000) << box << QRect(17, 0, 273, 409);
    // Smaller pictures are not enlarged: 100x150 stays as it is, at x = (307-100)/2 = 103 and y =
    // (409-150)/2 = 129.
    QTest::newRow("100x150 sua misura") << QSize(100, 150) << box << QRect(103, 129, 100, 150);
    QTest::newRow("1x1") << QSize(1, 1) << box << QRect(153, 204, 1, 1);
    // Scaling gives a height of 0.3, yet the expected rectangle keeps one pixel, at y = (409-1)/2
    // = 204.
    QTest::newRow("molto larga") << QSize(10000, 10) << box << QRect(0, 204, 307, 1);
    QTest::newRow("molto alta") << QSize(10, 10000) << box << QRect(153, 0, 1, 409);
    QTest::newRow("uguale al riquadro") << box << box << QRect(0, 0, 307, 409);
    // Exactly twice the box halves to fill it.
    QTest::newRow("doppia") << QSize(614, 818) << box << QRect(0, 0, 307, 409);
    // Scale 307/1600 gives 307x230 and y = (409-230)/2 = 89.
    QTest::newRow("larga 4:3") << QSize(1600, 1200) << box << QRect(0, 89, 307, 230);
    // No picture gives a null rectangle.
    QTest::newRow("nessuna foto") << QSize() << box << QRect();
    // The zoom's picture area: 710/3000 gives 473x710 and x = (740-473)/2 = 133.
    QTest::newRow("zoom su 800x800") << QSize(2000, 3000) << QSize(740, 710) << QRect(133, 0, 473, 710);
}

void TestLocandina::regolaAdattamento() {
    QFETCH(QSize, foto);
    QFETCH(QSize, riquadro);
    QFETCH(QRect, atteso);
    QCOMPARE(VistaLocandina::adatta(foto, riquadro), atteso);
}

void TestLocandina::caricaTieneLaRisoluzione_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("dati");
    QTest::addColumn<QSize>("dimensione");
    QTest::addColumn<QRect>("disegno");
    QTest::addColumn<QColor>("altoSinistra");
    QTest::addColumn<QColor>("bassoDestra");
    const QColor r = Qt::red, b = Qt::blue;
    // Expected drawing rectangles follow the same fitting as regolaAdattamento in the 307x409 box.
    QTest::newRow("jpeg grande") << "grande.jpg" << jpegValido({2000, 3000}) << QSize(2000, 3000)
                                 << QRect(17, 0, 273, 409) << r << b;
    QTest::newRow("jpeg piccola") << "piccola.jpeg" << jpegValido({100, 150}) << QSize(100, 150)
                                  << QRect(103, 129, 100, 150) << r << b;
    // The EXIF quarter turn swaps the size to 1500x1000 and puts the blue half at the top-left.
    // Scale 307/1500 gives 307x205, with y = (409-205)/2 = 102.
    QTest::newRow("jpeg girata dall'exif")
        << "girata.jpg" << jpegRuotato({1000, 1500}) << QSize(1500, 1000) << QRect(0, 102, 307, 205) << b << r;
    QTest::newRow("bitmap") << "foto.bmp" << bmpValido({614, 818}) << QSize(614, 818) << QRect(0, 0, 307, 409) << r
                            << b;
    // The content decides the format, not the ".jpg" name. It is drawn at x = (307-30)/2 = 138, y
    // = (409-40)/2 = 184.
    QTest::newRow("bitmap chiamata jpg") << "finta.jpg" << bmpValido({30, 40}) << QSize(30, 40)
                                         << QRect(138, 184, 30, 40) << r << b;
}

void TestLocandina::caricaTieneLaRisoluzione() {
    QFETCH(QString, nome);
    QFETCH(QByteArray, dati);
    QFETCH(QSize, dimensione);
    QFETCH(QRect, disegno);
    QFETCH(QColor, altoSinistra);
    QFETCH(QColor, bassoDestra);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    const QString percorso = amb.cartella() + nome;
    QVERIFY(scriviFile(percorso, dati));
    Dialoghi d;
    d.risposte = {percorso};
    // Dialoghi answers the open dialog with the prepared path.
    QTest::mouseClick(controllo<PulsanteFigura>(w, "btnCaricaFoto"), Qt::LeftButton);
    QVERIFY(attesa(w));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->rettangoloDisegno(), disegno);
    // Around the picture the frame shows; inside it the picture, scaled.
    const QImage schermo = controllo<VistaLocandina>(w, "imgFoto")->grab().toImage();
    QVERIFY(simile(schermo.pixel(disegno.topLeft() + QPoint(1, 1)), altoSinistra));
    QVERIFY(simile(schermo.pixel(disegno.bottomRight() - QPoint(1, 1)), bassoDestra));
    // The frame colour is checked just left of the picture only when a margin exists; a picture
    // filling the width has none.
    if (disegno.left() > 0)
        QVERIFY(simile(schermo.pixel(disegno.left() - 1, disegno.center().y()), QColor(0xE0, 0xE9, 0xF1)));
    // The picture itself is kept whole.
    const QImage foto = controllo<VistaLocandina>(w, "imgFoto")->foto();
    // The held picture keeps the file's full resolution, not the scaled size drawn on screen.
    QCOMPARE(foto.size(), dimensione);
    QVERIFY(simile(foto.pixel(0, 0), altoSinistra));
    QVERIFY(simile(foto.pixel(dimensione.width() - 1, dimensione.height() - 1), bassoDestra));
    QVERIFY(amb.messaggi().isEmpty());
    // Loading touches no poster file.
    QVERIFY(!QFileInfo::exists(Percorsi::cartellaFoto()) || QDir(Percorsi::cartellaFoto()).isEmpty());
}

void TestLocandina::caricaDialogo() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    const QImage prima = figura({50, 80});
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(prima);
    Dialoghi d;
    // With no answers queued, the dialog counts as cancelled.
    controllo<PulsanteFigura>(w, "btnCaricaFoto")->click(); // cancelled
    QVERIFY(attesa(w));
    QCOMPARE(d.richieste.size(), 1);
    const DialogoFile &r = d.richieste.first();
    QCOMPARE(r.tipo, DialogoFile::Tipo::Apri);
    QCOMPARE(r.titolo, QStringLiteral("Selezionare un file di immagine in formato Jpeg o Bitmap."));
    // The filter is written in pipe-separated form; filtroQt turns it into Qt's ";;" form.
    QCOMPARE(r.filtro, QStringLiteral("Immagine JPEG (*.jpg; *.jpeg)|*.jpg;*.jpeg|Immagine Bitmap (*.bmp)|*.bmp"));
    QCOMPARE(filtroQt(r.filtro), QStringLiteral("Immagine JPEG (*.jpg *.jpeg);;Immagine Bitmap (*.bmp)"));
    // A cancelled dialog changes nothing.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), prima);
    QVERIFY(amb.messaggi().isEmpty());
}

void TestLocandina::fileIllegibili_data() {
    QTest::addColumn<QString>("tipo"); // see creaOstile
    QTest::addColumn<QByteArray>("dati");
    QTest::addColumn<QString>("motivo");
    QByteArray rumore(5000, '\0');
    // A fixed pseudo-random pattern of values 0..250, the same on every run.
    for (int i = 0; i < rumore.size(); ++i)
        rumore[i] = char((i * 7919 + 13) % 251);
    const QByteArray jpeg = jpegValido({200, 300});
    const QString file = QStringLiteral("file");
    // Each row: the kind of file, its bytes, and a phrase the error must contain. An empty phrase
    // is contained in any text, so those rows check only the message's start and length.
    QTest::newRow("vuoto") << file << QByteArray() << "non contiene un'immagine";
    QTest::newRow("testo") << file << QByteArray("Non sono una foto.\n") << "non contiene un'immagine";
    QTest::newRow("rumore") << file << rumore << "non contiene un'immagine";
    // Only the first 40 bytes of a valid JPEG.
    QTest::newRow("jpeg senza dati") << file << jpeg.left(40) << "";
    // Declared sizes only; the file itself holds a 64x64 picture.
    QTest::newRow("jpeg 60000x60000") << file << jpegDichiarato(60000, 60000) << "troppo grande";
    QTest::newRow("jpeg 9000x30000") << file << jpegDichiarato(9000, 30000) << "troppo grande";
    QTest::newRow("bitmap 100000x100000") << file << bmpDichiarato(100000, 100000) << "";
    QTest::newRow("png 20000x20000 di 40 KB") << file << pngEnorme() << "troppo grande";
    QTest::newRow("svg") << file
                         << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='90000' height='90000'>"
                                       "<rect width='90000' height='90000' fill='red'/></svg>")
                         << "non contiene un'immagine";
    // Small on disk but slow to decode.
    QTest::newRow("jpeg di 300 passate progressive") << file << jpegBomba(300) << "300 passate progressive";
    // The last three rows are not regular files at all.
    QTest::newRow("canale con nome") << "fifo" << QByteArray() << "non è un file normale";
    QTest::newRow("collegamento a /dev/zero") << "zero" << QByteArray() << "non è un file normale";
    QTest::newRow("cartella") << "cartella" << QByteArray() << "non è un file normale";
}

// Damaged, foreign, oversized or hostile files: on load the placeholder and a message with the reason; as a
// record's poster the placeholder and, once, a warning with the reason, and a save of the record leaves the
// file as it is. Nothing takes the picture's memory, and nothing waits on a pipe or a device.
void TestLocandina::fileIllegibili() {
    QFETCH(QString, tipo);
    QFETCH(QByteArray, dati);
    QFETCH(QString, motivo);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    const QString percorso = amb.cartella() + QStringLiteral("guasta.jpg");
    QVERIFY(creaOstile(percorso, tipo, dati));

    // A picture is shown first, so ending on the placeholder proves that the failed load replaced
    // it.
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(figura({40, 40}));
    Dialoghi d;
    d.risposte = {percorso};
    controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
    QVERIFY(attesa(w));
    // imgBianco holds the placeholder that the poster view falls back to.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    // A load error offers OK and Cancel.
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::OkAnnulla);
    QVERIFY2(amb.messaggi()[0].testo.startsWith(kFotoNonCaricata + QStringLiteral("\r\n\r\n")),
             qPrintable(amb.messaggi()[0].testo));
    QVERIFY2(amb.messaggi()[0].testo.contains(motivo), qPrintable(amb.messaggi()[0].testo));
    // The 4 counts the "\r\n\r\n" separator, so some reason text must follow it.
    QVERIFY(amb.messaggi()[0].testo.size() > kFotoNonCaricata.size() + 4);

    // The same file as a record's poster: the placeholder, and the reason told once.
    amb.messaggi().clear();
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    // Record 2 gets the hostile file and record 1 a valid 20x30 poster, so moving to record 2
    // starts from a real picture.
    QVERIFY(creaOstile(fotoScheda(2), tipo, dati));
    QVERIFY(scriviFile(fotoScheda(1), jpegValido({20, 30})));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto().size(), QSize(20, 30));
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("2"));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Avviso);
    QVERIFY2(amb.messaggi()[0].testo.startsWith(kLocandinaNonMostrata + QStringLiteral("\r\n\r\n")),
             qPrintable(amb.messaggi()[0].testo));
    QVERIFY2(amb.messaggi()[0].testo.contains(motivo), qPrintable(amb.messaggi()[0].testo));
    // Leaving record 2 and coming back must not repeat the warning: the count stays at 1.
    controllo<PulsanteFigura>(w, "cmdIndietro")->click();
    QVERIFY(attesa(w));
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    QVERIFY(attesa(w));
    QCOMPARE(amb.messaggi().size(), 1);

    // A save of the record (a price change) leaves the poster it could not show as it is.
    controllo<QLineEdit>(w, "txtPrezzo")->setText(QStringLiteral("9,90"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // The save adds only the "saved" notice, with no error about the poster it left alone.
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[1].testo, kModificata);
    QVERIFY(intatto(fotoScheda(2), tipo, dati));
    // The file picked in the load dialog is left untouched too.
    QVERIFY(intatto(percorso, tipo, dati));
}

void TestLocandina::salvaScriveLaLocandina() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 7);
    // The poster folder does not exist yet; the save creates it.
    QVERIFY(!QFileInfo::exists(Percorsi::cartellaFoto()));
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("7"));
    const QString sorgente = amb.cartella() + QStringLiteral("locandina.jpg");
    QVERIFY(scriviFile(sorgente, jpegValido({2000, 3000})));
    Dialoghi d;
    d.risposte = {sorgente};
    controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
    QVERIFY(attesa(w));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // A loaded poster counts as a change to the record, so the save reports it as modified.
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].testo, kModificata);
    // The folder is made on demand; the poster keeps its full resolution.
    const QImage scritta(fotoScheda(7));
    QCOMPARE(scritta.size(), QSize(2000, 3000));
    QVERIFY(simile(scritta.pixel(1000, 10), Qt::red));
    QVERIFY(simile(scritta.pixel(1000, 2990), Qt::blue));
    QCOMPARE(QImageReader(fotoScheda(7)).format(), QByteArray("jpeg"));
    // A JPEG poster is written back as it was read: nothing is lost to a new encoding, save after save.
    QCOMPARE(leggiFile(fotoScheda(7)), leggiFile(sorgente));
    // Only the poster remains, with no temporary or hidden file beside it.
    QCOMPARE(QDir(Percorsi::cartellaFoto()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Film_Foto_7.jpg")});
    // Navigating back finds it.
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    // Record 1 has no poster file, so the placeholder shows.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto().size(), QSize(2000, 3000));
}

void TestLocandina::salvaSegnapostoSenzaFoto() {
    Ambiente amb;
    // With no records, the save inserts a new record at position 1.
    TfrmDVD *w = apri(amb, 0);
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Titolo"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Regista"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].testo, kInserita);
    const QImage scritta(fotoScheda(1));
    // Without a picture the placeholder itself is written, at the box size 307x409.
    QCOMPARE(scritta.size(), QSize(307, 409));
    const QImage segnaposto = controllo<VistaLocandina>(w, "imgBianco")->foto();
    // Corner, centre and far corner of the placeholder are compared.
    for (const QPoint &p : {QPoint(5, 5), QPoint(153, 204), QPoint(300, 400)}) {
        const QRgb atteso = segnaposto.pixel(p);
        QVERIFY(simile(scritta.pixel(p), QColor(atteso)));
    }
}

void TestLocandina::cancellaSenzaSalvare() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    const QByteArray poster = jpegValido({120, 180});
    QVERIFY(scriviFile(fotoScheda(1), poster));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto().size(), QSize(120, 180));
    controllo<PulsanteFigura>(w, "btnCancFoto")->click();
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    // Clearing the picture alone writes nothing.
    QCOMPARE(leggiFile(fotoScheda(1)), poster);
    // Leaving the record asks, as for typed text; "No" drops the change.
    amb.risposte = {Risposta::No};
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    QVERIFY(attesa(w));
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNoAnnulla);
    amb.messaggi().clear();
    // After "No" the poster file still holds its original bytes.
    QCOMPARE(leggiFile(fotoScheda(1)), poster);
    controllo<PulsanteFigura>(w, "cmdIndietro")->click();
    QVERIFY(attesa(w));
    // Returning reloads the untouched poster.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto().size(), QSize(120, 180));
    // Cleared and saved: the placeholder becomes the poster.
    controllo<PulsanteFigura>(w, "btnCancFoto")->click();
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // After the save, the file holds the 307x409 placeholder.
    QCOMPARE(QImage(fotoScheda(1)).size(), QSize(307, 409));
    QVERIFY(amb.messaggi().size() == 1 && amb.messaggi()[0].testo == kModificata);
}

void TestLocandina::fotoPersaNavigando() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    const QString sorgente = amb.cartella() + QStringLiteral("nuova.jpg");
    QVERIFY(scriviFile(sorgente, jpegValido({300, 200})));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    Dialoghi d;
    d.risposte = {sorgente};
    controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto().size(), QSize(300, 200));
    // The poster loaded is a change the person is asked about; No drops it.
    amb.risposte = {Risposta::No};
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    // The question comes synchronously on the click, before the next record's read is awaited.
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{{TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla,
                                                QStringLiteral("Salvare le modifiche alla scheda corrente?")}}));
    QVERIFY(attesa(w));
    controllo<PulsanteFigura>(w, "cmdIndietro")->click();
    QVERIFY(attesa(w));
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("1"));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    // The dropped picture never reached disk.
    QVERIFY(!QFileInfo::exists(fotoScheda(1)));
}

void TestLocandina::salvaConNome_data() {
    // Each row: the answer to the second dialog and the file name expected to appear, or empty for
    // none.
    QTest::addColumn<QString>("risposta"); // relative to the test folder; empty: cancelled
    QTest::addColumn<QString>("scritto");
    QTest::newRow("nome proposto") << "Foto.jpg"
                                   << "Foto.jpg";
    QTest::newRow("senza estensione") << "copia"
                                      << "copia.jpg";
    QTest::newRow("con estensione") << "copia.jpg"
                                    << "copia.jpg";
    QTest::newRow("maiuscole") << "COPIA.JPG"
                               << "COPIA.JPG";
    QTest::newRow("png scritto come png") << "copia.png"
                                          << "copia.png";
    QTest::newRow("annullato") << ""
                               << "";
}

void TestLocandina::salvaConNome() {
    QFETCH(QString, risposta);
    QFETCH(QString, scritto);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    const QString cartella = amb.cartella() + QStringLiteral("copie/");
    QVERIFY(QDir().mkpath(cartella));
    const QImage foto = figura({900, 1200});
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(foto);
    Dialoghi d;
    // A first save under another name: the next one still proposes "Foto.jpg".
    d.risposte = {cartella + QStringLiteral("prima.jpg"), risposta.isEmpty() ? QString() : cartella + risposta};
    controllo<PulsanteFigura>(w, "btnSalvaFoto")->click();
    controllo<PulsanteFigura>(w, "btnSalvaFoto")->click();
    QCOMPARE(d.richieste.size(), 2);
    for (const DialogoFile &r : d.richieste) {
        QCOMPARE(r.tipo, DialogoFile::Tipo::Salva);
        QCOMPARE(r.titolo, QStringLiteral("Selezionare la cartella in cui si desidera salvare il file Jpeg."));
        QCOMPARE(r.filtro, QStringLiteral("File Jpeg (*.jpg)|*.jpg"));
        // The proposal stays "Foto.jpg" even after a save under another name.
        QCOMPARE(r.nomeProposto, QStringLiteral("Foto.jpg"));
        QCOMPARE(r.estensione, QStringLiteral("jpg"));
        QVERIFY(r.chiediSovrascrittura);
    }
    QStringList attesi{QStringLiteral("prima.jpg")};
    if (!scritto.isEmpty())
        attesi.append(scritto);
    // Sorted to match the listing by name.
    attesi.sort();
    QCOMPARE(QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);
    if (!scritto.isEmpty()) {
        const QImage copia(cartella + scritto);
        QCOMPARE(copia.size(), foto.size());
        // Row 1190 lies in the lower, blue half of the 1200-row picture.
        QVERIFY(simile(copia.pixel(10, 1190), Qt::blue));
    }
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), foto);
    QVERIFY(amb.messaggi().isEmpty());
    // No poster file is touched.
    QVERIFY(!QFileInfo::exists(Percorsi::cartellaFoto()) || QDir(Percorsi::cartellaFoto()).isEmpty());
}

void TestLocandina::salvaConNomeFallito_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("cartella al posto del file") << "cartella";
    QTest::newRow("cartella mancante") << "mancante";
    QTest::newRow("formato sconosciuto") << "formato";
    QTest::newRow("disco pieno") << "pieno";
}

// The picture on screen is the record's poster: a copy that fails leaves it there and says so.
void TestLocandina::salvaConNomeFallito() {
    QFETCH(QString, caso);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // Each case makes the destination unwritable in its own way; "pieno" keeps the plain path.
    QString destinazione = amb.cartella() + QStringLiteral("copia.jpg");
    if (caso == QLatin1String("cartella"))
        QVERIFY(QDir().mkpath(destinazione));
    else if (caso == QLatin1String("mancante"))
        destinazione = amb.cartella() + QStringLiteral("non/esiste/copia.jpg");
    else if (caso == QLatin1String("formato"))
        destinazione = amb.cartella() + QStringLiteral("copia.xyz");
    const QImage foto = figura({400, 600});
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(foto);
    Dialoghi d;
    d.risposte = {destinazione};
    if (caso == QLatin1String("pieno")) {
        // The full-disk case needs LimiteFile, and is skipped where it is not available.
        if (!LimiteFile::disponibile())
            QSKIP("no file size limit on this system");
        LimiteFile limite(100);
        // The save runs inside the scope of limite.
        controllo<PulsanteFigura>(w, "btnSalvaFoto")->click();
    } else {
        controllo<PulsanteFigura>(w, "btnSalvaFoto")->click();
    }
    // The picture on screen stays as it was.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), foto);
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    QVERIFY2(amb.messaggi()[0].testo.startsWith(kCopiaFotoNonSalvata + QStringLiteral("\r\n\r\n")),
             qPrintable(amb.messaggi()[0].testo));
    // For the folder case the folder remains, but no regular file exists there.
    QVERIFY(!QFileInfo(destinazione).isFile());
    // No temporary file is left behind.
    const QStringList resti = QDir(amb.cartella()).entryList({QStringLiteral("copia*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(resti.isEmpty(), qPrintable(resti.join(u' ')));
}

// A poster write cut short by a full disk keeps the old poster whole; the record is saved and the user told.
void TestLocandina::scritturaInterrottaLasciaIlFile() {
    if (!LimiteFile::disponibile())
        QSKIP("no file size limit on this system");
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    const QByteArray vecchio = jpegValido({60, 90});
    QVERIFY(scriviFile(fotoScheda(1), vecchio));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    // A pattern varied at every pixel, so the JPEG of 1500x2000 stays large and its write runs
    // into the limit.
    QImage grande(1500, 2000, QImage::Format_RGB32);
    for (int y = 0; y < grande.height(); ++y)
        for (int x = 0; x < grande.width(); ++x)
            grande.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(grande);
    {
        // The limit sits a little above the old poster's size and ends with the block, before
        // files are read back.
        LimiteFile limite(vecchio.size() + 4096);
        controllo<PulsanteFigura>(w, "cmdSalva")->click();
    }
    QCOMPARE(leggiFile(fotoScheda(1)), vecchio);
    QCOMPARE(QDir(Percorsi::cartellaFoto()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Film_Foto_1.jpg")});
    // The new picture stays on screen although its file was not written.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), grande);
    QCOMPARE(amb.messaggi().size(), 2);
    // The record itself is saved first; the poster failure is reported after it.
    QCOMPARE(amb.messaggi()[0].testo, kModificata);
    QVERIFY(amb.messaggi()[1].testo.startsWith(kFotoNonSalvata + QStringLiteral("\r\n\r\n")));
}

void TestLocandina::zoom_data() {
    // Each row: the picture size, whether it comes from a loaded JPEG, the expected drawn size in
    // the zoom, and where to click to close it.
    QTest::addColumn<QSize>("foto"); // empty: the placeholder
    QTest::addColumn<bool>("daFile");
    QTest::addColumn<QSize>("disegno");
    QTest::addColumn<QString>("dove");
    // The offscreen screen is 800 x 800: the picture area is 740 x 710.
    QTest::newRow("grande, clic sulla foto") << QSize(2000, 3000) << false << QSize(473, 710) << "foto";
    QTest::newRow("jpeg letto, clic sulla foto") << QSize(2000, 3000) << true << QSize(473, 710) << "foto";
    // 100x150 fits, so it is drawn at its own size, and the click falls in the margin at (2, 2).
    QTest::newRow("piccola, clic accanto") << QSize(100, 150) << false << QSize(100, 150) << "accanto";
    // 740/3000 gives a height of 247; the click lands near the zoom window's bottom-right corner,
    // outside the picture panel.
    QTest::newRow("larga, clic fuori dal pannello") << QSize(3000, 1000) << true << QSize(740, 247) << "finestra";
    // The 307x409 placeholder fits the area and is drawn at its own size.
    QTest::newRow("segnaposto") << QSize() << false << QSize(307, 409) << "foto";
}

void TestLocandina::zoom() {
    QFETCH(QSize, foto);
    QFETCH(bool, daFile);
    QFETCH(QSize, disegno);
    QFETCH(QString, dove);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    const QSize schermo = QGuiApplication::primaryScreen()->size();
    // The expected sizes in the table depend on this screen.
    if (schermo != QSize(800, 800))
        QSKIP("the table is for the offscreen screen of 800 x 800");
    Dialoghi d;
    if (daFile) {
        d.risposte = {amb.cartella() + QStringLiteral("zoom.jpg")};
        QVERIFY(scriviFile(d.risposte.first(), jpegValido(foto)));
        controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
        QVERIFY(attesa(w));
    } else if (foto.isValid()) {
        controllo<VistaLocandina>(w, "imgFoto")->setFoto(figura(foto));
    }
    // Taken before the zoom opens, so it can be compared inside the zoom and after it closes.
    const QSize dimensione = controllo<VistaLocandina>(w, "imgFoto")->dimensioneFoto();
    bool visto = false;
    bool chiusa = false;
    // The callback receives the modal window while it is shown; every check and the closing click
    // happen inside it.
    Modali modali([&](FinestraBase *f) {
        auto *z = qobject_cast<TfrmZoom *>(f);
        QVERIFY(z);
        visto = true;
        QCOMPARE(z->parentWidget(), w);
        QVERIFY(z->isVisible());
        QVERIFY(z->windowState() & Qt::WindowMaximized);
        // 800 - 60 = 740 wide and 800 - 90 = 710 high.
        QCOMPARE(z->panContainer()->size(), schermo - QSize(60, 90));
        QCOMPARE(controllo<VistaLocandina>(z, "imgFoto")->size(), schermo - QSize(60, 90));
        QCOMPARE(controllo<VistaLocandina>(z, "imgFoto")->dimensioneFoto(), dimensione);
        const QRect r = controllo<VistaLocandina>(z, "imgFoto")->rettangoloDisegno();
        QCOMPARE(r.size(), disegno);
        // The picture is centred in the view.
        QCOMPARE(r.center(), controllo<VistaLocandina>(z, "imgFoto")->rect().center());
        if (foto.isValid()) {
            const QImage vista = controllo<VistaLocandina>(z, "imgFoto")->grab().toImage();
            QVERIFY(simile(vista.pixel(r.topLeft() + QPoint(1, 1)), Qt::red));
            QVERIFY(simile(vista.pixel(r.bottomRight() - QPoint(1, 1)), Qt::blue));
        }
        if (dove == QLatin1String("foto"))
            QTest::mouseClick(controllo<VistaLocandina>(z, "imgFoto"), Qt::LeftButton, {}, r.center());
        else if (dove == QLatin1String("accanto"))
            QTest::mouseClick(controllo<VistaLocandina>(z, "imgFoto"), Qt::LeftButton, {}, QPoint(2, 2));
        else
            QTest::mouseClick(z, Qt::LeftButton, {}, QPoint(z->width() - 3, z->height() - 3));
        // Read right after the click, while still inside the modal, so it proves the click closed
        // the zoom.
        chiusa = !z->isVisible();
    });
    controllo<PulsanteFigura>(w, "btnZoomFoto")->click();
    QVERIFY(visto);
    QVERIFY(chiusa);
    // No zoom window is left among the record window's children.
    QVERIFY(w->findChildren<TfrmZoom *>().isEmpty());
    // Zooming leaves the record's picture as it was.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->dimensioneFoto(), dimensione);
    if (!foto.isValid())
        QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    QVERIFY(amb.messaggi().isEmpty());
}

// A poster larger than a picture may be held whole is shown decoded to its box and zoomed decoded to the
// screen; a save of its record leaves it byte for byte. Only its full size is refused.
void TestLocandina::locandinaGrandissima() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    // 9000x8000, 72 million pixels, while the JPEG stays small.
    const QByteArray poster = jpegGrigio({9000, 8000});
    QVERIFY(scriviFile(fotoScheda(1), poster));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QVERIFY(attesa(w));
    VistaLocandina *v = controllo<VistaLocandina>(w, "imgFoto");
    // The true size is known without the picture being held whole.
    QCOMPARE(v->dimensioneFoto(), QSize(9000, 8000));
    const QRect r = v->rettangoloDisegno();
    // 307/9000 gives 307x273, and y = (409-273)/2 = 68.
    QCOMPARE(r, QRect(0, 68, 307, 273));
    const QImage schermo = v->grab().toImage();
    QVERIFY(simile(schermo.pixel(r.center().x(), r.top() + 5), QColor(200, 200, 200)));
    QVERIFY(simile(schermo.pixel(r.center().x(), r.bottom() - 5), QColor(40, 40, 40)));
    QVERIFY(amb.messaggi().isEmpty());
    QString motivo;
    // Asking for the whole picture gives a null image and fills in the reason.
    QVERIFY(v->figura().intera(&motivo).isNull());
    QVERIFY2(motivo.contains(QStringLiteral("troppo grande")), qPrintable(motivo));

    bool visto = false;
    Modali modali([&](FinestraBase *f) {
        auto *z = qobject_cast<TfrmZoom *>(f);
        QVERIFY(z);
        visto = true;
        VistaLocandina *zv = controllo<VistaLocandina>(z, "imgFoto");
        const QRect zr = zv->rettangoloDisegno();
        // The zoom fits the picture to its own size like the record view does.
        QCOMPARE(zr, VistaLocandina::adatta({9000, 8000}, zv->size()));
        // Decoded to the zoom's size, never to the poster's own.
        zv->grab();
        // The grab triggers a paint that starts the decode. The test polls until the drawn image
        // matches the rectangle in device pixels.
        QTRY_COMPARE(zv->disegno().size(), zr.size() * zv->devicePixelRatioF());
        const QImage vista = zv->grab().toImage();
        QVERIFY(simile(vista.pixel(zr.center().x(), zr.top() + 5), QColor(200, 200, 200)));
        QVERIFY(simile(vista.pixel(zr.center().x(), zr.bottom() - 5), QColor(40, 40, 40)));
        QTest::mouseClick(zv, Qt::LeftButton, {}, zr.center());
    });
    controllo<PulsanteFigura>(w, "btnZoomFoto")->click();
    QVERIFY(visto);

    controllo<QLineEdit>(w, "txtPrezzo")->setText(QStringLiteral("12,50"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].testo, kModificata);
    // The save writes back the same bytes that were read.
    QCOMPARE(leggiFile(fotoScheda(1)), poster);
}

// A decode that does not end in the time allowed: the window goes on answering, shows the placeholder and
// says why; the work is abandoned, not waited for, and its late result is dropped.
void TestLocandina::decodificaScaduta() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    const QByteArray poster = jpegValido({60, 90});
    // Record 1 has a 120x180 poster and record 2 a 60x90 one.
    QVERIFY(scriviFile(fotoScheda(1), jpegValido({120, 180})));
    QVERIFY(scriviFile(fotoScheda(2), poster));
    LetturaFigura::Guardia cuciture;
    // Sets the time a decode may take, for the whole test; the held reads below exceed it.
    cuciture.impostaTempoMassimo(50);
    {
        // Holds every read, so neither record's poster can be decoded while the block lasts.
        Trattenuta trattenuta;
        controllo<PulsanteFigura>(w, "cmdPrimo")->click();
        // Held or not, the next click is handled: the first read is given up without a word.
        controllo<PulsanteFigura>(w, "cmdAvanti")->click();
        // The second click is handled at once, although the first read never ran.
        QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("2"));
        // Polls until record 2's read is given up and its warning arrives.
        QTRY_COMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Avviso);
        QVERIFY2(amb.messaggi()[0].testo.startsWith(kLocandinaNonMostrata + QStringLiteral("\r\n\r\n")),
                 qPrintable(amb.messaggi()[0].testo));
        QVERIFY2(amb.messaggi()[0].testo.contains(QStringLiteral("abbandonata")), qPrintable(amb.messaggi()[0].testo));
        // The view no longer reports a load once the read is abandoned.
        QVERIFY(!controllo<VistaLocandina>(w, "imgFoto")->inCaricamento());
        QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
        controllo<QLineEdit>(w, "txtPrezzo")->setText(QStringLiteral("7,00"));
        controllo<PulsanteFigura>(w, "cmdSalva")->click();
        QCOMPARE(amb.messaggi().size(), 2);
        QCOMPARE(amb.messaggi()[1].testo, kModificata);
        // The save leaves the unshown poster as it was.
        QCOMPARE(leggiFile(fotoScheda(2)), poster);
    }
    // The held work has ended now; whatever it delivered is dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    // No further message came from the late results.
    QCOMPARE(amb.messaggi().size(), 2);
}

// The zoom opens on the copy already decoded and closes at a click while its own decode is held.
void TestLocandina::zoomDuranteLaDecodifica() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    Dialoghi d;
    d.risposte = {amb.cartella() + QStringLiteral("zoom.jpg")};
    QVERIFY(scriviFile(d.risposte.first(), jpegValido({2000, 3000})));
    controllo<PulsanteFigura>(w, "btnCaricaFoto")->click();
    // The load completes before anything is held.
    QVERIFY(attesa(w));
    // Created after the load, so only reads started afterwards, such as the zoom's own, are held.
    Trattenuta trattenuta;
    bool chiusa = false;
    Modali modali([&](FinestraBase *f) {
        auto *z = qobject_cast<TfrmZoom *>(f);
        QVERIFY(z);
        VistaLocandina *zv = controllo<VistaLocandina>(z, "imgFoto");
        const QRect zr = zv->rettangoloDisegno();
        const QImage vista = zv->grab().toImage();
        // The zoom still shows red above and blue below, from the copy already decoded.
        QVERIFY(simile(vista.pixel(zr.topLeft() + QPoint(3, 3)), Qt::red));
        QVERIFY(simile(vista.pixel(zr.bottomRight() - QPoint(3, 3)), Qt::blue));
        QTest::mouseClick(zv, Qt::LeftButton, {}, zr.center());
        // Read inside the modal, right after the click, so it proves the click closed the zoom
        // while its decode was held.
        chiusa = !z->isVisible();
    });
    controllo<PulsanteFigura>(w, "btnZoomFoto")->click();
    QVERIFY(chiusa);
    QVERIFY(amb.messaggi().isEmpty());
}

// Creates the application object and runs every test slot in declaration order.
QTEST_MAIN(TestLocandina)
#include "tst_locandina.moc"
