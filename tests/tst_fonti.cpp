/*
 * Qt Test suite for the local film index: it writes gzipped TSV test data into a temporary folder,
 * builds an index from it, and checks the build counts and warnings, search ranking and match
 * levels, the mapping of a record into a DVD card's fields, and the refusal of cut, damaged or
 * other-version files. initTestCase builds the shared index once, and most tests then open it with
 * IndiceLocale. Some tests read its bytes through the Formato structs, change a header or a
 * section, and write an altered copy to test the reader's checks. A second index with many "casa"
 * titles is built lazily by indiceMolti. The last test runs the command-line tool as a child
 * process with XDG_DATA_HOME pointed into the test folder.
 */
#include "CostruzioneIndice.h"
#include "DatiFilmProva.h"
#include "FormatoIndice.h"
#include "IndiceLocale.h"
#include "Mappatura.h"
#include "SchedaDVD.h"
#include "Testo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace Fonti;
using namespace DatiFilmProva;

namespace {

// Outcome of one run of the tool: the exit code, or -1 when the process did not exit normally, and
// its captured standard output and error.
struct Esito {
    int codice;
    QByteArray out, err;
};

} // namespace

// QTest runs the slots in declaration order, each "_data" slot feeding the rows of its namesake;
// initTestCase fills m_dati, m_indice and m_esito, which the later tests only read.
class TestFonti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void costruzione();
    void ricerca_data();
    void ricerca();
    void livelli();
    void titoloInteroTraMolti_data();
    void titoloInteroTraMolti();
    void improntaCondivisa();
    void titoliDanneggiati();
    void mappatura_data();
    void mappatura();
    void castTagliatoTraNomi();
    void generi();
    void applica();
    void soloTitoli();
    void cartellaSenzaTitoli();
    void indiceMancante();
    void troncato_data();
    void troncato();
    void danneggiato();
    void annullaLasciaIlPrecedente();
    void strumento();

private:
    // Runs the CINARCA_TOOL program with these arguments and its own XDG_DATA_HOME; see the
    // definition below.
    Esito tool(const QStringList &argomenti);
    QString indiceMolti();
    // Path of the "casa" index once built and checked; it stays empty while unbuilt or when the
    // build gave the wrong count, so the next call tries again.
    QString m_indiceMolti;
    // Holds every file the tests write; the data, the shared index and the altered copies all live
    // under it.
    QTemporaryDir m_dir;
    QString m_dati;
    QString m_indice;
    // Result of the shared build, checked by costruzione against the counts and warnings the test
    // data should produce.
    EsitoCostruzione m_esito;
};

void TestFonti::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_dati = m_dir.filePath("dati");
    QVERIFY(QDir().mkpath(m_dati));
    scriviDati(m_dati);
    m_indice = m_dir.filePath("indice/filmdb.cinarca-indice");
    // The "indice" subfolder is not created here; costruzione's size check on this path relies on
    // the build having made it.
    m_esito = costruisciIndice(m_dati, m_indice);
}

void TestFonti::costruzione() {
    // Kept: films, the TV film and the video; left out: the series, the adult title, the short, the bad line.
    QCOMPARE(m_esito.film, 7);
    QCOMPARE(m_esito.nomi, 19);
    // At least one discarded line is expected for each of the three files whose warnings are
    // checked below.
    QVERIFY(m_esito.righeScartate >= 3);
    const QString avvisi = m_esito.avvisi.join('\n');
    QVERIFY2(avvisi.contains("title.basics.tsv.gz: una riga non leggibile, lasciata fuori (riga 9)"),
             qPrintable(avvisi));
    QVERIFY2(avvisi.contains("title.crew.tsv.gz: una riga"), qPrintable(avvisi));
    QVERIFY2(avvisi.contains("name.basics.tsv.gz: una riga"), qPrintable(avvisi));
    // The byte count reported by the build must equal the file's size on disk.
    QCOMPARE(QFileInfo(m_indice).size(), m_esito.byte);
    const IndiceLocale indice(m_indice);
    QCOMPARE(indice.info().film, 7);
    QCOMPARE(indice.info().nomi, 19);
    // Each excluded id must be unknown to the index, so dettagli throws ErroreFonte for it.
    for (const char *fuori : {"tt0000004", "tt0000005", "tt0000007", "tt0000008"})
        QVERIFY_THROWS_EXCEPTION(ErroreFonte, indice.dettagli(QString::fromLatin1(fuori)));
}

