// Files the program may meet that are not what they seem: named pipes, links back to the collection, a
// batch source that runs dry; and the reasons the system gives, read back in Italian.
#include "Archivio.h"
#include "Esportazione.h"
#include "FileSicuro.h"
#include "LimiteFile.h"
#include "Motivo.h"
#include "Percorsi.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray schede(int quante, char riempimento) {
    QByteArray dati;
    for (int i = 0; i < quante; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("%1 %2").arg(QChar::fromLatin1(riempimento)).arg(i));
        dati.append(s.dati(), kDimensioneScheda);
    }
    return dati;
}
} // namespace

class TestFile final : public QObject {
    Q_OBJECT
private slots:
    // A folder of its own for every case.
    void init() {
        m_cartella = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cartella->isValid());
    }
    void motiviInItaliano_data();
    void motiviInItaliano();
    void scritturaSoloSuFileNormali();
    void esportazioneSullaCollezioneRifiutata_data();
    void esportazioneSullaCollezioneRifiutata();
    void elencoSoloDiFileNormali();
    void restiDiUnoScrittoreUcciso();
    void permessiConservati();
    void accodaDaFonteTuttoONiente_data();
    void accodaDaFonteTuttoONiente();

private:
    QString cartella() const { return m_cartella->path(); }
    QString percorso(const char *nome) const { return m_cartella->filePath(QLatin1String(nome)); }
    std::unique_ptr<QTemporaryDir> m_cartella;
};

void TestFile::motiviInItaliano_data() {
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("full disk") << "No space left on device"
                               << "spazio esaurito sul disco";
    QTest::newRow("permission") << "Permission denied"
                                << "permesso negato";
    QTest::newRow("missing") << "No such file or directory"
                             << "file o cartella inesistente";
    QTest::newRow("read-only disk") << "Read-only file system"
                                    << "disco in sola lettura";
    QTest::newRow("size limit") << "File too large"
                                << "file troppo grande";
    QTest::newRow("Qt: folder") << "file to open is a directory"
                                << "il file da aprire è una cartella";
    QTest::newRow("Qt: not writable") << "Existing file /a/b.xls is not writable"
                                      << "il file esistente /a/b.xls non può essere scritto";
    QTest::newRow("memory") << "std::bad_alloc"
                            << "memoria insufficiente";
    // Anything else is shown as it is rather than hidden.
    QTest::newRow("unknown text") << "Something odd"
                                  << "Something odd";
}

void TestFile::motiviInItaliano() {
    QFETCH(QString, motivo);
    QFETCH(QString, atteso);
    QCOMPARE(Motivo::italiano(motivo), atteso);
}

void TestFile::scritturaSoloSuFileNormali() {
#ifdef Q_OS_UNIX
    // A named pipe stands where a whole file is written: it must stay a pipe, and the write must fail.
    const QString canale = percorso("canale.xls");
    QCOMPARE(::mkfifo(QFile::encodeName(canale).constData(), 0600), 0);
    QString errore;
    QVERIFY(!FileSicuro::scriviIntero(canale, "dati", &errore));
    QVERIFY2(errore.contains(QStringLiteral("non è un file normale")), qPrintable(errore));
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(canale).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QCOMPARE(QDir(cartella()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"canale.xls"});
#endif
    // A folder likewise; a link to a regular file is written through, and stays a link.
    QVERIFY(QDir(cartella()).mkdir(QStringLiteral("cartella.xls")));
    QString errore2;
    QVERIFY(!FileSicuro::scriviIntero(percorso("cartella.xls"), "dati", &errore2));
    QCOMPARE(errore2, QStringLiteral("è una cartella"));
    QVERIFY(FileSicuro::scriviIntero(percorso("vero.xls"), "vecchio"));
    QVERIFY(QFile::link(percorso("vero.xls"), percorso("link.xls")));
    QVERIFY(FileSicuro::scriviIntero(percorso("link.xls"), "nuovo"));
    QCOMPARE(leggi(percorso("vero.xls")), QByteArray("nuovo"));
    QVERIFY(QFileInfo(percorso("link.xls")).isSymLink());
}

void TestFile::esportazioneSullaCollezioneRifiutata_data() {
    QTest::addColumn<QString>("nome");
    QTest::newRow("the collection itself") << "film.dvd";
    QTest::newRow("a link to it") << "link.xls";
    QTest::newRow("another name for it") << "altro_nome.xls";
}

void TestFile::esportazioneSullaCollezioneRifiutata() {
    QFETCH(QString, nome);
    const QString collezione = percorso("film.dvd");
    ArchivioDVD a;
    a.subApriArchivio(collezione);
    a.accodaSchede(schede(3, 'f').constData(), 3);
    const QByteArray prima = leggi(collezione);
    QVERIFY(QFile::link(collezione, percorso("link.xls")));
    QVERIFY(QFile::copy(collezione, percorso("copia.dvd")));
#ifdef Q_OS_UNIX
    QCOMPARE(
        ::link(QFile::encodeName(collezione).constData(), QFile::encodeName(percorso("altro_nome.xls")).constData()),
        0);
#else
    if (nome == QStringLiteral("altro_nome.xls"))
        QSKIP("hard links are made with other calls here");
#endif
    QString errore;
    QVERIFY(!Esportazione::esportaArchivio(a, m_cartella->filePath(nome), &errore));
    QCOMPARE(errore, QStringLiteral("la destinazione è la collezione stessa"));
    QCOMPARE(leggi(collezione), prima);
    // A copy is another file: exporting over it is the user's choice.
    QVERIFY(Esportazione::esportaArchivio(a, percorso("copia.dvd"), &errore));
}

