/*
 * Exercises the import of film lists (CSV in several dialects, the HTML table the program's own
 * export writes, Tellico and GCstar files) into .dvd archives, and the save and restore of backup
 * copies. Every test runs in a fresh temporary folder made by init, which also points the program
 * folder at it and sets a 1 MiB line limit, so posters and attachments land where the test can
 * look at them. Files are written with scrivi or taken from the fixture folder through dati,
 * imported, then read back record by record with tutte and compared field by field or byte by
 * byte. Hostile inputs are checked both for the word in the refusal and for nothing having been
 * written: no archive, no photo folder, nothing above the program folder. Data-driven cases pair
 * an X_data slot that fills QTest rows with a slot X that fetches them.
 */
#include "Archivio.h"
#include "Catalogo.h"
#include "CopiaSicurezza.h"
#include "Esportazione.h"
#include "Importazione.h"
#include "Percorsi.h"
#include "Zip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Importazione;

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; tellicoConImmaginiNelFile checks for emptiness first for that reason.
QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// True only when the file opened and every byte went out; a short write counts as a failure, and
// callers wrap the result in QVERIFY.
bool scrivi(const QString &p, const QByteArray &dati) {
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}
// Builds a path in the importazione fixture folder from the build-time CINARCA_TEST_DATA prefix,
// appending nome as Latin-1.
QString dati(const char *nome) {
    return QStringLiteral(CINARCA_TEST_DATA "/importazione/") + QLatin1String(nome);
}
// Record numbers run from 1 to subContaSchede inclusive; the result of apriInLettura is not
// checked here, so callers compare the list size themselves.
QList<SchedaDVD> tutte(const QString &percorso) {
    QList<SchedaDVD> s;
    ArchivioDVD a;
    a.apriInLettura(percorso);
    for (qint64 n = 1; n <= a.subContaSchede(); ++n)
        s.append(a.subLeggiScheda(n));
    return s;
}
} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the rows that X reads with
// QFETCH or QTEST, and init runs before every case and every row, so no state carries over.
class TestImportazione final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void dialettiCsv_data();
    void dialettiCsv();
    void intestazioniECorrispondenze_data();
    void intestazioniECorrispondenze();
    void tagliELettereCambiate();
    void numeroDiRigaNegliAvvisi_data();
    void numeroDiRigaNegliAvvisi();
    void ostili_data();
    void ostili();
    void annullataNonScriveNulla();
    void doppioniSaltati();
    void chiaveDeiDoppioni_data();
    void chiaveDeiDoppioni();
    void ripetuteNelFileUnite_data();
    void ripetuteNelFileUnite();
    void giaPresentiNonCambiati_data();
    void giaPresentiNonCambiati();
    void locandineDelleRipetute();
    void esportaEReimporta();
    void tellico();
    void gcstar();
    void tellicoConImmaginiNelFile();
    void formeOstili_data();
    void formeOstili();
    void letturaAnnullata_data();
    void letturaAnnullata();
    void ogniAvvisoLeggibile();
    void anteprima();
    void riconoscimento_data();
    void riconoscimento();
    void copiaERipristino();
    void ripristinoRifiutato_data();
    void ripristinoRifiutato();
    void sostituisceSpostandoLaVecchia();
    void campiPieniEVuoti_data();
    void campiPieniEVuoti();

private:
    // Resolves a name inside the program folder; valid only after init has run.
    QString percorso(const QString &nome) const { return m_dir->filePath(nome); }
    // The program folder sits two levels down, so an entry that climbs out lands in the
    // temporary folder, where the test can see it, never in a shared /tmp.
    std::unique_ptr<QTemporaryDir> m_radice;
    // The program folder itself, m_radice/su/programma.
    std::unique_ptr<QDir> m_dir;
};

// Resetting the unique_ptrs destroys the previous QTemporaryDir, which removes its folder, so each
// row starts from an empty tree.
void TestImportazione::init() {
    m_radice = std::make_unique<QTemporaryDir>();
    QVERIFY(m_radice->isValid());
    // mkpath creates both levels at once.
    QVERIFY(QDir().mkpath(m_radice->filePath("su/programma")));
    m_dir = std::make_unique<QDir>(m_radice->filePath("su/programma"));
    // Given with a trailing slash, as the other calls in this file also pass it.
    Percorsi::impostaCartellaProgramma(m_dir->path() + u'/');
    // Set anew before each case; 1 MiB is far below the 2 GB line built in ostili, so that row
    // must hit the limit instead of being read whole.
    impostaLimiteRiga(1024 * 1024);
}

// Each row gives the raw file bytes, the number of records expected, and the title, director and
// notes of the first record.
void TestImportazione::dialettiCsv_data() {
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<int>("schede");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("regista");
    QTest::addColumn<QString>("note");
    // The plain case: commas, UTF-8 accents, LF line ends.
    QTest::newRow("virgola, UTF-8") << QByteArray("Titolo,Regista,Note\nLa vita \xC3\xA8 bella,Benigni,x\n") << 1
                                    << "La vita è bella"
                                    << "Benigni"
                                    << "x";
    // The BOM must be dropped before the header is matched, or the first column would not be
    // Titolo; the second data row's empty trailing notes still make a record, so two are counted.
    QTest::newRow("punto e virgola, UTF-8 con BOM")
        << QByteArray("\xEF\xBB\xBFTitolo;Regista;Note\r\nAmarcord;Fellini;\xE2\x82\xAC 5\r\nRoma;Fellini;\r\n") << 2
        << "Amarcord"
        << "Fellini"
        << "€ 5";
    // Bytes that are not valid UTF-8 are read as Windows-1252, which yields the accented letter
    // and the euro sign given as expected values.
    QTest::newRow("tabulazione, Windows-1252")
        << QByteArray("Titolo\tRegista\tNote\nPerch\xE9 no\tRossi\t\x80\n") << 1 << "Perché no"
        << "Rossi"
        << "€";
    // A doubled quote inside a quoted field stands for one quote, and a bare LF inside quotes
    // stays in the value instead of ending the record.
    QTest::newRow("virgolette, a capo dentro, CRLF")
        << QByteArray("Titolo,Regista,Note\r\n\"Lui, \"\"il capo\"\"\",Verdi,\"riga uno\nriga due\"\r\n") << 1
        << "Lui, \"il capo\""
        << "Verdi"
        << "riga uno\nriga due";
    // The empty line is skipped, the line holding only a separator still becomes a record with
    // every field empty (hence the empty expected strings), and the last line is read though no
    // newline ends it: two records.
    QTest::newRow("righe vuote e ultima senza a capo") << QByteArray("Titolo;Regista\n\n;\nA;B") << 2 << ""
                                                       << ""
                                                       << "";
    // A quote that does not open the field is kept as a plain character, so the title keeps both
    // quote marks.
    QTest::newRow("virgolette solo in testa al campo")
        << QByteArray("Titolo,Regista\nIl \"grande\" capo,X\n") << 1 << "Il \"grande\" capo"
        << "X"
        << "";
}

// The count is checked twice, in the report and in the archive, before the first record's three
// fields are compared.
void TestImportazione::dialettiCsv() {
    QFETCH(QByteArray, testo);
    QFETCH(int, schede);
    QVERIFY(scrivi(percorso("in.csv"), testo));
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    QCOMPARE(r.importate, schede);
    const QList<SchedaDVD> s = tutte(percorso("c.dvd"));
    QCOMPARE(s.size(), schede);
    // QTEST takes the expected value from the current row by column name.
    QTEST(s[0].campo(Campo::Titolo), "titolo");
    QTEST(s[0].campo(Campo::Regista), "regista");
    QTEST(s[0].campo(Campo::Note), "note");
}

// Each row is the header of the second column, an optional mapping pair (column name, field name),
// and the field expected to get the value, or -1 when the column must be dropped.
void TestImportazione::intestazioniECorrispondenze_data() {
    QTest::addColumn<QByteArray>("intestazione");
    QTest::addColumn<QStringList>("mappa");
    QTest::addColumn<int>("campo");
    // A header ending in a colon, as field captions do, still matches the field.
    QTest::newRow("didascalia con i due punti")
        << QByteArray("Posizione su scaffale:") << QStringList() << int(Campo::Posizione);
    QTest::newRow("colonna dell'esportazione")
        << QByteArray("Codice su etichetta") << QStringList() << int(Campo::Etichetta);
    QTest::newRow("nome inglese") << QByteArray("Running Time") << QStringList() << int(Campo::Durata);
    QTest::newRow("nome del campo") << QByteArray("AltreLingue") << QStringList() << int(Campo::AltreLingue);
    // The user's mapping sends an unknown column to a field; without it the same header is
    // dropped, as the next row shows.
    QTest::newRow("sconosciuta, indicata")
        << QByteArray("Scatola") << QStringList{"Scatola", "Posizione"} << int(Campo::Posizione);
    QTest::newRow("sconosciuta, lasciata") << QByteArray("Scatola") << QStringList() << -1;
}

// A two-column file: Titolo, then the header under test, and one data row whose second value is
// "valore".
void TestImportazione::intestazioniECorrispondenze() {
    QFETCH(QByteArray, intestazione);
    QFETCH(QStringList, mappa);
    QFETCH(int, campo);
    QVERIFY(scrivi(percorso("in.csv"), "Titolo;" + intestazione + "\nFilm;valore\n"));
    Opzioni o;
    // The mapping pair holds the column name and the field's index; a field name campoPerNome does
    // not know becomes -1.
    if (!mappa.isEmpty())
        o.mappa.append({mappa[0], static_cast<int>(Catalogo::campoPerNome(mappa[1]).value_or(Campo(-1)))});
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"), o);
    const SchedaDVD s = tutte(percorso("c.dvd")).value(0);
    // Mapped or recognised, the value must land in exactly the expected field.
    if (campo >= 0) {
        QCOMPARE(s.campo(campoN(campo)), QStringLiteral("valore"));
    } else {
        // Left out, and said so.
        QVERIFY(r.avvisi.join(u'\n').contains("Scatola"));
        for (int i = 1; i < kNumeroCampi; ++i)
            QVERIFY(s.campo(campoN(i)).isEmpty());
    }
}

