/*
 * Tests the slide-show window that the record window's button opens: how it looks on opening, how
 * each step moves through records and posters, and how it ends on an empty, removed or unreachable
 * collection or on a click. Each test uses apri to write a collection "Film" of numbered records
 * and coloured posters to disk, then runs its checks inside conSlideshow while the show is on
 * screen. A step is taken either by calling TimerTimer directly or by clicking the hidden
 * cmdAvanti. After each step, attesa waits for the background poster read, and mostrata then tells
 * from the picture's size what is shown. Registro records each message through the Cuciture hook,
 * together with the timer's state at that moment.
 */
#include "Figura.h"
#include "Supporto.h"

#include "Archivio.h"
#include "Disegni.h"
#include "LetturaFigura.h"
#include "Locandina.h"
#include "Slideshow_DVD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

namespace {
// Expected message texts; they are compared word for word with the recorded messages.
const QString kArchivioVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");

// The information message with Ok/Annulla buttons, built the same way the recorded ones are so the
// lists compare equal.
Messaggio informa(const QString &t) {
    return {TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio errore(const QString &t) {
    return {TipoMessaggio::Errore, PulsantiMessaggio::OkAnnulla, t};
}

QString percorsoFile() {
    return Percorsi::percorsoCollezione(QStringLiteral("Film"));
}

// Poster n is told apart by its size.
QSize misura(int n) {
    // For example, n = 3 gives 130x160. Every n has its own size, so mostrata can name posters 1
    // to 10.
    return {100 + 10 * n, 150 + 10 * n};
}

// The record window on collection "Film" with n records; the posters of the positions given are on disk.
TfrmDVD *apri(Ambiente &amb, int schede, const QList<int> &locandine) {
    QList<SchedaDVD> elenco = filmNumerati(schede);
    for (SchedaDVD &s : elenco)
        s.setCampo(Campo::Regista, QString());
    // The picture folder is created first so that the saves below can succeed.
    QDir().mkpath(Percorsi::cartellaFoto());
    for (int n : locandine) {
        QImage foto(misura(n), QImage::Format_RGB32);
        // The hue grows by 40 per position (n = 2 gives hue 80), so the posters also differ in
        // colour.
        foto.fill(QColor::fromHsv(n * 40, 200, 200));
        // A failed save only warns. The test will then see the placeholder where it expects the
        // poster.
        if (!Figura(foto).salva(Percorsi::percorsoFoto(QStringLiteral("Film"), n), nullptr,
                                FileSicuro::Bersaglio::Locandina))
            qWarning("locandina non scritta");
    }
    // The path is passed padded with blanks. apertura expects the show's lblFile to hold it
    // without them.
    return apriFilm(amb, elenco, QStringLiteral(" ") + percorsoFile() + QStringLiteral("  "));
}

// Presses the record window's slide-show button and runs the test on the show while it is shown.
void conSlideshow(TfrmDVD *dvd, const std::function<void(TfrmSlideshow_DVD *)> &prova) {
    conFinestraDa<TfrmSlideshow_DVD>(dvd, "cmdSlideshow", prova);
}

// Messages are recorded with whether the show's timer was still running when they appeared.
struct Registro {
    // Kept in step with timerAttivo: entry i of each list belongs to the same message.
    QList<Messaggio> messaggi;
    QList<bool> timerAttivo;
    // Holds the hook that registra sets, for as long as the Registro lives.
    Cuciture::Guardia cuciture;
};
void registra(Registro &r, TfrmSlideshow_DVD *w) {
    // Every message is answered Ok, so the code under test goes on as if confirmed. r must outlive
    // every call of this hook.
    r.cuciture->messaggio = [&r, w](TipoMessaggio t, PulsantiMessaggio p, const QString &testo) {
        r.messaggi.append({t, p, testo});
        // Reading the timer while the message is raised lets a test check that the timer had
        // already stopped.
        r.timerAttivo.append(controllo<QTimer>(w, "Timer")->isActive());
        return Risposta::Ok;
    };
}

// The poster being read in the background has arrived, or failed.
bool attesa(TfrmSlideshow_DVD *w) {
    VistaLocandina *v = controllo<VistaLocandina>(w, "imgFoto");
    // Gives up after 60 seconds and returns false, so the caller's QVERIFY fails instead of
    // hanging.
    return QTest::qWaitFor([v] { return !v->inCaricamento(); }, 60000);
}

// 0 is the placeholder, n the poster of position n.
int mostrata(TfrmSlideshow_DVD *w) {
    const QSize dimensione = controllo<VistaLocandina>(w, "imgFoto")->dimensioneFoto();
    // 689x529 is the placeholder's size, checked on imgBianco in apertura. A picture of that size
    // counts as 0 only if it equals imgBianco's picture. Any other picture of that size gives -1.
    if (dimensione == QSize(689, 529))
        return controllo<VistaLocandina>(w, "imgFoto")->foto() == controllo<VistaLocandina>(w, "imgBianco")->foto()
                   ? 0
                   : -1;
    // Otherwise the sizes of posters 1 to 10 are tried; for example, 120x170 gives 2. Any other
    // size gives -1.
    for (int n = 1; n <= 10; ++n)
        if (dimensione == misura(n))
            return n;
    return -1;
}
} // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies the rows for the slot of
// the same name.
class TestSlideshow final : public QObject {
    Q_OBJECT
private slots:
    void apertura();
    void passi_data();
    void passi();
    void collezioneVuota();
    void collezioneRimossa();
    void accessoNegato_data();
    void accessoNegato();
    void clicChiude_data();
    void clicChiude();
};

void TestSlideshow::apertura() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 2, {1, 2});
    // The record window is moved to its last record before the show opens. The show still starts
    // with an empty position, and the record window still shows "2" afterwards.
    controllo<PulsanteFigura>(dvd, "cmdUltimo")->click();
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        QCOMPARE(controllo<QLabel>(w, "lblNome")->text(), QStringLiteral("Film"));
        QCOMPARE(controllo<QLabel>(w, "lblFile")->text(), percorsoFile());
        QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
        // The labels, the placeholder and the step button exist but are never shown.
        for (QWidget *nascosto : {static_cast<QWidget *>(controllo<QLabel>(w, "lblNome")),
                                  static_cast<QWidget *>(controllo<QLabel>(w, "lblFile")),
                                  static_cast<QWidget *>(controllo<QLabel>(w, "lblPosizione")),
                                  static_cast<QWidget *>(controllo<VistaLocandina>(w, "imgBianco")),
                                  static_cast<QWidget *>(controllo<PulsanteFigura>(w, "cmdAvanti"))})
            QVERIFY(nascosto->isHidden());
        QVERIFY(w->isMaximized());
        QCOMPARE(controllo<VistaLocandina>(w, "imgBianco")->dimensioneFoto(), QSize(689, 529));
        QCOMPARE(mostrata(w), 0);
        // The first interval announces the show; it does not claim a missing poster.
        QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), Disegni::avvioSlideshow(QSize(689, 529)).toImage());
        QVERIFY(controllo<VistaLocandina>(w, "imgFoto")->foto() != Disegni::locandinaVuota(QSize(689, 529)).toImage());
        QVERIFY(controllo<QTimer>(w, "Timer")->isActive());
        QCOMPARE(controllo<QTimer>(w, "Timer")->interval(), 6000);
        // The screen less 60 pixels of width and 90 of height; a 1920x1080 screen gives 1860x990
        // for both the panel and the picture.
        const QSize lato = w->screen()->size() - QSize(60, 90);
        QCOMPARE(w->panContainer()->size(), lato);
        QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->size(), lato);
        // A one-pixel tolerance allows for odd differences between the two widths.
        QVERIFY(qAbs(w->panContainer()->geometry().center().x() - w->rect().center().x()) <= 1);
    });
    // The record window is as it was.
    QCOMPARE(controllo<QLabel>(dvd, "lblPosizione")->text(), QStringLiteral("2"));
    QVERIFY(amb.messaggi().isEmpty());
}

