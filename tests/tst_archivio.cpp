/*
 * Tests ArchivioDVD, a store of fixed-size DVD records kept in one file, using Qt Test. The tests
 * cover opening, counting, reading, appending and rewriting records, and what happens with partial
 * tails, bad paths, lock files held or abandoned by other writers, and writes the system cuts off
 * part-way. The helpers build records as objects or raw bytes, and scrivi runs one of three write
 * operations by name, so the lock tests can repeat for each. cleanup puts the lock wait back after
 * every test. main also runs as a helper process that holds a lock file until killed, for
 * bloccoAbbandonatoRecuperato.
 */
#include "Archivio.h"
#include "LimiteFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// One type catches every failure of the core.
static_assert(std::is_base_of_v<ErroreCinarca, ErroreAccesso>);
// ErroreOccupato sits under ErroreAccesso, so code catching only access errors also catches a busy
// collection; bloccoTenutoDaAltri checks this at run time.
static_assert(std::is_base_of_v<ErroreAccesso, ErroreOccupato>);
static_assert(std::is_base_of_v<ErroreCinarca, ErroreConversione>);
static_assert(std::is_base_of_v<ErroreCinarca, ErroreScrittura>);

namespace {
// The lock wait used by the lock tests, so a held lock fails after 300 ms instead of the 5 s that
// cleanup restores.
constexpr auto kAttesaProva = std::chrono::milliseconds(300);
// Run with this option, the test program takes the lock file named next and waits to be killed.
constexpr const char *kOpzioneBlocco = "--tieni-blocco";

// The director is derived from the title, so a read can be checked on a second field, as
// letturaSequenzialeABlocchi does.
SchedaDVD schedaCon(const QString &titolo) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, QStringLiteral("Regista di ") + titolo);
    return s;
}

// A failed QVERIFY or QCOMPARE here returns from this helper only; the failure is still recorded
// against the calling test.
void scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dati), dati.size());
}

// An unreadable file yields a marker rather than an empty array, so comparing it with real
// contents cannot pass by accident.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<illeggibile>");
}

// Concatenates the raw bytes of records titled prefisso1 up to prefissoN, each kDimensioneScheda
// long; with quante 0 the result is empty.
QByteArray schede(const QString &prefisso, int quante) {
    QByteArray dati;
    for (int i = 1; i <= quante; ++i)
        dati += QByteArray(schedaCon(prefisso + QString::number(i)).dati(), kDimensioneScheda);
    return dati;
}

// The write operations, by name, on an open collection of at least two records.
void scrivi(ArchivioDVD &a, const QString &operazione) {
    // Any name other than the two append operations rewrites record 2, which is why the collection
    // needs two records.
    if (operazione == QLatin1String("accoda"))
        a.subAccodaScheda(schedaCon(QStringLiteral("nuova")));
    else if (operazione == QLatin1String("lotto"))
        a.accodaSchede(schede(QStringLiteral("lotto "), 5).constData(), 5);
    else
        a.subScriviScheda(2, schedaCon(QStringLiteral("riscritta")));
}

// One column shared by the _data slots of the two tests that run every write operation.
void tabellaScritture() {
    QTest::addColumn<QString>("operazione");
    QTest::newRow("append") << QStringLiteral("accoda");
    QTest::newRow("batch append") << QStringLiteral("lotto");
    QTest::newRow("rewrite") << QStringLiteral("riscrivi");
}
} // namespace

// Every slot shares the one QTemporaryDir, so files survive from one test and data row to the
// next; that is why several tests remove their file first.
class TestArchivio final : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void init() { QVERIFY(m_dir.isValid()); }
    void recordParzialeSovrascritto();
    void fileVuoto();
    void fileMancanteRicreato();
    void letturaOltreLaFine();
    void scritturaOltreIlConteggioRifiutata();
    void riscritturaSulPosto();
    void letturaSequenzialeABlocchi();
    void cartellaAlPostoDelFile();
    void cartellaMancante();
    void fileNonScrivibile();
    void fileSolaLettura();
    void bloccoTenutoDaAltri_data() { tabellaScritture(); }
    void bloccoTenutoDaAltri();
    void bloccoAbbandonatoRecuperato();
    void bloccoVuotoAbbandonato_data();
    void bloccoVuotoAbbandonato();
    void cartellaAlPostoDelBlocco_data() { tabellaScritture(); }
    void cartellaAlPostoDelBlocco();
    void posizioniDallaDimensioneAttuale();
    void scritturaDopoIlTaglio();
    void accodamentoFallitoLasciaIlFile_data();
    void accodamentoFallitoLasciaIlFile();
    void riscritturaFallitaLasciaIlFile();