// Two changes made while fitting text to a record, an over-long title cut and letters the record
// cannot store replaced, are each counted and warned about once.
void TestImportazione::tagliELettereCambiate() {
    // 130 bytes against a title that, as the later comparison shows, keeps 120.
    const QByteArray lungo(130, 'a');
    QVERIFY(scrivi(percorso("in.csv"), "Titolo,Regista\n" + lungo +
                                           ",\xC5\x81\xC3\xB3"
                                           "d\xC5\xBA\n"));
    Opzioni rigoroso;
    rigoroso.rigoroso = true;
    // In strict mode either change is an error, and the failed import must not leave an archive
    // file behind.
    QVERIFY_THROWS_EXCEPTION(ErroreImportazione, importa(percorso("in.csv"), percorso("c.dvd"), rigoroso));
    QVERIFY(!QFile::exists(percorso("c.dvd")));
    // In the default mode the same file imports, with one cut, one replacement and one warning for
    // each: 2 warnings.
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    QCOMPARE(r.tagliati, 1);
    QCOMPARE(r.traslitterati, 1);
    QCOMPARE(r.avvisi.size(), 2);
    const SchedaDVD s = tutte(percorso("c.dvd")).value(0);
    // grezzo returns the stored bytes: the first 120 of the 130.
    QCOMPARE(s.grezzo(Campo::Titolo), QByteArray(120, 'a'));
    // The letter with no stored form becomes a plain one while the accented one that fits stays,
    // giving "Lódz".
    QCOMPARE(s.campo(Campo::Regista), QStringLiteral("Lódz"));
}

// Each row holds the same records under different line ends, and the line the warning about the
// long title must name.
void TestImportazione::numeroDiRigaNegliAvvisi_data() {
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<QString>("riga");
    const QByteArray lungo(130, 'a');
    QTest::newRow("a capo LF") << "Titolo,Regista\nA,x\nB,y\n" + lungo + ",z\n"
                               << "Riga 4";
    // A CR LF pair ends one line, not two.
    QTest::newRow("a capo CR LF") << "Titolo,Regista\r\nA,x\r\nB,y\r\n" + lungo + ",z\r\n"
                                  << "Riga 4";
    // A lone CR also ends a line.
    QTest::newRow("a capo CR") << "Titolo,Regista\rA,x\rB,y\r" + lungo + ",z\r"
                               << "Riga 4";
    QTest::newRow("CR LF, riga vuota e a capo tra virgolette")
        << "Titolo,Regista\r\n\r\n\"A\r\nB\",x\r\nC,y\r\n" + lungo + ",z\r\n"
        << "Riga 6";
}

// A warning names the line of the file a person finds the record on, whatever the line ends.
void TestImportazione::numeroDiRigaNegliAvvisi() {
    QFETCH(QByteArray, testo);
    QVERIFY(scrivi(percorso("in.csv"), testo));
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    // Three records: the empty line in the last row makes none.
    QCOMPARE(r.importate, 3);
    QCOMPARE(r.tagliati, 1);
    QCOMPARE(r.avvisi.size(), 1);
    // Warnings start with "Riga N:", so the text before the first colon is compared.
    QTEST(r.avvisi[0].section(u':', 0, 0), "riga");
}

// Each row names a hostile source and a word its refusal must contain.
void TestImportazione::ostili_data() {
    QTest::addColumn<QString>("sorgente");
    QTest::addColumn<QString>("parola"); // in the message
    QTest::newRow("bomba zip") << "bomba"
                               << "misura";
    QTest::newRow("percorso ../../x in uno zip") << "fuga"
                                                 << "percorso non ammesso";
    QTest::newRow("riga di 2 GB") << "riga"
                                  << "limite";
    QTest::newRow("UTF-8 non valido") << "utf8"
                                      << "UTF-8";
    QTest::newRow("bomba di entità XML") << "entita"
                                         << "entità";
    QTest::newRow("virgolette mai chiuse") << "virgolette"
                                           << "virgolette";
}

// Builds or picks the hostile file, imports it, and expects a refusal carrying the row's word from
// either the importer or the zip reader; afterwards nothing may exist where it would have been
// written.
void TestImportazione::ostili() {
    QFETCH(QString, sorgente);
    QFETCH(QString, parola);
    QString file;
    Formato formato = Formato::Automatico;
    if (sorgente == "bomba") {
        file = dati("bomba.tc");
    } else if (sorgente == "fuga") {
        file = dati("fuga.zip");
        // The zip with a climbing entry is forced to Tellico instead of being left to recognition.
        formato = Formato::Tellico;
    } else if (sorgente == "riga") {
        // A sparse file: two gigabytes of zeros after the header take no room on disk.
        file = percorso("riga.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 16 bytes: the 15-byte header line with its newline, then "A" opening the data line.
        QVERIFY(f.write("Titolo,Regista\nA") == 16);
        // Growing the file past 2 GiB extends that open line with zero bytes and no newline, far
        // beyond the 1 MiB limit set in init.
        QVERIFY(f.resize(2LL * 1024 * 1024 * 1024 + 16));
    } else if (sorgente == "utf8") {
        file = percorso("rotto.csv");
        // The BOM declares UTF-8, the first data row is valid, and the third line carries an
        // invalid sequence; the refusal must name UTF-8.
        QVERIFY(scrivi(file, "\xEF\xBB\xBFTitolo,Regista\nBuono,Rossi\nRotto \xC3\x28,Verdi\n"));
    } else if (sorgente == "entita") {
        file = percorso("bomba.gcs");
        // Entity a is 10 letters, b is ten a's (100), c is eight b's (800) in a title; the refusal
        // must mention entities.
        QVERIFY(scrivi(
            file, "<?xml version=\"1.0\"?>\n<!DOCTYPE collection [\n <!ENTITY a \"aaaaaaaaaa\">\n"
                  " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
                  "<collection type=\"GCfilms\"><item title=\"&c;\" director=\"x\"/></collection>\n"));
    } else {
        file = percorso("aperte.csv");
        // A quote opened and never closed would swallow the rest of the file as one field; the row
        // expects a refusal naming the quotes.
        QVERIFY(scrivi(file, "Titolo,Regista\n\"Senza fine,Rossi\n"));
    }
    Opzioni o;
    o.formato = formato;
    // Two exception types are accepted since a zip problem may be reported by the Zip reader
    // before the importer sees the contents.
    try {
        importa(file, percorso("c.dvd"), o);
        // Reaching this line means the file was taken, which fails the row.
        QFAIL("accettato");
    } catch (const ErroreImportazione &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(parola), e.what());
    } catch (const Zip::ErroreZip &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(parola), e.what());
    }
    QVERIFY(!QFile::exists(percorso("c.dvd")));
    // m_radice/su/x and m_radice/x are where an entry climbing one or two levels out of the
    // program folder would land.
    QVERIFY(!QFile::exists(m_radice->filePath("su/x")));
    QVERIFY(!QFile::exists(m_radice->filePath("x")));
    // A refused import must not even create the photo folder.
    QVERIFY(!QDir(Percorsi::cartellaFoto()).exists());
}

// Stopping from the progress callback, and a dry run, must both leave an existing archive byte for
// byte as it was.
void TestImportazione::annullataNonScriveNulla() {
    QByteArray testo = "Titolo,Regista\n";
    for (int i = 0; i < 50; ++i)
        testo += "Film " + QByteArray::number(i) + ",Rossi\n";
    QVERIFY(scrivi(percorso("in.csv"), testo));
    {
        // The archive gets one record first, so the check covers an archive with content; the
        // block closes it before leggi takes the snapshot.
        ArchivioDVD a;
        a.subApriArchivio(percorso("c.dvd"));
        SchedaDVD s;
        s.setCampo(Campo::Titolo, u"Prima");
        a.subAccodaScheda(s);
    }
    const QByteArray prima = leggi(percorso("c.dvd"));
    Opzioni o;
    // The callback lets the import run while its argument is under 30 and stops it from then on;
    // the stop must surface as ErroreImportazione.
    o.avanzamento = [](qint64 lette) { return lette < 30; };
    QVERIFY_THROWS_EXCEPTION(ErroreImportazione, importa(percorso("in.csv"), percorso("c.dvd"), o));
    QCOMPARE(leggi(percorso("c.dvd")), prima);
    // A dry run reads everything and writes nothing.
    Opzioni prova;
    prova.prova = true;
    // The dry run still reports all 50 rows as imported.
    QCOMPARE(importa(percorso("in.csv"), percorso("c.dvd"), prova).importate, 50);
    QCOMPARE(leggi(percorso("c.dvd")), prima);
}

