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
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// An empty array stands both for an empty file and for one that cannot be opened, so callers
// compare contents, never existence.
QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Produces quante records of kDimensioneScheda bytes each, titled with the fill letter and the
// index, so no two records are alike; e.g. schede(3, 'f') yields 3 * kDimensioneScheda bytes
// titled "f 0", "f 1", "f 2".
QByteArray schede(int quante, char riempimento) {
    QByteArray dati;
    for (int i = 0; i < quante; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("%1 %2").arg(QChar::fromLatin1(riempimento)).arg(i));
        dati.append(s.dati(), kDimensioneScheda);
    }
    return dati;
}
// What a whole-file write or read threw, as the message the caller shows; empty when it did not throw.
QString motivoDi(const std::function<void()> &fai) {
    // Only ErroreCinarca is caught here; any other exception escapes the lambda and fails the case
    // outright.
    try {
        fai();
    } catch (const ErroreCinarca &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
} // namespace

// Many cases point Percorsi at a program folder inside the temporary folder; cleanup puts back the
// folder captured in m_programma, so one case's setting never reaches the next.
class TestFile final : public QObject {
    Q_OBJECT
private slots:
    // A folder of its own for every case.
    void init() {
        // Assigning a new QTemporaryDir deletes the previous one, removing its folder and
        // everything the last case left there, links and pipes included.
        m_cartella = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cartella->isValid());
    }
    void motiviInItaliano_data();
    void motiviInItaliano();
    void cleanup() { Percorsi::impostaCartellaProgramma(m_programma); }
    void scritturaSoloSuFileNormali();
    void maiAttraversoUnCollegamento_data();
    void maiAttraversoUnCollegamento();
    void collegamentoMessoDopoApri();
    void maiSuUnDatoDelProgramma_data();
    void maiSuUnDatoDelProgramma();
    void letturaSoloDiFileNormali_data();
    void letturaSoloDiFileNormali();
    void nomiTemporaneiEntro255Byte_data();
    void nomiTemporaneiEntro255Byte();
    void restiRimossiAllApertura();
    void esportazioneSullaCollezioneRifiutata_data();
    void esportazioneSullaCollezioneRifiutata();
    void elencoSoloDiFileNormali();
    void restiDiUnoScrittoreUcciso();
    void permessiConservati();
    void accodaDaFonteTuttoONiente_data();
    void accodaDaFonteTuttoONiente();

private:
    QString cartella() const { return m_cartella->path(); }
    // The name may include subfolders or "..", and it is joined to the case's own folder without
    // any check.
    QString percorso(const char *nome) const { return m_cartella->filePath(QLatin1String(nome)); }
    std::unique_ptr<QTemporaryDir> m_cartella;
    // Captured once, when the test object is built and before any case changes the program folder.
    const QString m_programma = Percorsi::cartellaProgramma();
};