private:
    // Builds a path inside the shared temporary folder.
    QString percorso(const char *nome) const { return m_dir.filePath(QString::fromLatin1(nome)); }
    QTemporaryDir m_dir;
};

// Settings a test changed go back even when one of its checks failed.
void TestArchivio::cleanup() {
    ArchivioDVD::impostaAttesaBlocco(std::chrono::seconds(5));
}

// Two whole records followed by 100 stray bytes: the count ignores the tail, and the append must
// start at 2 × 3816, over the tail, so the file ends at exactly three records rather than 7732
// bytes plus one more record.
void TestArchivio::recordParzialeSovrascritto() {
    const QString p = percorso("parziale.dvd");
    QByteArray dati(schedaCon("Uno").dati(), kDimensioneScheda);
    dati += QByteArray(schedaCon("Due").dati(), kDimensioneScheda);
    dati += QByteArray(100, 'x');
    scriviFile(p, dati);

    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 2);
    QCOMPARE(a.byteResidui(), 100);
    QCOMPARE(a.subAccodaScheda(schedaCon("Tre")), 3);
    QCOMPARE(a.subLeggiScheda(3).campo(Campo::Titolo), QStringLiteral("Tre"));
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("Due"));
    a.subChiudiArchivio();
    QCOMPARE(QFile(p).size(), 3 * 3816);
    QFile f(p);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 7632 is 2 × 3816, where the third record starts; its first four bytes are a byte of 3 and
    // then the title "Tre".
    QVERIFY(f.seek(7632));
    QCOMPARE(f.read(4), QByteArray("\x03Tre"));
}

// An empty file holds zero records, so record 1 is out of range, and the first append is numbered
// 1.
void TestArchivio::fileVuoto() {
    const QString p = percorso("vuoto.dvd");
    scriviFile(p, {});
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 0);
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subLeggiScheda(1));
    QCOMPARE(a.subAccodaScheda(schedaCon("Primo")), 1);
}

// Opening a path that does not exist creates an empty file there.
void TestArchivio::fileMancanteRicreato() {
    const QString p = percorso("nuovo.dvd");
    QVERIFY(!QFile::exists(p));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 0);
    a.subChiudiArchivio();
    QVERIFY(QFile::exists(p));
    QCOMPARE(QFile(p).size(), 0);
}

void TestArchivio::letturaOltreLaFine() {
    const QString p = percorso("due.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    a.subAccodaScheda(schedaCon("A"));
    a.subAccodaScheda(schedaCon("B"));
    // Record numbers start at 1: zero, a negative number, count + 1 and a far number all throw,
    // and a valid record still reads after those failures.
    for (qint64 n : {0, -1, 3, 1000})
        QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subLeggiScheda(n));
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("B"));
}

void TestArchivio::scritturaOltreIlConteggioRifiutata() {
    const QString p = percorso("buchi.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    a.subAccodaScheda(schedaCon("A"));
    // Rewriting covers existing records only; position 2 is count + 1 and is refused, not treated
    // as an append, and the file keeps its single record.
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(2, schedaCon("B")));
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(0, schedaCon("B")));
    QCOMPARE(a.subContaSchede(), 1);
    a.subChiudiArchivio();
    QCOMPARE(QFile(p).size(), 3816);
}