void TestSlideshow::passi_data() {
    QTest::addColumn<int>("schede");
    QTest::addColumn<QList<int>>("locandine");
    QTest::addColumn<QStringList>("posizioni"); // after each step
    QTest::addColumn<QList<int>>("mostrate");   // after each step: the poster, 0 for the placeholder
    // Trace: positions 1, 2 and 3 show poster 1, the placeholder (record 2's file is damaged in
    // passi) and poster 3. Position "0" keeps poster 3 on screen, and then the show starts again
    // at 1.
    QTest::newRow("3 records, the second without poster")
        << 3 << QList<int>{1, 3} << QStringList{"1", "2", "3", "0", "1", "2"} << QList<int>{1, 0, 3, 3, 1, 0};
    // With one record the position alternates between 1 and 0, and poster 1 stays on screen
    // through every step.
    QTest::newRow("1 record") << 1 << QList<int>{1} << QStringList{"1", "0", "1", "0"} << QList<int>{1, 1, 1, 1};
    // Without posters every step shows the placeholder, including the step at position 0.
    QTest::newRow("2 records, no posters")
        << 2 << QList<int>{} << QStringList{"1", "2", "0", "1"} << QList<int>{0, 0, 0, 0};
}

void TestSlideshow::passi() {
    QFETCH(int, schede);
    QFETCH(QList<int>, locandine);
    QFETCH(QStringList, posizioni);
    QFETCH(QList<int>, mostrate);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, schede, locandine);
    // A poster that cannot be read shows as missing.
    QFile danneggiata(Percorsi::percorsoFoto(QStringLiteral("Film"), 2));
    // Only when record 2 exists and has no poster: its file is filled with bytes that do not form
    // a readable image.
    if (!locandine.contains(2) && schede >= 2) {
        QVERIFY(danneggiata.open(QIODevice::WriteOnly));
        danneggiata.write("\xFF\xD8\xFF non un jpeg");
        danneggiata.close();
    }
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        for (int i = 0; i < posizioni.size(); ++i) {
            // The timer's own handler in turn with the hidden button: the same step.
            if (i % 2)
                w->TimerTimer();
            else
                controllo<PulsanteFigura>(w, "cmdAvanti")->click();
            QVERIFY(attesa(w));
            QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), posizioni[i]);
            QCOMPARE(mostrata(w), mostrate[i]);
            QVERIFY(w->isVisible());
            // The timer keeps running after every step, including the one that wraps to position
            // 0.
            QVERIFY(controllo<QTimer>(w, "Timer")->isActive());
        }
    });
    QVERIFY(amb.messaggi().isEmpty());
    // The collection file still holds 3816 bytes per record; three records give 11448 bytes.
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(schede) * 3816);
}