// Each row pairs a reason as the system or Qt words it with the Italian text Motivo::italiano must
// return.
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
    // The path inside the message is carried over unchanged; only the words around it are
    // translated.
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
    // mkfifo returns 0 on success; mode 0600 lets only the owner open the pipe.
    QCOMPARE(::mkfifo(QFile::encodeName(canale).constData(), 0600), 0);
    // Opening a pipe for writing with no reader would wait. The case expects a prompt error
    // instead of a hang.
    const QString errore = motivoDi([&] { FileSicuro::scriviIntero(canale, "dati"); });
    QVERIFY2(errore.contains(QStringLiteral("non è un file normale")), qPrintable(errore));
    struct stat info {};
    // lstat examines the entry itself, so this proves the pipe was not replaced by a regular file.
    QCOMPARE(::lstat(QFile::encodeName(canale).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    // QDir::System is needed for a pipe to be listed at all; a single entry proves no temporary
    // file was left beside it.
    QCOMPARE(QDir(cartella()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"canale.xls"});
#endif
    // A folder likewise.
    QVERIFY(QDir(cartella()).mkdir(QStringLiteral("cartella.xls")));
    // For a folder, the whole message is compared, not just a part of it.
    QCOMPARE(motivoDi([&] { FileSicuro::scriviIntero(percorso("cartella.xls"), "dati"); }),
             QStringLiteral("è una cartella"));
}

void TestFile::maiAttraversoUnCollegamento_data() {
    QTest::addColumn<QString>("bersaglio"); // where the link leads, relative to the folder
    QTest::addColumn<bool>("esiste");
    // A poster name leading back to the collection, as a restored archive may bring.
    QTest::newRow("to the collection") << "Film.dvd" << true;
    QTest::newRow("to a file beside it") << "vero.xls" << true;
    QTest::newRow("to a file outside the folder") << "../fuori.txt" << true;
    QTest::newRow("to the password store") << "unins000.dll" << true;
    QTest::newRow("dangling") << "nessuno.txt" << false;
}

// A write never goes through a symbolic link: refused with the reason, the link and what it leads to untouched.
void TestFile::maiAttraversoUnCollegamento() {
    QFETCH(QString, bersaglio);
    QFETCH(bool, esiste);
    // programma ends with a slash, so a target such as "../fuori.txt" can be joined directly;
    // cleanPath then folds it to a file in the case's folder, outside the program folder.
    QVERIFY(QDir(cartella()).mkdir(QStringLiteral("programma")));
    const QString programma = percorso("programma/");
    Percorsi::impostaCartellaProgramma(programma);
    QVERIFY(QDir(programma).mkdir(QStringLiteral("Collezione_DVD")));
    const QString vero = QDir::cleanPath(programma + bersaglio);
    if (esiste)
        QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(vero, "vero", FileSicuro::tipoDelProgramma(vero)));
    const QString link = programma + QStringLiteral("Collezione_DVD/Film_Foto_1.jpg");
    // The link sits in the collection's folder under a poster name, pointing at the target.
    QVERIFY(QFile::link(vero, link));
    const QString errore = motivoDi([&] { FileSicuro::scriviIntero(link, "segnaposto"); });
    QVERIFY2(errore.contains(QStringLiteral("collegamento simbolico")), qPrintable(errore));
    QVERIFY(QFileInfo(link).isSymLink());
    // In the dangling row, the target must still be absent: the refused write did not create it by
    // following the link.
    QCOMPARE(QFileInfo::exists(vero), esiste);
    if (esiste)
        QCOMPARE(leggi(vero), QByteArray("vero"));
    // Nothing left behind.
    QCOMPARE(QDir(programma + QStringLiteral("Collezione_DVD")).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"Film_Foto_1.jpg"});
}

void TestFile::collegamentoMessoDopoApri() {
    // A link put in the target's place between the check and the rename is replaced itself: the rename never
    // writes through it.
    const QString bersaglio = percorso("lista.xls");
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(percorso("altro.dvd"), "collezione"));
    // The steps are open, write, swap a link into the target's place, then confirm. The confirm
    // must still succeed.
    FileSicuro f(bersaglio);
    QVERIFY(f.apri());
    QVERIFY(f.scrivi("nuovo"));
    QVERIFY(QFile::link(percorso("altro.dvd"), bersaglio));
    QVERIFY(f.conferma());
    // The file the link pointed to keeps its old bytes, while the target's own entry becomes a
    // regular file holding the new ones.
    QCOMPARE(leggi(percorso("altro.dvd")), QByteArray("collezione"));
    QVERIFY(!QFileInfo(bersaglio).isSymLink());
    QCOMPARE(leggi(bersaglio), QByteArray("nuovo"));
}