void TestArchivio::riscritturaSulPosto() {
    const QString p = percorso("riscrivi.dvd");
    ArchivioDVD a;
    a.subApriArchivio(p);
    for (int i = 1; i <= 5; ++i)
        a.subAccodaScheda(schedaCon(QString::number(i)));
    // Read in order first, so the record sits in the read buffer when it is rewritten.
    for (int i = 1; i <= 5; ++i)
        a.subLeggiScheda(i);
    // The read that follows must return the new title, not the copy of record 3 left in the read
    // buffer by the loop.
    a.subScriviScheda(3, schedaCon(QStringLiteral("tre")));
    QCOMPARE(a.subLeggiScheda(3).campo(Campo::Titolo), QStringLiteral("tre"));
    QCOMPARE(a.subContaSchede(), 5);
}

void TestArchivio::letturaSequenzialeABlocchi() {
    // Enough records to cross several read blocks, checked in order, backwards and after reopening.
    const QString p = percorso("molti.dvd");
    QByteArray dati;
    // 700 records of 3816 bytes make 2,671,200 bytes.
    const int n = 700;
    for (int i = 1; i <= n; ++i)
        dati += QByteArray(schedaCon(QString::number(i)).dati(), kDimensioneScheda);
    scriviFile(p, dati);
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), n);
    for (int i = 1; i <= n; ++i)
        QCOMPARE(a.leggiVista(i).campo(Campo::Titolo), QString::number(i));
    // Steps of 37 from 700 visit 700, 663 and so on down to 34, jumping between blocks in reverse
    // order.
    for (int i = n; i >= 1; i -= 37)
        QCOMPARE(a.subLeggiScheda(i).campo(Campo::Regista), QStringLiteral("Regista di ") + QString::number(i));
}

// A folder at the collection's path must fail to open and leave the object closed, and the message
// starts "apertura: ", then the path, then the reason.
void TestArchivio::cartellaAlPostoDelFile() {
    const QString p = percorso("cartella.dvd");
    QVERIFY(QDir().mkpath(p));
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(p));
    QVERIFY(!a.aperto());
    // The reason is told, in Italian.
    try {
        a.apriInLettura(p);
        QFAIL("a folder opened as a collection");
    } catch (const ErroreAccesso &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("apertura: ") + p + QStringLiteral(": è una cartella"));
    }
}

// The missing parent folder is not created, and an empty path fails as well.
void TestArchivio::cartellaMancante() {
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(percorso("manca/x.dvd")));
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(QString()));
    try {
        a.apriInLettura(percorso("manca/x.dvd"));
        QFAIL("a missing file opened");
    } catch (const ErroreAccesso &e) {
        QVERIFY2(QString::fromUtf8(e.what()).endsWith(QStringLiteral(": file o cartella inesistente")), e.what());
    }
}

// QSKIP ends the test before the link is attempted where there is no /dev/full.
void TestArchivio::fileNonScrivibile() {
#ifndef Q_OS_UNIX
    QSKIP("no /dev/full on this system");
#endif
    // Every write to /dev/full fails, even for root.
    const QString p = percorso("pieno.dvd");
    // The link opens normally; only the append that follows fails.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), p));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subAccodaScheda(schedaCon("A")));
}

void TestArchivio::fileSolaLettura() {
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        QSKIP("permission bits do not stop root");
#endif
    const QString p = percorso("protetto.dvd");
    scriviFile(p, QByteArray(schedaCon("A").dati(), kDimensioneScheda));
    // With owner read permission only, opening must fail, so subApriArchivio needs write access
    // already when it opens.
    QVERIFY(QFile::setPermissions(p, QFile::ReadOwner));
    ArchivioDVD a;
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subApriArchivio(p));
}