// Each row gives the query, a year (0 where no year filter is wanted), the expected first id, and
// the expected number of candidates; an empty first id goes with a count of zero.
void TestFonti::ricerca_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("anno");
    QTest::addColumn<QString>("primo");
    QTest::addColumn<int>("quanti");
    // The exact title beats more votes; a begun word ranks by votes.
    QTest::newRow("titolo esatto") << "godfather" << 0 << "tt0000001" << 2;
    QTest::newRow("con l'articolo") << "The Godfather" << 0 << "tt0000001" << 2;
    QTest::newRow("parola iniziata, per voti") << "godf" << 0 << "tt0000009" << 2;
    QTest::newRow("titolo italiano") << "il padrino" << 0 << "tt0000001" << 1;
    QTest::newRow("maiuscole") << "PADRINO" << 0 << "tt0000001" << 1;
    QTest::newRow("inizio") << "padr" << 0 << "tt0000001" << 1;
    QTest::newRow("accento tolto") << "amelie" << 0 << "tt0000002" << 1;
    // The accented spelling, given as UTF-8 bytes and in capitals, must find the same film as the
    // plain spelling above.
    QTest::newRow("accento scritto") << "AM\xC3\x89LIE" << 0 << "tt0000002" << 1;
    QTest::newRow("titolo originale") << "le fabuleux destin" << 0 << "tt0000002" << 1;
    QTest::newRow("ultima parola iniziata") << "fabuleux dest" << 0 << "tt0000002" << 1;
    QTest::newRow("apostrofo") << "l'ultimo imperatore" << 0 << "tt0000011" << 1;
    QTest::newRow("articolo eliso tolto") << "ultimo imp" << 0 << "tt0000011" << 1;
    QTest::newRow("parole in altro ordine") << "rain singin" << 0 << "tt0000003" << 1;
    // The year narrows "godfather" from two films to the 1980 one, even though the other film is
    // the exact title.
    QTest::newRow("anno") << "godfather" << 1980 << "tt0000009" << 1;
    QTest::newRow("anno di nessuno") << "godfather" << 1999 << "" << 0;
    QTest::newRow("serie lasciata fuori") << "saga" << 0 << "" << 0;
    QTest::newRow("titolo adulto lasciato fuori") << "nights" << 0 << "" << 0;
    QTest::newRow("parola che non c'è") << "padrino zorro" << 0 << "" << 0;
    QTest::newRow("solo segni") << " -- " << 0 << "" << 0;
    // A record whose other columns are all null is still found by its title.
    QTest::newRow("titolo senza dati") << "nessun dato" << 0 << "tt0000006" << 1;
}

void TestFonti::ricerca() {
    QFETCH(QString, testo);
    QFETCH(int, anno);
    QFETCH(QString, primo);
    QFETCH(int, quanti);
    const IndiceLocale indice(m_indice);
    // Only the first candidate's id and source are checked; the rest of the list is checked only
    // by its length.
    const QList<Candidato> c = indice.cerca(testo, anno);
    QCOMPARE(c.size(), quanti);
    if (quanti > 0) {
        QCOMPARE(c[0].id, primo);
        QCOMPARE(c[0].fonte, QStringLiteral("filmdb"));
    }
}

// Match levels seen in these tests: 0 when the query is the whole title, 1 when its words are
// whole words of the title, 2 when the last word is only begun.
void TestFonti::livelli() {
    const IndiceLocale indice(m_indice);
    const QList<Candidato> c = indice.cerca("godfather");
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].corrispondenza, 0);
    QCOMPARE(c[1].corrispondenza, 1);
    QCOMPARE(c[0].titolo, QStringLiteral("Il padrino"));
    QCOMPARE(c[0].originale, QStringLiteral("The Godfather"));
    QCOMPARE(c[0].anno, 1972);
    QCOMPARE(c[0].registi, QStringList{"Francis Ford Coppola"});
    QCOMPARE(c[0].tipo, QStringLiteral("Film"));
    // The second candidate is the TV film, shown with a type of its own.
    QCOMPARE(c[1].tipo, QStringLiteral("Film TV"));
    QCOMPARE(indice.cerca("godf")[0].corrispondenza, 2);
}

// Many films that hold "casa", each with more votes than the few whose whole title it is: the whole titles must
// still come first, through each kind of title.
QString TestFonti::indiceMolti() {
    // A cached path is reused, so the 53-film build runs at most once when it succeeds.
    if (!m_indiceMolti.isEmpty())
        return m_indiceMolti;
    const QString cartella = m_dir.filePath("molti");
    QDir().mkpath(cartella);
    QByteArray basi = "tconst\ttitleType\tprimaryTitle\toriginalTitle\tisAdult\tstartYear\tendYear\truntimeMinutes\t"
                      "genres\n";
    QByteArray voti = "tconst\taverageRating\tnumVotes\n";
    const auto film = [&](int id, const QByteArray &titolo, const QByteArray &originale, int anno, int quanti) {
        // Ids are "tt" and seven zero-padded digits, e.g. 201 becomes "tt0000201"; \N marks a null
        // column, as in the source files.
        const QByteArray tt = "tt" + QByteArray::number(id).rightJustified(7, '0');
        basi +=
            tt + "\tmovie\t" + titolo + '\t' + originale + "\t0\t" + QByteArray::number(anno) + "\t\\N\t90\tDrama\n";
        voti += tt + "\t7.0\t" + QByteArray::number(quanti) + '\n';
    };
    for (int k = 1; k <= 25; ++k)
        film(100 + k, "Casa Numero " + QByteArray::number(k), "\\N", 2000 + k, 1000000 - k);
    // Whole-title cases: 201 by its primary title, 202 only by its original one, 203 only through
    // the Italian title added below; 204 holds "casa" only inside a longer word.
    film(201, "Casa", "Casa", 1990, 5);
    film(202, "Home Sweet", "Casa", 1995, 4);
    film(203, "Dimora", "Dimora", 1990, 3);
    film(204, "Casablanca", "Casablanca", 1942, 3000000);
    // Two-word cases: "Casa Blu" has 2 votes and "Blu Casa", the same words reversed, has 2500000.
    film(301, "Casa Blu", "Casa Blu", 1990, 2);
    film(302, "Blu Casa", "Blu Casa", 1990, 2500000);
    for (int k = 1; k <= 22; ++k)
        film(400 + k, "Casa Blu Mare " + QByteArray::number(k), "\\N", 2010, 900000 - k);
    scriviGz(cartella + "/title.basics.tsv.gz", basi);
    scriviGz(cartella + "/title.ratings.tsv.gz", voti);
    // Italian title "La casa" for tt0000203, which the "casa" rows expect as a whole-title match.
    scriviGz(cartella + "/title.akas.tsv.gz", "titleId\tordering\ttitle\tregion\tlanguage\ttypes\tattributes\t"
                                              "isOriginalTitle\n"
                                              "tt0000203\t1\tLa casa\tIT\t\\N\t\\N\t\\N\t0\n");
    const QString indice = m_dir.filePath("molti/filmdb.cinarca-indice");
    // 25 + 6 + 22 = 53 films must be kept, or the path stays empty and the test that asked fails
    // at its check.
    if (costruisciIndice(cartella, indice).film == 25 + 6 + 22)
        m_indiceMolti = indice;
    return m_indiceMolti;
}