void TestFile::maiSuUnDatoDelProgramma_data() {
    QTest::addColumn<QString>("nome"); // relative to the folder holding the program folder
    QTest::addColumn<int>("bersaglio");
    QTest::addColumn<bool>("riesce");
    // The enum is stored as int so the data column needs no registered metatype; the case casts it
    // back when calling scriviIntero.
    const int file = int(FileSicuro::Bersaglio::File);
    const int collezione = int(FileSicuro::Bersaglio::Collezione);
    const int store = int(FileSicuro::Bersaglio::ArchivioPassword);
    // The "no printer: PDF" save named as the collection, or a PDF/export named like one.
    QTest::newRow("a collection") << "programma/Film.dvd" << file << false;
    // Refused regardless of letter case.
    QTest::newRow("a collection, capitals") << "programma/FILM.DVD" << file << false;
    // A .dvd name that does not yet exist in the program folder is refused as well.
    QTest::newRow("a new name like a collection") << "programma/nuova.dvd" << file << false;
    QTest::newRow("the password store") << "programma/unins000.dll" << file << false;
    // An attachment named like the collection, in an attachments folder that is a link to the program folder.
    QTest::newRow("through a linked folder") << "programma/Documenti_Allegati/Film.dvd" << file << false;
    QTest::newRow("the collection, meant") << "programma/Film.dvd" << collezione << true;
    QTest::newRow("the store, meant") << "programma/unins000.dll" << store << true;
    // An .xls in the program folder is an ordinary target and is accepted.
    QTest::newRow("the export") << "programma/Collezione_DVD.xls" << file << true;
    QTest::newRow("a .dvd outside the program folder") << "altrove/copia.dvd" << file << true;
}

void TestFile::maiSuUnDatoDelProgramma() {
    QFETCH(QString, nome);
    QFETCH(int, bersaglio);
    QFETCH(bool, riesce);
    QDir dir(cartella());
    QVERIFY(dir.mkdir(QStringLiteral("programma")) && dir.mkdir(QStringLiteral("altrove")));
    Percorsi::impostaCartellaProgramma(percorso("programma"));
    // The three existing data files are created with their own kinds, which the guard accepts.
    for (const char *n : {"programma/Film.dvd", "programma/unins000.dll", "altrove/copia.dvd"})
        QVERIFY_THROWS_NO_EXCEPTION(
            FileSicuro::scriviIntero(percorso(n), "dati", FileSicuro::tipoDelProgramma(percorso(n))));
    QVERIFY(QFile::link(percorso("programma"), percorso("programma/Documenti_Allegati")));
    const QString destinazione = m_cartella->filePath(nome);
    // For a name that does not exist yet, prima is empty; comparing again after a refusal shows
    // that nothing was written there.
    const QByteArray prima = leggi(destinazione);
    const QString errore =
        motivoDi([&] { FileSicuro::scriviIntero(destinazione, "scritto", FileSicuro::Bersaglio(bersaglio)); });
    QCOMPARE(errore.isEmpty(), riesce);
    if (riesce) {
        QCOMPARE(leggi(destinazione), QByteArray("scritto"));
    } else {
        QVERIFY2(errore.contains(QStringLiteral("file di dati del programma")), qPrintable(errore));
        QCOMPARE(leggi(destinazione), prima);
    }
    // Only "the collection, meant" rewrites the real collection. The linked-folder row also ends
    // in /Film.dvd, but riesce is false there, so "dati" is expected.
    QCOMPARE(leggi(percorso("programma/Film.dvd")),
             nome.endsWith(QLatin1String("/Film.dvd")) && riesce ? QByteArray("scritto") : QByteArray("dati"));
}

void TestFile::letturaSoloDiFileNormali_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("riesce");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("regular file") << "file" << true << "";
    QTest::newRow("link to a regular file") << "link" << true << "";
    QTest::newRow("named pipe") << "fifo" << false << "non è un file normale";
    // Following the link reaches a character device, which is not a regular file even though the
    // path is a link.
    QTest::newRow("link to /dev/zero") << "zero" << false << "non è un file normale";
    QTest::newRow("folder") << "cartella" << false << "non è un file normale";
    // The file holds 100 bytes, one over the 99 that leggiIntero is given, while "contenuto" is 9
    // bytes and fits.
    QTest::newRow("over the limit") << "grande" << false << "file troppo grande";
    QTest::newRow("missing") << "mancante" << false << "file o cartella inesistente";
}

