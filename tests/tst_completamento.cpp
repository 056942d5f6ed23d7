/*
 * Tests the completion of DVD records from a film source. It checks how a record is matched to a
 * film with a confidence score, which fields a proposal fills, and that a rewrite only touches
 * records still holding the bytes that were read. It also checks that a write failing under a
 * file-size limit leaves the file as it was, and how the command-line tool behaves, including when
 * killed at random. initTestCase builds a local index once from the fixture data. init gives each
 * test a fresh work folder as the program folder. main sets the data folder before any test runs,
 * so the index path and the tool the tests start agree on it.
 */
#include "Archivio.h"
#include "Completamento.h"
#include "CostruzioneIndice.h"
#include "DatiFilmProva.h"
#include "IndiceLocale.h"
#include "LimiteFile.h"
#include "Percorsi.h"
#include "SchedaDVD.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Fonti;
using namespace DatiFilmProva;

namespace {

// Builds a record from up to four text fields; any field not passed is set to an empty string.
SchedaDVD scheda(const QString &titolo, const QString &anno = {}, const QString &regista = {},
                 const QString &originale = {}) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Anno, anno);
    s.setCampo(Campo::Regista, regista);
    s.setCampo(Campo::Originale, originale);
    return s;
}

// Joins the raw fixed-size records into a file image, so record n (counting from 1) starts at byte
// (n-1)*kDimensioneScheda.
QByteArray byteDi(const QList<SchedaDVD> &schede) {
    QByteArray b;
    for (const SchedaDVD &s : schede)
        b.append(s.dati(), kDimensioneScheda);
    return b;
}

// Takes record n, counting from 1, out of a file image: for n=3 it returns the kDimensioneScheda
// bytes that start at 2*kDimensioneScheda.
QByteArray record(const QByteArray &file, qint64 n) {
    return file.mid((n - 1) * kDimensioneScheda, kDimensioneScheda);
}

// A source that answers every search with the same films, for the cases the fixture datasets lack.
class FonteFissa final : public Fonte {
public:
    // Ignores both the query and the limit in cerca, and dettagli returns a proposal carrying only
    // the source name and the id, with no field values.
    explicit FonteFissa(QList<Candidato> c) : m_candidati(std::move(c)) {}
    QString nome() const override { return QStringLiteral("prova"); }
    QList<Candidato> cerca(const QString &, int) const override { return m_candidati; }
    Proposta dettagli(const QString &id) const override { return {QStringLiteral("prova"), id, {}, {}}; }

private:
    QList<Candidato> m_candidati;
};

} // namespace

class TestCompletamento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void abbina_data();
    void abbina();
    void omonimi();
    void completa();
    void scritturaPerIdentita();
    void scritturaFallita();
    void strumento();
    void strumentoUccisoACaso();

private:
    // Lives for the whole test case and holds the fixture data the index is built from.
    QTemporaryDir m_dir;
    // Replaced in init before each test, which destroys the previous temporary folder together
    // with its files.
    std::unique_ptr<QTemporaryDir> m_lavoro;
    // Must be computed after main has set XDG_DATA_HOME, because percorsoIndice resolves the path
    // under it.
    QString m_indice;
    std::unique_ptr<IndiceLocale> m_fonte;
    // The collection file that the tests write into the current work folder.
    QString collezione() const { return m_lavoro->filePath("C.dvd"); }
    // Runs the built tool and waits for it; each optional output is filled only when its pointer
    // is not null.
    QProcess::ExitStatus tool(const QStringList &argomenti, int *codice = nullptr, QByteArray *out = nullptr,
                              QByteArray *err = nullptr);
};

void TestCompletamento::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString dati = m_dir.filePath("dati");
    QVERIFY(QDir().mkpath(dati));
    scriviDati(dati);
    // Where the program and the tool look for it (XDG_DATA_HOME is the test's, set in main).
    m_indice = percorsoIndice();
    // The index is built once here and shared by every test through m_fonte.
    costruisciIndice(dati, m_indice);
    m_fonte = std::make_unique<IndiceLocale>(m_indice);
}

