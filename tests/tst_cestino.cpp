// The bin of deleted films: its window, Ctrl+Z in the record window, backups and the tool's commands.
#include "Supporto.h"

#include "Archivio.h"
#include "Cestino.h"
#include "Collezione.h"
#include "CopiaSicurezza.h"
#include "ElencoDVD.h"
#include "SchedeEliminate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Creates the parent folder first and truncates any old file. Returns true only when the open
// succeeded and every byte was written.
bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

// A missing or unreadable file yields the marker "<assente>" rather than empty bytes, so a
// comparison with the expected content fails with a readable value.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// Reads the titles of the live records at positions 1 to subContaSchede(), in order. The tests
// compare these lists to follow where a film ends up.
QStringList titoli(const QString &percorso) {
    ArchivioDVD a;
    a.apriInLettura(percorso);
    QStringList t;
    for (qint64 n = 1; n <= a.subContaSchede(); ++n)
        t.append(a.subLeggiScheda(n).campo(Campo::Titolo));
    return t;
}

// Lists titles in the order Cestino::leggi returns them. After prepara(3, {"Film 1", "Film 3"})
// this reads {"Film 1", "Film 3"}, so the order follows deletion, oldest first.
QStringList titoliNelCestino(const QString &percorso) {
    QStringList t;
    for (const Cestino::Voce &v : Cestino::leggi(percorso))
        t.append(v.titolo());
    return t;
}

// "Film 1".."Film n" with a poster each, then the films named deleted in turn (by title).
void prepara(int quanti, const QStringList &daEliminare) {
    ArchivioDVD a;
    a.subApriArchivio(percorsoFilm());
    QByteArray dati;
    for (const SchedaDVD &s : filmNumerati(quanti))
        dati.append(s.dati(), kDimensioneScheda);
    // All records are appended in one call. The posters are written by position before any
    // deletion, so film k starts with a poster at position k holding "locandina k".
    a.accodaSchede(dati.constData(), quanti);
    for (int k = 1; k <= quanti; ++k)
        scriviFile(Percorsi::percorsoFoto(QStringLiteral("Film"), k), "locandina " + QByteArray::number(k));
    // Each title is searched from position 1 again because a deletion shifts the later records
    // down. For example, once "Film 2" is deleted from four films, "Film 3" sits at position 2.
    // The break stops at the first match.
    for (const QString &titolo : daEliminare)
        for (qint64 n = 1; n <= a.subContaSchede(); ++n)
            if (a.subLeggiScheda(n).campo(Campo::Titolo) == titolo) {
                a.eliminaScheda(n, QStringLiteral("Film"));
                break;
            }
}

// Holds one run of the tool: the exit code, its standard output and its standard error.
struct Esito {
    int codice;
    QByteArray uscita, errori;
};
Esito eseguiStrumento(const QStringList &argomenti) {
    QProcess p;
    // CINARCA_TOOL comes from the build as the tool's path. The wait lasts at most 60000 ms, that
    // is 60 s, and a run that does not end normally reports code -1.
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestCestino final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void finestraRipristinaESvuota();
    void ctrlZDopoUnEliminazione();
    void ctrlZNelCampoAnnullaLaDigitazione();
    void ctrlZNellElenco();
    void elencoGrandeLettoInSottofondo();
    void copiaDiSicurezzaConIlCestino();
    void strumento_data();
    void strumento();
};

void TestCestino::initTestCase() {
    // Settings (the list's sort, its columns) go to the test's own folder, and never outlive a test.
    QStandardPaths::setTestModeEnabled(true);
    // Running cleanup once here also clears whatever an earlier run left. Qt Test calls cleanup()
    // after each test function.
    cleanup();
}

void TestCestino::cleanup() {
    QFile::remove(Percorsi::impostazioniUtente().fileName());
}