void TestFile::elencoSoloDiFileNormali() {
    QDir dir(cartella());
    for (const char *nome : {"b.dvd", "A.DVD", ".dvd", "nota.txt"})
        QVERIFY(FileSicuro::scriviIntero(percorso(nome), ""));
    QVERIFY(dir.mkdir(QStringLiteral("cartella.dvd")));
    QVERIFY(QFile::link(percorso("b.dvd"), percorso("collegata.dvd")));
    QVERIFY(QFile::link(percorso("nessuna"), percorso("rotta.dvd")));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(percorso("canale.dvd")).constData(), 0600), 0);
#endif
    QCOMPARE(Percorsi::elencaCollezioni(cartella()), (QStringList{".dvd", "A.DVD", "b.dvd", "collegata.dvd"}));
}

void TestFile::restiDiUnoScrittoreUcciso() {
    // What a writer killed between naming its temporary file and the rename leaves; and names of the
    // user's that only look alike.
    const QString bersaglio = percorso("lista.xls");
    QVERIFY(FileSicuro::scriviIntero(bersaglio, "vecchio"));
    const QStringList resti{"lista.xls.Ab12Cd.cinarca-tmp", "lista.xls.zzzzzz.cinarca-tmp"};
    const QStringList altrui{"lista.xls.backup", "lista.xls.Ab12Cd", "lista.xls.Ab12Cde.cinarca-tmp",
                             "altra.xls.Ab12Cd.cinarca-tmp", "lista.xls.bak.cinarca-tmp"};
    for (const QString &nome : resti + altrui) {
        QFile f(m_cartella->filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mezzo");
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-5), QFileDevice::FileModificationTime));
    }
    QVERIFY(FileSicuro::scriviIntero(bersaglio, "nuovo"));
    QCOMPARE(leggi(bersaglio), QByteArray("nuovo"));
    QStringList attesi = altrui + QStringList{"lista.xls"};
    attesi.sort();
    QCOMPARE(QDir(cartella()).entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);
    // A failed write removes nothing but its own file.
    QVERIFY(QFile(m_cartella->filePath(resti[0])).open(QIODevice::WriteOnly));
    FileSicuro fallita(bersaglio);
    QVERIFY(fallita.apri());
    QVERIFY(!QFileInfo(bersaglio).isDir());
    QVERIFY(QFile::remove(bersaglio) && QDir(cartella()).mkdir(QStringLiteral("lista.xls")));
    QVERIFY(!fallita.conferma());
    QVERIFY(QFileInfo::exists(m_cartella->filePath(resti[0])));
}

void TestFile::permessiConservati() {
    const QString nuovo = percorso("nuovo.pdf");
    QVERIFY(FileSicuro::scriviIntero(nuovo, "a"));
    const auto lettura = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCOMPARE(QFileInfo(nuovo).permissions() & (lettura | QFileDevice::WriteOwner), lettura | QFileDevice::WriteOwner);
    // A file its owner kept private stays private.
    QVERIFY(QFile::setPermissions(nuovo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(FileSicuro::scriviIntero(nuovo, "b"));
    QCOMPARE(QFileInfo(nuovo).permissions() & (lettura | QFileDevice::WriteOwner),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(leggi(nuovo), QByteArray("b"));
}

void TestFile::accodaDaFonteTuttoONiente_data() {
    QTest::addColumn<int>("inFonte");
    QTest::addColumn<int>("dichiarate");
    QTest::addColumn<qint64>("limite");
    QTest::addColumn<bool>("riesce");
    // Blocks of a few hundred records: 1000 records take several writes under the one lock.
    QTest::newRow("all written") << 1000 << 1000 << qint64(0) << true;
    QTest::newRow("source runs dry") << 999 << 1000 << qint64(0) << false;
    QTest::newRow("disk full in a later block") << 1000 << 1000 << qint64(600 * kDimensioneScheda) << false;
}

void TestFile::accodaDaFonteTuttoONiente() {
    QFETCH(int, inFonte);
    QFETCH(int, dichiarate);
    QFETCH(qint64, limite);
    QFETCH(bool, riesce);
    if (limite > 0 && !LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    const QString collezione = percorso("lotto.dvd");
    ArchivioDVD a;
    a.subApriArchivio(collezione);
    a.accodaSchede(schede(2, 'v').constData(), 2);
    // A partial tail, as a killed writer leaves: covered by a successful append, put back by a failed one.
    {
        QFile f(collezione);
        QVERIFY(f.open(QIODevice::Append));
        QCOMPARE(f.write(QByteArray(100, 'x')), 100);
    }
    const QByteArray prima = leggi(collezione);
    QByteArray nuove = schede(inFonte, 'n');
    QBuffer fonte(&nuove);
    QVERIFY(fonte.open(QIODevice::ReadOnly));
    bool fatto = false;
    try {
        std::unique_ptr<LimiteFile> limitato = limite > 0 ? std::make_unique<LimiteFile>(limite) : nullptr;
        QCOMPARE(a.accodaDa(fonte, dichiarate), qint64(3));
        fatto = true;
    } catch (const ErroreAccesso &e) {
        QVERIFY(QString::fromUtf8(e.what()).size() > 0);
    }
    QCOMPARE(fatto, riesce);
    if (riesce) {
        QCOMPARE(leggi(collezione), prima.left(2 * kDimensioneScheda) + nuove);
    } else {
        QCOMPARE(leggi(collezione), prima);
    }
    QVERIFY(!QFileInfo::exists(ArchivioDVD::percorsoBlocco(collezione)));
}

QTEST_GUILESS_MAIN(TestFile)
#include "tst_file.moc"