void TestFonti::titoloInteroTraMolti_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("anno");
    QTest::addColumn<QStringList>("primi"); // id:level of the first candidates, in order
    QTest::addColumn<QString>("ultimo");
    QTest::addColumn<int>("quanti");
    // The whole title by its primary, original and Italian title, fewest votes and still first.
    QTest::newRow("una parola") << "casa" << 0
                                << QStringList{"tt0000201:0", "tt0000202:0", "tt0000203:0", "tt0000302:1",
                                               "tt0000101:1"}
                                << "tt0000116:1" << 20;
    // With 1990, 202 (1995) drops out; among the level-1 films 302 comes before 301 by votes, and
    // 204 (1942) never matches the word.
    QTest::newRow("una parola, un anno") << "casa" << 1990
                                         << QStringList{"tt0000201:0", "tt0000203:0", "tt0000302:1", "tt0000301:1"}
                                         << "tt0000301:1" << 4;
    QTest::newRow("solo il titolo originale, un anno")
        << "casa" << 1995 << QStringList{"tt0000202:0"} << "tt0000202:0" << 1;
    // The words in the title's order only.
    QTest::newRow("due parole") << "casa blu" << 0 << QStringList{"tt0000301:0", "tt0000302:1", "tt0000401:1"}
                                << "tt0000418:1" << 20;
    // Now 302 is the whole title; 301 has 2 votes and falls below 401 to 419, which fill the
    // remaining 19 places.
    QTest::newRow("due parole, altro ordine")
        << "blu casa" << 0 << QStringList{"tt0000302:0", "tt0000401:1", "tt0000402:1"} << "tt0000419:1" << 20;
    // Every match is level 2; 302 by votes, then 401 to 419; 301 again falls off the 20.
    QTest::newRow("ultima parola iniziata")
        << "casa bl" << 0 << QStringList{"tt0000302:2", "tt0000401:2", "tt0000402:2"} << "tt0000419:2" << 20;
    // "ca" begins "casa" while "numero" is whole, so the 25 "Casa Numero" films match at level 2
    // and the first 20 by votes remain, 101 to 120.
    QTest::newRow("prima parola iniziata")
        << "numero ca" << 0 << QStringList{"tt0000101:2", "tt0000102:2"} << "tt0000120:2" << 20;
    QTest::newRow("parola lunga intera") << "casablanca" << 0 << QStringList{"tt0000204:0"} << "tt0000204:0" << 1;
    // "casab" only begins "casablanca", so the same film drops to level 2.
    QTest::newRow("parola lunga iniziata") << "casab" << 0 << QStringList{"tt0000204:2"} << "tt0000204:2" << 1;
}

void TestFonti::titoloInteroTraMolti() {
    QFETCH(QString, testo);
    QFETCH(int, anno);
    QFETCH(QStringList, primi);
    QFETCH(QString, ultimo);
    QFETCH(int, quanti);
    const QString percorso = indiceMolti();
    QVERIFY(!percorso.isEmpty());
    QStringList trovati;
    // Each candidate becomes "id:level" so one comparison checks both the order and the levels.
    for (const Candidato &c : IndiceLocale(percorso).cerca(testo, anno))
        trovati.append(c.id + ':' + QString::number(c.corrispondenza));
    QCOMPARE(trovati.size(), quanti);
    QCOMPARE(trovati.mid(0, primi.size()), primi);
    QCOMPARE(trovati.last(), ultimo);
}