// The file has two records plus a 50-byte tail, and prima takes it byte for byte so any change,
// even to the tail, is caught.
void TestArchivio::bloccoTenutoDaAltri() {
    QFETCH(QString, operazione);
    const QString p = percorso("bloccata.dvd");
    // The shared folder still holds the previous data row's file.
    QFile::remove(p);
    scriviFile(p, schede(QStringLiteral("s"), 2) + QByteArray(50, 'z'));
    const QByteArray prima = leggiFile(p);
    ArchivioDVD a;
    a.subApriArchivio(p);
    ArchivioDVD::impostaAttesaBlocco(kAttesaProva);
    {
        // A second QLockFile on the path the collection locks, held here as another program would
        // hold it.
        QLockFile altro(ArchivioDVD::percorsoBlocco(p));
        QVERIFY(altro.tryLock());
        QString messaggio;
        try {
            scrivi(a, operazione);
        } catch (const ErroreOccupato &e) {
            messaggio = QString::fromUtf8(e.what());
        }
        QCOMPARE(messaggio,
                 QStringLiteral("La collezione è in uso da un altro programma: riprova tra qualche istante."));
        // Caught as what it also is, by the handlers that know only the wider types.
        QVERIFY_THROWS_EXCEPTION(ErroreAccesso, scrivi(a, operazione));
        QVERIFY_THROWS_EXCEPTION(ErroreCinarca, scrivi(a, operazione));
        QCOMPARE(leggiFile(p), prima);
    }
    // Released, the same write goes through, and leaves no lock file behind.
    scrivi(a, operazione);
    QVERIFY(leggiFile(p) != prima);
    QVERIFY(!QFile::exists(ArchivioDVD::percorsoBlocco(p)));
}

// The test program restarts itself with kOpzioneBlocco, waits for "preso", then kills the child,
// leaving a lock file that names a process no longer running.
void TestArchivio::bloccoAbbandonatoRecuperato() {
    // A writer killed while holding the lock leaves its lock file; the next writer must not wait on it.
    const QString p = percorso("abbandonata.dvd");
    const QString blocco = ArchivioDVD::percorsoBlocco(p);
    QProcess figlio;
    figlio.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOpzioneBlocco), blocco});
    // The 30-second timeouts only limit how long a stuck child can hold up the test.
    QVERIFY(figlio.waitForReadyRead(30000));
    QCOMPARE(figlio.readAllStandardOutput(), QByteArray("preso\n"));
    figlio.kill();
    QVERIFY(figlio.waitForFinished(30000));
    QVERIFY(QFile::exists(blocco));

    ArchivioDVD::impostaAttesaBlocco(kAttesaProva);
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subAccodaScheda(schedaCon("Dopo")), 1);
    QVERIFY(!QFile::exists(blocco));
}

// Six rows: each of the three write operations, for each of the two kinds of leftover lock.
void TestArchivio::bloccoVuotoAbbandonato_data() {
    QTest::addColumn<QString>("operazione");
    QTest::addColumn<bool>("rimozione");
    for (const bool rimozione : {false, true})
        for (const char *operazione : {"accoda", "lotto", "riscrivi"})
            QTest::addRow("%s, %s", operazione, rimozione ? "dead writer's lock, empty removal lock" : "empty lock")
                << QString::fromLatin1(operazione) << rimozione;
}

void TestArchivio::bloccoVuotoAbbandonato() {
    // A writer killed between creating its lock file and naming itself in it leaves the file empty; one
    // killed while removing a dead writer's lock leaves QLockFile's removal lock empty beside it. The next
    // writer waits once, then takes the collection over instead of failing until the file has aged.
    QFETCH(QString, operazione);
    QFETCH(bool, rimozione);
    const QString p = percorso("blocco_vuoto.dvd");
    QFile::remove(p);
    scriviFile(p, schede(QStringLiteral("s"), 2));
    const QByteArray prima = leggiFile(p);
    const QString blocco = ArchivioDVD::percorsoBlocco(p);
    QByteArray contenuto;
    if (rimozione) {
        // A real lock's contents, naming a process that has ended.
        QLockFile proprio(blocco);
        // A zero timeout takes the lock at once or fails, so the file's contents can be copied in
        // the format QLockFile writes.
        QVERIFY(proprio.tryLock(0));
        contenuto = leggiFile(blocco);
        proprio.unlock();
        QProcess finito;
        finito.start(QStringLiteral("true"));
        QVERIFY(finito.waitForStarted());
        // The id is read before waitForFinished, because QProcess reports 0 once the process is no
        // longer running.
        const QByteArray morto = QByteArray::number(finito.processId());
        QVERIFY(finito.waitForFinished());
        // Only the first line, up to the newline, is swapped for the finished process's id; the
        // rest of the real lock contents stays.
        contenuto = morto + contenuto.mid(contenuto.indexOf('\n'));
    }
    QStringList vuoti{blocco};
    if (rimozione)
        vuoti.append(blocco + ".rmlock");
    // Without rimozione, contenuto is empty, so the lock file is written empty; the .rmlock file
    // is always empty.
    for (const QString &nome : vuoti) {
        QFile f(nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (nome == blocco)
            f.write(contenuto);
        // Both files are dated ten seconds back.
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-10), QFileDevice::FileModificationTime));
    }
    ArchivioDVD::impostaAttesaBlocco(kAttesaProva);
    ArchivioDVD a;
    a.subApriArchivio(p);
    scrivi(a, operazione);
    QVERIFY(leggiFile(p) != prima);
    // The writer removes both the leftover lock and the removal lock.
    QVERIFY(!QFile::exists(blocco));
    QVERIFY(!QFile::exists(blocco + ".rmlock"));
}

