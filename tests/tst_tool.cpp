/*
 * Runs the command-line tool named by CINARCA_TOOL as a child process and checks its exit code,
 * standard output, standard error and the files it leaves, across commands from add and show to
 * import, delete and the PDF commands. The helpers feed it JSON-lines batches, build collections
 * whose poster files name their films, and read PDFs back through poppler's tools. Records are
 * fixed blocks of 3816 bytes, as the size checks expect. Refusals are checked as exit 1 with one
 * stderr line starting "cinarca-tool: " and nothing on standard output, and wrong use as exit 2.
 * Slots share m_dir, so those that reuse a file name remove or truncate it first, while others
 * work in a QTemporaryDir of their own.
 */
#include "Archivio.h"
#include "Elenco.h"
#include "Giornale.h"
#include "SchedaDVD.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <numeric>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Result of one run: the exit code, or -1 when the process did not exit normally, and everything
// it wrote on each stream.
struct Esito {
    int codice;
    QByteArray out, err;
};

// Starts the tool, hands it the whole input and closes its standard input so it sees the end; a
// crash or kill gives code -1, which fails both the == 0 checks and the > 0 checks of the error
// tests.
Esito esegui(const QStringList &argomenti, const QByteArray &ingresso = {}) {
    QProcess p;
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    p.write(ingresso);
    p.closeWriteChannel();
    // Waits up to 60 s; the streams are read only after the end, so they hold the tool's complete
    // output.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The page commands as a script runs them on a machine without a display: no platform named, no display.
Esito senzaSchermo(const QStringList &argomenti, const QString &programma = QStringLiteral(CINARCA_TOOL)) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        ambiente.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(ambiente);
    p.start(programma, argomenti);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Poppler's tools read the PDF files back.
bool poppler() {
    for (const char *t : {"pdfinfo", "pdftotext", "pdfimages"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            return false;
    return true;
}

// Gives an empty string on timeout or a non-zero exit, so the parsers below then return an empty
// list or an invalid size and the comparisons fail visibly.
QString uscitaDi(const QString &programma, const QStringList &argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page.
QStringList testoPdf(const QString &pdf) {
    QStringList pagine =
        uscitaDi(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\f');
    if (!pagine.isEmpty() && pagine.last().trimmed().isEmpty())
        pagine.removeLast();
    return pagine;
}

// "595x842" for A4 portrait, in points.
QString formatoPdf(const QString &pdf) {
    // pdfinfo prints the page size in points; the regex keeps its two numbers, so A4 landscape
    // reads "842x595", and output without a match gives an empty string.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                          .match(uscitaDi(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1) + u'x' + m.captured(2) : QString();
}

// The pixel size of the one picture in the file.
QSize figuraPdf(const QString &pdf) {
    // Reads pdfimages' list and takes width and height from the image row on page 1; without a
    // match the size is invalid, which fails the one-pixel comparison in locandinaDellaScheda.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\n\\s*1\\s+\\d+\\s+image\\s+(\\d+)\\s+(\\d+)"))
            .match(uscitaDi(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

// Drops blank lines and collapses runs of spaces, so pdftotext's layout spacing does not matter:
// "alfa   [x]" becomes "alfa [x]" on both sides of the comparison.
QStringList semplificate(const QStringList &righe) {
    QStringList s;
    for (const QString &r : righe)
        if (!r.trimmed().isEmpty())
            s.append(r.simplified());
    return s;
}

// A file that cannot be opened reads as empty, so comparing a missing file with an expected
// content fails instead of aborting.
QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A batch of records whose titles name the writer and the record's place in the batch.
QByteArray lotto(const QString &scrittore, int quante) {
    QByteArray jsonl;
    for (int i = 0; i < quante; ++i)
        jsonl += QStringLiteral("{\"Titolo\":\"%1 %2\",\"Regista\":\"R\"}\n").arg(scrittore).arg(i).toUtf8();
    return jsonl;
}

// One number per non-empty line of add's output; a line that is not a number becomes 0 and so
// cannot match an expected position.
QList<qint64> posizioni(const QByteArray &uscita) {
    QList<qint64> n;
    for (const QByteArray &riga : uscita.split('\n'))
        if (!riga.isEmpty())
            n.append(riga.toLongLong());
    return n;
}

// A picture whose bytes name its film, so a poster shows whose it is.
QByteArray figura(const QString &titolo) {
    // The content is only a fixed prefix and the title, so titoliConLocandine can tell which film
    // a poster belongs to by comparing whole files.
    return QByteArrayLiteral("\xFF\xD8\xFF\xE0") + titolo.toUtf8();
}

// A GCstar list in `cartella` of films "importato 1".."importato N", each with its picture p/k.jpg.
QString gcstarConLocandine(const QString &cartella, int quante) {
    // The XML names each picture by a path relative to the list, p/k.jpg, and each picture's bytes
    // are figura("importato k"), so after an import the poster at a film's position must name that
    // film; any write failure returns an empty path.
    QDir().mkpath(cartella + QStringLiteral("/p"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCfilms\" version=\"1.7.3\">\n";
    for (int k = 1; k <= quante; ++k) {
        xml += " <item id=\"" + QByteArray::number(k) + "\" title=\"importato " + QByteArray::number(k) +
               "\" image=\"p/" + QByteArray::number(k) + ".jpg\">\n </item>\n";
        QFile p(cartella + QStringLiteral("/p/%1.jpg").arg(k));
        if (!p.open(QIODevice::WriteOnly) || p.write(figura(QStringLiteral("importato %1").arg(k))) <= 0)
            return {};
    }
    QFile f(cartella + QStringLiteral("/film.gcs"));
    if (!f.open(QIODevice::WriteOnly) || f.write(xml + "</collection>\n") <= 0)
        return {};
    return f.fileName();
}

// A collection "Film.dvd" in `cartella` of films "film 1".."film N", each with its poster.
bool filmConLocandine(const QString &cartella, int quante) {
    // Records are default SchedaDVD blocks with only the title set, appended raw, and poster k
    // belongs to the record at 1-based position k, the numbering the tool uses.
    QByteArray dati;
    if (!QDir().mkpath(cartella + QStringLiteral("/Collezione_DVD")))
        return false;
    for (int k = 1; k <= quante; ++k) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("film %1").arg(k));
        dati.append(s.dati(), kDimensioneScheda);
        QFile p(cartella + QStringLiteral("/Collezione_DVD/Film_Foto_%1.jpg").arg(k));
        if (!p.open(QIODevice::WriteOnly) || p.write(figura(QStringLiteral("film %1").arg(k))) <= 0)
            return false;
    }
    QFile f(cartella + QStringLiteral("/Film.dvd"));
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// The titles of a collection's records, and whether every record's poster is its own: for each position, the
// poster there names the film there (or there is none).
QStringList titoliConLocandine(const QString &cartella, bool *accoppiate) {
    QStringList t;
    const QByteArray dati = leggi(cartella + QStringLiteral("/Film.dvd"));
    *accoppiate = dati.size() % kDimensioneScheda == 0;
    // The loop condition stops before a partial tail, so a file of 3 records plus 17 bytes yields
    // 3 titles while the flag above is already false.
    for (qsizetype i = 0; i + kDimensioneScheda <= dati.size(); i += kDimensioneScheda) {
        t << SchedaDVD::daByte(dati.constData() + i).campo(Campo::Titolo);
        const QString poster =
            cartella + QStringLiteral("/Collezione_DVD/Film_Foto_%1.jpg").arg(i / kDimensioneScheda + 1);
        if (QFile::exists(poster) && leggi(poster) != figura(t.last()))
            *accoppiate = false;
    }
    return t;
}
} // namespace

// m_dir is made once with the test object and init() only checks it, so files under it survive
// between slots; slots that reuse a name remove or truncate it first, others create a
// QTemporaryDir of their own.
class TestTool final : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void aggiungiEMostra();
    void lottoErratoRifiutatoPerIntero_data();
    void lottoErratoRifiutatoPerIntero();
    void testiCambiatiSegnalati();
    void lottoGrandeInBlocchi();
    void controlloArchivioDanneggiato();
    void esportaCollezioneVuota();
    void cercaEConta();
    void campioneDeterministico();
    void errori_data();
    void errori();
    void dueScrittoriInsieme();
    void collezioneBloccataSegnalata();
    void discoPienoSegnalato_data();
    void discoPienoSegnalato();
    void destinazioneDiEsportazioneRifiutata_data();
    void destinazioneDiEsportazioneRifiutata();
    void esportazioneAttraversoUnCollegamento();
    void restiRimossiDaCheckRepair();
    void nomeDiCollezioneTroppoLungo_data();
    void nomeDiCollezioneTroppoLungo();
    void canaleNonUsatoComeCollezione_data();
    void canaleNonUsatoComeCollezione();
    void uscitaPienaSegnalata_data();
    void uscitaPienaSegnalata();
    void elencoSenzaAmbiguita();
    void nomeNonUtf8Rifiutato_data();
    void nomeNonUtf8Rifiutato();
    void aiutoDeiComandiDiStampa();
    void schedaInPdf();
    void riepilogoInPdf_data();
    void riepilogoInPdf();
    void pdfNonScritto_data();
    void pdfNonScritto();
    void locandinaDellaScheda_data();
    void locandinaDellaScheda();
    void importaCopiaERipristina();
    void importaUsoErrato_data();
    void importaUsoErrato();
    void importaConLocandinaNonScritta();
    void eliminaMentreSiImporta();
    void eliminaPerTitolo_data();
    void eliminaPerTitolo();
    void eliminaLaSchedaSpostata();
    void cartellaSistemataDaOgniComando_data();
    void cartellaSistemataDaOgniComando();
    void elencoDelleSchede_data();
    void elencoDelleSchede();
    void elencoGrande_data();
    void elencoGrande();
    void eliminaConLocandine_data();
    void eliminaConLocandine();

private:
    QString percorso(const char *nome) const { return m_dir.filePath(QLatin1String(nome)); }
    QTemporaryDir m_dir;
};

void TestTool::aggiungiEMostra() {
    const QString f = percorso("am.dvd");
    // The tool is given an existing empty file as a new collection; opening it for writing creates
    // it with zero bytes.
    QFile(f).open(QIODevice::WriteOnly);
    // The blank line between the objects is skipped and the "position" key does not choose a
    // place: the two objects still land at positions 1 and 2, and the title loses its outer
    // spaces.
    const Esito add = esegui({"add", f}, "{\"Titolo\":\"  La vita è bella \",\"Regista\":\"Benigni\"}\n\n"
                                         "{\"position\":7,\"Note\":\"x\"}\n");
    QCOMPARE(add.codice, 0);
    QCOMPARE(add.out, QByteArray("1\n2\n"));
    const Esito show = esegui({"show", f, "1"});
    QCOMPARE(show.codice, 0);
    const QJsonObject o = QJsonDocument::fromJson(show.out).object();
    // show prints one JSON object of 27 keys, the position among them, and an empty field reads as
    // an empty string.
    QCOMPARE(o.size(), 27);
    QCOMPARE(o.value("position").toInt(), 1);
    QCOMPARE(o.value("Titolo").toString(), QStringLiteral("La vita è bella"));
    QCOMPARE(o.value("Desc03").toString(), QString());
    // Without a position, show prints one line per record: two here.
    QCOMPARE(esegui({"show", f}).out.count('\n'), 2);
    // A file saved by a Windows editor: a byte order mark first, lines ending in CR LF.
    QCOMPARE(esegui({"add", f}, "\xEF\xBB\xBF{\"Titolo\":\"Uno\"}\r\n{\"Titolo\":\"Due\"}\r\n").out,
             QByteArray("3\n4\n"));
    // The byte order mark is not taken into the first title, and positions continue at 3 and 4
    // after the two records above.
    QCOMPARE(QJsonDocument::fromJson(esegui({"show", f, "3"}).out).object().value("Titolo").toString(),
             QStringLiteral("Uno"));
#ifdef Q_OS_LINUX
    // Input from a pipe named as a file, as a shell's process substitution gives it.
    QCOMPARE(esegui({"add", f, "/dev/stdin"}, "{\"Titolo\":\"dal canale\"}\n").out, QByteArray("5\n"));
#endif
}

void TestTool::lottoErratoRifiutatoPerIntero_data() {
    // Each row is a batch that must be refused whole, the fragment of the single stderr line it
    // must produce, and extra options for add.
    QTest::addColumn<QByteArray>("lotto");
    QTest::addColumn<QByteArray>("messaggio");
    QTest::addColumn<QStringList>("opzioni");
    // `{"Titolo":` is 10 characters, so column 11 is where the missing value should start.
    QTest::newRow("not JSON") << QByteArray("{\"Titolo\":\"a\"}\n{\"Titolo\":\n")
                              << QByteArray("riga 2: JSON non valido: oggetto non chiuso da \"}\" alla colonna 11")
                              << QStringList{};
    QTest::newRow("unknown key") << QByteArray("{\"Titolo\":\"a\"}\n{\"Titolo\":\"b\"}\n{\"Voto\":\"9\"}\n")
                                 << QByteArray("riga 3: campo sconosciuto: Voto") << QStringList{};
    QTest::newRow("not an object") << QByteArray("[1,2]\n") << QByteArray("riga 1: JSON non valido: la riga deve")
                                   << QStringList{};
    // A number where a text is expected is refused; only the line number is pinned here.
    QTest::newRow("number value") << QByteArray("{\"Anno\":1960}\n") << QByteArray("riga 1") << QStringList{};
    QTest::newRow("unterminated text") << QByteArray("{\"Titolo\":\"a}\n")
                                       << QByteArray("riga 1: JSON non valido: testo non chiuso dalle virgolette")
                                       << QStringList{};
    // JSON wants control characters inside a text escaped; raw ones would be stored in the record.
    QTest::newRow("raw control byte in a text") << QByteArray("{\"Titolo\":\"a\x01b\"}\n")
                                                << QByteArray("riga 1: JSON non valido: carattere di controllo "
                                                              "dentro un testo alla colonna 13")
                                                << QStringList{};
    // The explicit length keeps the NUL inside the literal, where the char-pointer constructor
    // would stop.
    QTest::newRow("raw NUL in a text") << QByteArray("{\"Note\":\"a\0b\"}\n", 16)
                                       << QByteArray("carattere di controllo") << QStringList{};
    // The escaped quote must not be taken as the end of the text, or the raw tab after it would
    // pass unseen.
    QTest::newRow("escaped quote then a raw tab")
        << QByteArray("{\"Note\":\"\\\"x\ty\"}\n") << QByteArray("carattere di controllo") << QStringList{};
    // Input without end: refused at the line-length limit, in bounded memory.
    QTest::newRow("line over 1 MiB") << QByteArray(2 << 20, 'a') << QByteArray("riga 1: più lunga di 1048576 byte")
                                     << QStringList{};
    // 3 MiB of NUL bytes: no newline either, and the message must still name the length limit.
    QTest::newRow("zero bytes without end")
        << QByteArray(3 << 20, '\0') << QByteArray("riga 1: più lunga") << QStringList{};
    // Past the first block of records, which then wait in a temporary file: still nothing written.
    QTest::newRow("bad line after 3000 good ones") << lotto(QStringLiteral("L"), 3000) + "{\"Titolo\":\n"
                                                   << QByteArray("riga 3001: JSON non valido") << QStringList{};
    // 21 characters against a field of 20: without --strict this is only a warning, as
    // testiCambiatiSegnalati shows; with it the batch is refused.
    QTest::newRow("strict: text too long") << QByteArray("{\"Anno\":\"1960\"}\n{\"Anno\":\"123456789012345678901\"}\n")
                                           << QByteArray("riga 2, campo Anno: testo di 21 caratteri tagliato a 20 "
                                                         "(con --strict il lotto non si scrive)")
                                           << QStringList{"--strict"};
    // Two characters outside Windows-1252: without --strict they would become "?", with it the
    // batch is refused.
    QTest::newRow("strict: outside the code page")
        << QByteArray("{\"Regista\":\"Kurosawa \u9ed2\u6fa4\"}\n")
        << QByteArray("riga 1, campo Regista: 2 caratteri non disponibili nella codifica Windows-1252 sostituiti "
                      "con \"?\" (con --strict")
        << QStringList{"--strict"};
}

void TestTool::lottoErratoRifiutatoPerIntero() {
    QFETCH(QByteArray, lotto);
    QFETCH(QByteArray, messaggio);
    QFETCH(QStringList, opzioni);
    const QString f = percorso("lotto.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    // One record goes in first, so the size check below tells a partly written batch from none.
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"gia presente\"}\n").codice, 0);
    const Esito e = esegui(QStringList{"add", f} + opzioni, lotto);
    // Exit 1 and nothing on standard output: no position is printed for any line of a refused
    // batch.
    QCOMPARE(e.codice, 1);
    QVERIFY(e.out.isEmpty());
    QVERIFY2(e.err.contains(messaggio), e.err);
    // A single line: the tool stops at the first bad line instead of listing every error.
    QCOMPARE(e.err.count('\n'), 1);
    // 3816 bytes is exactly the one record written before, so nothing of the refused batch reached
    // the file.
    QCOMPARE(QFile(f).size(), 3816);
}

void TestTool::testiCambiatiSegnalati() {
    const QString f = percorso("cambi.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    const Esito e =
        esegui({"add", f}, "{\"Titolo\":\"Rashomon\"}\n"
                           "{\"Regista\":\"Kurosawa \u9ed2\",\"Anno\":\"1950 (uscito in Italia nel 1952)\"}\n");
    // Changed texts are warnings: the batch goes in, with exit 0 and both positions printed.
    QCOMPARE(e.codice, 0);
    QCOMPARE(e.out, QByteArray("1\n2\n"));
    const QList<QByteArray> avvisi = e.err.trimmed().split('\n');
    QCOMPARE(avvisi.size(), 2);
    // "1950 (uscito in Italia nel 1952)" has 32 characters and is kept to its first 20, "1950
    // (uscito in Ital", as the check of Anno below reads back.
    QVERIFY(avvisi.contains("cinarca-tool: riga 2, campo Anno: testo di 32 caratteri tagliato a 20"));
    QVERIFY(avvisi.contains("cinarca-tool: riga 2, campo Regista: 1 carattere non disponibile nella codifica "
                            "Windows-1252 sostituito con \"?\""));
    const QJsonObject o = QJsonDocument::fromJson(esegui({"show", f, "2"}).out).object();
    // The character outside the code page is stored as "?".
    QCOMPARE(o.value("Regista").toString(), QStringLiteral("Kurosawa ?"));
    // Letters with a near form are stored in it, as the record window stores them, and said so.
    const Esito polacco = esegui({"add", f}, QByteArray("{\"Regista\":\"Krzysztof Kie\u015blowski\"}\n"));
    // A letter with a near Windows-1252 form is written in that form instead of "?", and the
    // warning shows the text as stored.
    QCOMPARE(polacco.codice, 0);
    QVERIFY2(polacco.err.contains("campo Regista: lettere non disponibili nella codifica Windows-1252 scritte nella "
                                  "forma più vicina (Krzysztof Kieslowski)"),
             polacco.err.constData());
    QCOMPARE(QJsonDocument::fromJson(esegui({"show", f, "3"}).out).object().value("Regista").toString(),
             QStringLiteral("Krzysztof Kieslowski"));
    QCOMPARE(o.value("Anno").toString(), QStringLiteral("1950 (uscito in Ital"));

    // A long batch of such lines: the first hundred are told, the rest counted.
    QByteArray lunghe;
    // 150 lines with a 30-character price each over its field: 150 warnings, of which 100 are
    // printed and the other 50 counted in one last line, 101 lines in all.
    for (int i = 0; i < 150; ++i)
        lunghe += "{\"Prezzo\":\"" + QByteArray(30, '9') + "\"}\n";
    const Esito molte = esegui({"add", f}, lunghe);
    QCOMPARE(molte.codice, 0);
    QCOMPARE(molte.err.count('\n'), 101);
    QVERIFY2(molte.err.endsWith("cinarca-tool: e altri 50 avvisi come questi\n"), molte.err.right(80));
}

void TestTool::lottoGrandeInBlocchi() {
    // More records than one block: the batch waits in a temporary file and goes in under one lock.
    const QString f = percorso("grande.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"prima\"}\n").codice, 0);
    // 3000 records after the first one: positions 2 to 3001, which iota builds starting at 2.
    const Esito e = esegui({"add", f}, lotto(QStringLiteral("G"), 3000));
    QCOMPARE(e.codice, 0);
    QList<qint64> attese(3000);
    std::iota(attese.begin(), attese.end(), 2);
    QCOMPARE(posizioni(e.out), attese);
    // 3001 records of 3816 bytes each, with no partial tail.
    QCOMPARE(QFile(f).size(), 3001 * 3816);
    // Position n holds "G n-2", since the batch began at position 2 and counted from 0; the
    // positions sampled cover both ends and an adjacent pair in between.
    for (const int n : {2, 1025, 1026, 3001})
        QCOMPARE(
            QJsonDocument::fromJson(esegui({"show", f, QString::number(n)}).out).object().value("Titolo").toString(),
            QStringLiteral("G %1").arg(n - 2));
    // check exits 0 only when the file passes its consistency checks.
    QCOMPARE(esegui({"check", f}).codice, 0);
}

void TestTool::controlloArchivioDanneggiato() {
    const QString f = percorso("danni.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    // sample fills the empty file with 3 generated records, which check accepts before the damage.
    QCOMPARE(esegui({"sample", f, "3"}).codice, 0);
    QCOMPARE(esegui({"check", f}).codice, 0);
    {
        QFile file(f);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // 3816 is the start of record 2, plus the offset of its Anno field, whose first byte holds
        // the length, as the expected message "lunghezza 200" shows.
        file.seek(3816 + info(Campo::Anno).offset);
        file.write("\xC8"); // 200 in a field of 20
        file.seek(file.size());
        // 17 bytes past the last whole record leave a partial tail that check reports with its
        // size.
        file.write(QByteArray(17, 'z'));
    }
    const Esito e = esegui({"check", f});
    // Damage makes check exit 1 while it still counts the 3 whole records.
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.out.contains("schede: 3"), e.out);
    QVERIFY2(e.out.contains("17"), e.out);
    QVERIFY2(e.out.contains("scheda 2, campo Anno: lunghezza 200 oltre la capacit"), e.out);
    // The damaged record still shows, cut at the field's capacity.
    QCOMPARE(esegui({"show", f, "2"}).codice, 0);
}

void TestTool::esportaCollezioneVuota() {
    const QString f = percorso("vuota.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"export", f, percorso("vuota.xls")}).codice, 0);
    // An empty collection exports to a file identical byte for byte with the reference in the test
    // data.
    QCOMPARE(leggi(percorso("vuota.xls")), leggi(QStringLiteral(CINARCA_TEST_DATA "/esportazione_vuota.xls")));
}

void TestTool::cercaEConta() {
    const QString f = percorso("cerca.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    // The directors differ in word order and case so the filters below can be told apart.
    esegui({"add", f}, "{\"Titolo\":\"Zeta\",\"Regista\":\"Federico Fellini\"}\n"
                       "{\"Titolo\":\"alfa\",\"Regista\":\"Fellini Federico\"}\n"
                       "{\"Titolo\":\"Beta\",\"Regista\":\"Sergio Leone\"}\n");
    const Esito tutte = esegui({"search", f});
    QCOMPARE(tutte.codice, 0);
    const QList<QByteArray> righe = tutte.out.split('\n');
    // Three lines and an empty piece after the last newline; the titles come sorted regardless of
    // case, "alfa" before "Beta" before "Zeta".
    QCOMPARE(righe.size(), 4);
    QVERIFY(righe[0].startsWith("alfa") && righe[1].startsWith("Beta") && righe[2].startsWith("Zeta"));
    // Filters match a substring regardless of case, leading space included: " fellini" is found in
    // the first director but not in the second, which begins with that name, so the count is 1.
    QCOMPARE(esegui({"search", f, "--Regista", " fellini", "--count"}).out, QByteArray("1\n"));
    // Filters combine: both of the first two directors match "FELLINI" and both of their titles
    // contain "a", so 2; the third record fails the director filter.
    QCOMPARE(esegui({"search", f, "--Regista", "FELLINI", "--Titolo", "a", "--count"}).out, QByteArray("2\n"));
}

void TestTool::campioneDeterministico() {
    const QString a = percorso("a.dvd"), b = percorso("b.dvd"), c = percorso("c.dvd");
    // The same seed gives identical files and a different seed different bytes, 50 records of 3816
    // bytes each, which check accepts.
    QCOMPARE(esegui({"sample", a, "50", "--seed", "7"}).codice, 0);
    QCOMPARE(esegui({"sample", b, "50", "--seed", "7"}).codice, 0);
    QCOMPARE(esegui({"sample", c, "50", "--seed", "8"}).codice, 0);
    QCOMPARE(QFile(a).size(), 50 * 3816);
    QCOMPARE(leggi(a), leggi(b));
    QVERIFY(leggi(a) != leggi(c));
    QCOMPARE(esegui({"check", a}).codice, 0);
}

void TestTool::errori_data() {
    QTest::addColumn<QStringList>("argomenti");
    // "@" stands for the collection and "%" for a PDF path, replaced in errori(); the collection
    // then holds one record, so positions 2 and 5 are past its end.
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"boh"};
    QTest::newRow("missing file") << QStringList{"show", "/nessuno/x.dvd"};
    // A folder given where a collection file is expected.
    QTest::newRow("folder as file") << QStringList{"show", "/tmp"};
    QTest::newRow("bad position") << QStringList{"show", "@", "zero"};
    QTest::newRow("position past the end") << QStringList{"show", "@", "5"};
    QTest::newRow("position 0") << QStringList{"show", "@", "0"};
    QTest::newRow("unknown option") << QStringList{"search", "@", "--Cast2", "x"};
    QTest::newRow("option without text") << QStringList{"search", "@", "--Cast"};
    // Durata can be sorted on in list-records but is not accepted as a search filter.
    QTest::newRow("not a filter field") << QStringList{"search", "@", "--Durata", "90"};
    QTest::newRow("bad count") << QStringList{"sample", "@", "-3"};
    QTest::newRow("missing folder") << QStringList{"list", "/nessuno"};
    QTest::newRow("sheet without output") << QStringList{"sheet", "@", "1"};
    QTest::newRow("sheet past the end") << QStringList{"sheet", "@", "5", "%"};
    QTest::newRow("sheet unknown option") << QStringList{"sheet", "@", "1", "%", "--foto", "x.jpg"};
    QTest::newRow("sheet poster missing") << QStringList{"sheet", "@", "1", "%", "--poster", "/nessuno/x.jpg"};
    // The collection file itself, which is no picture, given as the poster.
    QTest::newRow("sheet poster not a picture") << QStringList{"sheet", "@", "1", "%", "--poster", "@"};
    QTest::newRow("sheet poster without file") << QStringList{"sheet", "@", "1", "%", "--poster"};
    QTest::newRow("summary without output") << QStringList{"summary", "@"};
    QTest::newRow("summary not a filter field") << QStringList{"summary", "@", "--Durata", "90", "%"};
    // --count belongs to search and is refused by summary.
    QTest::newRow("summary count") << QStringList{"summary", "@", "--count", "%"};
    QTest::newRow("delete without position") << QStringList{"delete", "@"};
    QTest::newRow("delete past the end") << QStringList{"delete", "@", "2"};
    QTest::newRow("delete position 0") << QStringList{"delete", "@", "0"};
    QTest::newRow("delete missing file") << QStringList{"delete", "/nessuno/x.dvd", "1"};
    QTest::newRow("list-records unknown sort") << QStringList{"list-records", "@", "--sort", "Colore"};
    QTest::newRow("list-records sort without field") << QStringList{"list-records", "@", "--sort"};
    QTest::newRow("list-records extra argument") << QStringList{"list-records", "@", "altro"};
}

void TestTool::errori() {
    QFETCH(QStringList, argomenti);
    // Each row gets a fresh one-record collection, so a row that changed it cannot affect the
    // next.
    const QString f = percorso("err.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"Uno\"}\n").codice, 0);
    const QString pdf = percorso("err.pdf");
    argomenti.replaceInStrings(QStringLiteral("@"), f);
    argomenti.replaceInStrings(QStringLiteral("%"), pdf);
    const Esito e = esegui(argomenti);
    // > 0 accepts both 1 and 2, while a crash gives -1 from esegui and fails.
    QVERIFY(e.codice > 0);
    QVERIFY2(e.err.startsWith("cinarca-tool: ") && e.err.count('\n') == 1, e.err);
    QVERIFY(e.out.isEmpty());
    // No PDF may exist afterwards, not even a partial one from a failed sheet or summary.
    QVERIFY(!QFile::exists(pdf));
}

void TestTool::dueScrittoriInsieme() {
    // Two batches written at the same moment: each record lands exactly once, each batch in one piece.
    const QString f = percorso("insieme.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    // 10000 records each, enough that the two processes overlap in time.
    constexpr int kQuante = 10000;
    const QStringList scrittori = {"A", "B"};
    QProcess processi[2];
    for (int i = 0; i < 2; ++i) {
        const QString jsonl = percorso(i == 0 ? "a.jsonl" : "b.jsonl");
        QFile j(jsonl);
        QVERIFY(j.open(QIODevice::WriteOnly));
        QVERIFY(j.write(lotto(scrittori[i], kQuante)) > 0);
        j.close();
        // Each process reads its batch from a file, so both start at once instead of waiting for
        // input from this test.
        processi[i].start(QStringLiteral(CINARCA_TOOL), {"add", f, jsonl});
    }
    QList<qint64> tutte;
    ArchivioDVD archivio;
    archivio.apriInLettura(f);
    // Both batches end before the records are read: while a batch is being appended, a reader counts only the
    // records from before it, which may be fewer than the other writer already wrote.
    for (QProcess &p : processi)
        QVERIFY(p.waitForFinished(120000));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(processi[i].exitStatus(), QProcess::NormalExit);
        QVERIFY2(processi[i].exitCode() == 0, processi[i].readAllStandardError());
        const QList<qint64> mie = posizioni(processi[i].readAllStandardOutput());
        QCOMPARE(mie.size(), kQuante);
        for (int k = 0; k < kQuante; ++k) {
            // The positions a writer prints must be consecutive, and each must hold that writer's
            // k-th title, so no batch was split by the other writer.
            QCOMPARE(mie[k], mie[0] + k);
            const QString titolo = QStringLiteral("%1 %2").arg(scrittori[i]).arg(k);
            QCOMPARE(archivio.leggiVista(mie[k]).campo(Campo::Titolo), titolo);
        }
        tutte += mie;
    }
    QCOMPARE(archivio.subContaSchede(), 2 * kQuante);
    // No bytes past the last whole record: no writer left a partial record.
    QCOMPARE(archivio.byteResidui(), 0);
    // After sorting, the positions of both writers must be exactly 1 to 20000: none given twice
    // and none skipped.
    std::sort(tutte.begin(), tutte.end());
    for (int n = 0; n < 2 * kQuante; ++n)
        QCOMPARE(tutte[n], n + 1);
}

void TestTool::collezioneBloccataSegnalata() {
    // Another program holds the collection for longer than the tool waits (5 seconds).
    const QString f = percorso("bloccata.dvd");
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"prima\"}\n").codice, 0);
    const QByteArray prima = leggi(f);
    // Holding the lock file the tool itself uses makes the collection busy for the whole add call.
    QLockFile altro(ArchivioDVD::percorsoBlocco(f));
    QVERIFY(altro.tryLock());
    const Esito e = esegui({"add", f}, "{\"Titolo\":\"seconda\"}\n");
    QCOMPARE(e.codice, 1);
    // After its wait the tool gives up with exactly this message, without writing.
    QCOMPARE(QString::fromUtf8(e.err), QStringLiteral("cinarca-tool: La collezione è in uso da un altro programma: "
                                                      "riprova tra qualche istante.\n"));
    QVERIFY(e.out.isEmpty());
    QCOMPARE(leggi(f), prima);
    altro.unlock();
    // Once the lock is released the same record goes in at position 2, the collection being
    // unchanged.
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"seconda\"}\n").out, QByteArray("2\n"));
}

void TestTool::discoPienoSegnalato_data() {
    QTest::addColumn<int>("quante");
    QTest::addColumn<QByteArray>("messaggio");
    // A batch of 10 records against one of 2000; the expected stderr prefix tells which write the
    // limit stops first.
    QTest::newRow("a small batch") << 10 << QByteArray("cinarca-tool: scrittura: ");
    // A batch past one block waits in a temporary file, which the limit stops first.
    QTest::newRow("a batch past one block") << 2000 << QByteArray("cinarca-tool: file temporaneo non scritto in ");
}

void TestTool::discoPienoSegnalato() {
    QFETCH(int, quante);
    QFETCH(QByteArray, messaggio);
#ifdef Q_OS_UNIX
    // The tool runs under a file-size limit, as on a nearly full disk, with the system's default for the
    // signal such a write raises: it must still report, and leave the collection as it was.
    const QString f = percorso("piena.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"prima\"}\n").codice, 0);
    // prima is one record, 3816 bytes, plus a 200-byte tail, 4016 bytes in all, and must survive
    // byte for byte.
    const QByteArray prima = leggi(f) + QByteArray(200, 'c'); // with a partial tail, as a killed writer leaves
    {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(prima), prima.size());
    }
    QProcess p;
    p.setChildProcessModifier([] {
        // The disposition is reset because an ignored signal would pass to the child through exec;
        // with the default, the normal exit checked below requires the tool to handle the signal
        // itself.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limite{};
        // Reading the limits first keeps the hard limit as it is; only the soft limit is lowered,
        // which needs no privilege.
        getrlimit(RLIMIT_FSIZE, &limite);
        // 3 × 3816 + 100 = 11548 bytes: room for the collection but not for the 10 or 2000 records
        // the batch would add.
        limite.rlim_cur = 3 * 3816 + 100;
        setrlimit(RLIMIT_FSIZE, &limite);
    });
    // "-" names standard input as the batch.
    p.start(QStringLiteral(CINARCA_TOOL), {"add", f, "-"});
    p.write(lotto(QStringLiteral("C"), quante));
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    // A single line that starts with the row's prefix and, below, carries the system's own reason.
    QVERIFY2(err.startsWith(messaggio) && err.count('\n') == 1, err);
    QVERIFY2(err.contains("file troppo grande"), err); // the system's reason, in Italian
    QVERIFY(p.readAllStandardOutput().isEmpty());
    // The collection, partial tail included, is unchanged.
    QCOMPARE(leggi(f), prima);
#else
    QSKIP("no file-size limit on this system");
#endif
}