void TestCompletamento::init() {
    m_lavoro = std::make_unique<QTemporaryDir>();
    QVERIFY(m_lavoro->isValid());
    // Points the program folder at this test's work folder, so no file written by one test is seen
    // by the next.
    Percorsi::impostaCartellaProgramma(m_lavoro->path() + u'/');
}

// Each row gives the record's fields and the expected film id and confidence; an empty id with
// confidence 0 means no film was matched.
void TestCompletamento::abbina_data() {
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<QString>("regista");
    QTest::addColumn<QString>("originale");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("fiducia");
    QTest::newRow("titolo italiano e anno") << "Il padrino"
                                            << "1972"
                                            << ""
                                            << ""
                                            << "tt0000001" << 90;
    QTest::newRow("regista per cognome") << "il Padrino"
                                         << ""
                                         << "F. F. Coppola"
                                         << ""
                                         << "tt0000001" << 85;
    QTest::newRow("un altro regista") << "Il padrino"
                                      << ""
                                      << "Sergio Leone"
                                      << ""
                                      << "tt0000001" << 70;
    // A DVD's year a year after the film's: searched again without it.
    QTest::newRow("anno del DVD") << "Amelie"
                                  << "2002 (DVD)"
                                  << ""
                                  << ""
                                  << "tt0000002" << 80;
    QTest::newRow("anno lontano") << "Amelie"
                                  << "1990"
                                  << ""
                                  << ""
                                  << "tt0000002" << 65;
    QTest::newRow("tutte le parole, non il titolo") << "Godfather"
                                                    << "1980"
                                                    << ""
                                                    << ""
                                                    << "tt0000009" << 70;
    // The whole title wins over more votes.
    QTest::newRow("titolo intero, senza anno") << "Godfather"
                                               << ""
                                               << ""
                                               << ""
                                               << "tt0000001" << 75;
    QTest::newRow("solo il titolo originale") << ""
                                              << ""
                                              << ""
                                              << "The Last Emperor"
                                              << "tt0000011" << 75;
    QTest::newRow("due registi, il secondo") << "Cantando sotto la pioggia"
                                             << "1952"
                                             << "Stanley Donen"
                                             << ""
                                             << "tt0000003" << 100;
    QTest::newRow("una parola iniziata") << "Cantando sott"
                                         << ""
                                         << ""
                                         << ""
                                         << "tt0000003" << 30;
    QTest::newRow("nessun film") << "Zorro"
                                 << "1972"
                                 << ""
                                 << ""
                                 << "" << 0;
    QTest::newRow("scheda senza titoli") << ""
                                         << "1972"
                                         << "Coppola"
                                         << ""
                                         << "" << 0;
}

void TestCompletamento::abbina() {
    QFETCH(QString, titolo);
    QFETCH(QString, anno);
    QFETCH(QString, regista);
    QFETCH(QString, originale);
    QFETCH(QString, id);
    QFETCH(int, fiducia);
    const SchedaDVD s = scheda(titolo, anno, regista, originale);
    // Position 7 is arbitrary; it must come back unchanged in the result.
    const Completamento::Abbinamento a = Completamento::abbina(*m_fonte, 7, s.vista());
    QCOMPARE(a.posizione, 7);
    // letta must be the record's exact bytes as read, because a later rewrite compares the file
    // against this copy.
    QCOMPARE(a.letta, QByteArray(s.dati(), kDimensioneScheda));
    // film is empty when nothing matched, so it is compared as an empty string against the rows
    // that expect no film.
    QCOMPARE(a.film ? a.film->id : QString(), id);
    QCOMPARE(a.fiducia, fiducia);
}

