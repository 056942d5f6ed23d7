// Deleting a record with its posters, and appending a batch, all or nothing: the journal beside the collection,
// its recovery in both directions at the next open, and kill -9 at random instants.
#include "Archivio.h"
#include "Cestino.h"
#include "Giornale.h"
#include "Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kNome = "Film";
constexpr auto kAttesaProva = std::chrono::milliseconds(300);

// Run with one of these, the test program does one write and may stop itself as kill -9 would.
constexpr const char *kOpzioneElimina = "--elimina";       // FOLDER N [POINT TIMES]
constexpr const char *kOpzioneAccoda = "--accoda";         // FILE RECORDS [POINT TIMES]
constexpr const char *kOpzioneBlocco = "--tieni-blocco";   // LOCK
constexpr const char *kOpzioneRipristina = "--ripristina"; // FOLDER ID [POINT TIMES]
constexpr const char *kOpzioneRiscrivi = "--riscrivi";     // FOLDER - [POINT TIMES]

SchedaDVD schedaCon(const QString &titolo) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Desc03, titolo);
    return s;
}

QByteArray schede(const QString &prefisso, qint64 quante) {
    QByteArray dati;
    dati.reserve(quante * kDimensioneScheda);
    for (qint64 i = 1; i <= quante; ++i)
        dati += QByteArray(schedaCon(prefisso + QString::number(i)).dati(), kDimensioneScheda);
    return dati;
}

QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QString collezione() {
    return Percorsi::percorsoCollezione(QString::fromLatin1(kNome));
}

QString locandina(qint64 k) {
    return Percorsi::percorsoFoto(QString::fromLatin1(kNome), k);
}

// What a person sees of a collection: its records, and for each position up to `posizioni` the poster's bytes
// (empty when there is none). Read straight from the files, without an open that would recover anything.
struct Stato {
    QByteArray schede;
    QList<QByteArray> locandine;
    bool operator==(const Stato &) const = default;
};

Stato statoSulDisco(qint64 posizioni) {
    Stato s;
    s.schede = leggiFile(collezione());
    for (qint64 k = 1; k <= posizioni; ++k)
        s.locandine.append(QFileInfo::exists(locandina(k)) ? leggiFile(locandina(k)) : QByteArray());
    return s;
}

// A collection of `quante` records in the program folder, each with its own poster but those listed.
Stato prepara(qint64 quante, const QList<qint64> &senzaLocandina) {
    QDir(Percorsi::cartellaProgramma()).removeRecursively();
    QDir().mkpath(Percorsi::cartellaFoto());
    QDir().mkpath(Percorsi::cartellaAllegati());
    Stato s{schede(QStringLiteral("film "), quante), {}};
    scriviFile(collezione(), s.schede);
    for (qint64 k = 1; k <= quante; ++k) {
        const QByteArray poster =
            senzaLocandina.contains(k) ? QByteArray() : "locandina del film " + QByteArray::number(k);
        if (!poster.isEmpty())
            scriviFile(locandina(k), poster);
        s.locandine.append(poster);
    }
    return s;
}

// The same collection with record n deleted: later records and posters one place up, the last place empty.
Stato senza(const Stato &prima, qint64 n) {
    Stato s = prima;
    s.schede.remove((n - 1) * kDimensioneScheda, kDimensioneScheda);
    s.locandine.removeAt(n - 1);
    s.locandine.append(QByteArray());
    return s;
}

// Nothing of the operation is left: no journal, no set-aside poster, no lock (a writer killed with no journal
// out leaves its lock, for the next writer to take over).
QStringList resti(bool ancheBlocco = true) {
    QStringList r;
    if (QFileInfo::exists(Giornale::percorso(collezione())))
        r << QStringLiteral("giornale");
    if (ancheBlocco && QFileInfo::exists(ArchivioDVD::percorsoBlocco(collezione())))
        r << QStringLiteral("blocco");
    for (const QString &nome : QDir(Percorsi::cartellaFoto()).entryList({QStringLiteral("*.eliminata")}, QDir::Files))
        r << nome;
    return r;
}

// The bin as a person sees it: each entry's record and poster (empty for none), oldest first.
QList<QPair<QByteArray, QByteArray>> cestino() {
    QList<QPair<QByteArray, QByteArray>> voci;
    for (const Cestino::Voce &v : Cestino::leggi(collezione())) {
        const QString foto = Cestino::percorsoLocandina(QString::fromLatin1(kNome), v.id);
        voci.append({v.scheda, v.locandina > 0 ? leggiFile(foto) : QByteArray()});
    }
    return voci;
}
QPair<QByteArray, QByteArray> vocePer(const Stato &prima, qint64 n) {
    return {prima.schede.mid((n - 1) * kDimensioneScheda, kDimensioneScheda), prima.locandine[n - 1]};
}

// A batch rewrite with posters over films 2..5 of `prepara(5, {3, 5})`, as read in `lette` (the whole file
// before): 2 takes a new poster over its own, 3 a poster where it had none, 4 keeps its own poster (not asked to
// replace it), 5 was changed elsewhere after it was read and is left as it is.
QList<ArchivioDVD::Riscrittura> riscrittureDiProva(const QByteArray &lette) {
    QList<ArchivioDVD::Riscrittura> r;
    for (int film = 2; film <= 5; ++film) {
        QByteArray letta = lette.mid((film - 1) * kDimensioneScheda, kDimensioneScheda);
        if (film == 5)
            letta = QByteArray(schedaCon(QStringLiteral("cambiata altrove")).dati(), kDimensioneScheda);
        r.append({film, letta, schedaCon(QStringLiteral("completata %1").arg(film)),
                  "nuova locandina " + QByteArray::number(film), film == 2});
    }
    return r;
}