// Rows: Roma 1972, Roma 2018, and a case-folded copy of the first.
void TestImportazione::doppioniSaltati() {
    QVERIFY(
        scrivi(percorso("in.csv"), "Titolo,Regista,Anno\nRoma,Fellini,1972\nRoma,Cuaron,2018\nroma,FELLINI,1972\n"));
    // Unasked, every row is a record: the same film twice in the list (letters a-z folded) counted, kept twice.
    Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    // Row 4 matches row 2 once letters are folded, so ripetute is 1, yet all three rows become
    // records.
    QCOMPARE(r.importate, 3);
    QCOMPARE(r.ripetute, 1);
    QCOMPARE(r.giaPresenti, 0);
    QVERIFY2(r.riepilogo().contains("Righe ripetute nel file (stesso titolo, regista e anno), importate comunque: 1."),
             qPrintable(r.riepilogo()));
    // The second run writes into the archive that now holds those three records.
    Opzioni salta;
    salta.saltaDoppioni = true;
    r = importa(percorso("in.csv"), percorso("c.dvd"), salta);
    QCOMPARE(r.importate, 0);
    // Against that archive every row is already present: the two distinct films make giaPresenti
    // 2, the folded copy counts under ripetute instead, nothing is added and the archive keeps 3.
    QCOMPARE(r.giaPresenti, 2);
    QCOMPARE(r.ripetute, 1);
    QCOMPARE(tutte(percorso("c.dvd")).size(), 3);
}

// Each row is two data lines and how many of them count as a repeat when skipping is on.
void TestImportazione::chiaveDeiDoppioni_data() {
    QTest::addColumn<QByteArray>("righe");
    QTest::addColumn<int>("ripetute");
    QTest::newRow("stesso film, lettere a-z ripiegate") << QByteArray("Roma,Fellini,1972\nroma,FELLINI,1972\n") << 1;
    // Spaces around values are trimmed before comparing.
    QTest::newRow("spazi attorno") << QByteArray("Roma,Fellini,1972\n Roma , Fellini ,1972\n") << 1;
    QTest::newRow("anno diverso") << QByteArray("Amarcord,Fellini,1973\nAmarcord,Fellini,1974\n") << 0;
    // An empty year differs from a given one, so both are kept.
    QTest::newRow("anno solo in una") << QByteArray("Amarcord,Fellini,1973\nAmarcord,Fellini,\n") << 0;
    QTest::newRow("regista diverso") << QByteArray("Roma,Fellini,1972\nRoma,Cuaron,1972\n") << 0;
    // Rows that name no film are nobody's duplicate: merged, one would lose its other fields.
    QTest::newRow("senza titolo, regista e anno") << QByteArray(",,\n,,\n") << 0;
}

// Title, director and year together make a film the same as another: a remake or a re-release is kept.
void TestImportazione::chiaveDeiDoppioni() {
    QFETCH(QByteArray, righe);
    QFETCH(int, ripetute);
    QVERIFY(scrivi(percorso("in.csv"), "Titolo,Regista,Anno\n" + righe));
    Opzioni salta;
    salta.saltaDoppioni = true;
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"), salta);
    QCOMPARE(r.ripetute, ripetute);
    QCOMPARE(r.giaPresenti, 0);
    // Two rows in: every repeat is one record fewer, so 1 repeat means 1 import and 1 record.
    QCOMPARE(r.importate, 2 - ripetute);
    QCOMPARE(tutte(percorso("c.dvd")).size(), 2 - ripetute);
}

void TestImportazione::ripetuteNelFileUnite_data() {
    // The rows after the header Titolo,Regista,Anno,Genere,Durata,Note,Posizione; the records written and the
    // first one's fields past the key; the warning the last repeated row gives.
    QTest::addColumn<QByteArray>("righe");
    QTest::addColumn<int>("schede");
    QTest::addColumn<int>("ripetute");
    QTest::addColumn<QStringList>("campi"); // Genere, Durata, Note, Posizione
    QTest::addColumn<QString>("avviso");
    // The fields past the key expected on the merged record in the first two rows: the bare row's
    // position plus the full row's genre, running time and notes.
    const QStringList dolceVita = {"Drammatico", "174 min", "Due dischi", "Scaffale B"};
    // The fuller second row takes the first's place, keeps the first's row number in the message,
    // and picks up Posizione from it.
    QTest::newRow("nuda poi completa: tenuta la completa, con la posizione della nuda")
        << QByteArray("La dolce vita,Federico Fellini,1960,,,,Scaffale B\n"
                      "La dolce vita,Federico Fellini,1960,Drammatico,174 min,Due dischi,\n")
        << 1 << 1 << dolceVita
        << "Riga 3: «La dolce vita» (Federico Fellini, 1960) ripetuta nel file: unita alla riga 2, di cui prende "
           "il posto perché più completa (campi aggiunti: Posizione dalla riga 2).";
    // The full row comes first and stays, only gaining Posizione; the warning quotes the repeat's
    // own lowercase spelling.
    QTest::newRow("completa poi nuda: la stessa scheda")
        << QByteArray("La dolce vita,Federico Fellini,1960,Drammatico,174 min,Due dischi,\n"
                      "la dolce vita,federico fellini,1960,,,,Scaffale B\n")
        << 1 << 1 << dolceVita
        << "Riga 3: «la dolce vita» (federico fellini, 1960) ripetuta nel file: unita alla riga 2 (campi "
           "aggiunti: Posizione).";
    // Equally full rows: the first is kept and filled from the second.
    QTest::newRow("pari: tenuta la prima, riempita dalla seconda")
        << QByteArray("Roma,Fellini,1972,Commedia,,,\nRoma,Fellini,1972,,119 min,,\n") << 1 << 1
        << QStringList{"Commedia", "119 min", "", ""}
        << "Riga 3: «Roma» (Fellini, 1972) ripetuta nel file: unita alla riga 2 (campi aggiunti: Durata).";
    // Nothing to add still gives one warning.
    QTest::newRow("identiche") << QByteArray("Roma,Fellini,1972,Commedia,,,\nRoma,Fellini,1972,Commedia,,,\n") << 1 << 1
                               << QStringList{"Commedia", "", "", ""}
                               << "Riga 3: «Roma» (Fellini, 1972) ripetuta nel file: unita alla riga 2 (nessun campo "
                                  "aggiunto).";
    // The first film's record is written again twice while the second waits after it: the order holds.
    QTest::newRow("tre volte, un altro film in mezzo")
        << QByteArray("Amarcord,,,,,,S1\nRoma,,,Giallo,,,\nAmarcord,,,Drammatico,123 min,,\nAmarcord,,,,,Nota,\n") << 2
        << 2 << QStringList{"Drammatico", "123 min", "Nota", "S1"}
        << "Riga 5: «Amarcord» ripetuta nel file: unita alla riga 2 (campi aggiunti: Note).";
}

// Rows of one film in one file become one record, the fullest with the others' extra fields: nothing typed in the
// list is lost, and no second copy is written.
void TestImportazione::ripetuteNelFileUnite() {
    QFETCH(QByteArray, righe);
    QFETCH(int, schede);
    QFETCH(int, ripetute);
    QFETCH(QStringList, campi);
    QFETCH(QString, avviso);
    QVERIFY(scrivi(percorso("in.csv"), "Titolo,Regista,Anno,Genere,Durata,Note,Posizione\n" + righe));
    // Unasked, nothing is merged: every row a record.
    const Resoconto ognuna = importa(percorso("in.csv"), percorso("d.dvd"));
    // Without merging every row is written, yet repeats are still counted, with no warnings.
    QCOMPARE(ognuna.importate, schede + ripetute);
    QCOMPARE(ognuna.ripetute, ripetute);
    QCOMPARE(ognuna.avvisi.size(), 0);
    Opzioni unisci;
    unisci.saltaDoppioni = true;
    // prova copies unisci and adds the dry run, so both runs follow the same merge rule.
    Opzioni prova = unisci;
    prova.prova = true;
    // The dry run writes nothing, so the real run that follows still starts from an empty archive.
    const Resoconto contate = importa(percorso("in.csv"), percorso("c.dvd"), prova);
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"), unisci);
    // Both reports must agree, which shows the dry run merges exactly as the real one does.
    for (const Resoconto &x : {contate, r}) {
        QCOMPARE(x.importate, schede);
        QCOMPARE(x.ripetute, ripetute);
        QCOMPARE(x.giaPresenti, 0);
        QCOMPARE(x.avvisi.size(), ripetute); // one line per repeated row
        QCOMPARE(x.avvisi.last(), avviso);
        QVERIFY2(x.riepilogo().contains(QStringLiteral("Righe ripetute nel file, unite: %1.").arg(ripetute)),
                 qPrintable(x.riepilogo()));
        // None of these films was in the archive beforehand, so the summary may not mention films
        // already present.
        QVERIFY(!x.riepilogo().contains("già presenti"));
    }
    const QList<SchedaDVD> s = tutte(percorso("c.dvd"));
    QCOMPARE(s.size(), schede);
    const QStringList trovati = {s[0].campo(Campo::Genere), s[0].campo(Campo::Durata), s[0].campo(Campo::Note),
                                 s[0].campo(Campo::Posizione)};
    QCOMPARE(trovati, campi);
    // In the three-times row the other film stays second, after Amarcord's merged record.
    if (schede == 2)
        QCOMPARE(s[1].campo(Campo::Titolo), QStringLiteral("Roma"));
}