void TestCompletamento::omonimi() {
    // Two films of the same title, nothing in the record to tell them apart: below the threshold; the year
    // decides when the record has it.
    Candidato primo{"prova", "1", "Amleto", "Hamlet", 1948, {"Laurence Olivier"}, {}, {}, 0};
    Candidato secondo{"prova", "2", "Amleto", "Hamlet", 1996, {"Kenneth Branagh"}, {}, {}, 0};
    const FonteFissa fonte({primo, secondo});
    // With neither year nor director, the first candidate wins at 50, which is below the default
    // threshold.
    Completamento::Abbinamento a = Completamento::abbina(fonte, 1, scheda("Amleto", "", "", "").vista());
    QCOMPARE(a.film->id, QStringLiteral("1"));
    QCOMPARE(a.fiducia, 50);
    QVERIFY(a.fiducia < Completamento::kSogliaPredefinita);
    a = Completamento::abbina(fonte, 1, scheda("Amleto", "1996", "", "").vista());
    QCOMPARE(a.film->id, QStringLiteral("2"));
    QCOMPARE(a.fiducia, 90);
    a = Completamento::abbina(fonte, 1, scheda("Amleto", "", "Branagh", "").vista());
    QCOMPARE(a.film->id, QStringLiteral("2"));
    QCOMPARE(a.fiducia, 85);
}

void TestCompletamento::completa() {
    SchedaDVD s = scheda("Il padrino", "1972", "Sergio Leone", "");
    s.setCampo(Campo::Note, QStringLiteral("mia"));
    // Position 3 must reappear as riscrittura.n, and letta must reappear as the rewrite's expected
    // old bytes.
    const Completamento::Abbinamento a = Completamento::abbina(*m_fonte, 3, s.vista());
    using Mappatura::Riempimento;
    // Only the empty fields: Regista stays, the others come.
    std::optional<Completamento::Completata> c = Completamento::completa(*m_fonte, a, Riempimento::SoloVuoti);
    QVERIFY(c);
    QCOMPARE(c->riscrittura.n, 3);
    QCOMPARE(c->riscrittura.letta, a.letta);
    const SchedaDVD &dopo = c->riscrittura.scheda;
    QCOMPARE(dopo.campo(Campo::Regista), QStringLiteral("Sergio Leone"));
    QCOMPARE(dopo.campo(Campo::Titolo), QStringLiteral("Il padrino"));
    QCOMPARE(dopo.campo(Campo::Protagonista), QStringLiteral("Marlon Brando"));
    QCOMPARE(dopo.campo(Campo::Originale), QStringLiteral("The Godfather"));
    QCOMPARE(dopo.campo(Campo::Durata), QStringLiteral("175 min."));
    QCOMPARE(dopo.campo(Campo::Note), QStringLiteral("mia"));
    // Regista is missing from this list because the record already had it and SoloVuoti fills only
    // the empty fields.
    QCOMPARE(c->applicato.campi,
             (QList<Campo>{Campo::Protagonista, Campo::Cast, Campo::Genere, Campo::Originale, Campo::Durata}));
    // Every field: Regista too; Titolo and Anno hold the proposal already and do not count.
    c = Completamento::completa(*m_fonte, a, Riempimento::Tutti);
    QCOMPARE(c->riscrittura.scheda.campo(Campo::Regista), QStringLiteral("Francis Ford Coppola"));
    QVERIFY(c->applicato.campi.contains(Campo::Regista));
    QVERIFY(!c->applicato.campi.contains(Campo::Titolo));
    QVERIFY(!c->applicato.campi.contains(Campo::Anno));
    // A record the proposal has nothing to add to, and a record without a film: nothing.
    const Completamento::Abbinamento pieno = Completamento::abbina(*m_fonte, 3, c->riscrittura.scheda.vista());
    QVERIFY(!Completamento::completa(*m_fonte, pieno, Riempimento::Tutti));
    QVERIFY(!Completamento::completa(*m_fonte, Completamento::abbina(*m_fonte, 1, scheda("Zorro").vista()),
                                     Riempimento::Tutti));
    // The store rule's warnings name the record.
    const Completamento::Abbinamento amelie = Completamento::abbina(*m_fonte, 12, scheda("Amelie", "2001").vista());
    c = Completamento::completa(*m_fonte, amelie, Riempimento::SoloVuoti);
    QVERIFY2(c->applicato.avvisi.join('\n').contains("Scheda 12: Nel campo"),
             qPrintable(c->applicato.avvisi.join('\n')));
}