namespace {

// The index's header and the film number of an id, read from the bytes as the reader maps them.
Formato::Intestazione intestazione(const QByteArray &indice) {
    // Copies the header from the first bytes; the array must be at least as long as the header.
    Formato::Intestazione in;
    std::memcpy(&in, indice.constData(), sizeof in);
    return in;
}
// Scans the PerId section, in.film Chiave entries from its start, and returns kFineTitolo when no
// entry has this id.
quint32 numeroFilm(const QByteArray &indice, quint32 id) {
    const Formato::Intestazione in = intestazione(indice);
    for (quint32 k = 0; k < in.film; ++k) {
        Formato::Chiave c;
        std::memcpy(&c, indice.constData() + in.sezioni[Formato::PerId].inizio + k * sizeof c, sizeof c);
        if (c.id == id)
            return c.film;
    }
    return Formato::kFineTitolo;
}
// Copies the whole Titoli section; the entry count is the section's byte count divided by the
// entry size.
std::vector<Formato::TitoloSu> titoli(const QByteArray &indice) {
    const Formato::Intestazione in = intestazione(indice);
    std::vector<Formato::TitoloSu> t(in.sezioni[Formato::Titoli].byte / sizeof(Formato::TitoloSu));
    std::memcpy(t.data(), indice.constData() + in.sezioni[Formato::Titoli].inizio, t.size() * sizeof t[0]);
    return t;
}
// Sorts the entries by impronta, then by film, and writes them back over the Titoli section in
// place; the count is unchanged, so every offset in the header still holds.
QByteArray conTitoli(QByteArray indice, std::vector<Formato::TitoloSu> t) {
    std::sort(t.begin(), t.end(), [](const Formato::TitoloSu &a, const Formato::TitoloSu &b) {
        return a.impronta != b.impronta ? a.impronta < b.impronta : a.film < b.film;
    });
    std::memcpy(indice.data() + intestazione(indice).sezioni[Formato::Titoli].inizio, t.data(), t.size() * sizeof t[0]);
    return indice;
}
// The impronta of a film's first title, its primary one.
quint32 improntaPrimoTitolo(const QByteArray &indice, quint32 numero) {
    const Formato::Intestazione in = intestazione(indice);
    Formato::FilmSu f;
    // The film's record at its number in the Film section; its sequenze field is a word index into
    // the Sequenze section, where the primary title's word ids run until kFineTitolo.
    std::memcpy(&f, indice.constData() + in.sezioni[Formato::Film].inizio + numero * sizeof f, sizeof f);
    std::vector<quint32> parole;
    for (quint32 k = 0;; ++k) {
        quint32 p;
        std::memcpy(&p, indice.constData() + in.sezioni[Formato::Sequenze].inizio + (f.sequenze + k) * 4, 4);
        if (p == Formato::kFineTitolo)
            break;
        parole.push_back(p);
    }
    return Formato::improntaTitolo(parole);
}

} // namespace

void TestFonti::improntaCondivisa() {
    // Another film's titles given the impronta of "The Godfather": it is not taken for a whole title, and it keeps
    // its own level.
    const QByteArray intero = leggi(m_indice);
    // Film numbers of ids 1 and 9; kFineTitolo from numeroFilm means one of them is absent.
    const quint32 padrino = numeroFilm(intero, 1), ritorno = numeroFilm(intero, 9);
    QVERIFY(padrino != Formato::kFineTitolo && ritorno != Formato::kFineTitolo);
    std::vector<Formato::TitoloSu> t = titoli(intero);
    int cambiati = 0;
    for (Formato::TitoloSu &x : t)
        if (x.film == ritorno) {
            // Every title of film 9 gets the impronta of film 1's primary title.
            x.impronta = improntaPrimoTitolo(intero, padrino);
            ++cambiati;
        }
    QVERIFY(cambiati > 0);
    const QString percorso = m_dir.filePath("impronta");
    scrivi(percorso, conTitoli(intero, t));
    const QList<Candidato> c = IndiceLocale(percorso).cerca("godfather");
    // Film 9 is still found only at level 1, so sharing the impronta does not make it a
    // whole-title match.
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].id, QStringLiteral("tt0000001"));
    QCOMPARE(c[0].corrispondenza, 0);
    QCOMPARE(c[1].id, QStringLiteral("tt0000009"));
    QCOMPARE(c[1].corrispondenza, 1);
}

void TestFonti::titoliDanneggiati() {
    const QByteArray intero = leggi(m_indice);
    const QString percorso = m_dir.filePath("titoli");
    // A whole title said to be a film past the last: the search that meets it refuses the file.
    std::vector<Formato::TitoloSu> t = titoli(intero);
    QVERIFY(!t.empty());
    // The entry keeps the Godfather's impronta but names film 0xFFFFFF00, far beyond the film
    // count; the sort puts it among that impronta's entries.
    t[0] = {improntaPrimoTitolo(intero, numeroFilm(intero, 1)), 0xFFFFFF00u};
    scrivi(percorso, conTitoli(intero, t));
    // The altered file still opens; the damage shows only when a search reads that entry.
    const IndiceLocale indice(percorso);
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, indice.cerca("godfather"));
    // The section said to run past the end: refused at the open.
    Formato::Intestazione in = intestazione(intero);
    // The section grows by one entry while the file does not.
    in.sezioni[Formato::Titoli].byte += sizeof(Formato::TitoloSu);
    QByteArray d = intero;
    std::memcpy(d.data(), &in, sizeof in);
    scrivi(percorso, d);
    try {
        IndiceLocale aperto(percorso);
        QFAIL("an index whose titles run past its end opened");
    } catch (const ErroreFonte &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains("danneggiato"));
    }
    // An index of the previous version: refused, with what to do.
    in = intestazione(intero);
    // A version one lower; the message must tell the user to prepare the index again.
    in.versione = Formato::kVersione - 1;
    d = intero;
    std::memcpy(d.data(), &in, sizeof in);
    scrivi(percorso, d);
    try {
        IndiceLocale aperto(percorso);
        QFAIL("an index of another version opened");
    } catch (const ErroreFonte &e) {
        const QString m = QString::fromUtf8(e.what());
        QVERIFY2(m.contains("di un'altra versione del programma: prepararlo di nuovo"), qPrintable(m));
    }
}