// Read at once or refused at once: a named pipe would keep the open waiting for a writer, /dev/zero never ends.
void TestFile::letturaSoloDiFileNormali() {
    QFETCH(QString, caso);
    QFETCH(bool, riesce);
    QFETCH(QString, motivo);
    const QString p = percorso("ingresso");
    // "vero" exists in every row, because the link row points at it.
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(percorso("vero"), "contenuto"));
    if (caso == QLatin1String("file"))
        QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(p, "contenuto"));
    else if (caso == QLatin1String("link"))
        QVERIFY(QFile::link(percorso("vero"), p));
    else if (caso == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
    else if (caso == QLatin1String("cartella"))
        QVERIFY(QDir(cartella()).mkdir(QStringLiteral("ingresso")));
    else if (caso == QLatin1String("grande"))
        QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(p, QByteArray(100, 'x')));
#ifdef Q_OS_UNIX
    else if (caso == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
#else
    else if (caso == QLatin1String("fifo"))
        QSKIP("no named pipes in the file system here");
#endif
    QByteArray dati;
    // 99 is the largest size leggiIntero may return. Larger files are refused with "file troppo
    // grande", not truncated.
    const QString errore = motivoDi([&] { dati = FileSicuro::leggiIntero(p, 99); });
    QCOMPARE(errore.isEmpty(), riesce);
    if (riesce)
        QCOMPARE(dati, QByteArray("contenuto"));
    else
        QVERIFY2(errore.contains(motivo), qPrintable(errore));
}

void TestFile::nomiTemporaneiEntro255Byte_data() {
    QTest::addColumn<QString>("nome");
    // In UTF-8: 246 + 4 = 250 bytes; 120 × 2 + 4 = 244; 83 × 3 + 3 = 252; 63 × 4 + 2 = 254. Each
    // name fits within 255 bytes.
    QTest::newRow("250 ASCII") << QString(246, u'a') + QStringLiteral(".txt");
    QTest::newRow("120 x è") << QString(120, u'è') + QStringLiteral(".txt");
    QTest::newRow("83 x €") << QString(83, u'€') + QStringLiteral(".pd");
    // The emoji needs two QChars, so the character cannot fill a QString directly; 63 placeholders
    // are replaced one by one.
    QTest::newRow("63 x 4-byte letters") << QString(63, u'x').replace(u'x', QStringLiteral("😀")) + QStringLiteral(".a");
}

// Any name the system takes can be written whole: its temporary name stays within 255 bytes too.
void TestFile::nomiTemporaneiEntro255Byte() {
    QFETCH(QString, nome);
    QVERIFY(FileSicuro::byteNome(nome) <= 255);
    // The suffix ".XXXXXX.cinarca-tmp" alone is 19 bytes, so a 250-byte name plus the suffix would
    // be 269. Staying within 255 means nomeTemporaneo must shorten the part taken from the name.
    QVERIFY(FileSicuro::byteNome(FileSicuro::nomeTemporaneo(nome)) <= 255);
    QVERIFY(FileSicuro::nomeTemporaneo(nome).endsWith(QStringLiteral(".XXXXXX.cinarca-tmp")));
    const QString errore = motivoDi([&] { FileSicuro::scriviIntero(m_cartella->filePath(nome), "dati"); });
    QVERIFY2(errore.isEmpty(), qPrintable(errore));
    QCOMPARE(leggi(m_cartella->filePath(nome)), QByteArray("dati"));
    // Hidden is listed as well, so a temporary file left behind would show up here.
    QCOMPARE(QDir(cartella()).entryList(QDir::Files | QDir::Hidden), QStringList{nome});
}