void TestCompletamento::scritturaPerIdentita() {
    // Records found where they were read, moved up by a deletion, changed, held twice, named twice: only the
    // first two are rewritten, every other byte of the file stays.
    QList<SchedaDVD> schede;
    for (const char *t : {"uno", "due", "tre", "quattro", "doppio", "doppio", "sette", "otto"})
        schede.append(scheda(QString::fromLatin1(t)));
    scrivi(collezione(), byteDi(schede));
    const QByteArray letto = leggi(collezione());
    // Builds a rewrite request for record n: the expected old bytes come from the first read, and
    // Note holds the given text.
    const auto nuova = [&](qint64 n, const QString &titolo) {
        SchedaDVD s = SchedaDVD::daByte(record(letto, n).constData());
        s.setCampo(Campo::Note, titolo);
        return ArchivioDVD::Riscrittura{n, record(letto, n), s, {}, false};
    };
    // Traced after the deletion: old record 8 now sits at position 7, and old record 3 at position
    // 2. Record 4 was changed, "doppio" at 6 is identical to 5, and 7 is requested twice, so none
    // of those three is written.
    const QList<ArchivioDVD::Riscrittura> r = {nuova(8, "otto completata"),          nuova(3, "tre completata"),
                                               nuova(4, "quattro cambiata altrove"), nuova(6, "un doppio"),
                                               nuova(7, "sette una volta"),          nuova(7, "sette due volte")};
    // Meanwhile another program deletes the first record and changes the fourth.
    QByteArray altrove = letto.mid(kDimensioneScheda);
    SchedaDVD cambiata = SchedaDVD::daByte(record(letto, 4).constData());
    cambiata.setCampo(Campo::Regista, QStringLiteral("altro programma"));
    altrove.replace(2 * kDimensioneScheda, kDimensioneScheda, QByteArray(cambiata.dati(), kDimensioneScheda));
    scrivi(collezione(), altrove);

    ArchivioDVD archivio;
    archivio.subApriArchivio(collezione());
    const QList<qint64> dove = archivio.scriviMolteSeUguali(r);
    archivio.subChiudiArchivio();
    // Each entry is the position where its request was written, or 0 when it was not written.
    QCOMPARE(dove, (QList<qint64>{7, 2, 0, 0, 0, 0}));
    QByteArray attesa = altrove;
    // Offsets 6 and 1 are the 0-based forms of positions 7 and 2.
    attesa.replace(6 * kDimensioneScheda, kDimensioneScheda, QByteArray(r[0].scheda.dati(), kDimensioneScheda));
    attesa.replace(1 * kDimensioneScheda, kDimensioneScheda, QByteArray(r[1].scheda.dati(), kDimensioneScheda));
    QCOMPARE(leggi(collezione()), attesa);

    // None found: the file is not even rewritten.
    const auto identita = QFileInfo(collezione()).lastModified();
    archivio.subApriArchivio(collezione());
    QCOMPARE(archivio.scriviMolteSeUguali({nuova(4, "ancora")}), QList<qint64>{0});
    archivio.subChiudiArchivio();
    QCOMPARE(QFileInfo(collezione()).lastModified(), identita);
    QCOMPARE(QDir(m_lavoro->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"C.dvd"});
}