void TestTool::aiutoDeiComandiDiStampa() {
    // The general help lists sheet and summary with their arguments, and each command's own --help
    // exits 0 and begins with its usage line.
    const Esito aiuto = esegui({"--help"});
    QCOMPARE(aiuto.codice, 0);
    QVERIFY2(aiuto.out.contains("\n  sheet FILE.dvd N OUT.pdf [--poster IMMAGINE]\n"), aiuto.out);
    QVERIFY2(aiuto.out.contains("\n  summary FILE.dvd [--Titolo TESTO]"), aiuto.out);
    for (const char *comando : {"sheet", "summary"}) {
        const Esito e = esegui({comando, "--help"});
        QCOMPARE(e.codice, 0);
        QVERIFY2(e.out.startsWith("uso: cinarca-tool " + QByteArray(comando) + " FILE.dvd"), e.out);
    }
}

void TestTool::schedaInPdf() {
    if (!poppler())
        QSKIP("poppler-utils (pdfinfo, pdftotext, pdfimages) not installed");
    // A collection name with a space and brackets, which must appear on the page as it is.
    const QString f = percorso("Cineforum [2024].dvd");
    QFile(f).open(QIODevice::WriteOnly);
    // The first record is only there so record 2 is printed; its title must not show.
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"Primo\"}\n"
                                "{\"Titolo\":\" [Titolo] \",\"Regista\":\"Federico Fellini\",\"Nazione\":\"Italia\","
                                "\"Cast\":\"Giulietta Masina, Anthony Quinn\",\"Note\":\"[DATE] <b>x</b>\"}\n")
                 .codice,
             0);
    const QString pdf = percorso("scheda.pdf");
    const Esito e = senzaSchermo({"sheet", f, "2", pdf});
    // Success means exit 0 and nothing on either stream.
    QVERIFY2(e.codice == 0 && e.err.isEmpty() && e.out.isEmpty(), e.err);
    // "595x842" is A4 in portrait, and the record fits on one page.
    QCOMPARE(formatoPdf(pdf), QStringLiteral("595x842"));
    const QStringList pagine = testoPdf(pdf);
    QCOMPARE(pagine.size(), 1);
    // The collection's name, the record's texts as they are (brackets too), the captions.
    for (const char *atteso :
         {"Cineforum [2024]", "[Titolo]", "Federico Fellini", "Italia", "Giulietta Masina, Anthony Quinn",
          "[DATE] <b>x</b>", "REGISTA", "NAZIONE", "CAST", "PREMI E RICONOSCIMENTI", "NOTE"})
        QVERIFY2(pagine[0].contains(QString::fromUtf8(atteso)), atteso);
    QVERIFY(!pagine[0].contains(QStringLiteral("Primo")));
}