void TestSlideshow::collezioneVuota() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 0, {});
    Registro r;
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        registra(r, w);
        // On an empty collection the very first step ends the show: one message, and the record
        // window stays visible.
        w->TimerTimer();
        QVERIFY(!w->isVisible());
        QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
    });
    QCOMPARE(r.messaggi, QList<Messaggio>{informa(kArchivioVuoto)});
    // false: the timer had already stopped when the message appeared.
    QCOMPARE(r.timerAttivo, QList<bool>{false});
    QVERIFY(dvd->isVisible());
}

void TestSlideshow::collezioneRimossa() {
    // A collection file that vanished is created again empty: the show ends as for an empty collection.
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 3, {1, 2, 3});
    Registro r;
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        registra(r, w);
        w->TimerTimer();
        QVERIFY(attesa(w));
        QCOMPARE(mostrata(w), 1);
        // The file is removed between two steps, so the second step finds no collection.
        QVERIFY(QFile::remove(percorsoFile()));
        w->TimerTimer();
        QVERIFY(!w->isVisible());
    });
    QCOMPARE(r.messaggi, QList<Messaggio>{informa(kArchivioVuoto)});
    QCOMPARE(r.timerAttivo, QList<bool>{false});
    // The file is back, with size 0.
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(0));
}