// A film of the collection is never written over by an import: it is left out, or the imported one is added
// beside it, as asked; the warnings name every film left out.
void TestImportazione::giaPresentiNonCambiati_data() {
    // Each row: whether repeats are skipped, records in the archive afterwards, the exact
    // warnings, and a fragment of the summary.
    QTest::addColumn<bool>("salta");
    QTest::addColumn<int>("schede");
    QTest::addColumn<QStringList>("avvisi");
    QTest::addColumn<QString>("riepilogo");
    // Skipping: the archive keeps its record plus Roma, 2 in all; row 2 is warned as present, row
    // 4 as both repeated and present.
    QTest::newRow("saltati") << true << 2
                             << QStringList{"Riga 2: «Amarcord» (Federico Fellini, 1973) già presente nella "
                                            "collezione: saltata.",
                                            "Riga 4: «amarcord» (federico fellini, 1973) ripetuta nel file e già "
                                            "presente nella collezione: saltata."}
                             << "Film già presenti nella collezione: 1 (saltati).";
    // Not skipping: all three rows are added beside the existing record, 4 in all, with no
    // warnings.
    QTest::newRow("importati comunque") << false << 4 << QStringList{}
                                        << "Film già presenti nella collezione: 1 (importati comunque).";
}

void TestImportazione::giaPresentiNonCambiati() {
    QFETCH(bool, salta);
    QFETCH(int, schede);
    QFETCH(QString, riepilogo);
    {
        // Seeds one film keyed by title, director and year, with a position no import row carries.
        ArchivioDVD a;
        a.subApriArchivio(percorso("c.dvd"));
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Amarcord"));
        s.setCampo(Campo::Regista, QStringLiteral("Federico Fellini"));
        s.setCampo(Campo::Anno, QStringLiteral("1973"));
        s.setCampo(Campo::Posizione, QStringLiteral("la mia copia"));
        a.subAccodaScheda(s);
    }
    // The stored record's raw bytes, kDimensioneScheda long, kept to prove it is never rewritten.
    const QByteArray prima(tutte(percorso("c.dvd"))[0].dati(), kDimensioneScheda);
    // Row 2 matches the seeded film, row 3 is new, row 4 matches both row 2 and the seeded film
    // once folded.
    QVERIFY(scrivi(percorso("in.csv"), "Titolo,Regista,Anno,Durata,Note\n"
                                       "Amarcord,Federico Fellini,1973,123 min,\n"
                                       "Roma,Federico Fellini,1972,,\n"
                                       "amarcord,federico fellini,1973,,restaurato\n"));
    Opzioni o;
    o.saltaDoppioni = salta;
    // Dry run first, then the real import with the same options.
    o.prova = true;
    const Resoconto contate = importa(percorso("in.csv"), percorso("c.dvd"), o);
    o.prova = false;
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"), o);
    for (const Resoconto &x : {contate, r}) {
        // One film present and one repeated row, whatever the skip setting.
        QCOMPARE(x.giaPresenti, 1);
        QCOMPARE(x.ripetute, 1);
        QCOMPARE(x.importate, schede - 1);
        QTEST(x.avvisi, "avvisi");
        QVERIFY2(x.riepilogo().contains(riepilogo), qPrintable(x.riepilogo()));
    }
    const QList<SchedaDVD> s = tutte(percorso("c.dvd"));
    QCOMPARE(s.size(), schede);
    // The seeded record is identical down to its padding.
    QCOMPARE(QByteArray(s[0].dati(), kDimensioneScheda), prima);
    QCOMPARE(s[1].campo(Campo::Titolo), salta ? QStringLiteral("Roma") : QStringLiteral("Amarcord"));
    if (!salta) {
        // Without skipping rows are appended in file order: s[1] is row 2 with its running time,
        // s[3] is row 4 with its notes, not merged into row 2.
        QCOMPARE(s[1].campo(Campo::Durata), QStringLiteral("123 min"));
        QCOMPARE(s[3].campo(Campo::Note), QStringLiteral("restaurato"));
    }
}

// Records written as raw bytes go through the program's own spreadsheet export and back through
// import, and must return unchanged in every exported column, with nothing cut or replaced.
void TestImportazione::esportaEReimporta() {
    const QString origine = percorso("origine.dvd");
    {
        ArchivioDVD a;
        a.subApriArchivio(origine);
        // Titles that stress the export: markup characters, text that already looks escaped, high
        // single bytes, runs of whitespace, and 120 bytes filling the field.
        const QList<QByteArray> titoli = {"Fast & Furious", "<b>Grassetto</b> &amp;", "Citt\xE0 \x81\x8D\x9D ok",
                                          "a  b\tc", QByteArray(120, 'z')};
        for (int i = 0; i < titoli.size(); ++i) {
            SchedaDVD s;
            // Fills fields 0 to 19 with a row-column tag, high bytes and markup characters; title
            // and notes are overwritten after.
            for (int c = 0; c < 20; ++c)
                s.setGrezzo(campoN(c), QByteArray::number(i) + "-" + QByteArray::number(c) + " \xE8\x80<>&;");
            s.setGrezzo(Campo::Titolo, titoli[i]);
            // 250 bytes of notes.
            s.setGrezzo(Campo::Note, QByteArray(250, 'n'));
            a.subAccodaScheda(s);
        }
        // The export runs while the archive is open; the block closes it before both archives are
        // read back.
        QVERIFY_THROWS_NO_EXCEPTION(Esportazione::esportaArchivio(a, percorso("Collezione_DVD.xls")));
    }
    const Resoconto r = importa(percorso("Collezione_DVD.xls"), percorso("copia.dvd"));
    QCOMPARE(r.importate, 5);
    QCOMPARE(r.tagliati + r.traslitterati, 0);
    const QList<SchedaDVD> a = tutte(origine);
    const QList<SchedaDVD> b = tutte(percorso("copia.dvd"));
    QCOMPARE(b.size(), a.size());
    // Only the columns in Esportazione::kColonne are compared, since those are what the export
    // carries.
    for (int i = 0; i < a.size(); ++i)
        for (const auto &colonna : Esportazione::kColonne)
            QCOMPARE(b[i].grezzo(colonna.campo).toByteArray(), a[i].grezzo(colonna.campo).toByteArray());
    // The exported file of another run, kept as a fixture.
    QCOMPARE(importa(QStringLiteral(CINARCA_TEST_DATA "/esportazione_tre.xls"), percorso("tre.dvd")).importate, 3);
    // The fixture's first title must read back as plain text, ampersand included.
    QCOMPARE(tutte(percorso("tre.dvd"))[0].campo(Campo::Titolo), QStringLiteral("Fast & Furious"));
}

// Tellico fixture: 2 records, 1 poster, 1 replaced letter, and a warning that mentions plot.
void TestImportazione::tellico() {
    const Resoconto r = importa(dati("video.tc"), percorso("Tellico.dvd"));
    QCOMPARE(r.importate, 2);
    QCOMPARE(r.locandine, 1);
    QCOMPARE(r.traslitterati, 1);
    QVERIFY(r.avvisi.join(u'\n').contains("plot"));
    const QList<SchedaDVD> s = tutte(percorso("Tellico.dvd"));
    QCOMPARE(s[0].campo(Campo::Titolo), QStringLiteral("Il sorpasso"));
    QCOMPARE(s[0].campo(Campo::Originale), QStringLiteral("Il sorpasso"));
    QCOMPARE(s[0].campo(Campo::Regista), QStringLiteral("Dino Risi"));
    QCOMPARE(s[0].campo(Campo::Nazione), QStringLiteral("Italia"));
    QCOMPARE(s[0].campo(Campo::Anno), QStringLiteral("1962"));
    // Several genres are joined with "; ", cast names with ", ".
    QCOMPARE(s[0].campo(Campo::Genere), QStringLiteral("Commedia; Drammatico"));
    QCOMPARE(s[0].campo(Campo::Protagonista), QStringLiteral("Vittorio Gassman"));
    QCOMPARE(s[0].campo(Campo::Cast), QStringLiteral("Vittorio Gassman, Jean-Louis Trintignant"));
    QCOMPARE(s[0].campo(Campo::Durata), QStringLiteral("105 min"));
    QCOMPARE(s[0].campo(Campo::Giudizio), QStringLiteral("5/5"));
    // The notes gather the entry's comment and the medium, joined by " - ".
    QCOMPARE(s[0].campo(Campo::Note), QStringLiteral("Copia restaurata. - Supporto: DVD"));
    QCOMPARE(s[1].campo(Campo::Titolo), QStringLiteral("Lódz, città di cinema"));
    // The poster of record 1 is stored under the archive's base name, Tellico, byte-identical to
    // the source picture.
    QCOMPARE(leggi(Percorsi::percorsoFoto("Tellico", 1)),
             leggi(QStringLiteral(CINARCA_TEST_DATA "/../../fuzz/corpus/locandina/piccola.jpg")));
    // Record 2 had no picture, so no file is made for it.
    QVERIFY(!QFile::exists(Percorsi::percorsoFoto("Tellico", 2)));
}

void TestImportazione::gcstar() {
    const Resoconto r = importa(dati("film.gcs"), percorso("GC.dvd"));
    QCOMPARE(r.importate, 2);
    QCOMPARE(r.locandine, 1);
    QVERIFY(r.avvisi.join(u'\n').contains("synopsis"));
    const QList<SchedaDVD> s = tutte(percorso("GC.dvd"));
    QCOMPARE(s[0].campo(Campo::Titolo), QStringLiteral("La dolce vita"));
    QCOMPARE(s[0].campo(Campo::Regista), QStringLiteral("Federico Fellini"));
    // Two countries joined with ", ".
    QCOMPARE(s[0].campo(Campo::Nazione), QStringLiteral("Italia, Francia"));
    QCOMPARE(s[0].campo(Campo::Anno), QStringLiteral("1960"));
    QCOMPARE(s[0].campo(Campo::Durata), QStringLiteral("174 min"));
    QCOMPARE(s[0].campo(Campo::Cast), QStringLiteral("Marcello Mastroianni, Anita Ekberg"));
    QCOMPARE(s[0].campo(Campo::Genere), QStringLiteral("Drammatico"));
    QCOMPARE(s[0].campo(Campo::AltreLingue), QStringLiteral("Italiano"));
    QCOMPARE(s[0].campo(Campo::Sottotitoli), QStringLiteral("Inglese"));
    QCOMPARE(s[0].campo(Campo::Posizione), QStringLiteral("Scaffale B"));
    QCOMPARE(s[0].campo(Campo::Giudizio), QStringLiteral("9/10"));
    // Notes gather the comment, the medium and the video format, each after " - ".
    QCOMPARE(s[0].campo(Campo::Note), QStringLiteral("Edizione in due dischi. - Supporto: DVD - Formato: pal"));
    QCOMPARE(s[1].campo(Campo::Anno), QStringLiteral("1963"));
    // The picture comes from the film_pictures folder beside the fixture.
    QCOMPARE(leggi(Percorsi::percorsoFoto("GC", 1)), leggi(dati("film_pictures/gcstar_1.png")));
}