// Runs this program in one of its writer modes; returns the exit status, or -1 when it was killed.
int eseguiFiglio(const QStringList &argomenti) {
    QProcess figlio;
    figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    figlio.start(QCoreApplication::applicationFilePath(), argomenti);
    if (!figlio.waitForFinished(120000))
        return -2;
    return figlio.exitStatus() == QProcess::CrashExit ? -1 : figlio.exitCode();
}

} // namespace

class TestEliminazione final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eliminazione_data();
    void eliminazione();
    void posizioneFuoriRifiutata_data();
    void posizioneFuoriRifiutata();
    void altriLettoriEScrittori();
    void interrottaRecuperata_data();
    void interrottaRecuperata();
    void accodamentoInterrotto_data();
    void accodamentoInterrotto();
    void lettoreNonContaIlLottoInCorso();
    void lettoreAttendeLoScrittore();
    void giornaleRifiutato_data();
    void giornaleRifiutato();
    void giornaleDiCollezioneScomparsa();
    void eliminazioneUccisaACaso();
    void ripristinoDalCestino_data();
    void ripristinoDalCestino();
    void ripristinoInterrotto_data();
    void ripristinoInterrotto();
    void cestinoLimitato_data();
    void cestinoLimitato();
    void cestinoDanneggiatoMessoDaParte();
    void cestinoSvuotato();
    void riscritturaConLocandine_data();
    void riscritturaConLocandine();
    void riscritturaInterrotta_data();
    void riscritturaInterrotta();
    void accodamentoUccisoACaso();

private:
    QTemporaryDir m_dir;
};

void TestEliminazione::init() {
    QVERIFY(m_dir.isValid());
    Percorsi::impostaCartellaProgramma(m_dir.filePath(QStringLiteral("programma")));
    QDir(Percorsi::cartellaProgramma()).removeRecursively();
    QVERIFY(QDir().mkpath(Percorsi::cartellaProgramma()));
    ArchivioDVD::impostaAttesaBlocco(std::chrono::seconds(5));
}

void TestEliminazione::cleanup() {
    Giornale::impostaSonda({});
    ArchivioDVD::impostaAttesaBlocco(std::chrono::seconds(5));
}

void TestEliminazione::eliminazione_data() {
    QTest::addColumn<qint64>("quante");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QList<qint64>>("senzaLocandina");
    QTest::newRow("first of five") << qint64(5) << qint64(1) << QList<qint64>{};
    QTest::newRow("middle of five") << qint64(5) << qint64(3) << QList<qint64>{};
    QTest::newRow("last of five") << qint64(5) << qint64(5) << QList<qint64>{};
    QTest::newRow("the only record") << qint64(1) << qint64(1) << QList<qint64>{};
    QTest::newRow("the only record, no poster") << qint64(1) << qint64(1) << QList<qint64>{1};
    QTest::newRow("first, posters 2 and 4 missing") << qint64(5) << qint64(1) << QList<qint64>{2, 4};
    QTest::newRow("middle, its own poster missing") << qint64(5) << qint64(3) << QList<qint64>{3};
    QTest::newRow("middle, the next poster missing") << qint64(5) << qint64(3) << QList<qint64>{4, 5};
    QTest::newRow("last, its poster missing") << qint64(5) << qint64(5) << QList<qint64>{5};
    QTest::newRow("no posters at all") << qint64(4) << qint64(2) << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("many records, across copy blocks") << qint64(2500) << qint64(1200) << QList<qint64>{7, 1201, 2500};
}

void TestEliminazione::eliminazione() {
    QFETCH(qint64, quante);
    QFETCH(qint64, n);
    QFETCH(QList<qint64>, senzaLocandina);
    const Stato prima = prepara(quante, senzaLocandina);
    // The deleted record's attachment stays: another record may name the same file.
    const QString allegato = Percorsi::cartellaAllegati() + QStringLiteral("scheda.pdf");
    QVERIFY(scriviFile(allegato, "allegato"));
    // Another collection's posters beside them are not touched.
    const QString altra = Percorsi::percorsoFoto(QStringLiteral("Film 2"), 1);
    QVERIFY(scriviFile(altra, "altra collezione"));

    ArchivioDVD a;
    a.subApriArchivio(collezione());
    a.eliminaScheda(n, QString::fromLatin1(kNome));
    QCOMPARE(statoSulDisco(quante), senza(prima, n));
    QCOMPARE(resti(), QStringList());
    // The film and its poster wait in the bin.
    QCOMPARE(cestino(), (QList<QPair<QByteArray, QByteArray>>{vocePer(prima, n)}));
    QCOMPARE(leggiFile(allegato), QByteArray("allegato"));
    QCOMPARE(leggiFile(altra), QByteArray("altra collezione"));
    // The same object reads the shorter file.
    QCOMPARE(a.subContaSchede(), quante - 1);
    if (n < quante)
        QCOMPARE(a.subLeggiScheda(n).campo(Campo::Titolo), QStringLiteral("film %1").arg(n + 1));
}

void TestEliminazione::posizioneFuoriRifiutata_data() {
    QTest::addColumn<qint64>("n");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("past the end") << qint64(4);
    QTest::newRow("negative") << qint64(-1);
}