void TestFile::restiRimossiAllApertura() {
    // What killed writes left, beside the collection and in its two folders; a minute old or more, of our own
    // pattern, regular files: removed at the first open and by the tool's repair. Everything else stays.
    QDir dir(cartella());
    QVERIFY(dir.mkpath(QStringLiteral("Collezione_DVD")) && dir.mkpath(QStringLiteral("Documenti_Allegati")));
    // One timestamp is two minutes old, the other five seconds, so they fall on either side of the
    // one-minute threshold.
    const QDateTime vecchio = QDateTime::currentDateTimeUtc().addSecs(-120);
    const QDateTime giovane = QDateTime::currentDateTimeUtc().addSecs(-5);
    const auto metti = [&](const QString &nome, const QDateTime &quando) {
        QFile f(m_cartella->filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mezzo");
        QVERIFY(f.flush()); // else the write at close would set the time anew
        QVERIFY(f.setFileTime(quando, QFileDevice::FileModificationTime));
    };
    // Each leftover name is a base name, a six-character alphanumeric tag and the temporary
    // suffix.
    const QStringList resti{"Film.dvd.Ab12Cd.cinarca-tmp", "Collezione_DVD/Film_Foto_3.jpg.zz99ZZ.cinarca-tmp",
                            "Collezione_DVD/Altra_Foto_1.jpg.q1w2e3.cinarca-tmp",
                            "Documenti_Allegati/trailer.mp4.AAAAAA.cinarca-tmp",
                            "Collezione_DVD.xls.x0x0x0.cinarca-tmp"};
    // Each of these misses one rule: no base name, a five- or seven-character tag, a hyphen in the
    // tag, an empty base, or another suffix.
    const QStringList altrui{"nota.cinarca-tmp",
                             "Film.dvd.Ab12C.cinarca-tmp",
                             "Film.dvd.Ab12Cde.cinarca-tmp",
                             "Film.dvd.Ab-2Cd.cinarca-tmp",
                             ".Ab12Cd.cinarca-tmp",
                             "Collezione_DVD/x.jpg.Ab12Cd.tmp"};
    for (const QString &n : resti + altrui)
        metti(n, vecchio);
    // Only five seconds old, so it must survive the opening even though its name matches.
    metti(QStringLiteral("Collezione_DVD/Film_Foto_4.jpg.Ab12Cd.cinarca-tmp"), giovane);
    // A matching name that is a symbolic link, not a regular file, so it must be kept. It points
    // at the collection, which does not exist yet.
    QVERIFY(QFile::link(percorso("Film.dvd"), percorso("Film.dvd.LnLnLn.cinarca-tmp")));
    {
        // The archive lives only inside this block, so it is destroyed before anything is checked.
        ArchivioDVD a;
        a.subApriArchivio(percorso("Film.dvd"));
    }
    for (const QString &n : resti)
        QVERIFY2(!QFileInfo::exists(m_cartella->filePath(n)), qPrintable(n));
    for (const QString &n : altrui + QStringList{"Collezione_DVD/Film_Foto_4.jpg.Ab12Cd.cinarca-tmp"})
        QVERIFY2(QFileInfo::exists(m_cartella->filePath(n)), qPrintable(n));
    QVERIFY(QFileInfo(percorso("Film.dvd.LnLnLn.cinarca-tmp")).isSymLink());
    // Opening the archive created the collection file the link points to.
    QVERIFY(QFileInfo::exists(percorso("Film.dvd")));
    // Then once a minute has passed for the young one, the repair finds only it.
    metti(QStringLiteral("Collezione_DVD/Film_Foto_4.jpg.Ab12Cd.cinarca-tmp"), vecchio);
    // rimuoviResti returns the names it removed, relative to the collection's folder. Only the
    // backdated file remains that matches the rules.
    QCOMPARE(ArchivioDVD::rimuoviResti(percorso("Film.dvd")),
             QStringList{"Collezione_DVD/Film_Foto_4.jpg.Ab12Cd.cinarca-tmp"});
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
    // Three records give the collection contents whose bytes can be compared afterwards.
    a.accodaSchede(schede(3, 'f').constData(), 3);
    const QByteArray prima = leggi(collezione);
    QVERIFY(QFile::link(collezione, percorso("link.xls")));
    // The copy has the same bytes under another name. Since exporting over it is accepted while
    // the hard link is refused, the test tells the collection apart by file identity, not by name
    // or contents.
    QVERIFY(QFile::copy(collezione, percorso("copia.dvd")));
#ifdef Q_OS_UNIX
    // A hard link gives the same file a second name with an unrelated extension.
    QCOMPARE(
        ::link(QFile::encodeName(collezione).constData(), QFile::encodeName(percorso("altro_nome.xls")).constData()),
        0);
#else
    if (nome == QStringLiteral("altro_nome.xls"))
        QSKIP("hard links are made with other calls here");
#endif
    QCOMPARE(motivoDi([&] { Esportazione::esportaArchivio(a, m_cartella->filePath(nome)); }),
             QStringLiteral("la destinazione è la collezione stessa"));
    // Whichever way the collection was reached, the refused export leaves its bytes unchanged.
    QCOMPARE(leggi(collezione), prima);
    // A copy is another file: exporting over it is the user's choice.
    QVERIFY_THROWS_NO_EXCEPTION(Esportazione::esportaArchivio(a, percorso("copia.dvd")));
}

void TestFile::elencoSoloDiFileNormali() {
    QDir dir(cartella());
    // The hidden ".dvd" and the upper-case "A.DVD" are created alongside the other names to check
    // that they are still listed.
    for (const char *nome : {"b.dvd", "A.DVD", ".dvd", "nota.txt"})
        QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(percorso(nome), ""));
    QVERIFY(dir.mkdir(QStringLiteral("cartella.dvd")));
    QVERIFY(QFile::link(percorso("b.dvd"), percorso("collegata.dvd")));
    QVERIFY(QFile::link(percorso("nessuna"), percorso("rotta.dvd")));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(percorso("canale.dvd")).constData(), 0600), 0);
