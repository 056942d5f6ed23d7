#include "Archivio.h"
#include "SchedaDVD.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {
struct Esito {
    int codice;
    QByteArray out, err;
};

Esito esegui(const QStringList &argomenti, const QByteArray &ingresso = {})
{
    QProcess p;
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    p.write(ingresso);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QByteArray leggi(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A batch of records whose titles name the writer and the record's place in the batch.
QByteArray lotto(const QString &scrittore, int quante)
{
    QByteArray jsonl;
    for (int i = 0; i < quante; ++i)
        jsonl += QStringLiteral("{\"Titolo\":\"%1 %2\",\"Regista\":\"R\"}\n").arg(scrittore).arg(i).toUtf8();
    return jsonl;
}

QList<qint64> posizioni(const QByteArray &uscita)
{
    QList<qint64> n;
    for (const QByteArray &riga : uscita.split('\n'))
        if (!riga.isEmpty())
            n.append(riga.toLongLong());
    return n;
}
} // namespace

class TestTool final : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void aggiungiEMostra();
    void lottoErratoRifiutatoPerIntero_data();
    void lottoErratoRifiutatoPerIntero();
    void controlloArchivioDanneggiato();
    void esportaCollezioneVuota();
    void cercaEConta();
    void campioneDeterministico();
    void errori_data();
    void errori();
    void dueScrittoriInsieme();
    void collezioneBloccataSegnalata();
    void discoPienoSegnalato();

private:
    QString percorso(const char *nome) const { return m_dir.filePath(QLatin1String(nome)); }
    QTemporaryDir m_dir;
};

void TestTool::aggiungiEMostra()
{
    const QString f = percorso("am.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    const Esito add = esegui({"add", f}, "{\"Titolo\":\"  La vita è bella \",\"Regista\":\"Benigni\"}\n\n"
                                         "{\"position\":7,\"Note\":\"x\"}\n");
    QCOMPARE(add.codice, 0);
    QCOMPARE(add.out, QByteArray("1\n2\n"));
    const Esito show = esegui({"show", f, "1"});
    QCOMPARE(show.codice, 0);
    const QJsonObject o = QJsonDocument::fromJson(show.out).object();
    QCOMPARE(o.size(), 27);
    QCOMPARE(o.value("position").toInt(), 1);
    QCOMPARE(o.value("Titolo").toString(), QStringLiteral("La vita è bella"));
    QCOMPARE(o.value("Desc03").toString(), QString());
    QCOMPARE(esegui({"show", f}).out.count('\n'), 2);
}

void TestTool::lottoErratoRifiutatoPerIntero_data()
{
    QTest::addColumn<QByteArray>("lotto");
    QTest::addColumn<QByteArray>("messaggio");
    QTest::newRow("not JSON") << QByteArray("{\"Titolo\":\"a\"}\n{\"Titolo\":\n") << QByteArray("riga 2");
    QTest::newRow("unknown key") << QByteArray("{\"Titolo\":\"a\"}\n{\"Titolo\":\"b\"}\n{\"Voto\":\"9\"}\n")
                                 << QByteArray("riga 3: campo sconosciuto: Voto");
    QTest::newRow("not an object") << QByteArray("[1,2]\n") << QByteArray("riga 1");
    QTest::newRow("number value") << QByteArray("{\"Anno\":1960}\n") << QByteArray("riga 1");
}

void TestTool::lottoErratoRifiutatoPerIntero()
{
    QFETCH(QByteArray, lotto);
    QFETCH(QByteArray, messaggio);
    const QString f = percorso("lotto.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"gia presente\"}\n").codice, 0);
    const Esito e = esegui({"add", f}, lotto);
    QVERIFY(e.codice != 0);
    QVERIFY2(e.err.contains(messaggio), e.err);
    QCOMPARE(e.err.count('\n'), 1);
    QCOMPARE(QFile(f).size(), 3816);
}