void TestEliminazione::posizioneFuoriRifiutata() {
    QFETCH(qint64, n);
    const Stato prima = prepara(3, {});
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, a.eliminaScheda(n, QString::fromLatin1(kNome)));
    QCOMPARE(statoSulDisco(3), prima);
    QCOMPARE(resti(), QStringList());
}

void TestEliminazione::altriLettoriEScrittori() {
    // Opened before another program deletes a record: a reader keeps reading the file it opened, whole; a
    // writer writes into the collection as it now is, never into the file that was replaced.
    const Stato prima = prepara(4, {});
    ArchivioDVD lettore, scrittore, chiEliminaVia;
    lettore.apriInLettura(collezione());
    scrittore.subApriArchivio(collezione());
    chiEliminaVia.subApriArchivio(collezione());
    chiEliminaVia.eliminaScheda(2, QString::fromLatin1(kNome));

    QCOMPARE(lettore.subContaSchede(), 4);
    QCOMPARE(lettore.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("film 2"));
    scrittore.subScriviScheda(2, schedaCon(QStringLiteral("riscritta")));
    QCOMPARE(scrittore.subAccodaScheda(schedaCon(QStringLiteral("in coda"))), 4);
    ArchivioDVD dopo;
    dopo.apriInLettura(collezione());
    QCOMPARE(dopo.subContaSchede(), 4);
    const QStringList titoli = {"film 1", "riscritta", "film 4", "in coda"};
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(dopo.subLeggiScheda(k).campo(Campo::Titolo), titoli[k - 1]);
}

void TestEliminazione::interrottaRecuperata_data() {
    // The writer stops itself (SIGKILL) at the times-th pass of a point; the next open, a reader's or a
    // writer's, gives the collection before (the new file was not yet in place) or after.
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QList<qint64>>("senzaLocandina");
    QTest::addColumn<QString>("punto");
    QTest::addColumn<int>("volta");
    QTest::addColumn<bool>("dopo");
    QTest::addColumn<bool>("inLettura");
    const QList<qint64> tutte, alcune{1, 4, 6};
    QTest::newRow("journal written, nothing moved")
        << qint64(2) << tutte << QStringLiteral("giornale") << 1 << false << true;
    QTest::newRow("bin entry written") << qint64(2) << tutte << QStringLiteral("cestino") << 1 << false << false;
    QTest::newRow("deleted poster set aside")
        << qint64(2) << tutte << QStringLiteral("locandina") << 1 << false << false;
    QTest::newRow("three posters moved") << qint64(2) << tutte << QStringLiteral("locandina") << 4 << false << true;
    QTest::newRow("some posters missing, two moved")
        << qint64(1) << alcune << QStringLiteral("locandina") << 2 << false << true;
    QTest::newRow("every poster moved, new file ready")
        << qint64(2) << tutte << QStringLiteral("copiata") << 1 << false << false;
    QTest::newRow("some missing, new file ready")
        << qint64(1) << alcune << QStringLiteral("copiata") << 1 << false << true;
    QTest::newRow("new file in place") << qint64(2) << tutte << QStringLiteral("confermata") << 1 << true << true;
    QTest::newRow("new file in place, writer opens")
        << qint64(2) << tutte << QStringLiteral("confermata") << 1 << true << false;
    QTest::newRow("last record, new file in place")
        << qint64(8) << tutte << QStringLiteral("confermata") << 1 << true << true;
    QTest::newRow("last record, its poster set aside")
        << qint64(8) << tutte << QStringLiteral("locandina") << 1 << false << true;
}

void TestEliminazione::interrottaRecuperata() {
#ifndef Q_OS_UNIX
    QSKIP("the writer stops itself with SIGKILL");
#endif
    QFETCH(qint64, n);
    QFETCH(QList<qint64>, senzaLocandina);
    QFETCH(QString, punto);
    QFETCH(int, volta);
    QFETCH(bool, dopo);
    QFETCH(bool, inLettura);
    constexpr qint64 quante = 8;
    const Stato prima = prepara(quante, senzaLocandina);
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneElimina), Percorsi::cartellaProgramma(), QString::number(n),
                           punto, QString::number(volta)}),
             -1);
    // Cut short: the journal is there, and so is the dead writer's lock.
    QVERIFY(QFileInfo::exists(Giornale::percorso(collezione())));
    QVERIFY(QFileInfo::exists(ArchivioDVD::percorsoBlocco(collezione())));

    ArchivioDVD a;
    if (inLettura)
        a.apriInLettura(collezione());
    else
        a.subApriArchivio(collezione());
    QCOMPARE(statoSulDisco(quante), dopo ? senza(prima, n) : prima);
    QCOMPARE(a.subContaSchede(), dopo ? quante - 1 : quante);
    QCOMPARE(resti(), QStringList());
    // The film is in the bin exactly when it is out of the collection.
    using Voci = QList<QPair<QByteArray, QByteArray>>;
    QCOMPARE(cestino(), dopo ? Voci{vocePer(prima, n)} : Voci{});
    // And the deletion can be made again, or made at last.
    if (!dopo) {
        a.subChiudiArchivio();
        a.subApriArchivio(collezione());
        a.eliminaScheda(n, QString::fromLatin1(kNome));
        QCOMPARE(statoSulDisco(quante), senza(prima, n));
        QCOMPARE(cestino(), Voci{vocePer(prima, n)});
    }
}