void TestTool::riepilogoInPdf_data() {
    QTest::addColumn<QStringList>("filtri");
    QTest::addColumn<int>("schedeCampione");
    QTest::addColumn<int>("righe");
    QTest::addColumn<int>("pagine");
    // Columns: filters, records added by sample on top of the 3 written, expected lines and
    // expected pages.
    QTest::newRow("all") << QStringList{} << 0 << 3 << 1;
    QTest::newRow("one filter") << QStringList{"--Regista", "fellini"} << 0 << 2 << 1;
    QTest::newRow("two filters") << QStringList{"--Regista", "FELLINI", "--Titolo", "z"} << 0 << 1 << 1;
    QTest::newRow("none found") << QStringList{"--Titolo", "nessuno"} << 0 << 0 << 1;
    // 53 lines under the title, 56 on the following pages.
    QTest::newRow("several pages") << QStringList{} << 197 << 200 << 4;
}

void TestTool::riepilogoInPdf() {
    if (!poppler())
        QSKIP("poppler-utils (pdfinfo, pdftotext, pdfimages) not installed");
    QFETCH(QStringList, filtri);
    QFETCH(int, schedeCampione);
    QFETCH(int, righe);
    QFETCH(int, pagine);
    const QString f = percorso("riepilogo.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"Zeta\",\"Regista\":\"Federico Fellini\",\"Anno\":\"1963\"}\n"
                                "{\"Titolo\":\"alfa   [x]\",\"Regista\":\"Fellini Federico\"}\n"
                                "{\"Titolo\":\"Beta\",\"Regista\":\"Sergio Leone\"}\n")
                 .codice,
             0);
    // sample appends generated records with a fixed seed, so the lines are the same on every run.
    if (schedeCampione > 0)
        QCOMPARE(esegui({"sample", f, QString::number(schedeCampione), "--seed", "5"}).codice, 0);
    // The lines search prints with the same filters, in the same order, are the summary's.
    const Esito cerca = esegui(QStringList{"search", f} + filtri);
    QCOMPARE(cerca.codice, 0);
    QStringList attese = QString::fromUtf8(cerca.out).split(u'\n');
    // search's lines are the expected ones; the empty piece after the final newline is removed.
    attese.removeAll(QString());
    QCOMPARE(attese.size(), righe);

    const QString pdf = percorso("riepilogo.pdf");
    const Esito e = senzaSchermo(QStringList{"summary", f} + filtri + QStringList{pdf});
    QVERIFY2(e.codice == 0 && e.err.isEmpty() && e.out.isEmpty(), e.err);
    // The summary is A4 landscape, "842x595".
    QCOMPARE(formatoPdf(pdf), QStringLiteral("842x595"));
    const QStringList testo = testoPdf(pdf);
    QCOMPARE(testo.size(), pagine);
    const QString titolo = QStringLiteral("Riepilogo DVD in archivio");
    // The footer carries today's date, as dd/MM/yyyy.
    const QString piede =
        QStringLiteral("Stampa eseguita in data ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QStringList lette;
    for (int p = 0; p < testo.size(); ++p) {
        // The title only on the first page and the footer only on the last, even when they are the
        // same page.
        QCOMPARE(testo[p].contains(titolo), p == 0);
        QCOMPARE(testo[p].contains(piede), p == testo.size() - 1);
        for (const QString &r : testo[p].split(u'\n'))
            if (!r.contains(titolo) && !r.contains(piede))
                lette.append(r);
    }
    // Both sides are compared without blank lines and with spaces collapsed, so only the order and
    // the texts of the lines count.
    QCOMPARE(semplificate(lette), semplificate(attese));
}