void TestCestino::finestraRipristinaESvuota() {
    Ambiente amb;
    // Films 1 and 4 stay live, and the bin holds Film 2 then Film 3. So the newest, Film 3, is row
    // 0, and Film 2 with its director is row 1.
    prepara(4, {QStringLiteral("Film 2"), QStringLiteral("Film 3")});
    Collezione collezione(percorsoFilm(), QStringLiteral("Film"));
    QSignalSpy aggiunte(&collezione, &Collezione::aggiunte);
    TfrmSchedeEliminate w(nullptr, collezione);
    w.mostra();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *griglia = controllo<QTableView>(&w, "grdEliminate");
    // Newest first, with the director and the date; the list is one Tab stop and has the focus.
    QCOMPARE(griglia->model()->rowCount(), 2);
    QCOMPARE(griglia->model()->index(0, 0).data().toString(), QStringLiteral("Film 3"));
    QCOMPARE(griglia->model()->index(1, 1).data().toString(), QStringLiteral("Regista 2"));
    QVERIFY(!griglia->model()->index(0, 2).data().toString().isEmpty());
    QCOMPARE(QApplication::focusWidget(), griglia);
    QVERIFY(controllo<QLabel>(&w, "lblCestino")->text().contains(QStringLiteral("2 schede")));

    // Enter puts the chosen film back at the end, with its poster.
    QTest::keyClick(griglia, Qt::Key_Down);
    QTest::keyClick(griglia, Qt::Key_Return);
    QCOMPARE(titoli(percorsoFilm()),
             (QStringList{QStringLiteral("Film 1"), QStringLiteral("Film 4"), QStringLiteral("Film 2")}));
    QCOMPARE(leggiFile(Percorsi::percorsoFoto(QStringLiteral("Film"), 3)), QByteArray("locandina 2"));
    QCOMPARE(aggiunte.size(), 1);
    // aggiunte is emitted once, with the values 3 and 1.
    QCOMPARE(aggiunte.first(), (QVariantList{qint64(3), qint64(1)}));
    QCOMPARE(w.ripristinate(), 1);
    QCOMPARE(griglia->model()->rowCount(), 1);
    QVERIFY(controllo<QLabel>(&w, "lblStato")->text().contains(QStringLiteral("Film 2")));

    // Emptying asks first, No by default; a No keeps everything.
    auto *svuota = controllo<QPushButton>(&w, "btnSvuota");
    // risposte queues the answer to the next question. messaggi() is cleared after each press, so
    // each check counts only that press's questions.
    amb.risposte = {Risposta::No};
    svuota->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi().first().pulsanti, PulsantiMessaggio::SiNo);
    amb.messaggi().clear();
    QCOMPARE(titoliNelCestino(percorsoFilm()), QStringList{QStringLiteral("Film 3")});
    amb.risposte = {Risposta::Si};
    svuota->click();
    amb.messaggi().clear();
    QCOMPARE(titoliNelCestino(percorsoFilm()), QStringList());
    QCOMPARE(griglia->model()->rowCount(), 0);
    QVERIFY(!controllo<QPushButton>(&w, "btnRipristina")->isEnabled());
    // After emptying, no file is left in the bin folder.
    QCOMPARE(QDir(Percorsi::cartellaCestino()).entryList(QDir::Files), QStringList());
    // Escape closes it.
    QTest::keyClick(controllo<QPushButton>(&w, "btnChiudi"), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestCestino::ctrlZDopoUnEliminazione() {
    Ambiente amb;
    TfrmDVD *w = apriFilm(amb, filmNumerati(3));
    // The poster is written at position 1 after opening, so the deletion has a poster to carry
    // along.
    scriviFile(Percorsi::percorsoFoto(QStringLiteral("Film"), 1), "locandina 1");
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QApplication::setActiveWindow(w);
    auto *titolo = controllo<QLineEdit>(w, "txtTitolo");
    titolo->setFocus();
    amb.risposte = {Risposta::Si};
    // Ctrl+Delete in a field deletes the shown record once the queued Sì answers its question.
    QTest::keyClick(titolo, Qt::Key_Delete, Qt::ControlModifier);
    amb.messaggi().clear();
    QCOMPARE(titoli(percorsoFilm()), (QStringList{QStringLiteral("Film 2"), QStringLiteral("Film 3")}));
    // Ctrl+Z from the field brings it back at the end, with its poster, and shows it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titoli(percorsoFilm()),
             (QStringList{QStringLiteral("Film 2"), QStringLiteral("Film 3"), QStringLiteral("Film 1")}));
    QCOMPARE(leggiFile(Percorsi::percorsoFoto(QStringLiteral("Film"), 3)), QByteArray("locandina 1"));
    QCOMPARE(titolo->text(), QStringLiteral("Film 1"));
    // lblPosizione reads 3 because the restored film is the last of three.
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("3"));
    QCOMPARE(titoliNelCestino(percorsoFilm()), QStringList());
    // Once only: a second Ctrl+Z puts nothing else back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titoli(percorsoFilm()).size(), 3);
}