// Each row names a film, a field by its text name, and the expected value; an empty value means
// the field must be absent from the proposal.
void TestFonti::mappatura_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valore");
    // The Italian title of lowest ordering; the original title; everything else of the record.
    QTest::newRow("titolo italiano") << "tt0000001"
                                     << "Titolo"
                                     << "Il padrino";
    QTest::newRow("originale") << "tt0000001"
                               << "Originale"
                               << "The Godfather";
    QTest::newRow("anno") << "tt0000001"
                          << "Anno"
                          << "1972";
    QTest::newRow("regista") << "tt0000001"
                             << "Regista"
                             << "Francis Ford Coppola";
    QTest::newRow("protagonista per ordine") << "tt0000001"
                                             << "Protagonista"
                                             << "Marlon Brando";
    QTest::newRow("cast per ordine") << "tt0000001"
                                     << "Cast"
                                     << "Diane Keaton, Al Pacino";
    QTest::newRow("genere") << "tt0000001"
                            << "Genere"
                            << "Poliziesco, Drammatico";
    QTest::newRow("durata") << "tt0000001"
                            << "Durata"
                            << "175 min.";
    QTest::newRow("senza titolo italiano") << "tt0000002"
                                           << "Titolo"
                                           << "Am\xC3\xA9lie";
    QTest::newRow("originale diverso") << "tt0000002"
                                       << "Originale"
                                       << "Le fabuleux destin d'Am\xC3\xA9lie Poulain";
    QTest::newRow("due registi") << "tt0000003"
                                 << "Regista"
                                 << "Gene Kelly, Stanley Donen";
    QTest::newRow("ordine ignoto") << "tt0000003"
                                   << "Titolo"
                                   << "Cantando sotto la pioggia";
    QTest::newRow("tre generi") << "tt0000003"
                                << "Genere"
                                << "Commedia, Musical, Sentimentale";
    QTest::newRow("genere ignoto tenuto") << "tt0000009"
                                          << "Genere"
                                          << "Experimental, Drammatico";
    QTest::newRow("tutto nullo: titolo") << "tt0000006"
                                         << "Titolo"
                                         << "Nessun Dato";
    QTest::newRow("tutto nullo: originale") << "tt0000006"
                                            << "Originale"
                                            << "Nessun Dato";
    QTest::newRow("tutto nullo: anno") << "tt0000006"
                                       << "Anno"
                                       << "";
    QTest::newRow("tutto nullo: regista") << "tt0000006"
                                          << "Regista"
                                          << "";
    QTest::newRow("tutto nullo: genere") << "tt0000006"
                                         << "Genere"
                                         << "";
    QTest::newRow("tutto nullo: durata") << "tt0000006"
                                         << "Durata"
                                         << "";
    QTest::newRow("tutto nullo: protagonista") << "tt0000006"
                                               << "Protagonista"
                                               << "";
}

void TestFonti::mappatura() {
    QFETCH(QString, id);
    QFETCH(QString, campo);
    QFETCH(QString, valore);
    const IndiceLocale indice(m_indice);
    const Proposta p = indice.dettagli(id);
    QCOMPARE(p.id, id);
    QCOMPARE(p.fonte, QStringLiteral("filmdb"));
    // Turns the field's text name into a Campo through its index.
    const Campo c = campoN(indiceCampo(campo.toStdString()));
    QCOMPARE(p.valori.value(c), valore);
    // A present field with an empty value would fail here; fields without data must be left out.
    QCOMPARE(p.valori.contains(c), !valore.isEmpty());
}

// tt0000012's cast has long names that cannot all fit the Cast field's capacity.
void TestFonti::castTagliatoTraNomi() {
    const IndiceLocale indice(m_indice);
    const Proposta p = indice.dettagli("tt0000012");
    QCOMPARE(p.valori.value(Campo::Protagonista), QStringLiteral("Interprete Numero 1 Dal Nome Lungo Assai"));
    const QString cast = p.valori.value(Campo::Cast);
    // Ten billed at most: the lead and nine more, of which only whole names that fit.
    const QStringList nomi = cast.split(", ");
    // Only whole names are kept, in billing order from the second one, and the list must be cut
    // before the ninth.
    QVERIFY(nomi.size() >= 2 && nomi.size() < 9);
    for (int i = 0; i < nomi.size(); ++i)
        QCOMPARE(nomi[i], QStringLiteral("Interprete Numero %1 Dal Nome Lungo Assai").arg(i + 2));
    QVERIFY(Testo::aCp1252(cast).size() <= info(Campo::Cast).capacita);
    const QString conUnAltro =
        cast + QStringLiteral(", Interprete Numero %1 Dal Nome Lungo Assai").arg(nomi.size() + 2);
    // The cast holds as many names as fit: it fits in CP1252 within the capacity, and one more
    // name would not.
    QVERIFY(Testo::aCp1252(conUnAltro).size() > info(Campo::Cast).capacita);
    SchedaDVD s;
    // As the cast already fits, applying it cuts nothing.
    const Mappatura::Applicato a = Mappatura::applica(p, s, Mappatura::Riempimento::Tutti);
    QCOMPARE(s.campo(Campo::Cast), cast);
    QCOMPARE(a.tagliati, 0);
}