void TestEliminazione::accodamentoInterrotto_data() {
    QTest::addColumn<int>("volta");
    // 600 records are written in three blocks (274, 274, 52): cut after the first, and after the last with the
    // batch whole but not yet confirmed.
    QTest::newRow("after the first block") << 1;
    QTest::newRow("after the last block") << 3;
}

void TestEliminazione::accodamentoInterrotto() {
#ifndef Q_OS_UNIX
    QSKIP("the writer stops itself with SIGKILL");
#endif
    QFETCH(int, volta);
    // A partial record at the end, as a killed single append leaves: the batch goes over it.
    const QByteArray prima = schede(QStringLiteral("vecchia "), 3);
    QVERIFY(scriviFile(collezione(), prima + QByteArray(100, 'x')));
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneAccoda), collezione(), QStringLiteral("600"),
                           QStringLiteral("blocco"), QString::number(volta)}),
             -1);
    QVERIFY(QFileInfo(collezione()).size() >= 3 * kDimensioneScheda + 274 * kDimensioneScheda);
    ArchivioDVD a;
    a.apriInLettura(collezione());
    QCOMPARE(a.subContaSchede(), 3);
    QCOMPARE(leggiFile(collezione()), prima);
    QCOMPARE(resti(), QStringList());
    // A batch that is not cut short leaves no journal.
    a.subChiudiArchivio();
    a.subApriArchivio(collezione());
    const QByteArray nuove = schede(QStringLiteral("nuova "), 600);
    QCOMPARE(a.accodaSchede(nuove.constData(), 600), 4);
    QCOMPARE(leggiFile(collezione()), prima + nuove);
    QCOMPARE(resti(), QStringList());
}

void TestEliminazione::lettoreNonContaIlLottoInCorso() {
    // A reader open while a batch is being appended counts the records it had, not those of the batch,
    // which may yet be undone.
    QVERIFY(scriviFile(collezione(), schede(QStringLiteral("s"), 2)));
    ArchivioDVD lettore;
    lettore.apriInLettura(collezione());
    QCOMPARE(lettore.subContaSchede(), 2);
    Giornale::scrivi(collezione(), Giornale::Accodamento{2 * kDimensioneScheda, 5, {}});
    {
        QFile f(collezione());
        QVERIFY(f.open(QIODevice::Append));
        f.write(schede(QStringLiteral("lotto "), 3));
    }
    QCOMPARE(lettore.subContaSchede(), 2);
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, lettore.subLeggiScheda(3));
    Giornale::rimuovi(collezione());
    QCOMPARE(lettore.subContaSchede(), 5);
}

void TestEliminazione::lettoreAttendeLoScrittore() {
    // An operation under way in another process (its journal there, its lock held by a live writer): a reader
    // waits, and when it cannot have the lock it is refused as busy, without reading or touching anything.
    // Once that writer is gone, the next open undoes what it left.
    const QByteArray prima = schede(QStringLiteral("s"), 2);
    QVERIFY(scriviFile(collezione(), prima));
    Giornale::scrivi(collezione(), Giornale::Accodamento{2 * kDimensioneScheda, 5, {}});
    {
        QFile f(collezione());
        QVERIFY(f.open(QIODevice::Append));
        f.write(schede(QStringLiteral("lotto "), 3));
    }
    const QByteArray durante = leggiFile(collezione());
    QProcess figlio;
    figlio.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kOpzioneBlocco), ArchivioDVD::percorsoBlocco(collezione())});
    QVERIFY(figlio.waitForReadyRead(30000));
    QCOMPARE(figlio.readAllStandardOutput(), QByteArray("preso\n"));
    ArchivioDVD::impostaAttesaBlocco(kAttesaProva);
    ArchivioDVD a;
    for (const bool inLettura : {true, false}) {
        try {
            inLettura ? a.apriInLettura(collezione()) : a.subApriArchivio(collezione());
            QFAIL("opened while another writer's operation was under way");
        } catch (const ErroreOccupato &) {
        }
        QVERIFY(!a.aperto());
        QCOMPARE(leggiFile(collezione()), durante);
    }
    figlio.kill();
    QVERIFY(figlio.waitForFinished(30000));
    a.apriInLettura(collezione());
    QCOMPARE(a.subContaSchede(), 2);
    QCOMPARE(leggiFile(collezione()), prima);
}

void TestEliminazione::giornaleRifiutato_data() {
    // A journal that cannot be read, or that does not fit the collection, is not acted on: the open is refused
    // with the reason (unreadable) or the journal set aside (another file), and nothing changes.
    QTest::addColumn<QByteArray>("giornale");
    QTest::addColumn<QString>("inizio");
    const QByteArray prefisso = QFile::encodeName(Percorsi::cartellaFoto() + QStringLiteral("Film_Foto_")).toBase64();
    const QString illeggibile = QStringLiteral("giornale di un'operazione interrotta illeggibile: ");
    // Set aside, not refused (empty).
    const QString nonCorrisponde;
    QTest::newRow("garbage") << QByteArray("xyz\n") << illeggibile;
    QTest::newRow("cut before its end") << QByteArray("cinarca-giornale 1\noperazione accodamento\nlunghezza 0\n")
                                        << illeggibile;
    QTest::newRow("unknown operation") << QByteArray("cinarca-giornale 1\noperazione altro\nfine\n") << illeggibile;
    QTest::newRow("batch from a longer file") << "cinarca-giornale 1\noperazione accodamento\nlunghezza " +
                                                     QByteArray::number(5 * kDimensioneScheda) + "\nschede 2\nfine\n"
                                              << nonCorrisponde;
    QTest::newRow("batch shorter than what follows")
        << QByteArray("cinarca-giornale 1\noperazione accodamento\nlunghezza 0\nschede 2\nfine\n") << nonCorrisponde;
    QTest::newRow("deletion from a file of another size")
        << "cinarca-giornale 1\noperazione eliminazione\nlunghezza " + QByteArray::number(6 * kDimensioneScheda) +
               "\nschede 6\nposizione 1\nprefisso " + prefisso + "\nlocandine AA==\nfine\n"
        << nonCorrisponde;
    QTest::newRow("deletion, poster bits of another count")
        << "cinarca-giornale 1\noperazione eliminazione\nlunghezza " + QByteArray::number(4 * kDimensioneScheda) +
               "\nschede 4\nposizione 1\nprefisso " + prefisso + "\nlocandine AAAA\nfine\n"
        << illeggibile;
}