void TestArchivio::cartellaAlPostoDelBlocco() {
    // Not "in use" (which would stay true for ever): the reason, at once, and nothing written.
    QFETCH(QString, operazione);
    // A folder at the lock path must give ErroreAccesso, not ErroreOccupato, with a message
    // starting "blocco: ", and must leave the file as it was.
    const QString p = percorso("blocco_cartella.dvd");
    QFile::remove(p);
    scriviFile(p, schede(QStringLiteral("s"), 2));
    const QByteArray prima = leggiFile(p);
    const QString blocco = ArchivioDVD::percorsoBlocco(p);
    QVERIFY(QDir().mkpath(blocco));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QString messaggio;
    try {
        scrivi(a, operazione);
    } catch (const ErroreOccupato &) {
        QFAIL("reported as busy");
    } catch (const ErroreAccesso &e) {
        messaggio = QString::fromUtf8(e.what());
    }
    QCOMPARE(messaggio, QStringLiteral("blocco: ") + blocco + QStringLiteral(": è una cartella"));
    QCOMPARE(leggiFile(p), prima);
    // rmdir succeeds only on an empty folder, so this also shows nothing was created inside it.
    QVERIFY(QDir().rmdir(blocco));
}

// Record numbers come from the file's size at each write, not from a count kept by each handle. a1
// is 1, b1 is 2, a's batch takes 3 to 5 and returns 3, b2 is 6, and b then rewrites record 5,
// which held a3.
void TestArchivio::posizioniDallaDimensioneAttuale() {
    // Two handles opened at once, as two programs would: each append lands after the other's.
    const QString p = percorso("due_mani.dvd");
    ArchivioDVD a, b;
    a.subApriArchivio(p);
    b.subApriArchivio(p);
    QCOMPARE(a.subAccodaScheda(schedaCon("a1")), 1);
    QCOMPARE(b.subAccodaScheda(schedaCon("b1")), 2);
    QCOMPARE(a.accodaSchede(schede(QStringLiteral("a"), 3).constData(), 3), 3);
    QCOMPARE(b.subAccodaScheda(schedaCon("b2")), 6);
    b.subScriviScheda(5, schedaCon("b riscrive"));
    QCOMPARE(a.subContaSchede(), 6);
    const QStringList attesi = {"a1", "b1", "a1", "a2", "b riscrive", "b2"};
    for (int n = 1; n <= 6; ++n)
        QCOMPARE(a.subLeggiScheda(n).campo(Campo::Titolo), attesi[n - 1]);
}

// The file is cut to one record plus 10 bytes, so records 2 and 3 no longer exist. Rewriting them
// is refused and the file is left as it was, and the append lands at 2, over the 10 stray bytes.
void TestArchivio::scritturaDopoIlTaglio() {
    // Another program cut the file after this one counted three records.
    const QString p = percorso("tagliata.dvd");
    scriviFile(p, schede(QStringLiteral("t"), 3));
    ArchivioDVD a;
    a.subApriArchivio(p);
    QCOMPARE(a.subContaSchede(), 3);
    QVERIFY(QFile::resize(p, kDimensioneScheda + 10));
    const QByteArray prima = leggiFile(p);
    for (qint64 n : {2, 3})
        QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(n, schedaCon("fuori")));
    QCOMPARE(leggiFile(p), prima);
    QCOMPARE(a.subAccodaScheda(schedaCon("in coda")), 2);
}