void TestFonti::generi() {
    QCOMPARE(Mappatura::genereItaliano("Sci-Fi"), QStringLiteral("Fantascienza"));
    QCOMPARE(Mappatura::genereItaliano("Mystery"), QStringLiteral("Giallo"));
    QCOMPARE(Mappatura::genereItaliano("Film-Noir"), QStringLiteral("Noir"));
    // A genre with no Italian name is kept as it is.
    QCOMPARE(Mappatura::genereItaliano("Reality-TV"), QStringLiteral("Reality-TV"));
    // A list is translated item by item and joined with ", ".
    QCOMPARE(Mappatura::generiItaliani({"War", "Western", "Sport"}), QStringLiteral("Guerra, Western, Sportivo"));
}

void TestFonti::applica() {
    const IndiceLocale indice(m_indice);
    const Proposta p = indice.dettagli("tt0000002");
    // Cast holds a name the code page lacks: its nearest form, and a warning as the import gives.
    QCOMPARE(p.valori.value(Campo::Protagonista), QStringLiteral("Audrey Tautou"));
    QCOMPARE(p.valori.value(Campo::Cast), QString::fromUtf8("\xC5\x81ukasz \xC5\xBB"
                                                            "ak"));
    SchedaDVD s;
    s.setCampo(Campo::Titolo, u"Il favoloso mondo di Amélie");
    s.setCampo(Campo::Note, u"prestato");
    // SoloVuoti fills only empty fields: the Title and Note set above stay, while Cast is stored
    // transliterated and counted once in traslitterati.
    Mappatura::Applicato a = Mappatura::applica(p, s, Mappatura::Riempimento::SoloVuoti);
    QCOMPARE(s.campo(Campo::Titolo), QString::fromUtf8("Il favoloso mondo di Amélie"));
    QCOMPARE(s.campo(Campo::Cast), QStringLiteral("Lukasz Zak"));
    QCOMPARE(s.campo(Campo::Regista), QStringLiteral("Jean-Pierre Jeunet"));
    QCOMPARE(s.campo(Campo::Note), QStringLiteral("prestato"));
    QVERIFY(!a.campi.contains(Campo::Titolo));
    QVERIFY(a.campi.contains(Campo::Cast));
    QCOMPARE(a.traslitterati, 1);
    QCOMPARE(a.avvisi, QStringList{QString::fromUtf8("Nel campo Cast «\xC5\x81ukasz \xC5\xBB"
                                                     "ak» diventa «Lukasz Zak».")});
    // Tutti overwrites the title with the proposal's, but Note stays because the proposal has no
    // Note.
    a = Mappatura::applica(p, s, Mappatura::Riempimento::Tutti);
    QCOMPARE(s.campo(Campo::Titolo), QString::fromUtf8("Amélie"));
    QCOMPARE(s.campo(Campo::Note), QStringLiteral("prestato"));
    QVERIFY(a.campi.contains(Campo::Titolo));
    // A title over the field's capacity is cut by the store rule, and said.
    Proposta lunga;
    lunga.valori.insert(Campo::Titolo, QString(130, u'x'));
    a = Mappatura::applica(lunga, s, Mappatura::Riempimento::Tutti);
    // 130 characters become 120, counted in tagliati and given as a warning.
    QCOMPARE(s.campo(Campo::Titolo), QString(120, u'x'));
    QCOMPARE(a.tagliati, 1);
    QCOMPARE(a.avvisi, QStringList{"Il campo Titolo è stato tagliato a 120 caratteri."});
}

void TestFonti::soloTitoli() {
    QTemporaryDir dir;
    // Only the titles file is written: each other file must be reported as missing, yet the build
    // succeeds.
    scriviDati(dir.path(), false);
    const EsitoCostruzione e = costruisciIndice(dir.path(), dir.filePath("i/indice"));
    QCOMPARE(e.film, 7);
    const QString avvisi = e.avvisi.join('\n');
    for (const char *manca : {"title.akas.tsv.gz", "title.crew.tsv.gz", "title.principals.tsv.gz", "name.basics.tsv.gz",
                              "title.ratings.tsv.gz"})
        QVERIFY2(avvisi.contains(QStringLiteral("Manca %1").arg(QLatin1String(manca))), qPrintable(avvisi));
    const IndiceLocale indice(dir.filePath("i/indice"));
    const Proposta p = indice.dettagli("tt0000001");
    // With no Italian titles, the Title field falls back to the primary title, and no director is
    // known.
    QCOMPARE(p.valori.value(Campo::Titolo), QStringLiteral("The Godfather"));
    QVERIFY(!p.valori.contains(Campo::Regista));
}

// A folder without title.basics.tsv.gz is refused, and no index file is left behind.
void TestFonti::cartellaSenzaTitoli() {
    QTemporaryDir dir;
    scriviGz(dir.filePath("title.akas.tsv.gz"), "titleId\tordering\ttitle\tregion\n");
    try {
        costruisciIndice(dir.path(), dir.filePath("indice"));
        QFAIL("built without the titles");
    } catch (const ErroreFonte &e) {
        const QString m = QString::fromUtf8(e.what());
        QVERIFY2(m.contains("manca title.basics.tsv.gz"), qPrintable(m));
    }
    QVERIFY(!QFile::exists(dir.filePath("indice")));
    // Not a gzip stream cut short: refused whole.
    const QByteArray intero = leggi(m_dati + "/title.basics.tsv.gz");
    // Dropping the last 12 bytes removes the 8-byte gzip trailer and part of the compressed data,
    // so the stream ends early.
    scrivi(dir.filePath("title.basics.tsv.gz"), intero.left(intero.size() - 12));
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, costruisciIndice(dir.path(), dir.filePath("indice")));
    QVERIFY(!QFile::exists(dir.filePath("indice")));
}