#endif
    // Listed: a hidden name, an upper-case extension and a link to a regular file. Left out: the
    // folder, the dangling link, the pipe and the .txt file.
    QCOMPARE(Percorsi::elencaCollezioni(cartella()), (QStringList{".dvd", "A.DVD", "b.dvd", "collegata.dvd"}));
}

void TestFile::restiDiUnoScrittoreUcciso() {
    // What a writer killed between naming its temporary file and the rename leaves; and names of the
    // user's that only look alike.
    const QString bersaglio = percorso("lista.xls");
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(bersaglio, "vecchio"));
    // These leftovers are only five seconds old, younger than the minute used at opening, yet the
    // next whole write to the same target must remove them.
    const QStringList resti{"lista.xls.Ab12Cd.cinarca-tmp", "lista.xls.zzzzzz.cinarca-tmp"};
    // Each name differs from the writer's pattern: another suffix, no suffix, a seven-character
    // tag, another base name, or "bak" in place of a six-character tag.
    const QStringList altrui{"lista.xls.backup", "lista.xls.Ab12Cd", "lista.xls.Ab12Cde.cinarca-tmp",
                             "altra.xls.Ab12Cd.cinarca-tmp", "lista.xls.bak.cinarca-tmp"};
    for (const QString &nome : resti + altrui) {
        QFile f(m_cartella->filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mezzo");
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-5), QFileDevice::FileModificationTime));
    }
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(bersaglio, "nuovo"));
    QCOMPARE(leggi(bersaglio), QByteArray("nuovo"));
    QStringList attesi = altrui + QStringList{"lista.xls"};
    attesi.sort();
    // Only the user's look-alikes and the target remain.
    QCOMPARE(QDir(cartella()).entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);
    // A failed write removes nothing but its own file.
    QVERIFY(QFile(m_cartella->filePath(resti[0])).open(QIODevice::WriteOnly));
    FileSicuro fallita(bersaglio);
    QVERIFY(fallita.apri());
    QVERIFY(!QFileInfo(bersaglio).isDir());
    // The target becomes a folder after apri, so conferma has nothing it can replace and must
    // fail.
    QVERIFY(QFile::remove(bersaglio) && QDir(cartella()).mkdir(QStringLiteral("lista.xls")));
    QVERIFY(!fallita.conferma());
    QVERIFY(QFileInfo::exists(m_cartella->filePath(resti[0])));
}