void TestSlideshow::accessoNegato_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("a folder in place of the collection") << QStringLiteral("cartella");
    QTest::newRow("collection in a missing folder") << QStringLiteral("manca");
}

void TestSlideshow::accessoNegato() {
    // The timer stops before the message; the window stays open on the picture it shows.
    QFETCH(QString, caso);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 2, {1, 2});
    Registro r;
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        registra(r, w);
        w->TimerTimer();
        QVERIFY(attesa(w));
        QCOMPARE(mostrata(w), 1);
        if (caso == QStringLiteral("cartella")) {
            QVERIFY(QFile::remove(percorsoFile()));
            // A folder now sits at the collection's path, so the collection cannot be opened as a
            // file.
            QVERIFY(QDir().mkpath(percorsoFile()));
        } else {
            // The collection now leads into a folder that is not there.
            QVERIFY(QFile::remove(percorsoFile()));
            // A symbolic link to a file inside a folder that does not exist. The last check in
            // this test shows the folder is not created.
            QVERIFY(QFile::link(amb.cartella() + QStringLiteral("manca/Film.dvd"), percorsoFile()));
        }
        w->TimerTimer();
        QCOMPARE(r.messaggi, QList<Messaggio>{errore(kAccesso)});
        QCOMPARE(r.timerAttivo, QList<bool>{false});
        QVERIFY(w->isVisible());
        QVERIFY(!controllo<QTimer>(w, "Timer")->isActive());
        QCOMPARE(mostrata(w), 1);
        // Even with the timer stopped, a click on the picture still closes the show.
        QTest::mouseClick(controllo<VistaLocandina>(w, "imgFoto"), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!w->isVisible());
    });
    QVERIFY(!QDir(amb.cartella() + QStringLiteral("manca")).exists());
}

void TestSlideshow::clicChiude_data() {
    QTest::addColumn<QString>("dove");
    // The number of steps before the click; -1 means one step whose decode is held back.
    QTest::addColumn<int>("passi");
    QTest::newRow("picture, during the first interval") << QStringLiteral("imgFoto") << 0;
    QTest::newRow("picture, showing a poster") << QStringLiteral("imgFoto") << 1;
    QTest::newRow("panel") << QStringLiteral("panContainer") << 2;
    QTest::newRow("picture, while a poster is being decoded") << QStringLiteral("imgFoto") << -1;
}

void TestSlideshow::clicChiude() {
    QFETCH(QString, dove);
    QFETCH(int, passi);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb, 2, {1, 2});
    // -1: one step, its decode held back until the show has closed.
    QSemaphore via;
    std::optional<LetturaFigura::Guardia> cuciture;
    if (passi < 0)
        cuciture.emplace().impostaPrimaDelLavoro([&via] { via.acquire(); });
    conSlideshow(dvd, [&](TfrmSlideshow_DVD *w) {
        // abs(-1) gives one step. attesa is skipped for the held row, since that decode cannot
        // finish yet.
        for (int i = 0; i < std::abs(passi); ++i) {
            w->TimerTimer();
            if (passi > 0)
                QVERIFY(attesa(w));
        }
        // True only in the held row: the click lands while the read is still pending.
        QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->inCaricamento(), passi < 0);
        QWidget *bersaglio = w->findChild<QWidget *>(dove);
        QVERIFY(bersaglio);
        QTest::mouseClick(bersaglio, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!w->isVisible());
        QVERIFY(!controllo<QTimer>(w, "Timer")->isActive());
    });
    // The hook is dropped before the permits are released. The pool is then drained and pending
    // events delivered, so a decode that ends after the show closed has finished before the last
    // checks. Ten permits cover more than the one held decode.
    cuciture.reset();
    via.release(10);
    LetturaFigura::lavoratori()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(amb.messaggi().isEmpty());
    QVERIFY(dvd->isVisible());
}

QTEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