void TestFonti::indiceMancante() {
    // A missing file gives the more specific ErroreIndiceMancante.
    QVERIFY_THROWS_EXCEPTION(ErroreIndiceMancante, IndiceLocale(m_dir.filePath("nessuno")));
    // The program's data folder, which follows XDG_DATA_HOME.
    QCOMPARE(percorsoIndice(), QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Cinarca/filmdb.cinarca-indice"));
}

// Cut lengths from empty to all but the last byte; every one must be refused at the open, before
// any search.
void TestFonti::troncato_data() {
    QTest::addColumn<int>("byte");
    const qint64 tutto = QFileInfo(m_indice).size();
    const int intestazione = int(sizeof(Formato::Intestazione));
    QTest::newRow("vuoto") << 0;
    QTest::newRow("metà della firma") << 4;
    QTest::newRow("intestazione a metà") << intestazione / 2;
    QTest::newRow("solo l'intestazione") << intestazione;
    QTest::newRow("nei film") << intestazione + 40;
    QTest::newRow("a metà") << int(tutto / 2);
    QTest::newRow("senza l'ultimo byte") << int(tutto - 1);
}

void TestFonti::troncato() {
    QFETCH(int, byte);
    const QString percorso = m_dir.filePath("troncato");
    scrivi(percorso, leggi(m_indice).left(byte));
    try {
        IndiceLocale indice(percorso);
        QFAIL("a cut index opened");
    } catch (const ErroreFonte &e) {
        // Every refusal of a cut file must tell the user to prepare the index again.
        QVERIFY(QString::fromUtf8(e.what()).contains("prepararlo di nuovo"));
    }
}

void TestFonti::danneggiato() {
    const QByteArray intero = leggi(m_indice);
    const QString percorso = m_dir.filePath("danneggiato");
    // Each damage refused, at the open or at the first search that meets it, never read past the end.
    QByteArray d = intero;
    // First byte of the signature changed.
    d[0] = 'X';
    scrivi(percorso, d);
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, IndiceLocale{percorso});
    d = intero;
    d[8] = 9; // another version
    scrivi(percorso, d);
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, IndiceLocale{percorso});
    // A section said to run past the end.
    Formato::Intestazione in;
    std::memcpy(&in, intero.constData(), sizeof in);
    // The Testi section claims 1000 bytes more than the file holds.
    in.sezioni[Formato::Testi].byte += 1000;
    d = intero;
    std::memcpy(d.data(), &in, sizeof in);
    scrivi(percorso, d);
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, IndiceLocale{percorso});
    // A film whose texts lie past the end of their section: the look-up refuses it.
    std::memcpy(&in, intero.constData(), sizeof in);
    d = intero;
    Formato::FilmSu f;
    std::memcpy(&f, d.constData() + in.sezioni[Formato::Film].inizio, sizeof f);
    // The first film record's text and sequence offsets point far beyond their sections; the
    // header stays valid, so the file opens.
    f.testi = 0xFFFFFF00u;
    f.sequenze = 0xFFFFFF00u;
    std::memcpy(d.data() + in.sezioni[Formato::Film].inizio, &f, sizeof f);
    scrivi(percorso, d);
    const IndiceLocale indice(percorso);
    // The film's id is rebuilt as "tt" and seven zero-padded digits from f.id.
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, indice.dettagli(QStringLiteral("tt%1").arg(f.id, 7, 10, QLatin1Char('0'))));
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, indice.cerca("godfather"));
}

// Builds a good index first, then cancels three rebuilds at different phases; each must throw
// ErroreAnnullato and leave the earlier file byte for byte.
void TestFonti::annullaLasciaIlPrecedente() {
    const QString percorso = m_dir.filePath("annullato/filmdb.cinarca-indice");
    costruisciIndice(m_dati, percorso);
    const QByteArray prima = leggi(percorso);
    QVERIFY(!prima.isEmpty());
    QStringList fasi;
    // fasi collects each phase name once, in the order first seen; the last run, stopped at
    // writing, reaches every phase.
    for (const QString &fermaA : {QStringLiteral("Lettura dei titoli"), QStringLiteral("Lettura dei nomi"),
                                  QStringLiteral("Scrittura dell'archivio")}) {
        std::atomic<bool> annulla = false;
        OpzioniCostruzione o;
        o.annulla = &annulla;
        // The callback raises the cancel flag when it reports the chosen phase, so the build stops
        // during that phase.
        o.avanzamento = [&](const QString &fase, qint64) {
            if (!fasi.contains(fase))
                fasi.append(fase);
            if (fase == fermaA)
                annulla = true;
        };
        QVERIFY_THROWS_EXCEPTION(ErroreAnnullato, costruisciIndice(m_dati, percorso, o));
        QCOMPARE(leggi(percorso), prima);
    }
    QCOMPARE(fasi, (QStringList{"Lettura dei titoli", "Lettura dei voti", "Lettura dei titoli italiani",
                                "Lettura dei registi", "Lettura degli interpreti", "Lettura dei nomi",
                                "Scrittura dell'archivio"}));
    // A build that fails leaves it too.
    QTemporaryDir vuota;
    // An empty folder makes the build fail, and the earlier index must survive that too.
    QVERIFY_THROWS_EXCEPTION(ErroreFonte, costruisciIndice(vuota.path(), percorso));
    QCOMPARE(leggi(percorso), prima);
    // Hidden files are listed too, so no leftover from the failed or cancelled builds may remain
    // beside the index.
    QCOMPARE(QDir(QFileInfo(percorso).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"filmdb.cinarca-indice"});
}