void TestTool::controlloArchivioDanneggiato()
{
    const QString f = percorso("danni.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"sample", f, "3"}).codice, 0);
    QCOMPARE(esegui({"check", f}).codice, 0);
    {
        QFile file(f);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(3816 + info(Campo::Anno).offset);
        file.write("\xC8"); // 200 in a field of 20
        file.seek(file.size());
        file.write(QByteArray(17, 'z'));
    }
    const Esito e = esegui({"check", f});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.out.contains("schede: 3"), e.out);
    QVERIFY2(e.out.contains("17"), e.out);
    QVERIFY2(e.out.contains("scheda 2, campo Anno: lunghezza 200 oltre la capacit"), e.out);
    // The damaged record still shows, cut at the field's capacity.
    QCOMPARE(esegui({"show", f, "2"}).codice, 0);
}

void TestTool::esportaCollezioneVuota()
{
    const QString f = percorso("vuota.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"export", f, percorso("vuota.xls")}).codice, 0);
    QCOMPARE(leggi(percorso("vuota.xls")), leggi(QStringLiteral(CINARCA_TEST_DATA "/esportazione_vuota.xls")));
}

void TestTool::cercaEConta()
{
    const QString f = percorso("cerca.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    esegui({"add", f}, "{\"Titolo\":\"Zeta\",\"Regista\":\"Federico Fellini\"}\n"
                       "{\"Titolo\":\"alfa\",\"Regista\":\"Fellini Federico\"}\n"
                       "{\"Titolo\":\"Beta\",\"Regista\":\"Sergio Leone\"}\n");
    const Esito tutte = esegui({"search", f});
    QCOMPARE(tutte.codice, 0);
    const QList<QByteArray> righe = tutte.out.split('\n');
    QCOMPARE(righe.size(), 4);
    QVERIFY(righe[0].startsWith("alfa") && righe[1].startsWith("Beta") && righe[2].startsWith("Zeta"));
    QCOMPARE(esegui({"search", f, "--Regista", " fellini", "--count"}).out, QByteArray("1\n"));
    QCOMPARE(esegui({"search", f, "--Regista", "FELLINI", "--Titolo", "a", "--count"}).out, QByteArray("2\n"));
}

void TestTool::campioneDeterministico()
{
    const QString a = percorso("a.dvd"), b = percorso("b.dvd"), c = percorso("c.dvd");
    QCOMPARE(esegui({"sample", a, "50", "--seed", "7"}).codice, 0);
    QCOMPARE(esegui({"sample", b, "50", "--seed", "7"}).codice, 0);
    QCOMPARE(esegui({"sample", c, "50", "--seed", "8"}).codice, 0);
    QCOMPARE(QFile(a).size(), 50 * 3816);
    QCOMPARE(leggi(a), leggi(b));
    QVERIFY(leggi(a) != leggi(c));
    QCOMPARE(esegui({"check", a}).codice, 0);
}

void TestTool::errori_data()
{
    QTest::addColumn<QStringList>("argomenti");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"boh"};
    QTest::newRow("missing file") << QStringList{"show", "/nessuno/x.dvd"};
    QTest::newRow("folder as file") << QStringList{"show", "/tmp"};
    QTest::newRow("bad position") << QStringList{"show", "@", "zero"};
    QTest::newRow("position past the end") << QStringList{"show", "@", "5"};
    QTest::newRow("position 0") << QStringList{"show", "@", "0"};
    QTest::newRow("unknown option") << QStringList{"search", "@", "--Cast2", "x"};
    QTest::newRow("option without text") << QStringList{"search", "@", "--Cast"};
    QTest::newRow("not a filter field") << QStringList{"search", "@", "--Durata", "90"};
    QTest::newRow("bad count") << QStringList{"sample", "@", "-3"};
    QTest::newRow("missing folder") << QStringList{"list", "/nessuno"};
}

void TestTool::errori()
{
    QFETCH(QStringList, argomenti);
    const QString f = percorso("err.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    argomenti.replaceInStrings(QStringLiteral("@"), f);
    const Esito e = esegui(argomenti);
    QVERIFY(e.codice > 0);
    QVERIFY2(e.err.startsWith("cinarca-tool: ") && e.err.count('\n') == 1, e.err);
    QVERIFY(e.out.isEmpty());
}

void TestTool::dueScrittoriInsieme()
{
    // Two batches written at the same moment: each record lands exactly once, each batch in one piece.
    const QString f = percorso("insieme.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    constexpr int kQuante = 10000;
    const QStringList scrittori = {"A", "B"};
    QProcess processi[2];
    for (int i = 0; i < 2; ++i) {
        const QString jsonl = percorso(i == 0 ? "a.jsonl" : "b.jsonl");
        QFile j(jsonl);
        QVERIFY(j.open(QIODevice::WriteOnly));
        QVERIFY(j.write(lotto(scrittori[i], kQuante)) > 0);
        j.close();
        processi[i].start(QStringLiteral(CINARCA_TOOL), {"add", f, jsonl});
    }
    QList<qint64> tutte;
    ArchivioDVD archivio;
    archivio.apriInLettura(f);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(processi[i].waitForFinished(120000));
        QCOMPARE(processi[i].exitStatus(), QProcess::NormalExit);
        QVERIFY2(processi[i].exitCode() == 0, processi[i].readAllStandardError());
        const QList<qint64> mie = posizioni(processi[i].readAllStandardOutput());
        QCOMPARE(mie.size(), kQuante);
        for (int k = 0; k < kQuante; ++k) {
            QCOMPARE(mie[k], mie[0] + k);
            const QString titolo = QStringLiteral("%1 %2").arg(scrittori[i]).arg(k);
            QCOMPARE(archivio.leggiVista(mie[k]).campo(Campo::Titolo), titolo);
        }
        tutte += mie;
    }
    QCOMPARE(archivio.subContaSchede(), 2 * kQuante);
    QCOMPARE(archivio.byteResidui(), 0);
    std::sort(tutte.begin(), tutte.end());
    for (int n = 0; n < 2 * kQuante; ++n)
        QCOMPARE(tutte[n], n + 1);
}

void TestTool::collezioneBloccataSegnalata()
{
    // Another program holds the collection for longer than the tool waits (5 seconds).
    const QString f = percorso("bloccata.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"prima\"}\n").codice, 0);
    const QByteArray prima = leggi(f);
    QLockFile altro(ArchivioDVD::percorsoBlocco(f));
    QVERIFY(altro.tryLock());
    const Esito e = esegui({"add", f}, "{\"Titolo\":\"seconda\"}\n");
    QCOMPARE(e.codice, 1);
    QCOMPARE(QString::fromUtf8(e.err), QStringLiteral("cinarca-tool: La collezione è in uso da un altro programma: "
                                                      "riprova tra qualche istante.\n"));
    QVERIFY(e.out.isEmpty());
    QCOMPARE(leggi(f), prima);
    altro.unlock();
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"seconda\"}\n").out, QByteArray("2\n"));
}

void TestTool::discoPienoSegnalato()
{
#ifdef Q_OS_UNIX
    // The tool runs under a file-size limit, as on a nearly full disk, with the system's default for the
    // signal such a write raises: it must still report, and leave the collection as it was.
    const QString f = percorso("piena.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"prima\"}\n").codice, 0);
    const QByteArray prima = leggi(f) + QByteArray(200, 'c'); // with a partial tail, as a killed writer leaves
    {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(prima), prima.size());
    }
    QProcess p;
    p.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limite{};
        getrlimit(RLIMIT_FSIZE, &limite);
        limite.rlim_cur = 3 * 3816 + 100;
        setrlimit(RLIMIT_FSIZE, &limite);
    });
    p.start(QStringLiteral(CINARCA_TOOL), {"add", f, "-"});
    p.write(lotto(QStringLiteral("C"), 10));
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.startsWith("cinarca-tool: scrittura: ") && err.count('\n') == 1, err);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QCOMPARE(leggi(f), prima);
#else
    QSKIP("no file-size limit on this system");
#endif
}

QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