void TestImportazione::tellicoConImmaginiNelFile() {
    // A plain tellico.xml (no zip) with the picture inside it, after the entries, as base64.
    const QByteArray png = leggi(dati("film_pictures/gcstar_1.png"));
    QVERIFY(!png.isEmpty());
    QVERIFY(scrivi(percorso("solo.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tellico PUBLIC '-//Robby Stephenson/DTD "
                   "Tellico V11.0//EN' 'http://periapsis.org/tellico/dtd/v11/tellico.dtd'>\n<tellico "
                   "xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\"><collection type=\"3\">"
                   "<entry id=\"1\"><title>Uno</title><cover>abc.png</cover></entry>"
                   "<entry id=\"2\"><title>Due</title><cover>manca.png</cover></entry>"
                   "<images><image id=\"abc.png\" format=\"PNG\">" +
                       png.toBase64() + "</image></images></collection></tellico>\n"));
    // One cover is found among the embedded images; the other names an image that is absent, which
    // must be warned about by name without failing the import.
    const Resoconto r = importa(percorso("solo.xml"), percorso("T.dvd"));
    QCOMPARE(r.importate, 2);
    QCOMPARE(r.locandine, 1);
    QVERIFY(r.avvisi.join(u'\n').contains("manca.png"));
    // The decoded base64 must equal the original PNG.
    QCOMPARE(leggi(Percorsi::percorsoFoto("T", 1)), png);
}

namespace {
// The opening of a minimal Tellico document up to the collection tag; kCodaTellico closes it, and
// tests put entries in between.
const QByteArray kTestaTellico = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tellico "
                                 "xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\"><collection "
                                 "type=\"3\">";
const QByteArray kCodaTellico = "</collection></tellico>\n";
// A one-item GCstar file whose image attribute is the given string, passed through as is, even
// when empty.
QByteArray fileGcstar(const QByteArray &immagine) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCfilms\" items=\"1\" version=\"1.7.0\">"
           "<item id=\"1\" title=\"Con locandina\" image=\"" +
           immagine + "\"></item></collection>\n";
}
// A PNG of one pixel: a whole header, so the picture checks take it.
QByteArray png() {
    // Decoded at each call; formeOstili compares a saved poster against a fresh call.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5E"
        "rkJggg==");
}
// Two million elements each inside the one before: a few megabytes that would take a parser gigabytes.
QByteArray annidati(const QByteArray &prima, const QByteArray &elemento) {
    // No closing tags: with "<title>" that is 7 bytes times 2000000, 14 MB; with "<comment>", 18
    // MB.
    return prima + elemento.repeated(2000000);
}
} // namespace

// The poster follows the record kept, else comes from the other row; the positions stay those of the first rows.
void TestImportazione::locandineDelleRipetute() {
    // Four distinct posters, the same PNG with 1 to 4 trailing 'x' bytes, so each saved poster can
    // be traced to its source.
    for (int i = 1; i <= 4; ++i)
        QVERIFY(scrivi(percorso(QStringLiteral("p%1.png").arg(i)), png() + QByteArray(i, 'x')));
    // Items 1 to 6, numbered as the warnings count them: Uno with p1, Due with no poster, a fuller
    // Uno with p2, Due with p3, Tre with p4, Tre with notes.
    QVERIFY(scrivi(percorso("film.gcs"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection type=\"GCfilms\" version=\"1.7.0\">"
                   "<item title=\"Uno\" image=\"p1.png\"/>"
                   "<item title=\"Due\" director=\"D\" time=\"90 min\" comment=\"c\"/>"
                   "<item title=\"Uno\" genre=\"Giallo\" time=\"100 min\" image=\"p2.png\"/>"
                   "<item title=\"Due\" director=\"D\" image=\"p3.png\"/>"
                   "<item title=\"Tre\" genre=\"Commedia\" image=\"p4.png\"/>"
                   "<item title=\"Tre\" genre=\"Commedia\" comment=\"n\"/>"
                   "</collection>\n"));
    Opzioni unisci;
    unisci.saltaDoppioni = true;
    Opzioni prova = unisci;
    prova.prova = true;
    // The dry run counts the same three posters without writing them.
    QCOMPARE(importa(percorso("film.gcs"), percorso("G.dvd"), prova).locandine, 3);
    const Resoconto r = importa(percorso("film.gcs"), percorso("G.dvd"), unisci);
    QCOMPARE(r.importate, 3);
    // One repeat for each of the three films.
    QCOMPARE(r.ripetute, 3);
    QCOMPARE(r.locandine, 3);
    const QList<SchedaDVD> s = tutte(percorso("G.dvd"));
    QCOMPARE(s.size(), 3);
    // Uno's kept record is item 3, the one carrying genre Giallo.
    QCOMPARE(s[0].campo(Campo::Genere), QStringLiteral("Giallo"));
    QCOMPARE(s[1].campo(Campo::Note), QStringLiteral("c"));
    QCOMPARE(s[2].campo(Campo::Note), QStringLiteral("n"));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(leggi(Percorsi::percorsoFoto("G", i)), leggi(percorso(QStringLiteral("p%1.png").arg(i + 1))));
    const QString avvisi = r.avvisi.join(u'\n');
    QVERIFY2(avvisi.contains("Riga 4: «Due» (D) ripetuta nel file: unita alla riga 2 (campi aggiunti: Locandina)."),
             qPrintable(avvisi));
    QVERIFY2(avvisi.contains("Riga 6: «Tre» ripetuta nel file: unita alla riga 5, di cui prende il posto perché più "
                             "completa (campi aggiunti: Locandina dalla riga 5)."),
             qPrintable(avvisi));
}

// A CSV and a GCstar file of one record each, so a finished preview has exactly one record.
void TestImportazione::letturaAnnullata_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("contenuto");
    QTest::newRow("CSV") << "in.csv" << QByteArray("Titolo,Regista\nUno,Rossi\n");
    QTest::newRow("GCstar (XML)") << "in.gcs" << fileGcstar({});
}

void TestImportazione::letturaAnnullata() {
    // The flag another thread sets stops the read at its next block, whatever the format; an import so stopped
    // writes nothing.
    QFETCH(QString, nome);
    QFETCH(QByteArray, contenuto);
    QVERIFY(scrivi(percorso(nome), contenuto));
    // The flag is set before the call, so reading must stop at its first check.
    std::atomic<bool> annulla{true};
    Importazione::Opzioni o;
    o.annulla = &annulla;
    // The preview and the import are both tried with the flag set, and both must end with the same
    // message.
    for (const bool anteprima : {true, false}) {
        try {
            if (anteprima)
                Importazione::anteprima(percorso(nome), o);
            else
                Importazione::importa(percorso(nome), percorso("nuova.dvd"), o);
            QFAIL("letta fino in fondo");
        } catch (const Importazione::ErroreImportazione &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Lettura annullata."));
        }
    }
    // The stopped import left no archive.
    QVERIFY(!QFileInfo::exists(percorso("nuova.dvd")));
    annulla = false;
    // With the flag cleared the same options read through, so the earlier stops came from the
    // flag, not the file.
    QCOMPARE(Importazione::anteprima(percorso(nome), o).schede.size(), 1);
}