void TestEliminazione::giornaleRifiutato() {
    QFETCH(QByteArray, giornale);
    QFETCH(QString, inizio);
    const Stato prima = prepara(4, {});
    QVERIFY(scriviFile(Giornale::percorso(collezione()), giornale));
    ArchivioDVD a;
    QString messaggio;
    try {
        a.apriInLettura(collezione());
    } catch (const ErroreAccesso &e) {
        messaggio = QString::fromUtf8(e.what());
    }
    QCOMPARE(statoSulDisco(4), prima);
    if (inizio.isEmpty()) {
        // One that does not fit is set aside, with a warning, and the open goes on.
        QCOMPARE(messaggio, QString());
        QVERIFY(!QFileInfo::exists(Giornale::percorso(collezione())));
        const QStringList messi =
            QDir(Percorsi::cartellaProgramma()).entryList({QStringLiteral("Film.dvd.giornale.scartato-*")});
        QCOMPARE(messi.size(), 1);
        QCOMPARE(leggiFile(QDir(Percorsi::cartellaProgramma()).filePath(messi[0])), giornale);
        QCOMPARE(Giornale::prendiAvvisi().size(), 1);
        return;
    }
    QVERIFY2(messaggio.startsWith(inizio), qPrintable(messaggio));
    QCOMPARE(leggiFile(Giornale::percorso(collezione())), giornale);
}

void TestEliminazione::giornaleDiCollezioneScomparsa() {
    // The collection was removed after a writer was cut short: nothing is left to complete, and a new
    // collection of that name starts clean.
    Giornale::scrivi(collezione(), Giornale::Accodamento{3 * kDimensioneScheda, 2, {}});
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    QCOMPARE(a.subContaSchede(), 0);
    QCOMPARE(resti(), QStringList());
}

void TestEliminazione::eliminazioneUccisaACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // kill -9 at random instants of a deletion: every time the next open gives the collection before or
    // after, with every poster matched to its record and nothing left over.
    constexpr qint64 quante = 1500;
    const QList<qint64> senzaLocandina = {3, 700, 701, 1500};
    auto *caso = QRandomGenerator::global();
    // Kills land anywhere from the start-up to the end, timed once.
    prepara(quante, senzaLocandina);
    QElapsedTimer tempo;
    tempo.start();
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneElimina), Percorsi::cartellaProgramma(), QStringLiteral("1")}),
             0);
    const qint64 intero = std::max<qint64>(tempo.nsecsElapsed() / 1000, 1000);
    int primaContate = 0, dopoContate = 0, interrotte = 0;
    for (int giro = 1; giro <= 60; ++giro) {
        const qint64 n = giro % 3 == 0 ? quante : 1 + caso->bounded(quante);
        const Stato prima = prepara(quante, senzaLocandina);
        QProcess figlio;
        figlio.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kOpzioneElimina), Percorsi::cartellaProgramma(), QString::number(n)});
        QVERIFY(figlio.waitForStarted());
        if (giro % 2) {
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero)));
        } else {
            // Inside the operation itself: once the journal is there, a short random wait.
            QElapsedTimer attesa;
            attesa.start();
            while (!QFileInfo::exists(Giornale::percorso(collezione())) && attesa.nsecsElapsed() / 1000 < 3 * intero)
                ;
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero / 2 + 1)));
        }
        figlio.kill();
        QVERIFY(figlio.waitForFinished(30000));
        interrotte += QFileInfo::exists(Giornale::percorso(collezione()));

        ArchivioDVD a;
        a.apriInLettura(collezione());
        const Stato ora = statoSulDisco(quante);
        const bool comePrima = ora == prima, comeDopo = ora == senza(prima, n);
        QVERIFY2(comePrima || comeDopo,
                 qPrintable(QStringLiteral("run %1: deleting %2 left a mixed state").arg(giro).arg(n)));
        QCOMPARE(a.subContaSchede(), comeDopo ? quante - 1 : quante);
        QCOMPARE(resti(false), QStringList());
        ++(comeDopo ? dopoContate : primaContate);
    }
    qInfo("60 kills: %d before, %d after; %d cut short in the middle", primaContate, dopoContate, interrotte);
}