// Runs the tool with XDG_DATA_HOME under m_dir/xdg, so its index is separate from the one main's
// setting points to; it waits up to 60 seconds.
Esito TestFonti::tool(const QStringList &argomenti) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("XDG_DATA_HOME", m_dir.filePath("xdg"));
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(CINARCA_TOOL), argomenti);
    p.waitForFinished(60000);
    // A crash or kill gives -1, so it never passes as any expected code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

void TestFonti::strumento() {
    // No index yet: a message and status 1.
    Esito e = tool({"lookup", "padrino"});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains("non è ancora stato preparato"), e.err.constData());
    // Status 1 is used for failures the user can fix, such as a missing index or missing files;
    // status 2 for bad or missing arguments.
    e = tool({"filmdb", "info"});
    QCOMPARE(e.codice, 1);
    QTemporaryDir vuota;
    e = tool({"filmdb", "build", vuota.path()});
    QCOMPARE(e.codice, 1);
    QVERIFY2(e.err.contains("manca title.basics.tsv.gz"), e.err.constData());
    e = tool({"filmdb", "build"});
    QCOMPARE(e.codice, 2);

    // The build writes into the xdg folder; its progress and warnings go to standard error, the
    // summary to standard output.
    e = tool({"filmdb", "build", m_dati});
    QCOMPARE(e.codice, 0);
    QVERIFY2(e.out.startsWith("archivio locale pronto: 7 film, 19 nomi"), e.out.constData());
    QVERIFY(e.err.contains("Lettura dei titoli"));
    QVERIFY(e.err.contains("avviso: title.basics.tsv.gz: una riga non leggibile"));
    QVERIFY(QFile::exists(m_dir.filePath("xdg/Cinarca/filmdb.cinarca-indice")));

    e = tool({"filmdb", "info"});
    QCOMPARE(e.codice, 0);
    QVERIFY2(e.out.contains("\nfilm: 7\nnomi: 19\npreparato: "), e.out.constData());

    e = tool({"lookup", "godfather"});
    QCOMPARE(e.codice, 0);
    // Lookup prints one JSON object per candidate, one per line, in ranking order.
    const QList<QByteArray> righe = e.out.trimmed().split('\n');
    QCOMPARE(righe.size(), 2);
    const QJsonObject primo = QJsonDocument::fromJson(righe[0]).object();
    QCOMPARE(primo.value("fonte").toString(), QStringLiteral("filmdb"));
    QCOMPARE(primo.value("id").toString(), QStringLiteral("tt0000001"));
    QCOMPARE(primo.value("Titolo").toString(), QStringLiteral("Il padrino"));
    QCOMPARE(primo.value("Originale").toString(), QStringLiteral("The Godfather"));
    QCOMPARE(primo.value("Anno").toString(), QStringLiteral("1972"));
    QCOMPARE(primo.value("Regista").toString(), QStringLiteral("Francis Ford Coppola"));
    QCOMPARE(primo.value("Protagonista").toString(), QStringLiteral("Marlon Brando"));
    QCOMPARE(primo.value("Cast").toString(), QStringLiteral("Diane Keaton, Al Pacino"));
    QCOMPARE(primo.value("Genere").toString(), QStringLiteral("Poliziesco, Drammatico"));
    QCOMPARE(primo.value("Durata").toString(), QStringLiteral("175 min."));
    QCOMPARE(QJsonDocument::fromJson(righe[1]).object().value("id").toString(), QStringLiteral("tt0000009"));
    // The stored form: a letter the code page lacks as its nearest one.
    e = tool({"lookup", "amelie", "--year", "2001"});
    QCOMPARE(e.codice, 0);
    QCOMPARE(QJsonDocument::fromJson(e.out.trimmed()).object().value("Cast").toString(), QStringLiteral("Lukasz Zak"));
    e = tool({"lookup", "godfather", "--year", "1980"});
    // With the year, only the 1980 film remains: one line.
    QCOMPARE(e.out.count('\n'), 1);
    e = tool({"lookup", "zorro"});
    QCOMPARE(e.codice, 0);
    // No match is not a failure: status 0 and no output.
    QVERIFY(e.out.isEmpty());
    e = tool({"lookup", "godfather", "--year", "mille"});
    QCOMPARE(e.codice, 2);
    e = tool({"lookup"});
    QCOMPARE(e.codice, 2);
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The program's own name and a data folder of the test's: the index path is the program's.
    QCoreApplication::setApplicationName(QStringLiteral("Cinarca"));
    QTemporaryDir dati;
    // Set before any test, so percorsoIndice and every IndiceLocale default point into a temporary
    // folder that lives until main returns.
    qputenv("XDG_DATA_HOME", dati.path().toUtf8());
    TestFonti t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fonti.moc"