void TestImportazione::formeOstili_data() {
    // The file's shape; the word the refusal says (empty: imported), a word one warning says (empty: none at all),
    // the first record's title and notes when imported, and the posters taken.
    QTest::addColumn<QString>("forma");
    QTest::addColumn<QString>("rifiuto");
    QTest::addColumn<QString>("avviso");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("locandine");
    // The warning shared by every poster that resolves outside the imported file's folder.
    const QString fuori = QStringLiteral("fuori dalla cartella del file");
    // Two million nested opening tags are refused at a 64-level limit.
    QTest::newRow("Tellico annidato 2 milioni di livelli") << "tellico_annidato"
                                                           << "64 livelli"
                                                           << ""
                                                           << ""
                                                           << "" << 0;
    // The same nesting inside a zip entry.
    QTest::newRow("Tellico annidato in un .tc") << "tc_annidato"
                                                << "64 livelli"
                                                << ""
                                                << ""
                                                << "" << 0;
    QTest::newRow("GCstar annidato") << "gcstar_annidato"
                                     << "64 livelli"
                                     << ""
                                     << ""
                                     << "" << 0;
    // 200000 attributes on one element are refused by an attribute limit.
    QTest::newRow("GCstar, un elemento di 200 mila attributi") << "gcstar_attributi"
                                                               << "attributi"
                                                               << ""
                                                               << ""
                                                               << "" << 0;
    // A poster pointing outside the folder is skipped with a warning; the record still imports
    // with its title and no poster.
    QTest::newRow("locandina con percorso assoluto fuori") << "fuori_assoluto"
                                                           << "" << fuori << "Con locandina"
                                                           << "" << 0;
    QTest::newRow("locandina con ..") << "fuori_su"
                                      << "" << fuori << "Con locandina"
                                      << "" << 0;
    QTest::newRow("locandina per collegamento simbolico") << "fuori_collegamento"
                                                          << "" << fuori << "Con locandina"
                                                          << "" << 0;
    QTest::newRow("Tellico: collegamento nella cartella _files") << "tellico_collegamento"
                                                                 << "" << fuori << "Uno"
                                                                 << "" << 0;
    // The path climbs out of immagini and back in, staying inside, so the poster is taken: 1.
    QTest::newRow("locandina dentro, in una sottocartella") << "dentro"
                                                            << ""
                                                            << ""
                                                            << "Con locandina"
                                                            << "" << 1;
    // A .bmp starting with "BM" but holding text must be turned down as a picture, with a warning.
    QTest::newRow("testo che inizia con BM") << "bm_testo"
                                             << ""
                                             << "non è un'immagine"
                                             << "Con locandina"
                                             << "" << 0;
    // Control bytes in a CSV are removed with a warning.
    QTest::newRow("NUL e controlli nel CSV") << "csv_nul"
                                             << ""
                                             << "caratteri di controllo"
                                             << "Ciao"
                                             << "" << 0;
    // Windows-1252 near the start and UTF-8 much later: imports, with a warning naming
    // Windows-1252 and the first disagreeing line.
    QTest::newRow("CSV misto UTF-8 e Windows-1252") << "csv_misto"
                                                    << ""
                                                    << "Windows-1252" << QStringLiteral("Caffè") << "" << 0;
    // UTF-16 with a byte-order mark in either order is read with no warning at all.
    QTest::newRow("CSV UTF-16LE con BOM") << "csv_utf16le"
                                          << ""
                                          << "" << QStringLiteral("Caffè, così") << "" << 0;
    QTest::newRow("CSV UTF-16BE con BOM") << "csv_utf16be"
                                          << ""
                                          << "" << QStringLiteral("Caffè, così") << "" << 0;
    // Without a mark UTF-16 is refused, the message naming the BOM.
    QTest::newRow("CSV UTF-16 senza BOM") << "csv_utf16_senza"
                                          << "BOM"
                                          << ""
                                          << ""
                                          << "" << 0;
    // An odd byte count cannot be UTF-16: refused.
    QTest::newRow("CSV UTF-16 troncato") << "csv_utf16_dispari"
                                         << "dispari"
                                         << ""
                                         << ""
                                         << "" << 0;
    // A .tc zip with two entries of the same name is refused.
    QTest::newRow("voce ripetuta in un .tc") << "tc_doppia"
                                             << "due volte"
                                             << ""
                                             << ""
                                             << "" << 0;
    // Plot and loan details go into the notes, joined by " - ", with the medium last.
    QTest::newRow("Tellico: trama e prestito nelle note")
        << "tellico_trama"
        << ""
        << ""
        << "Uno"
        << "Un viaggio. - Prestato a: Mario Rossi, dal 01/03/2020 - Supporto: DVD" << 0;
    // An overlong plot is shortened, with a warning.
    QTest::newRow("Tellico: trama lunga tagliata a fine frase") << "tellico_trama_lunga"
                                                                << ""
                                                                << "accorciata"
                                                                << "Uno"
                                                                << "" << 0;
    // Internal Tellico elements are dropped silently: the empty warning column demands no warning
    // at all.
    QTest::newRow("Tellico: id, cdate, mdate, loaned taciuti") << "tellico_interni"
                                                               << ""
                                                               << ""
                                                               << "Uno"
                                                               << "" << 0;
}

// Builds the file for the row's shape inside "ingresso", imports it, then either matches a refusal
// or checks warnings, posters and the first record.
void TestImportazione::formeOstili() {
    QFETCH(QString, forma);
    QFETCH(QString, rifiuto);
    QFETCH(QString, avviso);
    QFETCH(QString, titolo);
    QFETCH(QString, note);
    QFETCH(int, locandine);
    // The imported file sits in a folder of its own; "fuori" is its neighbour.
    QVERIFY(QDir().mkpath(percorso("ingresso/immagini")));
    QVERIFY(QDir().mkpath(percorso("fuori")));
    // The outside picture is a valid PNG, so a refusal can only come from where it is, not what it
    // holds.
    QVERIFY(scrivi(percorso("fuori/privata.png"), png()));
    const QString cartella = percorso("ingresso") + u'/';
    QString file;
    if (forma == "tellico_annidato") {
        file = cartella + "annidato.xml";
        QVERIFY(scrivi(file, annidati(kTestaTellico + "<entry id=\"1\">", "<title>")));
    } else if (forma == "tc_annidato" || forma == "tc_doppia") {
        file = cartella + "collezione.tc";
        // In the duplicate-entry case the first entry is a valid document, so the refusal can only
        // come from the repeated name.
        const QByteArray xml = forma == "tc_annidato"
                                   ? annidati(kTestaTellico + "<entry id=\"1\">", "<title>")
                                   : kTestaTellico + "<entry id=\"1\"><title>Uno</title></entry>" + kCodaTellico;
        // Each entry here is a name plus a function giving its bytes; the nested document is
        // captured by value.
        QList<Zip::Voce> voci{{"tellico.xml", {}, [xml] { return xml; }}};
        if (forma == "tc_doppia")
            voci.append({"tellico.xml", {}, [] { return QByteArray("<tellico/>"); }});
        QVERIFY_THROWS_NO_EXCEPTION(Zip::scrivi(file, voci));
    } else if (forma == "gcstar_annidato") {
        file = cartella + "annidato.gcs";
        QVERIFY(scrivi(file, annidati("<?xml version=\"1.0\"?>\n<collection type=\"GCfilms\"><item>", "<comment>")));
    } else if (forma == "gcstar_attributi") {
        // A parser checks each attribute against every one before it: a few megabytes of them, hours of work.
        file = cartella + "attributi.gcs";
        QByteArray item = "<?xml version=\"1.0\"?>\n<collection type=\"GCfilms\"><item";
        // Names a0 to a199999 with empty values: 2 bytes of " a", the digits and 3 of "=\"\"",
        // 2088890 bytes in all, each name distinct.
        for (int i = 0; i < 200000; ++i)
            item += " a" + QByteArray::number(i) + "=\"\"";
        QVERIFY(scrivi(file, item + "/></collection>\n"));
    } else if (forma == "fuori_assoluto" || forma == "fuori_su" || forma == "fuori_collegamento" || forma == "dentro" ||
               forma == "bm_testo") {
        file = cartella + "film.gcs";
        // Default: the absolute path of the outside picture.
        QByteArray immagine = percorso("fuori/privata.png").toUtf8();
        if (forma == "fuori_su")
            immagine = "immagini/../../fuori/privata.png";
        if (forma == "fuori_collegamento") {
            // The link sits in the file's folder but points outside; only resolving it shows that.
            QVERIFY(QFile::link(percorso("fuori/privata.png"), cartella + "immagini/collegata.png"));
            immagine = "immagini/collegata.png";
        }
        if (forma == "dentro") {
            QVERIFY(scrivi(cartella + "immagini/buona.png", png()));
            // Climbs out of immagini and back into it, ending inside: must be accepted.
            immagine = "immagini/../immagini/buona.png";
        }
        if (forma == "bm_testo") {
            // Starts with the letters of the BMP signature but is plain text.
            QVERIFY(scrivi(cartella + "immagini/finta.bmp", "BM questo file è solo testo, non una figura.\n"));
            immagine = "immagini/finta.bmp";
        }
        QVERIFY(scrivi(file, fileGcstar(immagine)));
    } else if (forma == "tellico_collegamento") {
        file = cartella + "T.xml";
        // A T_files folder beside T.xml holds a link named as the entry's cover, leading outside.
        QVERIFY(QDir().mkpath(cartella + "T_files"));
        QVERIFY(QFile::link(percorso("fuori/privata.png"), cartella + "T_files/copertina.png"));
        QVERIFY(scrivi(file, kTestaTellico + "<entry id=\"1\"><title>Uno</title><cover>copertina.png</cover></entry>" +
                                 kCodaTellico));
    } else if (forma == "csv_nul") {
        file = cartella + "in.csv";
        // QByteArrayLiteral keeps the embedded NUL that a char pointer would stop at; four control
        // bytes spread over two fields must go, leaving "Ciao" and "Rossi".
        QVERIFY(scrivi(file, QByteArrayLiteral("Titolo,Regista\nCi\0ao\x7F,Ro\x01ss\x1B"
                                               "i\n")));
    } else if (forma == "csv_misto") {
        // Windows-1252 first, then a UTF-8 line far past the first block the encoding used to be guessed from.
        file = cartella + "in.csv";
        QVERIFY(scrivi(file, "Titolo,Regista\nCaff\xE8,Rossi\n" + QByteArray("A,B\n").repeated(30000) +
                                 "Caff\xC3\xA8,Verdi\n"));
    } else if (forma.startsWith("csv_utf16")) {
        file = cartella + "in.csv";
        const QString testo = QStringLiteral("Titolo;Regista\r\nCaffè, così;Rossi\r\n");
        QByteArray le, be;
        // Each 16-bit unit is split into low and high byte in both orders; no character of the
        // text needs two units.
        for (const QChar c : testo) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        if (forma == "csv_utf16le")
            QVERIFY(scrivi(file, "\xFF\xFE" + le));
        else if (forma == "csv_utf16be")
            QVERIFY(scrivi(file, "\xFE\xFF" + be));
        else if (forma == "csv_utf16_senza")
            QVERIFY(scrivi(file, le));
        else
            QVERIFY(scrivi(file, "\xFF\xFE" + le + "x"));
    } else if (forma.startsWith("tellico_")) {
        file = cartella + "T.xml";
        // Every entry carries a DVD medium and the loaned flag, so each shape shows how they reach
        // the notes.
        QByteArray voce = "<entry id=\"7\"><title>Uno</title><medium>DVD</medium><loaned>true</loaned>";
        if (forma == "tellico_trama")
            voce += "<plot>Un viaggio.</plot>";
        if (forma == "tellico_trama_lunga")
            voce += "<plot>" + QByteArray("Una frase di quaranta lettere, o quasi. ").repeated(20) + "</plot>";
        if (forma == "tellico_interni")
            voce += "<id>7</id><cdate>2020-01-01</cdate><mdate>2021-02-02</mdate>";
        voce += "</entry>";
        // A borrower whose loan refers to entry 7, added only for tellico_trama.
        const QByteArray prestiti = "<borrowers><borrower uid=\"u1\" name=\"Mario Rossi\"><loan uid=\"l1\" "
                                    "loanDate=\"2020-03-01\" entryRef=\"7\"/></borrower></borrowers>";
        QVERIFY(
            scrivi(file, kTestaTellico + voce + (forma == "tellico_trama" ? prestiti : QByteArray()) + kCodaTellico));
    }
    // Guards against a shape name that no branch handled.
    QVERIFY(!file.isEmpty());
    Resoconto r;
    try {
        r = importa(file, percorso("c.dvd"));
        QVERIFY2(rifiuto.isEmpty(), "accettato");
    } catch (const ErroreCinarca &e) {
        QVERIFY2(!rifiuto.isEmpty(), e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(rifiuto), e.what());
        QVERIFY(!QFile::exists(percorso("c.dvd")));
        return;
    }
    // tuttiGliAvvisi gives every warning, not only those kept in the summary.
    const QString avvisi = r.tuttiGliAvvisi().join(u'\n');
    if (avviso.isEmpty())
        QVERIFY2(avvisi.isEmpty(), qPrintable(avvisi));
    else
        QVERIFY2(avvisi.contains(avviso), qPrintable(avvisi));
    QCOMPARE(r.locandine, locandine);
    const QList<SchedaDVD> s = tutte(percorso("c.dvd"));
    QVERIFY(!s.isEmpty());
    QCOMPARE(s[0].campo(Campo::Titolo), titolo);
    if (!note.isEmpty())
        QCOMPARE(s[0].campo(Campo::Note), note);
    if (forma == "tellico_trama_lunga") {
        // Cut after a whole sentence, with room for the medium.
        const QString n = s[0].campo(Campo::Note);
        // The plot is 20 sentences of 40 characters, 800 in all; it is cut after a whole "o
        // quasi." so the medium still fits, losing less than 45 characters of capacity.
        QVERIFY2(n.endsWith(QLatin1String("o quasi. - Supporto: DVD")), qPrintable(n));
        QVERIFY(n.size() <= info(Campo::Note).capacita);
        QVERIFY(n.size() > info(Campo::Note).capacita - 45);
    }
    if (forma == "csv_misto")
        QVERIFY2(avvisi.contains("la prima è la 30003"), qPrintable(avvisi));
    if (forma == "csv_nul") {
        QCOMPARE(s[0].campo(Campo::Regista), QStringLiteral("Rossi"));
        // The warning counts the 4 bytes removed.
        QVERIFY2(avvisi.contains("Tolti 4 "), qPrintable(avvisi));
    }
    // Record 1's poster exists only when one was taken, and then equals the PNG.
    if (locandine == 0)
        QVERIFY(!QFile::exists(Percorsi::percorsoFoto("c", 1)));
    else
        QCOMPARE(leggi(Percorsi::percorsoFoto("c", 1)), png());
}