void TestEliminazione::accodamentoUccisoACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // kill -9 at random instants of a batch of many blocks: the next open has all of it or none.
    constexpr qint64 lotto = 3000;
    auto *caso = QRandomGenerator::global();
    QVERIFY(scriviFile(collezione(), schede(QStringLiteral("s"), 2)));
    QElapsedTimer tempo;
    tempo.start();
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneAccoda), collezione(), QString::number(lotto)}), 0);
    const qint64 intero = std::max<qint64>(tempo.nsecsElapsed() / 1000, 1000);
    int interi = 0, nessuno = 0, interrotti = 0;
    for (int giro = 1; giro <= 50; ++giro) {
        const QByteArray prima = leggiFile(collezione());
        const qint64 conta = prima.size() / kDimensioneScheda;
        QProcess figlio;
        figlio.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kOpzioneAccoda), collezione(), QString::number(lotto)});
        QVERIFY(figlio.waitForStarted());
        if (giro % 2) {
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero)));
        } else {
            // Inside the write itself: once the journal is there, a short random wait.
            QElapsedTimer attesa;
            attesa.start();
            while (!QFileInfo::exists(Giornale::percorso(collezione())) && attesa.nsecsElapsed() / 1000 < 3 * intero)
                ;
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero / 4 + 1)));
        }
        figlio.kill();
        QVERIFY(figlio.waitForFinished(30000));
        interrotti += QFileInfo::exists(Giornale::percorso(collezione()));
        ArchivioDVD a;
        a.apriInLettura(collezione());
        const QByteArray ora = leggiFile(collezione());
        QVERIFY2(ora.startsWith(prima.first(conta * kDimensioneScheda)), qPrintable(QString::number(giro)));
        const qint64 nuove = a.subContaSchede() - conta;
        QVERIFY2(nuove == 0 || nuove == lotto,
                 qPrintable(QStringLiteral("run %1: %2 of %3").arg(giro).arg(nuove).arg(lotto)));
        QCOMPARE(ora.size(), (conta + nuove) * kDimensioneScheda);
        if (nuove == lotto)
            QCOMPARE(ora.sliced(conta * kDimensioneScheda), schede(QStringLiteral("lotto "), lotto));
        QCOMPARE(resti(false), QStringList());
        ++(nuove ? interi : nessuno);
        // Kept small: the next run starts from the records before.
        QVERIFY(QFile::resize(collezione(), 2 * kDimensioneScheda));
    }
    qInfo("50 kills: %d batches whole, %d none; %d cut short in the middle", interi, nessuno, interrotti);
}

void TestEliminazione::ripristinoDalCestino_data() {
    QTest::addColumn<QList<qint64>>("senzaLocandina");
    QTest::addColumn<bool>("vecchiaLocandina");
    QTest::newRow("with its poster") << QList<qint64>{} << false;
    QTest::newRow("no poster, an old one at the new place") << QList<qint64>{2} << true;
}

void TestEliminazione::ripristinoDalCestino() {
    QFETCH(QList<qint64>, senzaLocandina);
    QFETCH(bool, vecchiaLocandina);
    const Stato prima = prepara(5, senzaLocandina);
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    a.eliminaScheda(2, QString::fromLatin1(kNome));
    const qint64 id = a.ultimoCestino();
    a.eliminaScheda(4, QString::fromLatin1(kNome)); // film 5
    a.subChiudiArchivio();
    if (vecchiaLocandina)
        QVERIFY(scriviFile(locandina(4), "di nessuno"));

    QCOMPARE(Cestino::ripristina(collezione(), QString::fromLatin1(kNome), id), qint64(4));
    // At the end, with its poster (or none), and out of the bin; the other entry stays.
    Stato atteso = senza(senza(prima, 2), 4);
    atteso.schede += vocePer(prima, 2).first;
    atteso.locandine[3] = vocePer(prima, 2).second;
    QCOMPARE(statoSulDisco(5), atteso);
    QCOMPARE(cestino(), (QList<QPair<QByteArray, QByteArray>>{vocePer(prima, 5)}));
    QVERIFY(!QFileInfo::exists(Cestino::percorsoLocandina(QString::fromLatin1(kNome), id)));
    QCOMPARE(resti(), QStringList());
    QVERIFY(!QFileInfo::exists(Giornale::percorsoAppoggio(collezione())));
    // Put back once only.
    QVERIFY_THROWS_EXCEPTION(ErroreAccesso, Cestino::ripristina(collezione(), QString::fromLatin1(kNome), id));
    QCOMPARE(statoSulDisco(5), atteso);
}

void TestEliminazione::ripristinoInterrotto_data() {
    QTest::addColumn<QString>("punto");
    QTest::addColumn<int>("volta");
    QTest::addColumn<bool>("dopo");
    QTest::newRow("journal open, nothing moved") << QStringLiteral("sostituzione-aperta") << 1 << false;
    QTest::newRow("the new bin in place") << QStringLiteral("sostituzione-mossa") << 1 << false;
    QTest::newRow("the poster in place") << QStringLiteral("sostituzione-mossa") << 2 << false;
    QTest::newRow("the record appended") << QStringLiteral("sostituzione-accodata") << 1 << false;
    QTest::newRow("confirmed") << QStringLiteral("sostituzione-confermata") << 1 << true;
}