void TestCompletamento::scritturaFallita() {
    if (!LimiteFile::disponibile())
        QSKIP("needs a file-size limit");
    // The disk fills half-way through the new file: nothing changed, nothing left beside it.
    QList<SchedaDVD> schede;
    // Three hundred records make the file large enough that half its size falls well inside the
    // new copy.
    for (int i = 0; i < 300; ++i)
        schede.append(scheda(QStringLiteral("film %1").arg(i)));
    scrivi(collezione(), byteDi(schede));
    const QByteArray prima = leggi(collezione());
    SchedaDVD s = schede[250];
    s.setCampo(Campo::Note, QStringLiteral("completata"));
    ArchivioDVD archivio;
    archivio.subApriArchivio(collezione());
    {
        // The limit is held only inside this block, at half the file's size, so writing the full
        // new file must fail partway.
        const LimiteFile limite(prima.size() / 2);
        QVERIFY_THROWS_EXCEPTION(
            ErroreAccesso,
            archivio.scriviMolteSeUguali({{251, QByteArray(schede[250].dati(), kDimensioneScheda), s, {}, false}}));
    }
    archivio.subChiudiArchivio();
    // After the failure the original bytes are intact and no partial file is left in the folder.
    QCOMPARE(leggi(collezione()), prima);
    QCOMPARE(QDir(m_lavoro->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"C.dvd"});
}

QProcess::ExitStatus TestCompletamento::tool(const QStringList &argomenti, int *codice, QByteArray *out,
                                             QByteArray *err) {
    QProcess p;
    // CINARCA_TOOL is a macro defined at build time, naming the tool to run; the wait is at most
    // 120 seconds.
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    p.waitForFinished(120000);
    if (codice)
        *codice = p.exitCode();
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    // The exit status tells a crash apart from a normal exit; the exit code is reported separately
    // through codice.
    return p.exitStatus();
}

void TestCompletamento::strumento() {
    QList<SchedaDVD> schede = {scheda("Il padrino", "1972"), scheda("Amelie"), scheda("Zorro"),
                               scheda("Il padrino", "", "Sergio Leone")};
    scrivi(collezione(), byteDi(schede));
    const QByteArray prima = leggi(collezione());
    int codice = -1;
    QByteArray out, err;
    // A dry run writes nothing and says what it would do.
    QCOMPARE(tool({"complete", collezione(), "--dry-run", "--min-confidence", "80"}, &codice, &out, &err),
             QProcess::NormalExit);
    QCOMPARE(codice, 0);
    QCOMPARE(leggi(collezione()), prima);
    QList<QByteArray> righe = out.trimmed().split('\n');
    QCOMPARE(righe.size(), 4);
    const auto campo = [&](int riga, const char *chiave) {
        // Reads a key as a string, so a number such as fiducia compares as "90".
        return QJsonDocument::fromJson(righe[riga]).object().value(QLatin1String(chiave)).toVariant().toString();
    };
    QCOMPARE(campo(0, "esito"), QStringLiteral("da completare"));
    QCOMPARE(campo(0, "id"), QStringLiteral("tt0000001"));
    QCOMPARE(campo(0, "fiducia"), QStringLiteral("90"));
    // Regista comes first in the list because the record has no director.
    QVERIFY(righe[0].contains("\"campi\":[\"Regista\",\"Protagonista\""));
    QCOMPARE(campo(1, "esito"), QStringLiteral("sotto la soglia"));
    QCOMPARE(campo(2, "esito"), QStringLiteral("nessun film"));
    // The last record names a different director, which the abbina rows score at 70, below 80.
    QCOMPARE(campo(3, "esito"), QStringLiteral("sotto la soglia"));
    QVERIFY2(err.contains("schede da completare: 1; sotto la fiducia minima 80: 2; senza film trovato: 1"),
             err.constData());

    // Every field of the ones at or above 70.
    QCOMPARE(tool({"complete", collezione(), "--all-fields"}, &codice, &out, &err), QProcess::NormalExit);
    QCOMPARE(codice, 0);
    const QByteArray dopo = leggi(collezione());
    QCOMPARE(dopo.size(), prima.size());
    QCOMPARE(record(dopo, 3), record(prima, 3));
    QCOMPARE(SchedaDVD::daByte(record(dopo, 2).constData()).campo(Campo::Regista),
             QStringLiteral("Jean-Pierre Jeunet"));
    QCOMPARE(SchedaDVD::daByte(record(dopo, 4).constData()).campo(Campo::Regista),
             QStringLiteral("Francis Ford Coppola"));
    QVERIFY2(err.contains("schede completate: 3"), err.constData());

    // Usage errors exit with code 2: a missing file argument, a confidence above 100, or an
    // unknown option.
    for (const QStringList &sbagliato :
         {QStringList{"complete"}, QStringList{"complete", collezione(), "--min-confidence", "101"},
          QStringList{"complete", collezione(), "--boh"}}) {
        QCOMPARE(tool(sbagliato, &codice), QProcess::NormalExit);
        QCOMPARE(codice, 2);
    }
    // A missing collection gives exit code 1, and the tool must not create the file.
    QCOMPARE(tool({"complete", m_lavoro->filePath("manca.dvd")}, &codice), QProcess::NormalExit);
    QCOMPARE(codice, 1);
    QVERIFY(!QFile::exists(m_lavoro->filePath("manca.dvd")));
}