// In the last row, the record starts at 7632 and ends at 11448, but the file may reach only 7632 +
// 3000 + 200 = 10832 bytes, so the write stops part-way.
void TestArchivio::accodamentoFallitoLasciaIlFile_data() {
    // The file holds two records and a partial tail; the system refuses to let it grow past "margine" bytes
    // beyond its size, part-way through the write.
    QTest::addColumn<int>("coda");
    QTest::addColumn<int>("quante");
    QTest::addColumn<int>("margine");
    QTest::newRow("batch, cut in its third record") << 0 << 10 << 2 * kDimensioneScheda + 500;
    QTest::newRow("batch over a partial tail") << 100 << 10 << 5000;
    QTest::newRow("batch, not a byte more") << 0 << 4 << 0;
    QTest::newRow("one record, cut in half") << 0 << 1 << kDimensioneScheda / 2;
    QTest::newRow("one record over a partial tail") << 3000 << 1 << 200;
}

// While limite exists the file cannot grow past prima.size() + margine. After the failure the file
// must equal prima, tail included, and still count two records.
void TestArchivio::accodamentoFallitoLasciaIlFile() {
    if (!LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    QFETCH(int, coda);
    QFETCH(int, quante);
    QFETCH(int, margine);
    const QString p = percorso("limitata.dvd");
    QFile::remove(p);
    scriviFile(p, schede(QStringLiteral("vecchia "), 2) + QByteArray(coda, 'q'));
    const QByteArray prima = leggiFile(p);
    const QByteArray nuove = schede(QStringLiteral("nuova "), quante);

    ArchivioDVD a;
    a.subApriArchivio(p);
    QString errore;
    {
        LimiteFile limite(prima.size() + margine);
        try {
            a.accodaSchede(nuove.constData(), quante);
        } catch (const ErroreAccesso &e) {
            errore = QString::fromUtf8(e.what());
        }
    }
    // The message names the failing step first.
    QVERIFY2(errore.startsWith(QStringLiteral("scrittura: ")), qPrintable(errore));
    QCOMPARE(leggiFile(p), prima);
    QCOMPARE(a.subContaSchede(), 2);
    // Room again: the batch goes where it would have gone.
    QCOMPARE(a.accodaSchede(nuove.constData(), quante), 3);
    // With the limit gone, the batch starts right after record 2, so the old partial tail is
    // overwritten or left beyond the new end.
    QCOMPARE(leggiFile(p), prima.first(2 * kDimensioneScheda) + nuove);
}

// Three records are written, and the limit falls 1000 bytes into record 2, so its rewrite fails
// part-way. The file must still match prima byte for byte.
void TestArchivio::riscritturaFallitaLasciaIlFile() {
    if (!LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    const QString p = percorso("riscritta.dvd");
    scriviFile(p, schede(QStringLiteral("r"), 3));
    const QByteArray prima = leggiFile(p);
    ArchivioDVD a;
    a.subApriArchivio(p);
    {
        // Bytes past the limit cannot be written, even inside the file: the record is cut part-way.
        LimiteFile limite(kDimensioneScheda + 1000);
        QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.subScriviScheda(2, schedaCon("nuova")));
    }
    QCOMPARE(leggiFile(p), prima);
}

// Run with kOpzioneBlocco and a path, the program only locks that path and never starts the tests;
// any other arguments go to Qt Test.
int main(int argc, char *argv[]) {
    if (argc == 3 && std::strcmp(argv[1], kOpzioneBlocco) == 0) {
        QLockFile blocco(QString::fromLocal8Bit(argv[2]));
        // Exits with 1 if the lock is already held, so the parent never reads "preso".
        if (!blocco.tryLock())
            return 1;
        std::puts("preso");
        // stdout is a pipe here, so without the flush "preso" would stay buffered and the parent's
        // waitForReadyRead would time out.
        std::fflush(stdout);
        // The child sleeps with the lock held until the parent kills it.
        for (;;)
            QThread::sleep(60);
    }
    QCoreApplication app(argc, argv);
    TestArchivio prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_archivio.moc"