void TestCestino::ctrlZNelCampoAnnullaLaDigitazione() {
    // Typing after a deletion starts something new: Ctrl+Z then undoes the typing, not the deletion.
    Ambiente amb;
    // After Film 1 is deleted the window shows Film 2, so the director field reads "Regista 2"
    // before the "x" is typed.
    TfrmDVD *w = apriFilm(amb, filmNumerati(2));
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QApplication::setActiveWindow(w);
    auto *regista = controllo<QLineEdit>(w, "txtRegista");
    regista->setFocus();
    amb.risposte = {Risposta::Si};
    QTest::keyClick(regista, Qt::Key_Delete, Qt::ControlModifier);
    amb.messaggi().clear();
    regista->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed "x" is appended
    // instead of replacing the text.
    regista->end(false);
    QTest::keyClicks(regista, QStringLiteral("x"));
    QCOMPARE(regista->text(), QStringLiteral("Regista 2x"));
    QTest::keyClick(regista, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(regista->text(), QStringLiteral("Regista 2"));
    QCOMPARE(titoli(percorsoFilm()), QStringList{QStringLiteral("Film 2")});
    QCOMPARE(titoliNelCestino(percorsoFilm()), QStringList{QStringLiteral("Film 1")});
}

void TestCestino::ctrlZNellElenco() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(3));
    QApplication::setActiveWindow(dvd);
    // Ctrl+L opens the list as a child of the record window, which is how findChild reaches it.
    QTest::keyClick(dvd, Qt::Key_L, Qt::ControlModifier);
    auto *elenco = dvd->findChild<TfrmElencoDVD *>();
    QVERIFY(elenco);
    QApplication::setActiveWindow(elenco);
    auto *griglia = controllo<QTableView>(elenco, "grdSchede");
    // QTRY_COMPARE polls, because the rows may arrive after the window opens.
    QTRY_COMPARE(griglia->model()->rowCount(), 3);
    griglia->setFocus();
    // Home makes Film 1 current, so Delete acts on it.
    QTest::keyClick(griglia, Qt::Key_Home);
    amb.risposte = {Risposta::Si};
    QTest::keyClick(griglia, Qt::Key_Delete);
    QCOMPARE(amb.messaggi().size(), 1);
    QVERIFY(amb.messaggi().first().testo.contains(QStringLiteral("cestino")));
    amb.messaggi().clear();
    QCOMPARE(titoli(percorsoFilm()), (QStringList{QStringLiteral("Film 2"), QStringLiteral("Film 3")}));
    // From the filter as from the rows: Ctrl+Z puts it back at the end, chosen.
    auto *filtro = controllo<QLineEdit>(elenco, "txtFiltro");
    filtro->setFocus();
    QTest::keyClick(filtro, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titoli(percorsoFilm()),
             (QStringList{QStringLiteral("Film 2"), QStringLiteral("Film 3"), QStringLiteral("Film 1")}));
    QTRY_COMPARE(griglia->model()->rowCount(), 3);
    // siblingAtColumn moves from the current cell to the title column, so the check holds
    // whichever column is current.
    QCOMPARE(griglia->currentIndex().siblingAtColumn(ModelloElenco::colonna(Campo::Titolo)).data().toString(),
             QStringLiteral("Film 1"));
    QCOMPARE(titoliNelCestino(percorsoFilm()), QStringList());
}