void TestEliminazione::ripristinoInterrotto() {
#ifndef Q_OS_UNIX
    QSKIP("the writer stops itself with SIGKILL");
#endif
    QFETCH(QString, punto);
    QFETCH(int, volta);
    QFETCH(bool, dopo);
    const Stato prima = prepara(4, {});
    {
        ArchivioDVD a;
        a.subApriArchivio(collezione());
        a.eliminaScheda(1, QString::fromLatin1(kNome));
        a.eliminaScheda(1, QString::fromLatin1(kNome)); // film 2
    }
    const Stato eliminate = statoSulDisco(4);
    const auto voci = cestino();
    const qint64 id = Cestino::leggi(collezione()).first().id; // film 1
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneRipristina), Percorsi::cartellaProgramma(), QString::number(id),
                           punto, QString::number(volta)}),
             -1);
    // Any open settles it: the film is either back with its poster and out of the bin, or only in the bin.
    ArchivioDVD a;
    a.apriInLettura(collezione());
    Stato atteso = eliminate;
    if (dopo) {
        atteso.schede += vocePer(prima, 1).first;
        atteso.locandine[2] = vocePer(prima, 1).second;
    }
    QCOMPARE(statoSulDisco(4), atteso);
    QCOMPARE(cestino(), dopo ? voci.mid(1) : voci);
    QCOMPARE(resti(), QStringList());
}

void TestEliminazione::cestinoLimitato_data() {
    QTest::addColumn<int>("schede");
    QTest::addColumn<qint64>("byte");
    QTest::addColumn<QList<int>>("restano"); // the films left in the bin, oldest first
    // Films 1..5 deleted in order; each poster is "locandina del film N" (20 bytes).
    QTest::newRow("by count") << 3 << qint64(0) << QList<int>{3, 4, 5};
    QTest::newRow("by posters' bytes") << 0 << qint64(45) << QList<int>{4, 5};
    QTest::newRow("the newest stays, whatever its size") << 0 << qint64(5) << QList<int>{5};
}

void TestEliminazione::cestinoLimitato() {
    QFETCH(int, schede);
    QFETCH(qint64, byte);
    QFETCH(QList<int>, restano);
    const Stato prima = prepara(5, {});
    Cestino::impostaLimiti(schede, byte);
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    for (int k = 0; k < 5; ++k)
        a.eliminaScheda(1, QString::fromLatin1(kNome));
    Cestino::impostaLimiti(0, 0);
    QList<QPair<QByteArray, QByteArray>> attese;
    for (int k : restano)
        attese.append(vocePer(prima, k));
    QCOMPARE(cestino(), attese);
    // The posters of the entries dropped are gone too.
    QCOMPARE(QDir(Percorsi::cartellaCestino()).entryList(QDir::Files).size(), restano.size());
}

void TestEliminazione::cestinoDanneggiatoMessoDaParte() {
    const Stato prima = prepara(3, {});
    QVERIFY(scriviFile(Cestino::percorso(collezione()), "non un cestino"));
    QVERIFY_THROWS_EXCEPTION(ErroreLettura, Cestino::leggi(collezione()));
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    a.eliminaScheda(2, QString::fromLatin1(kNome));
    // The deletion is made, into a new bin; the old file is kept aside, not overwritten.
    QCOMPARE(statoSulDisco(3), senza(prima, 2));
    QCOMPARE(cestino(), (QList<QPair<QByteArray, QByteArray>>{vocePer(prima, 2)}));
    const QStringList accanto =
        QDir(Percorsi::cartellaProgramma())
            .entryList({QFileInfo(Cestino::percorso(collezione())).fileName() + QStringLiteral(".danneggiato-*")});
    QCOMPARE(accanto.size(), 1);
    QCOMPARE(leggiFile(Percorsi::cartellaProgramma() + accanto.first()), QByteArray("non un cestino"));
}

void TestEliminazione::cestinoSvuotato() {
    prepara(3, {});
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    a.eliminaScheda(1, QString::fromLatin1(kNome));
    a.eliminaScheda(1, QString::fromLatin1(kNome));
    a.subChiudiArchivio();
    // Another collection's bin beside it is not touched.
    QVERIFY(scriviFile(Cestino::percorsoLocandina(QStringLiteral("Film 2"), 1), "altra"));
    Cestino::svuota(collezione(), QString::fromLatin1(kNome));
    QCOMPARE(cestino().size(), 0);
    QVERIFY(!QFileInfo::exists(Cestino::percorso(collezione())));
    QCOMPARE(QDir(Percorsi::cartellaCestino()).entryList(QDir::Files), QStringList{QStringLiteral("Film 2_1.jpg")});
}

// The collection after riscrittureDiProva, films moved up `su` places since they were read: films 2..4
// rewritten, 2 and 3 with the new poster, 4 with its own; film 5 and its place untouched.
Stato riscritto(const Stato &prima, int su) {
    Stato s = prima;
    for (int film = 2; film <= 4; ++film) {
        const int p = film - su;
        s.schede.replace((p - 1) * kDimensioneScheda, kDimensioneScheda,
                         QByteArray(schedaCon(QStringLiteral("completata %1").arg(film)).dati(), kDimensioneScheda));
        if (film != 4)
            s.locandine[p - 1] = "nuova locandina " + QByteArray::number(film);
    }
    return s;
}

void TestEliminazione::riscritturaConLocandine_data() {
    QTest::addColumn<int>("su");
    QTest::newRow("in place") << 0;
    QTest::newRow("moved up by a deletion since they were read") << 1;
}