void TestTool::pdfNonScritto_data() {
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("uscita");
    QTest::addColumn<bool>("discoPieno");
    // For both commands: a folder that does not exist, a folder standing at the output path, and a
    // disk that fills while the PDF is written over an existing file.
    for (const char *comando : {"sheet", "summary"}) {
        const QString c = QString::fromLatin1(comando);
        QTest::addRow("%s, missing folder", comando) << c << QStringLiteral("manca/out.pdf") << false;
        QTest::addRow("%s, folder in place of the file", comando) << c << QStringLiteral("cartella") << false;
        QTest::addRow("%s, disk full", comando) << c << QStringLiteral("vecchio.pdf") << true;
    }
}

void TestTool::pdfNonScritto() {
    QFETCH(QString, comando);
    QFETCH(QString, uscita);
    QFETCH(bool, discoPieno);
    const QString f = percorso("pdf.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    // 120 records make the output larger than the 4096-byte limit of the disk-full rows.
    QCOMPARE(esegui({"sample", f, "120"}).codice, 0);
    QDir(m_dir.path()).mkpath(QStringLiteral("cartella"));
    // The names in the rows are ASCII, so the Latin-1 conversion keeps them.
    const QString pdf = percorso(uscita.toLatin1().constData());
    {
        QFile vecchio(percorso("vecchio.pdf"));
        QVERIFY(vecchio.open(QIODevice::WriteOnly));
        QCOMPARE(vecchio.write("%PDF vecchio"), 12);
    }
    // The listing taken now must match afterwards: a failed write leaves no temporary or partial
    // file beside the others.
    const QStringList prima = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList argomenti{comando, f};
    // sheet needs a record number, while summary takes the output right after the collection.
    if (comando == QLatin1String("sheet"))
        argomenti.append(QStringLiteral("1"));
    argomenti.append(pdf);

    QProcess p;
#ifdef Q_OS_UNIX
    // As on a nearly full disk: the file-size limit stops the PDF's bytes, with the system's default for the
    // signal such a write raises.
    if (discoPieno)
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limite{};
            getrlimit(RLIMIT_FSIZE, &limite);
            // 4096 bytes is below what the 120-record PDF needs.
            limite.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limite);
        });
#else
    if (discoPieno)
        QSKIP("no file-size limit on this system");