void TestCestino::elencoGrandeLettoInSottofondo() {
    // A large collection (here: from 10 records on) is read and filtered off the GUI thread; the window answers and
    // ends up as the small one would.
    const qint64 prima = TfrmElencoDVD::kSchedeInSottofondo;
    // The threshold is a static member. It is lowered here so that 40 records take the background
    // path, and it is put back at the end for other tests.
    TfrmElencoDVD::kSchedeInSottofondo = 10;
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(40));
    QApplication::setActiveWindow(dvd);
    QTest::keyClick(dvd, Qt::Key_L, Qt::ControlModifier);
    auto *elenco = dvd->findChild<TfrmElencoDVD *>();
    QVERIFY(elenco);
    auto *griglia = controllo<QTableView>(elenco, "grdSchede");
    QTRY_COMPARE(griglia->model()->rowCount(), 40);
    QTRY_VERIFY(controllo<QLabel>(elenco, "lblConta")->text().startsWith(QStringLiteral("40 di 40")));
    // A valid current index once loading ends matches what a small list gives.
    QVERIFY(griglia->currentIndex().isValid());
    auto *filtro = controllo<QLineEdit>(elenco, "txtFiltro");
    filtro->setFocus();
    QTest::keyClicks(filtro, QStringLiteral("Film 3"));
    // Until its rows are there the count says the filter is at work, not the last one's figure.
    QVERIFY(controllo<QLabel>(elenco, "lblConta")->text().startsWith(QStringLiteral("Filtro in corso")));
    // "Film 3" and "Film 30".."Film 39".
    QTRY_COMPARE(griglia->model()->rowCount(), 11);
    QTRY_VERIFY(controllo<QLabel>(elenco, "lblConta")->text().startsWith(QStringLiteral("11 di 40")));
    TfrmElencoDVD::kSchedeInSottofondo = prima;
}

void TestCestino::copiaDiSicurezzaConIlCestino() {
    Ambiente amb;
    // Film 2 stays live, and the bin holds Film 1 then Film 3, each with its poster.
    prepara(3, {QStringLiteral("Film 1"), QStringLiteral("Film 3")});
    const QString zip = amb.cartella() + QStringLiteral("copia.zip");
    CopiaSicurezza::salva(percorsoFilm(), zip);

    // Under a new name: the bin comes with it, its posters renamed after the new collection.
    const CopiaSicurezza::Esito e = CopiaSicurezza::ripristina(zip, amb.cartella(), QStringLiteral("Altra"));
    QCOMPARE(e.cestino, qint64(2));
    const QString altra = Percorsi::percorsoCollezione(QStringLiteral("Altra"));
    QCOMPARE(titoliNelCestino(altra), (QStringList{QStringLiteral("Film 1"), QStringLiteral("Film 3")}));
    const QList<Cestino::Voce> voci = Cestino::leggi(altra);
    // voci[1] is Film 3, the later deletion, and its poster is now found under Altra. Restoring it
    // returns position 2, after Altra's one live film, Film 2.
    QCOMPARE(leggiFile(Cestino::percorsoLocandina(QStringLiteral("Altra"), voci[1].id)), QByteArray("locandina 3"));
    QCOMPARE(Cestino::ripristina(altra, QStringLiteral("Altra"), voci[1].id), qint64(2));
    QCOMPARE(leggiFile(Percorsi::percorsoFoto(QStringLiteral("Altra"), 2)), QByteArray("locandina 3"));
    // The source's bin is untouched.
    QCOMPARE(titoliNelCestino(percorsoFilm()), (QStringList{QStringLiteral("Film 1"), QStringLiteral("Film 3")}));

    // Over the same collection: the bin there now is set aside, the copy's takes its place.
    ArchivioDVD a;
    a.subApriArchivio(percorsoFilm());
    // Deleting position 1, which is Film 2, gives the current bin three entries, so it differs
    // from the copy's two.
    a.eliminaScheda(1, QStringLiteral("Film"));
    a.subChiudiArchivio();
    QCOMPARE(titoliNelCestino(percorsoFilm()).size(), 3);
    // The restore uses an empty name and true. The checks below show that the copy's two-entry bin
    // replaces the three-entry one, and that one .bak file keeps the displaced bin.
    CopiaSicurezza::ripristina(zip, amb.cartella(), {}, true);
    QCOMPARE(titoliNelCestino(percorsoFilm()), (QStringList{QStringLiteral("Film 1"), QStringLiteral("Film 3")}));
    QCOMPARE(QDir(amb.cartella()).entryList({QStringLiteral("Film.dvd.cestino.*.bak")}).size(), 1);
}