void TestImportazione::ogniAvvisoLeggibile() {
    // One cut field per line, far more than the summary keeps: each can be read, in order, whole.
    QByteArray testo = "Titolo,Anno\n";
    // 450 rows, each with a 30-digit year, and the report below counts one cut per row.
    for (int i = 0; i < 450; ++i)
        testo += "Film " + QByteArray::number(i) + "," + QByteArray(30, '1') + "\n";
    QVERIFY(scrivi(percorso("in.csv"), testo));
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    QCOMPARE(r.tagliati, 450);
    QCOMPARE(r.numeroAvvisi, 450);
    // The summary keeps fewer than all warnings, while numeroAvvisi still counts them all.
    QVERIFY(r.avvisi.size() < 450);
    const QStringList tutti = r.tuttiGliAvvisi();
    QCOMPARE(tutti.size(), 450);
    QVERIFY(tutti.first().startsWith("Riga 2:"));
    QVERIFY(tutti.last().startsWith("Riga 451:"));
    // The full list carries no "e altri" trailer.
    QVERIFY(!tutti.join(u'\n').contains(QStringLiteral("e altri")));
    // The summary may be copied (the window keeps one): the copy reads them too.
    const Resoconto copia = r;
    QCOMPARE(copia.tuttiGliAvvisi(), tutti);
    // And saved whole, one a line.
    QVERIFY_THROWS_NO_EXCEPTION(copia.salvaAvvisi(percorso("avvisi.txt")));
    QCOMPARE(QString::fromUtf8(leggi(percorso("avvisi.txt"))), tutti.join(u'\n') + u'\n');
    // Saving into a folder that does not exist throws ErroreScrittura.
    QVERIFY_THROWS_EXCEPTION(ErroreScrittura, copia.salvaAvvisi(percorso("manca/avvisi.txt")));
}

void TestImportazione::anteprima() {
    // 30 data rows, while the preview holds at most 20.
    QByteArray testo = "Titolo;Regista;Scatola\n";
    for (int i = 0; i < 30; ++i)
        testo += "F" + QByteArray::number(i) + ";R;S\n";
    QVERIFY(scrivi(percorso("in.csv"), testo));
    const Anteprima a = Importazione::anteprima(percorso("in.csv"));
    QCOMPARE(a.formato, Formato::Csv);
    QCOMPARE(a.schede.size(), 20);
    QCOMPARE(a.colonne, (QStringList{"Titolo", "Regista", "Scatola"}));
    // One entry per column; Scatola matches no field and gets -1.
    QCOMPARE(a.mappatura, (QList<int>{0, 1, -1}));
    // The description names the separator found, here the semicolon.
    QVERIFY(a.descrizione.contains("punto e virgola"));
    QCOMPARE(Importazione::anteprima(dati("film.gcs")).formato, Formato::Gcstar);
    QCOMPARE(Importazione::anteprima(dati("video.tc")).formato, Formato::Tellico);
}

// Each row: a file name, its first bytes, and the format name riconosci must give.
void TestImportazione::riconoscimento_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("inizio");
    QTest::addColumn<QString>("formato");
    QTest::newRow("elenco") << "a.txt" << QByteArray("Titolo;Regista\n") << "csv";
    QTest::newRow("senza nome che dica") << "a" << QByteArray("Titolo;Regista\n") << "csv";
    // The zip signature wins over a .csv name.
    QTest::newRow("zip, qualunque nome") << "a.csv" << QByteArray("PK\x03\x04") << "tellico";
    // An HTML table means xls whatever the name.
    QTest::newRow("tabella HTML in un .csv") << "a.csv" << QByteArray("<HTML><table>") << "xls";
    // A Tellico tag inside HTML markup still means Tellico.
    QTest::newRow("Tellico in HTML") << "a.xls" << QByteArray("<html><tellico>") << "tellico";
    QTest::newRow("GCstar prima del nome") << "a.tc" << QByteArray("<collection type=\"GCfilms\">") << "gcstar";
    // When the contents say nothing, the extension decides, in any letter case.
    QTest::newRow("il nome quando il contenuto tace") << "a.GCS" << QByteArray("x") << "gcstar";
    // .htm with nothing recognisable falls to xls by name.
    QTest::newRow("pagina web") << "a.htm" << QByteArray("x") << "xls";
}

// The contents speak first (a format's own signature over markup any page has), then the name, then a list.
void TestImportazione::riconoscimento() {
    QFETCH(QString, nome);
    QFETCH(QByteArray, inizio);
    QVERIFY(scrivi(percorso(nome), inizio));
    QTEST(nomeFormato(riconosci(percorso(nome))), "formato");
}

namespace {
// A collection of three records with posters and attachments in the program folder.
void preparaCollezione(const QString &cartella, const QString &nome) {
    // cartella must end with a slash, since names are appended to it directly.
    QDir().mkpath(cartella + "Collezione_DVD");
    QDir().mkpath(cartella + "Documenti_Allegati");
    ArchivioDVD a;
    // The archive is nome.dvd; records reference scheda<i>.pdf and a shared comune.txt.
    a.subApriArchivio(cartella + nome + ".dvd");
    for (int i = 1; i <= 3; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(i));
        s.setCampo(Campo::File01, QStringLiteral("scheda%1.pdf").arg(i));
        s.setCampo(Campo::File02, QStringLiteral("comune.txt"));
        a.subAccodaScheda(s);
        // Posters named <name>_Foto_<i>.jpg, starting with JPEG marker bytes, 1000, 2000 and 3000
        // bytes long so each differs.
        scrivi(cartella + QStringLiteral("Collezione_DVD/%1_Foto_%2.jpg").arg(nome).arg(i),
               "\xFF\xD8\xFF" + QByteArray(1000 * i, char(i)));
        // Three attachments of 500 bytes, each of a different letter.
        scrivi(cartella + QStringLiteral("Documenti_Allegati/scheda%1.pdf").arg(i), QByteArray(500, char('a' + i)));
    }
    // One attachment shared by all three records.
    scrivi(cartella + "Documenti_Allegati/comune.txt", "in comune");
}
} // namespace