#endif
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(err.startsWith("cinarca-tool: ") && err.count('\n') == 1, err);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    // Nothing half-written anywhere; an earlier file as it was.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), prima);
    QCOMPARE(QDir(percorso("cartella")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // In the disk-full rows vecchio.pdf is the target, so its 12 bytes surviving shows it is not
    // overwritten before the new file is complete.
    QCOMPARE(leggi(percorso("vecchio.pdf")), QByteArray("%PDF vecchio"));
}

void TestTool::locandinaDellaScheda_data() {
    // The record's poster file is <program folder>/Collezione_DVD/<name>_Foto_<N>.jpg; "rotto" is a file that
    // is no picture. The picture printed is told by its size in the PDF.
    QTest::addColumn<QString>("fileScheda");
    // Columns: the poster file to put under Collezione_DVD, its pixel size, the size of a picture
    // passed with --poster, the size expected in the PDF and whether stderr names the record's
    // file.
    QTest::addColumn<QSize>("dimensioneFile");
    QTest::addColumn<QSize>("opzione");
    QTest::addColumn<QSize>("stampata");
    QTest::addColumn<bool>("avviso");
    // 307 × 409 is the size of the picture printed when the record has no usable poster.
    const QSize segnaposto(307, 409);
    QTest::newRow("its poster file") << "Cineteca_Foto_2.jpg" << QSize(200, 300) << QSize() << QSize(200, 300) << false;
    // A picture larger than print resolution is scaled down keeping its proportions: 2700 / 1800 =
    // 1.5 and 835 × 1.5 = 1252.5, within the one pixel allowed.
    QTest::newRow("a large one at print resolution")
        << "Cineteca_Foto_2.jpg" << QSize(1800, 2700) << QSize() << QSize(835, 1252) << false;
    QTest::newRow("no poster file") << "" << QSize() << QSize() << segnaposto << false;
    // A poster numbered 1 does not belong to record 2, so the placeholder is printed.
    QTest::newRow("another record's file")
        << "Cineteca_Foto_1.jpg" << QSize(200, 300) << QSize() << segnaposto << false;
    // A file that is no picture gives the placeholder and a warning naming it, while the command
    // still succeeds.
    QTest::newRow("damaged file") << "rotto" << QSize() << QSize() << segnaposto << true;
    // A picture given with --poster is printed instead of the record's own file.
    QTest::newRow("--poster first") << "Cineteca_Foto_2.jpg" << QSize(200, 300) << QSize(300, 100) << QSize(300, 100)
                                    << false;
}

void TestTool::locandinaDellaScheda() {
    if (!poppler())
        QSKIP("poppler-utils (pdfinfo, pdftotext, pdfimages) not installed");
    QFETCH(QString, fileScheda);
    QFETCH(QSize, dimensioneFile);
    QFETCH(QSize, opzione);
    QFETCH(QSize, stampata);
    QFETCH(bool, avviso);
    // A program folder of our own: the tool looks for posters beside itself, wherever the collection is.
    QTemporaryDir programma;
    QVERIFY(programma.isValid());
    const QString tool = programma.filePath(QStringLiteral("cinarca-tool"));
    // The page commands go on in the program beside the tool.
    for (const QString &nome : {QStringLiteral("cinarca-tool"), QStringLiteral("cinarca-pagine")}) {
        const QString copia = programma.filePath(nome);
        // Both programs are copied from the folder of CINARCA_TOOL, so posters are looked up
        // beside the copies and the page commands are found next to them.
        QVERIFY(QFile::copy(QFileInfo(QStringLiteral(CINARCA_TOOL)).dir().filePath(nome), copia));
        // Owner execute permission is added so the copies can be started.
        QVERIFY(QFile(copia).setPermissions(QFile(copia).permissions() | QFileDevice::ExeOwner));
    }
    QVERIFY(QDir(programma.path()).mkdir(QStringLiteral("Collezione_DVD")));
    const QString foto = programma.filePath(QStringLiteral("Collezione_DVD/Cineteca_Foto_2.jpg"));
    if (fileScheda == QLatin1String("rotto")) {
        QFile rotto(foto);
        QVERIFY(rotto.open(QIODevice::WriteOnly));
        // 5000 bytes of filler under the record's poster name, which no image reader accepts.
        QVERIFY(rotto.write(QByteArray(5000, 'x')) == 5000);
    } else if (!fileScheda.isEmpty()) {
        QImage im(dimensioneFile, QImage::Format_RGB32);
        im.fill(Qt::darkGreen);
        // Saved under the row's name: for "another record's file" that is Foto_1, so record 2 has
        // no file of its own.
        QVERIFY(im.save(programma.filePath(QStringLiteral("Collezione_DVD/") + fileScheda), "JPEG"));
    }
    const QString f = percorso("Cineteca.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    // Two generated records in a collection named Cineteca, so record 2's poster is
    // Cineteca_Foto_2.jpg.
    QCOMPARE(esegui({"sample", f, "2"}).codice, 0);
    QStringList argomenti{"sheet", f, "2", percorso("locandina.pdf")};
    if (opzione.isValid()) {
        QImage im(opzione, QImage::Format_RGB32);
        im.fill(Qt::blue);
        QVERIFY(im.save(percorso("scelta.png")));
        argomenti << "--poster" << percorso("scelta.png");
    }
    const Esito e = senzaSchermo(argomenti, tool);
    QVERIFY2(e.codice == 0, e.err);
    // Only the damaged file is named on stderr.
    QCOMPARE(e.err.contains("Cineteca_Foto_2.jpg"), avviso);
    const QSize s = figuraPdf(percorso("locandina.pdf"));
    // One pixel of slack either way, for rounding in the scaled size.
    QVERIFY2(qAbs(s.width() - stampata.width()) <= 1 && qAbs(s.height() - stampata.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height())));
}

void TestTool::destinazioneDiEsportazioneRifiutata_data() {
    QTest::addColumn<QString>("destinazione");
    QTest::addColumn<QByteArray>("messaggio");
    // The collection itself, a link to it, a folder and a named pipe, each with the fragment its
    // refusal must contain.
    QTest::newRow("the collection itself") << "col.dvd" << QByteArray("la destinazione è la collezione stessa");
    QTest::newRow("a link to the collection") << "link.xls" << QByteArray("la destinazione è la collezione stessa");
    QTest::newRow("a folder") << "cartella.xls" << QByteArray("è una cartella");
#ifdef Q_OS_UNIX
    QTest::newRow("a named pipe") << "canale.xls" << QByteArray("non è un file normale");
#endif
}

void TestTool::destinazioneDiEsportazioneRifiutata() {
    QFETCH(QString, destinazione);
    QFETCH(QByteArray, messaggio);
    // A folder per row, so links, pipes and folders from one row do not meet the next.
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("col.dvd"));
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"sample", f, "5"}).codice, 0);
    const QByteArray prima = leggi(f);
    // link.xls leads to the collection, so writing through it would overwrite the collection.
    QVERIFY(QFile::link(f, dir.filePath(QStringLiteral("link.xls"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella.xls")));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("canale.xls"))).constData(), 0600), 0);
#endif
    const Esito e = esegui({"export", f, dir.filePath(destinazione)});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains(messaggio) && e.err.count('\n') == 1, e.err);
    // The collection is unchanged whatever the refused destination.
    QCOMPARE(leggi(f), prima);
    // Nothing replaced, and no temporary file left beside them.
    QStringList attesi{"cartella.xls", "col.dvd", "link.xls"};
#ifdef Q_OS_UNIX
    // The listing is sorted by name: "canale.xls" sorts before "cartella.xls", hence prepended.
    attesi.prepend(QStringLiteral("canale.xls"));
#endif
    // Hidden and System are included so a leftover dot file or special file would show in the
    // listing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), attesi);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.xls"))).isSymLink());
#ifdef Q_OS_UNIX
    struct stat info {};
    // lstat does not follow links, so the check sees the pipe itself.
    QCOMPARE(::lstat(QFile::encodeName(dir.filePath(QStringLiteral("canale.xls"))).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
#endif
}

// A link where the export goes, to a file outside the folder: refused, what it leads to untouched.
void TestTool::esportazioneAttraversoUnCollegamento() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("programma")));
    const QString f = dir.filePath(QStringLiteral("programma/col.dvd"));
    // sample creates programma/col.dvd itself; no empty file is made first.
    QCOMPARE(esegui({"sample", f, "2"}).codice, 0);
    QVERIFY(QFile(dir.filePath(QStringLiteral("fuori.txt"))).open(QIODevice::WriteOnly));
    // x.xls inside the collection's folder leads to fuori.txt outside it.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("fuori.txt")), dir.filePath(QStringLiteral("programma/x.xls"))));
    const Esito e = esegui({"export", f, dir.filePath(QStringLiteral("programma/x.xls"))});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains("collegamento simbolico") && e.err.count('\n') == 1, e.err);
    // fuori.txt still has zero bytes, so nothing was written through the link.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("fuori.txt"))).size(), 0);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("programma/x.xls"))).isSymLink());
}

// check --repair removes what killed writes left (our own names, a minute old or more), and says what.
void TestTool::restiRimossiDaCheckRepair() {
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("col.dvd"));
    QCOMPARE(esegui({"sample", f, "2"}).codice, 0);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Collezione_DVD")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Documenti_Allegati")));
    // Writes 1000 bytes and then sets the modification time to secondi in the past.
    const auto metti = [&](const QString &nome, qint64 secondi) {
        QFile file(dir.filePath(nome));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'j'));
        QVERIFY(file.flush()); // else the write at close would set the time anew
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondi), QFileDevice::FileModificationTime));
    };
    const QStringList resti{"Collezione_DVD/col_Foto_1.jpg.Ab12Cd.cinarca-tmp", "col.dvd.Zz09aa.cinarca-tmp",
                            "Documenti_Allegati/film.mkv.QwErTy.cinarca-tmp"};
    // The first is only 2 seconds old, under the minute; the second is an hour old but lacks the
    // six-character part after a file's name.
    const QStringList restano{"Collezione_DVD/col_Foto_2.jpg.Ab12Cd.cinarca-tmp", "appunti.cinarca-tmp"};
    for (const QString &n : resti)
        metti(n, 3600);
    metti(restano[0], 2);
    metti(restano[1], 3600);
    // An unknown option is a wrong use: exit 2.
    QCOMPARE(esegui({"check", f, "--bogus"}).codice, 2);
    const Esito e = esegui({"check", f, "--repair"});
    QCOMPARE(e.codice, 0);
    for (const QString &n : resti) {
        QVERIFY2(!QFileInfo::exists(dir.filePath(n)), qPrintable(n));
        // Each removed file is named in the output with its path relative to the folder.
        QVERIFY2(e.out.contains(n.toUtf8()), e.out);
    }
    // The count is 3, the leftovers listed in resti.
    QVERIFY2(e.out.contains("file temporanei rimossi: 3"), e.out);
    for (const QString &n : restano)
        QVERIFY2(QFileInfo::exists(dir.filePath(n)), qPrintable(n));
    QVERIFY(esegui({"check", "--help"}).out.contains("--repair"));
}

void TestTool::nomeDiCollezioneTroppoLungo_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("codice");
    // 219 letters plus ".dvd" are accepted and 220 refused, so the limit sits exactly between
    // them.
    QTest::newRow("219 bytes") << QString(219, u'n') << 0;
    QTest::newRow("220 bytes") << QString(220, u'n') << 1;
    // "è" is 2 bytes in UTF-8, so 110 of them are 220 bytes and are refused like 220 ASCII
    // letters: the limit counts bytes.
    QTest::newRow("110 x è") << QString(110, u'è') << 1;
}

// A new collection is created only under a name whose every derived file fits the system's limit.
void TestTool::nomeDiCollezioneTroppoLungo() {
    QFETCH(QString, nome);
    QFETCH(int, codice);
    QTemporaryDir dir;
    const QString f = dir.filePath(nome + QStringLiteral(".dvd"));
    const Esito e = esegui({"sample", f, "1"});
    QCOMPARE(e.codice, codice);
    // On refusal no collection file is created at all.
    QCOMPARE(QFileInfo::exists(f), codice == 0);
    if (codice != 0)
        QVERIFY2(e.err.contains("255 byte") && e.err.count('\n') == 1, e.err);
}

void TestTool::canaleNonUsatoComeCollezione_data() {
    QTest::addColumn<QStringList>("argomenti");
    // Each command is given a named pipe as its collection; "%" is an export target that must not
    // appear.
    QTest::newRow("sample") << QStringList{"sample", "@", "3"};
    QTest::newRow("show") << QStringList{"show", "@"};
    QTest::newRow("add") << QStringList{"add", "@"};
    QTest::newRow("search") << QStringList{"search", "@"};
    QTest::newRow("export from it") << QStringList{"export", "@", "%"};
}

void TestTool::canaleNonUsatoComeCollezione() {
#ifdef Q_OS_UNIX
    // Opening a named pipe would wait for a writer that never comes.
    QFETCH(QStringList, argomenti);
    const QString canale = percorso("canale.dvd");
    QFile::remove(canale);
    // mkfifo makes a named pipe at the collection's path.
    QCOMPARE(::mkfifo(QFile::encodeName(canale).constData(), 0600), 0);
    argomenti.replaceInStrings(QStringLiteral("@"), canale);
    argomenti.replaceInStrings(QStringLiteral("%"), percorso("dal_canale.xls"));
    // The input is there for add; every command must refuse the pipe without opening it for its
    // contents.
    const Esito e = esegui(argomenti, "{\"Titolo\":\"x\"}\n");
    QCOMPARE(e.codice, 1);
    // The refusal is exactly one line naming the pipe.
    QCOMPARE(e.err, "cinarca-tool: non è un file: " + canale.toUtf8() + '\n');
    QVERIFY(!QFileInfo::exists(percorso("dal_canale.xls")));
#else
    QSKIP("no named pipes in the file system here");
#endif
}

void TestTool::uscitaPienaSegnalata_data() {
    QTest::addColumn<QStringList>("argomenti");
    // Commands that print little, "@" being a one-record collection and "#" the folder that list
    // scans.
    QTest::newRow("show") << QStringList{"show", "@"};
    QTest::newRow("show one") << QStringList{"show", "@", "1"};
    QTest::newRow("search") << QStringList{"search", "@"};
    QTest::newRow("search --count") << QStringList{"search", "@", "--count"};
    QTest::newRow("check") << QStringList{"check", "@"};
    QTest::newRow("list") << QStringList{"list", "#"};
}