void TestEliminazione::riscritturaConLocandine() {
    QFETCH(int, su);
    prepara(5, {3, 5});
    const QByteArray lette = leggiFile(collezione());
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    if (su > 0)
        a.eliminaScheda(1, QString::fromLatin1(kNome));
    const Stato prima = statoSulDisco(5);
    qint64 posate = -1;
    const QList<qint64> dove = a.scriviMolteSeUguali(riscrittureDiProva(lette), QString::fromLatin1(kNome), &posate);
    // Each record written where it now is, its poster with it; the one changed elsewhere left, poster and all.
    QCOMPARE(dove, (QList<qint64>{2 - su, 3 - su, 4 - su, 0}));
    QCOMPARE(statoSulDisco(5), riscritto(prima, su));
    QCOMPARE(posate, qint64(2));
    QCOMPARE(resti(), QStringList());
    QVERIFY(!QFileInfo::exists(Giornale::percorsoAppoggio(collezione())));
}

void TestEliminazione::riscritturaInterrotta_data() {
    QTest::addColumn<QString>("punto");
    QTest::addColumn<int>("volta");
    QTest::addColumn<bool>("dopo");
    QTest::newRow("new file staged") << QStringLiteral("riscrittura") << 1 << false;
    QTest::newRow("journal open, nothing moved") << QStringLiteral("sostituzione-aperta") << 1 << false;
    QTest::newRow("old poster set aside") << QStringLiteral("sostituzione-mossa") << 1 << false;
    QTest::newRow("first poster in place") << QStringLiteral("sostituzione-mossa") << 2 << false;
    QTest::newRow("second poster in place") << QStringLiteral("sostituzione-mossa") << 3 << false;
    QTest::newRow("old file set aside") << QStringLiteral("sostituzione-mossa") << 4 << false;
    QTest::newRow("new file in place") << QStringLiteral("sostituzione-mossa") << 5 << false;
    QTest::newRow("all in place, not yet confirmed") << QStringLiteral("sostituzione-da-confermare") << 1 << false;
    QTest::newRow("confirmed") << QStringLiteral("sostituzione-confermata") << 1 << true;
}

void TestEliminazione::riscritturaInterrotta() {
#ifndef Q_OS_UNIX
    QSKIP("the writer stops itself with SIGKILL");
#endif
    QFETCH(QString, punto);
    QFETCH(int, volta);
    QFETCH(bool, dopo);
    const Stato prima = prepara(5, {3, 5});
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneRiscrivi), Percorsi::cartellaProgramma(), QStringLiteral("-"),
                           punto, QString::number(volta)}),
             -1);
    // Any open settles it: every record and poster as before, or every one as after.
    ArchivioDVD a;
    a.apriInLettura(collezione());
    QCOMPARE(statoSulDisco(5), dopo ? riscritto(prima, 0) : prima);
    QCOMPARE(resti(), QStringList());
    QVERIFY(!QFileInfo::exists(Giornale::percorsoAppoggio(collezione())));
}

namespace {

// The writer modes: a point and a count make the process stop itself there as kill -9 would.
void sondaDaArgomenti(int argc, char *argv[], int primo) {
    if (argc < primo + 2)
        return;
    static std::string punto = argv[primo];
    static int volte = std::atoi(argv[primo + 1]);
    Giornale::impostaSonda([](const char *p) {
        if (punto == p && --volte == 0)
            std::raise(SIGKILL);
    });
}

int scrittore(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    try {
        if (std::strcmp(argv[1], kOpzioneElimina) == 0) {
            Percorsi::impostaCartellaProgramma(QString::fromLocal8Bit(argv[2]));
            sondaDaArgomenti(argc, argv, 4);
            ArchivioDVD a;
            a.subApriArchivio(collezione());
            a.eliminaScheda(std::atoll(argv[3]), QString::fromLatin1(kNome));
        } else if (std::strcmp(argv[1], kOpzioneRiscrivi) == 0) {
            Percorsi::impostaCartellaProgramma(QString::fromLocal8Bit(argv[2]));
            sondaDaArgomenti(argc, argv, 4);
            ArchivioDVD a;
            a.subApriArchivio(collezione());
            a.scriviMolteSeUguali(riscrittureDiProva(leggiFile(collezione())), QString::fromLatin1(kNome));
        } else if (std::strcmp(argv[1], kOpzioneRipristina) == 0) {
            Percorsi::impostaCartellaProgramma(QString::fromLocal8Bit(argv[2]));
            sondaDaArgomenti(argc, argv, 4);
            Cestino::ripristina(collezione(), QString::fromLatin1(kNome), std::atoll(argv[3]));
        } else {
            sondaDaArgomenti(argc, argv, 4);
            const qint64 quante = std::atoll(argv[3]);
            const QByteArray lotto = schede(QStringLiteral("lotto "), quante);
            ArchivioDVD a;
            a.subApriArchivio(QString::fromLocal8Bit(argv[2]));
            a.accodaSchede(lotto.constData(), quante);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc == 3 && std::strcmp(argv[1], kOpzioneBlocco) == 0) {
        QLockFile blocco(QString::fromLocal8Bit(argv[2]));
        if (!blocco.tryLock())
            return 1;
        std::puts("preso");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    if (argc >= 4 && (std::strcmp(argv[1], kOpzioneElimina) == 0 || std::strcmp(argv[1], kOpzioneAccoda) == 0 ||
                      std::strcmp(argv[1], kOpzioneRipristina) == 0 || std::strcmp(argv[1], kOpzioneRiscrivi) == 0))
        return scrittore(argc, argv);
    QCoreApplication app(argc, argv);
    TestEliminazione prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_eliminazione.moc"