// Saves a collection to a zip and restores it under a new name into an empty folder.
void TestImportazione::copiaERipristino() {
    const QString da = m_dir->filePath("da/");
    preparaCollezione(da, "Film");
    // The program folder moves to da, so salva finds posters and attachments there.
    Percorsi::impostaCartellaProgramma(da);
    const CopiaSicurezza::Esito salvata = CopiaSicurezza::salva(da + "Film.dvd", percorso("copia.zip"));
    QCOMPARE(salvata.schede, 3);
    QCOMPARE(salvata.locandine, 3);
    // Four attachments: three PDFs and the shared text file counted once, though three records
    // reference it.
    QCOMPARE(salvata.allegati, 4);
    const QString a = m_dir->filePath("a/");
    QVERIFY(QDir().mkpath(a));
    // Restoring with a new name renames the archive and its posters: Film_Foto_i becomes
    // Nuova_Foto_i.
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(percorso("copia.zip"), a, "Nuova");
    QCOMPARE(r.nome, QStringLiteral("Nuova"));
    QCOMPARE(leggi(a + "Nuova.dvd"), leggi(da + "Film.dvd"));
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(leggi(a + QStringLiteral("Collezione_DVD/Nuova_Foto_%1.jpg").arg(i)),
                 leggi(da + QStringLiteral("Collezione_DVD/Film_Foto_%1.jpg").arg(i)));
        QCOMPARE(leggi(a + QStringLiteral("Documenti_Allegati/scheda%1.pdf").arg(i)),
                 leggi(da + QStringLiteral("Documenti_Allegati/scheda%1.pdf").arg(i)));
    }
    QCOMPARE(leggi(a + "Documenti_Allegati/comune.txt"), QByteArray("in comune"));
    // Nothing else left behind.
    QCOMPARE(QDir(a).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Collezione_DVD", "Documenti_Allegati", "Nuova.dvd"}));
}

// Each row names a bad backup or a clash and the word its refusal must contain.
void TestImportazione::ripristinoRifiutato_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("parola");
    QTest::newRow("somma di controllo sbagliata") << "manomessa"
                                                  << "somma di controllo";
    QTest::newRow("collezione già presente") << "esistente"
                                             << "esiste già";
    QTest::newRow("percorso ../../x") << "fuga"
                                      << "percorso non ammesso";
    QTest::newRow("bomba zip") << "bomba"
                               << "misura";
    QTest::newRow("senza manifesto") << "senza"
                                     << "manifesto";
}

// Each case prepares a bad backup or a clash; the restore must fail with the row's word and leave
// the destination listing exactly as before.
void TestImportazione::ripristinoRifiutato() {
    QFETCH(QString, caso);
    QFETCH(QString, parola);
    const QString da = m_dir->filePath("da/");
    preparaCollezione(da, "Film");
    Percorsi::impostaCartellaProgramma(da);
    QString zip = percorso("copia.zip");
    // A good backup first; most cases then swap in another zip.
    CopiaSicurezza::salva(da + "Film.dvd", zip);
    const QString a = m_dir->filePath("a/");
    QVERIFY(QDir().mkpath(a));
    if (caso == "manomessa") {
        // The same entries, one poster changed, the manifest as it was.
        QVERIFY(QDir().mkpath(percorso("x")));
        // Extracts every entry into x, changes one poster, and rezips from the extracted files, so
        // only the manifest's checksum reveals the change.
        const QStringList nomi = Zip::estrai(zip, percorso("x"));
        QList<Zip::Voce> voci;
        for (const QString &n : nomi)
            voci.append({n, percorso("x/") + n, {}});
        QVERIFY(scrivi(percorso("x/Collezione_DVD/Film_Foto_2.jpg"), "\xFF\xD8\xFF altro"));
        zip = percorso("manomessa.zip");
        Zip::scrivi(zip, voci);
    } else if (caso == "esistente") {
        // A collection of the same name already in the destination must not be overwritten.
        QVERIFY(scrivi(a + "Film.dvd", "vecchia"));
    } else if (caso == "fuga") {
        zip = dati("fuga.zip");
    } else if (caso == "bomba") {
        zip = dati("bomba.tc");
    } else {
        // A valid zip that is a Tellico file, not a backup, so it has no manifest.
        zip = dati("video.tc");
    }
    // Taken after setup, so the old Film.dvd of the esistente case is part of the listing.
    const QStringList prima = QDir(a).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    try {
        CopiaSicurezza::ripristina(zip, a);
        QFAIL("accettata");
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(parola), e.what());
    }
    QCOMPARE(QDir(a).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
    // x exists only when this test made it; a restore must never create it.
    QVERIFY(!QFile::exists(m_dir->filePath("x")) || caso == "manomessa");
    QVERIFY(!QFile::exists(m_radice->filePath("su/x")));
}

// Restoring over an existing collection with the last argument true replaces it and moves the old
// files aside.
void TestImportazione::sostituisceSpostandoLaVecchia() {
    const QString da = m_dir->filePath("da/");
    preparaCollezione(da, "Film");
    Percorsi::impostaCartellaProgramma(da);
    CopiaSicurezza::salva(da + "Film.dvd", percorso("copia.zip"));
    // The backup's archive bytes, read before the file is overwritten with "vecchia".
    const QByteArray nuova = leggi(da + "Film.dvd");
    QVERIFY(scrivi(da + "Film.dvd", "vecchia"));
    // A poster absent from the backup, which must be moved aside too.
    QVERIFY(scrivi(da + "Collezione_DVD/Film_Foto_9.jpg", "vecchia locandina"));
    // An empty name keeps the backup's own name, Film.
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(percorso("copia.zip"), da, {}, true);
    QCOMPARE(leggi(da + "Film.dvd"), nuova);
    QCOMPARE(leggi(r.spostata), QByteArray("vecchia"));
    QVERIFY(!QFile::exists(da + "Collezione_DVD/Film_Foto_9.jpg"));
    // The stray poster survives under its name plus a middle part and .bak.
    QCOMPARE(QDir(da + "Collezione_DVD").entryList({"Film_Foto_9.jpg.*.bak"}, QDir::Files).size(), 1);
}

// Records held while the import reads are kept without their padding: fields full to the last byte, empty, or
// in between must come back byte for byte.
void TestImportazione::campiPieniEVuoti_data() {
    QTest::addColumn<QList<int>>("lunghezze"); // per column of the header below; -1 is the field's capacity
    QTest::newRow("tutti pieni") << QList<int>{-1, -1, -1, -1, -1, -1};
    QTest::newRow("tutti vuoti tranne l'ultimo") << QList<int>{0, 0, 0, 0, 0, 1};
    QTest::newRow("alterni") << QList<int>{-1, 0, -1, 0, -1, 0};
    QTest::newRow("un byte ciascuno") << QList<int>{1, 1, 1, 1, 1, 1};
    QTest::newRow("lunghezze attorno a otto") << QList<int>{7, 8, 4, 9, 15, 16};
}

void TestImportazione::campiPieniEVuoti() {
    QFETCH(QList<int>, lunghezze);
    const QList<Campo> campi{Campo::Titolo, Campo::Regista, Campo::Nazione, Campo::Anno, Campo::Cast, Campo::Note};
    QByteArray testo = "Titolo;Regista;Nazione;Anno;Cast;Note\n";
    QList<QByteArray> attesi;
    for (int riga = 0; riga < 3; ++riga) {
        for (qsizetype i = 0; i < campi.size(); ++i) {
            // -1 means the field's full capacity; other lengths are capped at capacity, so nothing
            // is ever cut, as tagliati 0 confirms.
            const int n = lunghezze[i] < 0 ? info(campi[i]).capacita : std::min(lunghezze[i], info(campi[i]).capacita);
            // The letter changes with column and row, e.g. column 2 of row 1 gives 'd', so a value
            // landing in the wrong field or record is caught.
            const QByteArray valore(n, static_cast<char>('a' + (i + riga) % 26));
            attesi.append(valore);
            // Semicolon between fields, newline after the last.
            testo += valore + (i + 1 < campi.size() ? ";" : "\n");
        }
    }
    QVERIFY(scrivi(percorso("in.csv"), testo));
    const Resoconto r = importa(percorso("in.csv"), percorso("c.dvd"));
    QCOMPARE(r.importate, 3);
    QCOMPARE(r.tagliati, 0);
    const QList<SchedaDVD> s = tutte(percorso("c.dvd"));
    QCOMPARE(s.size(), 3);
    for (int riga = 0; riga < 3; ++riga) {
        SchedaDVD attesa;
        for (qsizetype i = 0; i < campi.size(); ++i) {
            // Each stored field, empty ones included, must equal the bytes written.
            QCOMPARE(s[riga].grezzo(campi[i]), attesi[riga * campi.size() + i]);
            attesa.setGrezzo(campi[i], attesi[riga * campi.size() + i]);
        }
        // The whole stored record must equal one built from scratch with the same values, so the
        // padding after each value matches a fresh record.
        QCOMPARE(QByteArray(s[riga].dati(), kDimensioneScheda), QByteArray(attesa.dati(), kDimensioneScheda));
    }
}

// Runs without a GUI application; the moc include supplies the meta-object code for the Q_OBJECT
// class defined in this .cpp.
QTEST_GUILESS_MAIN(TestImportazione)
#include "tst_importazione.moc"