void TestTool::uscitaPienaSegnalata() {
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no always-full device here");
    // Output far below the stream's buffer goes out only at exit: its loss must still be an error.
    QFETCH(QStringList, argomenti);
    const QString f = percorso("uscita.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"Uno\"}\n").codice, 0);
    argomenti.replaceInStrings(QStringLiteral("@"), f);
    argomenti.replaceInStrings(QStringLiteral("#"), m_dir.path());
    QProcess p;
    // /dev/full fails every write with a full-disk error, so output that is flushed only at exit
    // fails there.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Exit 1 with exactly one line, even though every other step of the command succeeded.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardError(),
             QByteArray("cinarca-tool: scrittura sullo standard output non riuscita: spazio esaurito sul disco\n"));
}

void TestTool::elencoSenzaAmbiguita() {
#ifdef Q_OS_UNIX
    // Every regular collection file, one per line, whatever bytes its name holds.
    QTemporaryDir dir;
    // Names are built as bytes so that invalid UTF-8 and a newline reach the file system
    // unchanged.
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray &nome :
         {QByteArray("b.dvd"), QByteArray("A.DVD"), QByteArray("riga\nnuova.dvd"), QByteArray("non\xFFutf8.dvd"),
          QByteArray("città.dvd"), QByteArray("barra\\.dvd"), QByteArray("nota.txt")}) {
        // The raw open() call takes the bytes as they are, which a QString path could not carry
        // for the invalid name.
        const int d = ::open((base + nome).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(d >= 0);
        ::close(d);
    }
    // A folder named like a collection, a link to b.dvd, a link leading nowhere and a named pipe:
    // only the link to a regular file is expected in the listing, and nota.txt is left out by its
    // extension.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cartella.dvd")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("b.dvd")), dir.filePath(QStringLiteral("collegata.dvd"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nessuno")), dir.filePath(QStringLiteral("rotta.dvd"))));
    QCOMPARE(::mkfifo((base + "canale.dvd").constData(), 0600), 0);
    const Esito e = esegui({"list", dir.path()});
    QCOMPARE(e.codice, 0);
    // Sorted by name with "A.DVD" first; the extension matches regardless of case; a backslash is
    // doubled, the invalid byte is written as \xFF and the newline as \x0A, so each name stays on
    // one line.
    QCOMPARE(e.out, QByteArray("A.DVD\nb.dvd\nbarra\\\\.dvd\ncittà.dvd\ncollegata.dvd\nnon\\xFFutf8.dvd\n"
                               "riga\\x0Anuova.dvd\n"));
    QVERIFY(e.err.isEmpty());
    // Qt cannot name that file to remove it.
    QCOMPARE(::unlink((base + "non\xFFutf8.dvd").constData()), 0);
#else
    QSKIP("names here are always valid text");
#endif
}

void TestTool::nomeNonUtf8Rifiutato_data() {
    QTest::addColumn<QByteArray>("comando"); // "%" stands for the Latin-1 name
    // sample creates the Latin-1 name, show and check read it, export writes to it from b.dvd.
    QTest::newRow("sample crea") << QByteArray("sample % 3");
    QTest::newRow("show legge") << QByteArray("show %");
    QTest::newRow("check legge") << QByteArray("check %");
    QTest::newRow("export scrive") << QByteArray("export b.dvd %");
}

// A name another system wrote (Latin-1 "café" on a UTF-8 disk) is refused, never taken for the file Qt would
// read it as ("caf\xEF\xBF\xBD.dvd"): nothing is read or written under either name.
void TestTool::nomeNonUtf8Rifiutato() {
#ifdef Q_OS_UNIX
    QFETCH(QByteArray, comando);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    // b.dvd is the source of the export row.
    QCOMPARE(esegui({"sample", dir.filePath("b.dvd"), "2"}).codice, 0);
    const QByteArray latino = "caf\xE9.dvd";
    const int d = ::open((base + latino).constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(d >= 0);
    ::close(d);
    // Files present before the run; none may be added under either name.
    const QStringList prima = QDir(dir.path()).entryList(QDir::Files);
    // Through the shell, which hands the bytes over as they are.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // With sh -c the word after the script becomes $0, here CINARCA_TOOL; printf's octal 351 is
    // the same byte as the \xE9 in latino, so the tool receives exactly that file's name.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("\"$0\" %1")
                 .arg(QString::fromLatin1(comando).replace(u'%', QStringLiteral("\"$(printf 'caf\\351.dvd')\""))),
             QStringLiteral(CINARCA_TOOL)});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    // The refusal names the cause, not a missing file.
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("non è testo UTF-8")),
             qPrintable(comando));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), prima);
    struct stat s {};
    QCOMPARE(::stat((base + latino).constData(), &s), 0);
    // The Latin-1 file keeps zero bytes: it was not written to.
    QCOMPARE(s.st_size, 0);
    // Qt cannot name that file to remove it.
    QCOMPARE(::unlink((base + latino).constData()), 0);
#else
    QSKIP("names here are always valid text");
#endif
}

void TestTool::importaCopiaERipristina() {
    QVERIFY(QDir(m_dir.path()).mkpath("imp/dentro"));
    const QString f = percorso("imp/Film.dvd");
    const QString csv = percorso("imp/elenco.csv");
    QFile c(csv);
    QVERIFY(c.open(QIODevice::WriteOnly));
    // Scatola is a column without a field of its own, to be reported, or mapped with --map.
    c.write("Titolo;Regista;Anno;Scatola\nRoma;Fellini;1972;A1\nAmarcord;Fellini;1973;A2\n");
    c.close();
    // A dry run reports what it would import but creates no collection and writes nothing.
    Esito e = esegui({"import", f, csv, "--dry-run"});
    QCOMPARE(e.codice, 0);
    QVERIFY(e.out.contains("Schede importate: 2."));
    QVERIFY(e.err.contains("Scatola"));
    QVERIFY(!QFile::exists(f));
    // --map takes the column into Posizione, which record 2 then shows.
    QCOMPARE(esegui({"import", f, csv, "--map", "Scatola=Posizione"}).codice, 0);
    QVERIFY(esegui({"show", f, "2"}).out.contains("\"Posizione\":\"A2\""));
    // Rows 2 and 3 count the header as row 1; with --skip-duplicates both films are left out and
    // the collection keeps 2 records.
    e = esegui({"import", f, csv, "--format", "csv", "--skip-duplicates"});
    QVERIFY2(e.out.contains("Film già presenti nella collezione: 2 (saltati)."), e.out.constData());
    // Each film left out is named on standard error.
    QVERIFY2(e.err.contains("Riga 2: «Roma» (Fellini, 1972) già presente nella collezione: saltata."),
             e.err.constData());
    QVERIFY2(e.err.contains("Riga 3: «Amarcord» (Fellini, 1973) già presente nella collezione: saltata."),
             e.err.constData());
    // The two earlier records take positions 1 and 2, so the fixture's film lands at 3 and its
    // poster is Film_Foto_3.jpg.
    QCOMPARE(esegui({"import", f, QStringLiteral(CINARCA_TEST_DATA "/importazione/video.tc")}).codice, 0);
    QVERIFY(QFile::exists(percorso("imp/Collezione_DVD/Film_Foto_3.jpg")));

    QCOMPARE(esegui({"backup", f, percorso("imp/copia.zip")}).codice, 0);
    // The restore writes the collection under the new name Ripresa in the folder given with
    // --into, and renames its posters to match.
    e = esegui({"restore", percorso("imp/copia.zip"), "Ripresa", "--into", percorso("imp/dentro")});
    QCOMPARE(e.codice, 0);
    QFile a(f), b(percorso("imp/dentro/Ripresa.dvd"));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Restored bytes equal the original collection's.
    QCOMPARE(b.readAll(), a.readAll());
    QVERIFY(QFile::exists(percorso("imp/dentro/Collezione_DVD/Ripresa_Foto_3.jpg")));
    // A second restore under the same name is refused, unless asked to replace.
    e = esegui({"restore", percorso("imp/copia.zip"), "Ripresa", "--into", percorso("imp/dentro")});
    // Refused with exit 1 while a Ripresa collection exists; --replace allows it.
    QCOMPARE(e.codice, 1);
    QVERIFY(e.err.contains("esiste già"));
    QCOMPARE(
        esegui({"restore", percorso("imp/copia.zip"), "Ripresa", "--into", percorso("imp/dentro"), "--replace"}).codice,
        0);
}

void TestTool::importaUsoErrato_data() {
    QTest::addColumn<QStringList>("argomenti");
    QTest::addColumn<int>("codice");
    // Exit 2 is a wrong use of the command line; exit 1 is an input file that cannot be read.
    QTest::newRow("manca l'ingresso") << QStringList{"import", "x.dvd"} << 2;
    QTest::newRow("formato sconosciuto") << QStringList{"import", "x.dvd", "y.csv", "--format", "ods"} << 2;
    QTest::newRow("campo sconosciuto") << QStringList{"import", "x.dvd", "y.csv", "--map", "A=Nessuno"} << 2;
    QTest::newRow("ingresso mancante") << QStringList{"import", "x.dvd", "non-esiste.csv"} << 1;
    QTest::newRow("copia senza uscita") << QStringList{"backup", "x.dvd"} << 2;
    QTest::newRow("ripristino senza zip") << QStringList{"restore"} << 2;
}

void TestTool::importaUsoErrato() {
    QFETCH(QStringList, argomenti);
    const Esito e = esegui(argomenti);
    QTEST(e.codice, "codice");
    // Every case says something on stderr.
    QVERIFY(!e.err.isEmpty());
}