void TestFile::permessiConservati() {
    const QString nuovo = percorso("nuovo.pdf");
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(nuovo, "a"));
    const auto lettura = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The mask limits the comparison to owner write and read for all three classes, ignoring any
    // other bits.
    QCOMPARE(QFileInfo(nuovo).permissions() & (lettura | QFileDevice::WriteOwner), lettura | QFileDevice::WriteOwner);
    // A file its owner kept private stays private.
    QVERIFY(QFile::setPermissions(nuovo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The contents are replaced whole, yet the owner-only mode set just before must carry over to
    // the new file.
    QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(nuovo, "b"));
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
    // The limit is in bytes. Appending starts after the two existing records, once the partial
    // tail is covered, so 598 records fit and the 1000 run out of room in a later block.
    QTest::newRow("disk full in a later block") << 1000 << 1000 << qint64(600 * kDimensioneScheda) << false;
}

void TestFile::accodaDaFonteTuttoONiente() {
    QFETCH(int, inFonte);
    QFETCH(int, dichiarate);
    QFETCH(qint64, limite);
    QFETCH(bool, riesce);
    // Without a way to cap file size, the disk-full row cannot be staged and is skipped.
    if (limite > 0 && !LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    const QString collezione = percorso("lotto.dvd");
    ArchivioDVD a;
    a.subApriArchivio(collezione);
    // The two records on disk mark where a successful append must start.
    a.accodaSchede(schede(2, 'v').constData(), 2);
    // A partial tail, as a killed writer leaves: covered by a successful append, put back by a failed one.
    {
        QFile f(collezione);
        QVERIFY(f.open(QIODevice::Append));
        // A 100-byte tail, less than one record, left after the last whole record.
        QCOMPARE(f.write(QByteArray(100, 'x')), 100);
    }
    const QByteArray prima = leggi(collezione);
    QByteArray nuove = schede(inFonte, 'n');
    // The source yields inFonte records, while accodaDa is told dichiarate. The dry-source row
    // declares 1000 but supplies 999.
    QBuffer fonte(&nuove);
    QVERIFY(fonte.open(QIODevice::ReadOnly));
    bool fatto = false;
    try {
        // The cap object exists only within the try block, for the span of the append, and is gone
        // before the file is read back.
        std::unique_ptr<LimiteFile> limitato = limite > 0 ? std::make_unique<LimiteFile>(limite) : nullptr;
        QCOMPARE(a.accodaDa(fonte, dichiarate), qint64(3));
        fatto = true;
    } catch (const ErroreAccesso &e) {
        QVERIFY(QString::fromUtf8(e.what()).size() > 0);
    }
    QCOMPARE(fatto, riesce);
    if (riesce) {
        // On success, the 100-byte tail is gone and the new records follow directly after the two
        // old ones.
        QCOMPARE(leggi(collezione), prima.left(2 * kDimensioneScheda) + nuove);
    } else {
        // On failure, the file is byte-for-byte what it was, tail included: nothing of the partial
        // append remains.
        QCOMPARE(leggi(collezione), prima);
    }
    // The lock file is absent after either outcome.
    QVERIFY(!QFileInfo::exists(ArchivioDVD::percorsoBlocco(collezione)));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFile)
#include "tst_file.moc"