void TestCestino::strumento_data() {
    QTest::addColumn<QStringList>("argomenti");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("uscita"); // dates as "D"
    QTest::addColumn<QStringList>("dopo");
    // prima is the live list after prepara(4, {"Film 1", "Film 3"}): Film 2 and Film 4.
    const QStringList prima{QStringLiteral("Film 2"), QStringLiteral("Film 4")};
    // Each line holds a number, a title and a date, separated by tabs, newest first. So number 1
    // is Film 3, the later deletion.
    QTest::newRow("deleted, newest first")
        << QStringList{QStringLiteral("deleted")} << 0 << QStringLiteral("1\tFilm 3\tD\n2\tFilm 1\tD\n") << prima;
    // Entry 2 is Film 1. The tool prints its new position, 3, and the live list gains it at the
    // end.
    QTest::newRow("undelete 2: the oldest") << QStringList{QStringLiteral("undelete"), QStringLiteral("2")} << 0
                                            << QStringLiteral("3\n") << (prima + QStringList{QStringLiteral("Film 1")});
    // Only two entries exist, so 3 is out of range; numbering starts at 1, so 0 is too. Both give
    // exit code 1, nothing on standard output and no change.
    QTest::newRow("undelete past the bin")
        << QStringList{QStringLiteral("undelete"), QStringLiteral("3")} << 1 << QString() << prima;
    QTest::newRow("undelete 0") << QStringList{QStringLiteral("undelete"), QStringLiteral("0")} << 1 << QString()
                                << prima;
}

void TestCestino::strumento() {
    QFETCH(QStringList, argomenti);
    QFETCH(int, codice);
    QFETCH(QString, uscita);
    QFETCH(QStringList, dopo);
    Ambiente amb;
    prepara(4, {QStringLiteral("Film 1"), QStringLiteral("Film 3")});
    // The tool takes the command first, then the collection path, then the row's remaining
    // arguments, for example {"undelete", path, "2"}.
    QStringList arg{argomenti.first(), percorsoFilm()};
    arg += argomenti.mid(1);
    const Esito e = eseguiStrumento(arg);
    QCOMPARE(e.codice, codice);
    QString testo = QString::fromUtf8(e.uscita);
    // Dates (two digits, two digits, four digits, then a time) change from run to run. Each one is
    // replaced by "D" before comparing, and the static regex is built only once.
    static const QRegularExpression data(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    testo.replace(data, QStringLiteral("D"));
    QCOMPARE(testo, uscita);
    // Standard error must be empty exactly when the exit code is 0.
    QCOMPARE(e.errori.isEmpty(), codice == 0);
    QCOMPARE(titoli(percorsoFilm()), dopo);
}

QTEST_MAIN(TestCestino)
#include "tst_cestino.moc"