void TestCompletamento::strumentoUccisoACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // kill -9 at random instants of a completion of 3,000 records: the file is always the one before or the one
    // after, never a mix, and the next command finds it whole.
    QList<SchedaDVD> schede;
    // The records alternate between two titles with years that match the index, so every record
    // gets completed.
    for (int i = 0; i < 3000; ++i)
        schede.append(
            scheda(QString::fromLatin1(i % 2 ? "Il padrino" : "Amelie"), QString::fromLatin1(i % 2 ? "1972" : "2001")));
    const QByteArray prima = byteDi(schede);
    scrivi(collezione(), prima);
    QElapsedTimer orologio;
    orologio.start();
    // One uninterrupted run gives both the duration that bounds the kill times and the "after"
    // content to compare against.
    QCOMPARE(tool({"complete", collezione()}), QProcess::NormalExit);
    // At least 20 ms, so neither random range below is empty.
    const qint64 durata = std::max<qint64>(orologio.elapsed(), 20);
    const QByteArray dopo = leggi(collezione());
    QVERIFY(dopo != prima);
    int interi[2] = {0, 0};
    for (int giro = 0; giro < 16; ++giro) {
        scrivi(collezione(), prima);
        QProcess p;
        p.start(QStringLiteral(CINARCA_TOOL), {"complete", collezione()});
        QVERIFY(p.waitForStarted());
        // Half the kills aimed at the last fifth, where the new file is written and put in place.
        const qint64 quando = giro % 2 ? QRandomGenerator::global()->bounded(durata)
                                       : durata * 4 / 5 + QRandomGenerator::global()->bounded(durata / 5 + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(quando));
        // kill sends SIGKILL on Unix, so the tool gets no chance to clean up.
        p.kill();
        p.waitForFinished();
        const QByteArray ora = leggi(collezione());
        QVERIFY2(ora == prima || ora == dopo, qPrintable(QStringLiteral("giro %1").arg(giro)));
        // Indexing by the comparison puts rounds that left the old file in interi[0] and rounds
        // that left the new file in interi[1].
        ++interi[ora == dopo];
        int codice = -1;
        // After every kill, the check command must still find the file whole.
        QCOMPARE(tool({"check", collezione()}, &codice), QProcess::NormalExit);
        QCOMPARE(codice, 0);
    }
    qInfo("prima: %d, dopo: %d", interi[0], interi[1]);
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The program's own name and a data folder of the test's, for the index and for the tool it starts.
    QCoreApplication::setApplicationName(QStringLiteral("Cinarca"));
    QTemporaryDir dati;
    // Set before qExec, so both percorsoIndice in initTestCase and the tool processes, which
    // inherit the environment, use this temporary folder.
    qputenv("XDG_DATA_HOME", dati.path().toUtf8());
    TestCompletamento t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_completamento.moc"