void TestTool::importaConLocandinaNonScritta() {
    // A poster that cannot be written (a folder stands where it goes) fails the whole import: exit 1, one line,
    // and the collection and its posters as they were.
    QTemporaryDir cartella;
    // 3 films with posters 1 to 3; the 5 imported films would take posters 4 to 8.
    QVERIFY(filmConLocandine(cartella.path(), 3));
    const QString fonte = gcstarConLocandine(cartella.filePath(QStringLiteral("fonte")), 5);
    QVERIFY(!fonte.isEmpty());
    const QString f = cartella.filePath(QStringLiteral("Film.dvd"));
    // A folder at poster 6 blocks the third imported film's poster.
    QVERIFY(QDir().mkpath(cartella.filePath(QStringLiteral("Collezione_DVD/Film_Foto_6.jpg"))));
    const QByteArray prima = leggi(f);
    // Only files are listed, so the blocking folder is left out of both listings.
    const QStringList locandine = QDir(cartella.filePath(QStringLiteral("Collezione_DVD"))).entryList(QDir::Files);
    const Esito e = esegui({"import", f, fonte});
    QCOMPARE(e.codice, 1);
    // One line that says no record was added and names the blocked poster.
    QVERIFY2(e.err.startsWith("cinarca-tool: Importazione non riuscita, nessuna scheda è stata aggiunta") &&
                 e.err.contains("Film_Foto_6.jpg è una cartella") && e.err.count('\n') == 1,
             e.err.constData());
    QVERIFY(e.out.isEmpty());
    QCOMPARE(leggi(f), prima);
    QCOMPARE(QDir(cartella.filePath(QStringLiteral("Collezione_DVD"))).entryList(QDir::Files), locandine);
    bool accoppiate = false;
    // The 3 original titles, each still with its own poster.
    QCOMPARE(titoliConLocandine(cartella.path(), &accoppiate).size(), 3);
    QVERIFY(accoppiate);
    // Nothing named after the collection with an extra suffix, such as a journal or a staged file,
    // is left behind; Hidden is included to catch dot files.
    QCOMPARE(QDir(cartella.path()).entryList({QStringLiteral("Film.dvd.*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestTool::eliminaMentreSiImporta() {
    // A deletion asked for while an import is putting its posters in place waits for it (or is refused as busy):
    // it never moves posters under the import, so every poster stays with its film.
    constexpr int kImportate = 1000;
    QTemporaryDir cartella;
    QVERIFY(filmConLocandine(cartella.path(), 5));
    const QString fonte = gcstarConLocandine(cartella.filePath(QStringLiteral("fonte")), kImportate);
    QVERIFY(!fonte.isEmpty());
    const QString f = cartella.filePath(QStringLiteral("Film.dvd"));
    QProcess importazione;
    importazione.start(QStringLiteral(CINARCA_TOOL), {"import", f, fonte});
    // The journal is there from the moment the import holds the collection to its end.
    bool vista = false;
    // waitForFinished(1) polls every millisecond and stops early should the import end, which the
    // check below reports.
    while (!vista && !importazione.waitForFinished(1))
        vista = QFileInfo::exists(f + QStringLiteral(".giornale"));
    QVERIFY2(vista, "l'importazione è finita prima che la si vedesse al lavoro");
    // --title makes the deletion refuse any record at position 1 that is not "film 1".
    const Esito eliminazione = esegui({"delete", f, "1", "--title", "film 1"});
    QVERIFY(importazione.waitForFinished(60000));
    QCOMPARE(importazione.exitCode(), 0);
    QStringList attesi;
    // Either outcome is accepted, but a success must be silent and a refusal must say the
    // collection is busy.
    if (eliminazione.codice == 0) {
        QVERIFY2(eliminazione.err.isEmpty(), eliminazione.err.constData());
    } else {
        QCOMPARE(eliminazione.codice, 1);
        QVERIFY2(eliminazione.err.contains("in uso da un altro programma"), eliminazione.err.constData());
        // Refused: "film 1" stays first; deleted: the list starts at "film 2", the imported films
        // following in both cases.
        attesi << QStringLiteral("film 1");
    }
    for (int k = 2; k <= 5; ++k)
        attesi << QStringLiteral("film %1").arg(k);
    for (int k = 1; k <= kImportate; ++k)
        attesi << QStringLiteral("importato %1").arg(k);
    bool accoppiate = false;
    QCOMPARE(titoliConLocandine(cartella.path(), &accoppiate), attesi);
    QVERIFY(accoppiate);
    // One poster file per record: none left over, none missing.
    QCOMPARE(QDir(cartella.filePath(QStringLiteral("Collezione_DVD"))).entryList(QDir::Files).size(), attesi.size());
}

void TestTool::eliminaPerTitolo_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("errore");
    QTest::addColumn<QStringList>("titoli");
    // Deleting record 2 of 3 with no title check leaves films 1 and 3.
    QTest::newRow("senza titolo") << QStringList{"2"} << 0 << "" << QStringList{"film 1", "film 3"};
    QTest::newRow("titolo giusto") << QStringList{"2", "--title", "film 2"} << 0 << ""
                                   << QStringList{"film 1", "film 3"};
    // --title may come before the position.
    QTest::newRow("titolo prima del numero")
        << QStringList{"--title", "film 3", "3"} << 0 << "" << QStringList{"film 1", "film 2"};
    QTest::newRow("titolo di un altro film")
        << QStringList{"2", "--title", "film 3"} << 1
        << "cinarca-tool: la scheda 2 è «film 2», non «film 3»: nessuna scheda è stata eliminata\n"
        << QStringList{"film 1", "film 2", "film 3"};
    // The title must match exactly, case included.
    QTest::newRow("titolo solo simile") << QStringList{"2", "--title", "Film 2"} << 1
                                        << "cinarca-tool: la scheda 2 è «film 2», non «Film 2»: nessuna scheda è "
                                           "stata eliminata\n"
                                        << QStringList{"film 1", "film 2", "film 3"};
    // --title without a text is a wrong use, exit 2.
    QTest::newRow("titolo mancante") << QStringList{"2", "--title"} << 2
                                     << "cinarca-tool: manca il testo dopo --title\n"
                                     << QStringList{"film 1", "film 2", "film 3"};
    // A position past the end is refused with the count of records, 3.
    QTest::newRow("scheda che non c'è") << QStringList{"4", "--title", "film 4"} << 1
                                        << "cinarca-tool: la scheda 4 non esiste: l'archivio ne contiene 3\n"
                                        << QStringList{"film 1", "film 2", "film 3"};
}

void TestTool::eliminaPerTitolo() {
    // With --title a script deletes a film, not a position: a record that is not that film is left alone.
    QFETCH(QStringList, opzioni);
    QFETCH(QStringList, titoli);
    QTemporaryDir cartella;
    QVERIFY(filmConLocandine(cartella.path(), 3));
    // Every row starts from 3 films with their posters in a new folder.
    const Esito e = esegui(QStringList{"delete", cartella.filePath(QStringLiteral("Film.dvd"))} + opzioni);
    // QTEST compares with the row's value of the same name.
    QTEST(e.codice, "codice");
    QTEST(QString::fromUtf8(e.err), "errore");
    QVERIFY(e.out.isEmpty());
    bool accoppiate = false;
    // What remains must still pair each record with its own poster.
    QCOMPARE(titoliConLocandine(cartella.path(), &accoppiate), titoli);
    QVERIFY(accoppiate);
}

void TestTool::eliminaLaSchedaSpostata() {
#ifndef Q_OS_LINUX
    QSKIP("needs /proc to see the tool waiting");
#else
    // The tool reads record 3 ("film 3"), then waits for the lock this test holds; meanwhile record 1 is deleted
    // as another program would. The tool then deletes "film 3" at its new place, 2, never "film 4" now at 3.
    QTemporaryDir cartella;
    QVERIFY(filmConLocandine(cartella.path(), 5));
    const QString f = cartella.filePath(QStringLiteral("Film.dvd"));
    // Holding the tool's lock file makes the deletion wait after it has read the record.
    QLockFile altro(ArchivioDVD::percorsoBlocco(f));
    QVERIFY(altro.tryLock());
    QProcess eliminazione;
    eliminazione.start(QStringLiteral(CINARCA_TOOL), {"delete", f, "3"});
    QVERIFY(eliminazione.waitForStarted());
    // Once the tool has the collection open it has read the record, within moments, and waits for the lock.
    const QString descrittori = QStringLiteral("/proc/%1/fd").arg(eliminazione.processId());
    const auto aperta = [&] {
        for (const QFileInfo &d :
             QDir(descrittori).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (d.symLinkTarget() == QFileInfo(f).canonicalFilePath())
                return true;
        return false;
    };
    QElapsedTimer attesa;
    attesa.start();
    // Polls for up to 4 s, stopping early should the tool exit.
    while (!aperta() && eliminazione.state() == QProcess::Running && attesa.elapsed() < 4000)
        QThread::msleep(1);
    QVERIFY(aperta());
    // 500 ms more for the tool to read record 3 and reach the lock; it must still be running.
    QThread::msleep(500);
    QCOMPARE(eliminazione.state(), QProcess::Running);
    // Record 1 and its poster out, the others moved up with theirs: a new file renamed over the old.
    QByteArray dati = leggi(f);
    // The new file lacks the first record, so records 2 to 5 move to positions 1 to 4.
    dati.remove(0, kDimensioneScheda);
    const QString nuovo = f + QStringLiteral(".nuovo");
    {
        QFile n(nuovo);
        QVERIFY(n.open(QIODevice::WriteOnly) && n.write(dati) == dati.size());
    }
    const QString foto = cartella.filePath(QStringLiteral("Collezione_DVD/Film_Foto_%1.jpg"));
    // Poster 1 goes, and posters 2 to 5 are renamed down one so each stays with its film.
    QVERIFY(QFile::remove(foto.arg(1)));
    for (int k = 2; k <= 5; ++k)
        QVERIFY(QFile::rename(foto.arg(k), foto.arg(k - 1)));
    // std::rename replaces the existing collection in one step, where QFile::rename refuses a
    // target that exists.
    QVERIFY(std::rename(QFile::encodeName(nuovo).constData(), QFile::encodeName(f).constData()) == 0);
    altro.unlock();
    QVERIFY(eliminazione.waitForFinished(30000));
    QCOMPARE(eliminazione.exitCode(), 0);
    // The tool finds "film 3" at position 2 and reports the move on stderr.
    QCOMPARE(QString::fromUtf8(eliminazione.readAllStandardError()),
             QStringLiteral("cinarca-tool: la scheda 3 era passata alla posizione 2 ed è stata eliminata lì\n"));
    bool accoppiate = false;
    // "film 3" is gone and "film 4", now at position 3, remains.
    QCOMPARE(titoliConLocandine(cartella.path(), &accoppiate), (QStringList{"film 2", "film 4", "film 5"}));
    QVERIFY(accoppiate);
#endif
}

void TestTool::cartellaSistemataDaOgniComando_data() {
    QTest::addColumn<QStringList>("argomenti");
    QTest::addColumn<QByteArray>("ingresso");
    // FILE stands for the collection, OUT for a file beside it.
    QTest::newRow("show") << QStringList{"show", "FILE", "1"} << QByteArray();
    QTest::newRow("search") << QStringList{"search", "FILE", "--count"} << QByteArray();
    QTest::newRow("list-records") << QStringList{"list-records", "FILE"} << QByteArray();
    QTest::newRow("export") << QStringList{"export", "FILE", "OUT.xls"} << QByteArray();
    QTest::newRow("check") << QStringList{"check", "FILE"} << QByteArray();
    QTest::newRow("add") << QStringList{"add", "FILE"} << QByteArray("{\"Titolo\":\"aggiunto\"}\n");
    QTest::newRow("sample") << QStringList{"sample", "FILE", "1"} << QByteArray();
    QTest::newRow("import") << QStringList{"import", "FILE", "OUT.csv"} << QByteArray();
    QTest::newRow("delete") << QStringList{"delete", "FILE", "1"} << QByteArray();
    QTest::newRow("sheet") << QStringList{"sheet", "FILE", "1", "OUT.pdf"} << QByteArray();
    QTest::newRow("summary") << QStringList{"summary", "FILE", "OUT.pdf"} << QByteArray();
}

void TestTool::cartellaSistemataDaOgniComando() {
    // Before it works on its collection, a command settles what killed writers left in the folder, also for other
    // collections: a replacement killed while its files were staged is undone, its staging folder removed; a
    // journal that belongs to another file is set aside, and the command says so on stderr.
    QFETCH(QStringList, argomenti);
    QFETCH(QByteArray, ingresso);
    QTemporaryDir cartella;
    // 2 films with posters, and a CSV beside them for the import row.
    QVERIFY(filmConLocandine(cartella.path(), 2));
    {
        QFile csv(cartella.filePath(QStringLiteral("OUT.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("Titolo\nimportato\n") > 0);
    }
    const QString altra = cartella.filePath(QStringLiteral("Altra.dvd"));
    QVERIFY(QFile::copy(cartella.filePath(QStringLiteral("Film.dvd")), altra));
    Giornale::Accodamento a;
    // The Altra.dvd journal describes an append to 10 records with values that do not match the
    // copy, which holds 2.
    a.lunghezza = 10 * kDimensioneScheda;
    a.schede = 1;
    a.impronta = {a.lunghezza, "diverso", "diverso"};
    Giornale::scrivi(altra, a);
    const QString nuova = cartella.filePath(QStringLiteral("Nuova.dvd"));
    // A Sostituzione journal for Nuova.dvd, which does not exist, with a staging folder holding
    // one staged file.
    Giornale::Sostituzione s;
    s.appoggio = QStringLiteral("Nuova.dvd.cinarca-appoggio");
    Giornale::scrivi(nuova, s);
    QVERIFY(QDir().mkpath(Giornale::percorsoAppoggio(nuova)));
    {
        QFile messo(Giornale::percorsoAppoggio(nuova) + QStringLiteral("/1.jpg"));
        QVERIFY(messo.open(QIODevice::WriteOnly) && messo.write("x") == 1);
    }
    // "FILE" becomes Film.dvd and "OUT..." a file beside it.
    for (QString &arg : argomenti) {
        if (arg == QLatin1String("FILE"))
            arg = cartella.filePath(QStringLiteral("Film.dvd"));
        else if (arg.startsWith(QLatin1String("OUT")))
            arg = cartella.filePath(arg);
    }
    const Esito e = esegui(argomenti, ingresso);
    // The leftovers of other collections never make the command itself fail.
    QVERIFY2(e.codice == 0, e.err.constData());
    QVERIFY2(e.err.startsWith("cinarca-tool: Il giornale di un'operazione interrotta non corrisponde più alla "
                              "collezione " +
                              QFile::encodeName(altra)),
             e.err.constData());
    QVERIFY(!QFile::exists(Giornale::percorso(altra)));
    // The mismatching journal is renamed with a scartato- suffix, not deleted.
    QCOMPARE(QDir(cartella.path()).entryList({QStringLiteral("Altra.dvd.giornale.scartato-*")}).size(), 1);
    QVERIFY(!QFile::exists(Giornale::percorso(nuova)));
    QVERIFY(!QFileInfo::exists(Giornale::percorsoAppoggio(nuova)));
    // Undoing the replacement removes its journal and staging folder and creates no Nuova.dvd.
    QVERIFY(!QFile::exists(nuova));
}

void TestTool::elencoDelleSchede_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::addColumn<QStringList>("titoli");
    QTest::newRow("in ordine di posizione")
        << QStringList{} << QStringList{"Il Gattopardo", "Amarcord", "L'avventura", "Città aperta"};
    QTest::newRow("titoli senza articolo")
        << QStringList{"--sort", "Titolo"} << QStringList{"Amarcord", "L'avventura", "Città aperta", "Il Gattopardo"};
    QTest::newRow("anni dal più recente")
        << QStringList{"--sort", "-anno"} << QStringList{"Amarcord", "Il Gattopardo", "L'avventura", "Città aperta"};
    // "CITTA" matches "Città": the filter ignores case and accents.
    QTest::newRow("filtro senza accenti") << QStringList{"--filter", "CITTA"} << QStringList{"Città aperta"};
    // Durations are read as minutes whatever their form: 123, then 2 h 23 = 143, then 3 h 05 =
    // 185, and the record with no duration last; "a" occurs in all four titles.
    QTest::newRow("filtro e ordine") << QStringList{"--filter", "a", "--sort", "Durata"}
                                     << QStringList{"Amarcord", "L'avventura", "Il Gattopardo", "Città aperta"};
    // No match prints only the header.
    QTest::newRow("nessuna") << QStringList{"--filter", "xyz"} << QStringList{};
}

void TestTool::elencoDelleSchede() {
    QFETCH(QStringList, opzioni);
    QFETCH(QStringList, titoli);
    const QString f = percorso("elenco.dvd");
    QFile::remove(f);
    QFile(f).open(QIODevice::WriteOnly);
    QCOMPARE(esegui({"add", f}, "{\"Titolo\":\"Il Gattopardo\",\"Regista\":\"Luchino Visconti\",\"Anno\":\"1963\","
                                "\"Durata\":\"3h 05'\"}\n"
                                "{\"Titolo\":\"Amarcord\",\"Regista\":\"Federico Fellini\",\"Anno\":\"1973\","
                                "\"Durata\":\"123\"}\n"
                                "{\"Titolo\":\"L'avventura\",\"Regista\":\"Michelangelo Antonioni\",\"Anno\":\"1960\","
                                "\"Durata\":\"2 ore e 23 minuti\",\"Genere\":\"dramma\\tstorico\"}\n"
                                "{\"Titolo\":\"Città aperta\",\"Regista\":\"Roberto Rossellini\",\"Anno\":\"1945\"}\n")
                 .codice,
             0);
    const Esito e = esegui(QStringList{"list-records", f} + opzioni);
    QCOMPARE(e.codice, 0);
    QVERIFY(e.err.isEmpty());
    QStringList righe = QString::fromUtf8(e.out).split(u'\n');
    // The output ends with a newline, leaving an empty last piece.
    QCOMPARE(righe.takeLast(), QString());
    // The header names the 10 columns; every row must have exactly 10 cells.
    QCOMPARE(righe.takeFirst(),
             QStringLiteral("N.\tTitolo DVD\tRegista\tAnno produzione\tGenere\tProtagonista\tNazione\t"
                            "Durata\tPosizione su scaffale\tCodice su etichetta"));
    QStringList visti;
    for (const QString &r : righe) {
        const QStringList celle = r.split(u'\t');
        QCOMPARE(celle.size(), 10);
        visti.append(celle[1]);
    }
    QCOMPARE(visti, titoli);
    if (opzioni.isEmpty()) {
        // Row 2 keeps its duration as typed, "123", and leaves the fields it lacks empty.
        QCOMPARE(righe[1], QStringLiteral("2\tAmarcord\tFederico Fellini\t1973\t\t\t\t123\t\t"));
        // A tab inside a field does not start a column.
        QCOMPARE(righe[2], QStringLiteral("3\tL'avventura\tMichelangelo Antonioni\t1960\tdramma storico\t\t\t2 ore e "
                                          "23 minuti\t\t"));
    }
}

void TestTool::elencoGrande_data() {
    QTest::addColumn<QStringList>("opzioni");
    QTest::newRow("per regista") << QStringList{"--sort", "Regista"};
    QTest::newRow("per titolo al contrario") << QStringList{"--sort", "-Titolo"};
    QTest::newRow("per anno, filtrate") << QStringList{"--sort", "Anno", "--filter", "fellini"};
}

void TestTool::elencoGrande() {
    // A collection large enough to be read in two halves at once gives the order and the filter of the rules,
    // computed here from every record's texts.
    QFETCH(QStringList, opzioni);
    const QString f = percorso("grande.dvd");
    QFile::remove(f);
    // 20000 generated records with seed 7, the same collection on every row.
    QCOMPARE(esegui({"sample", f, "20000", "--seed", "7"}).codice, 0);
    // opzioni[1] is the sort field, a leading "-" asking descending order; opzioni[3] is the
    // filter when present.
    const Campo campo = opzioni[1].endsWith(QStringLiteral("Regista"))  ? Campo::Regista
                        : opzioni[1].endsWith(QStringLiteral("Titolo")) ? Campo::Titolo
                                                                        : Campo::Anno;
    const Qt::SortOrder verso = opzioni[1].startsWith(u'-') ? Qt::DescendingOrder : Qt::AscendingOrder;
    const QString filtro = opzioni.size() > 2 ? opzioni[3] : QString();
    QStringList testi;
    Elenco::Pagliaio pagliaio;
    ArchivioDVD a;
    a.apriInLettura(f);
    // Builds the expected result from every record with the same Elenco functions: the texts of
    // the sort field, and a Pagliaio to filter.
    for (qint64 n = 1; n <= a.subContaSchede(); ++n) {
        const VistaScheda v = a.leggiVista(n);
        testi.append(v.campo(campo));
        pagliaio.aggiungi(v);
    }
    // Each record is in when there is no filter; otherwise only the 0-based indices filtra()
    // returns are marked.
    std::vector<char> dentro(std::size_t(testi.size()), filtro.isEmpty() ? 1 : 0);
    for (const qint32 i : pagliaio.filtra(filtro))
        dentro[std::size_t(i)] = 1;
    QStringList attese;
    // Positions are 1-based, so index i is printed as i + 1.
    for (const qint32 i : Elenco::ordine(campo, testi, verso))
        if (dentro[std::size_t(i)])
            attese.append(QString::number(i + 1));
    const Esito e = esegui(QStringList{"list-records", f} + opzioni);
    QCOMPARE(e.codice, 0);
    QStringList righe = QString::fromUtf8(e.out).split(u'\n');
    QCOMPARE(righe.takeLast(), QString());
    // The header line is dropped; only the position column is compared.
    righe.removeFirst();
    QStringList posizioni;
    for (const QString &r : righe)
        posizioni.append(r.section(u'\t', 0, 0));
    // An empty expectation would make the comparison pass without checking anything.
    QVERIFY(!attese.isEmpty());
    QCOMPARE(posizioni, attese);
}

void TestTool::eliminaConLocandine_data() {
    QTest::addColumn<int>("conta");
    QTest::addColumn<int>("eliminata");
    // Deleting the first, a middle, the last and the only record.
    QTest::newRow("prima") << 4 << 1;
    QTest::newRow("in mezzo") << 4 << 2;
    QTest::newRow("ultima") << 4 << 4;
    QTest::newRow("unica") << 1 << 1;
}

void TestTool::eliminaConLocandine() {
    QFETCH(int, conta);
    QFETCH(int, eliminata);
    QTemporaryDir cartella;
    const QString f = cartella.filePath(QStringLiteral("Film.dvd"));
    QFile(f).open(QIODevice::WriteOnly);
    QByteArray lottoFilm;
    for (int k = 1; k <= conta; ++k)
        lottoFilm += QStringLiteral("{\"Titolo\":\"Film %1\",\"File01\":\"allegato%1.pdf\"}\n").arg(k).toUtf8();
    QCOMPARE(esegui({"add", f}, lottoFilm).codice, 0);
    // Each poster holds its film's name, and one attached file of every record.
    const QString foto = cartella.filePath(QStringLiteral("Collezione_DVD/"));
    const QString allegati = cartella.filePath(QStringLiteral("Documenti_Allegati/"));
    QVERIFY(QDir().mkpath(foto) && QDir().mkpath(allegati));
    for (int k = 1; k <= conta; ++k) {
        QFile p(foto + QStringLiteral("Film_Foto_%1.jpg").arg(k));
        // Poster k holds the text "Film k", so its owner can be read back after the deletion.
        QVERIFY(p.open(QIODevice::WriteOnly) && p.write(QStringLiteral("Film %1").arg(k).toUtf8()) > 0);
        QFile a(allegati + QStringLiteral("allegato%1.pdf").arg(k));
        QVERIFY(a.open(QIODevice::WriteOnly));
    }
    const Esito e = esegui({"delete", f, QString::number(eliminata)});
    QCOMPARE(e.codice, 0);
    QVERIFY(e.out.isEmpty() && e.err.isEmpty());
    // One record less: (conta − 1) × 3816 bytes.
    QCOMPARE(QFile(f).size(), qint64(conta - 1) * 3816);
    int posizione = 0;
    // Each remaining film moves to the next position in order, and its poster must follow:
    // deleting 2 of 4 puts "Film 3" and its poster at 2 and "Film 4" at 3.
    for (int k = 1; k <= conta; ++k) {
        if (k == eliminata)
            continue;
        ++posizione;
        const QJsonObject o = QJsonDocument::fromJson(esegui({"show", f, QString::number(posizione)}).out).object();
        QCOMPARE(o.value("Titolo").toString(), QStringLiteral("Film %1").arg(k));
        QCOMPARE(leggi(foto + QStringLiteral("Film_Foto_%1.jpg").arg(posizione)),
                 QStringLiteral("Film %1").arg(k).toUtf8());
    }
    // The highest poster number, conta, no longer exists.
    QVERIFY(!QFile::exists(foto + QStringLiteral("Film_Foto_%1.jpg").arg(conta)));
    // Attached files may be shared: they all stay.
    for (int k = 1; k <= conta; ++k)
        QVERIFY(QFile::exists(allegati + QStringLiteral("allegato%1.pdf").arg(k)));
    // check accepts the collection after the deletion.
    QCOMPARE(esegui({"check", f}).codice, 0);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestTool)
#include "tst_tool.moc"
