/*
 * Tests the search layer over DVD archives: how Criteri match field filters against a record, how
 * subRigaRisultato lays out a result line, and how Testo::precedeAZ orders lines. It also tests
 * how cerca and subCerca list and sort records, and how results lead back to file positions
 * through posizione, provenienza and subPosizioneRichiamo. Records are built with the local scheda
 * helper and appended to archives opened in temporary directories. The large-collection test
 * appends kSchedeInParallelo + 37 records in one call and checks the results against one
 * sequential computation done in the test itself.
 */
#include "Archivio.h"
#include "Ricerca.h"
#include "Testo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Ricerca;

namespace {
// The one ordering that every sort and is_sorted in these tests uses.
bool precede(const QString &a, const QString &b) {
    return Testo::precedeAZ(a, b);
}
} // namespace

namespace {
// Aggregate order matters: brace lists give title, director, lead actor and year.
struct Film {
    QString titolo, regista, protagonista, anno;
};

// Only these four fields are set; every other field keeps SchedaDVD's default.
SchedaDVD scheda(const Film &f) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, f.titolo);
    s.setCampo(Campo::Regista, f.regista);
    s.setCampo(Campo::Protagonista, f.protagonista);
    s.setCampo(Campo::Anno, f.anno);
    return s;
}
} // namespace

class TestRicerca final : public QObject {
    Q_OBJECT
private slots:
    void corrispondenza_data();
    void corrispondenza();
    void rigaRisultato_data();
    void rigaRisultato();
    void ordine();
    void cercaElencaOrdinato();
    void richiamoDellUltimaUguale();
    void ordineDeiRisultatiComeLeRighe();
    void contieneTestiLunghissimi_data();
    void contieneTestiLunghissimi();
    void filtroLunghissimo();
    void provenienzaDelleRigheUguali();
    void richiamoDaUnaScheda_data();
    void richiamoDaUnaScheda();
    void trovaNellaLista_data();
    void trovaNellaLista();
    void grandeCollezione_data();
    void grandeCollezione();
};

void TestRicerca::corrispondenza_data() {
    // Filters as "Campo=testo" pairs; the record's Regista and Titolo are fixed below.
    QTest::addColumn<QStringList>("filtri");
    QTest::addColumn<bool>("trovata");
    // Case is folded for ASCII letters only: FELLINI matches, but è does not match È.
    QTest::newRow("capital filter") << QStringList{"Regista=FELLINI"} << true;
    QTest::newRow("small filter") << QStringList{"Regista=fellini"} << true;
    QTest::newRow("accent not folded") << QStringList{"Titolo=è"} << false;
    QTest::newRow("accent exact") << QStringList{"Titolo=È"} << true;
    // " Fellini" matches the blank inside "Federico Fellini", while " Federico" finds no blank
    // before the field's start, so filters are not trimmed.
    QTest::newRow("leading blank after first name") << QStringList{"Regista= Fellini"} << true;
    QTest::newRow("leading blank at field start") << QStringList{"Regista= Federico"} << false;
    QTest::newRow("two filters both") << QStringList{"Regista=fed", "Titolo=dolce"} << true;
    QTest::newRow("two filters one") << QStringList{"Regista=fed", "Titolo=amaro"} << false;
    // Filters of only blanks, or empty ones, act as no filter, so they do not block a match beside
    // them.
    QTest::newRow("blank filters only") << QStringList{"Regista=   ", "Titolo="} << true;
    QTest::newRow("blank filter beside a match") << QStringList{"Regista=  ", "Titolo=vita"} << true;
    QTest::newRow("not in code page") << QStringList{"Titolo=Ż"} << false;
    // The filter's trailing blank has no counterpart in "1960".
    QTest::newRow("untrimmed field blanks count") << QStringList{"Anno=1960 "} << false;
    // Genere holds "Commedia", so a filter is applied only to its own field.
    QTest::newRow("other field") << QStringList{"Genere=fellini"} << false;
}

void TestRicerca::corrispondenza() {
    QFETCH(QStringList, filtri);
    QFETCH(bool, trovata);
    SchedaDVD s;
    s.setCampo(Campo::Titolo, QStringLiteral("È la dolce vita"));
    s.setCampo(Campo::Regista, QStringLiteral("Federico Fellini"));
    s.setCampo(Campo::Anno, QStringLiteral("1960"));
    s.setCampo(Campo::Genere, QStringLiteral("Commedia"));
    Criteri criteri;
    for (const QString &f : filtri) {
        // Splits at the first '='; the name goes through indiceCampo and campoN to a Campo, and
        // the rest, untrimmed, is the filter text.
        const int uguale = f.indexOf(u'=');
        criteri.imposta(campoN(indiceCampo(f.left(uguale).toStdString())), f.mid(uguale + 1));
    }
    QCOMPARE(criteri.corrisponde(s.vista()), trovata);
}

void TestRicerca::rigaRisultato_data() {
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<QString>("attesa");
    // The director "  Fellini " comes out trimmed and padded to 30; the empty actor is 30 blanks.
    const QString resto = QStringLiteral("  Regista: ") + QStringLiteral("Fellini").leftJustified(30) +
                          QStringLiteral("  Attore: ") + QString(30, u' ') + QStringLiteral("  Anno: ");
    // Titles are cut to 55 characters or padded to 55.
    QTest::newRow("60 characters cut to 55") << QString(60, u'T') << "1960" << QString(55, u'T') + resto + "1960";
    QTest::newRow("3 characters padded") << "Ran"
                                         << "1985" << QStringLiteral("Ran") + QString(52, u' ') + resto + "1985";
    QTest::newRow("empty year") << "Ran"
                                << "" << QStringLiteral("Ran") + QString(52, u' ') + resto;
}

void TestRicerca::rigaRisultato() {
    QFETCH(QString, titolo);
    QFETCH(QString, anno);
    QFETCH(QString, attesa);
    const QString riga = subRigaRisultato(scheda({titolo, "  Fellini ", "", anno}).vista());
    QCOMPARE(riga, attesa);
    // 55 + 11 ("  Regista: ") + 30 + 10 ("  Attore: ") + 30 + 8 ("  Anno: ") = 144 characters
    // before the year.
    QCOMPARE(riga.size(), 144 + anno.size());
}

void TestRicerca::ordine() {
    QStringList righe = {"b", "ab", "A", "_x", "a", "Zeta", "è", "[", "aB"};
    std::sort(righe.begin(), righe.end(), precede);
    // Folded to capitals: '[' (0x5B) sorts after 'Z' and before '_' (0x5F); "è" last; a prefix first.
    QCOMPARE(QSet<QString>(righe.begin(), righe.begin() + 2), (QSet<QString>{"A", "a"}));
    QCOMPARE(QSet<QString>(righe.begin() + 2, righe.begin() + 4), (QSet<QString>{"ab", "aB"}));
    QVERIFY(precede("a", "ab") && !precede("ab", "a"));
    QVERIFY(precede("ab", "B") && precede("Zeta", "[") && precede("[", "_x") && precede("_x", "è"));
    // Neither precedes the other: case variants are equal under this ordering.
    QVERIFY(!precede("A", "a") && !precede("a", "A"));
    QCOMPARE(righe.mid(4), (QStringList{"b", "Zeta", "[", "_x", "è"}));
}

void TestRicerca::cercaElencaOrdinato() {
    QTemporaryDir dir;
    ArchivioDVD a;
    // A new archive file in the temporary directory.
    a.subApriArchivio(dir.filePath(QStringLiteral("c.dvd")));
    a.subAccodaScheda(scheda({"Zorro", "Rossi", "", "2001"}));
    a.subAccodaScheda(scheda({"amarcord", "Fellini", "", "1973"}));
    a.subAccodaScheda(scheda({"Brazil", "Gilliam", "", "1985"}));
    // Empty criteria match every record.
    const QStringList tutte = subCerca(a, Criteri{});
    QCOMPARE(tutte.size(), 3);
    // amarcord comes before Brazil because case is folded for the ordering.
    QVERIFY(tutte[0].startsWith("amarcord") && tutte[1].startsWith("Brazil") && tutte[2].startsWith("Zorro"));
    Criteri c;
    // "LL" matches Fellini and Gilliam without regard to case, but not Rossi.
    c.imposta(Campo::Regista, QStringLiteral("LL"));
    const QStringList due = subCerca(a, c);
    QCOMPARE(due.size(), 2);
    QVERIFY(due[0].startsWith("amarcord") && due[1].startsWith("Brazil"));
}

void TestRicerca::richiamoDellUltimaUguale() {
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("r.dvd")));
    // The same line is produced at records 1 and 3; the second copy differs only in its notes,
    // which the line does not show.
    const Film doppio{"Il sorpasso", "Dino Risi", "Vittorio Gassman", "1962"};
    a.subAccodaScheda(scheda(doppio));
    a.subAccodaScheda(scheda({"Altro", "X", "", ""}));
    SchedaDVD diverso = scheda(doppio);
    diverso.setCampo(Campo::Note, QStringLiteral("seconda copia"));
    a.subAccodaScheda(diverso);
    a.subAccodaScheda(scheda({"Ultimo", "Y", "", ""}));
    const QString riga = subRigaRisultato(scheda(doppio).vista());
    // Recall gives the last record whose line equals, counted from 1.
    QCOMPARE(subPosizioneRichiamo(a, riga), 3);
    // Blanks around the line are ignored.
    QCOMPARE(subPosizioneRichiamo(a, "  " + riga.trimmed() + "  "), 3);
    // Upper case gives 0: recall compares exactly, unlike sorting.
    QCOMPARE(subPosizioneRichiamo(a, riga.toUpper()), 0);
    // An empty line is never recalled.
    QCOMPARE(subPosizioneRichiamo(a, QString()), 0);
}

void TestRicerca::ordineDeiRisultatiComeLeRighe() {
    // Texts chosen to meet at the padding and at folded letters: the kept fields must sort as the full lines.
    const QStringList titoli = {"a",
                                "A",
                                "a\tb",
                                "a b",
                                "ab",
                                "aB",
                                "a!",
                                "Ä",
                                "€uro",
                                "z",
                                "Z ",
                                "_",
                                "[",
                                "",
                                QString(60, u'x'),
                                QString(55, u'x') + "a",
                                "é"};
    // Names differing in case, a control character and a prefix.
    const QStringList nomi = {"", "Rossi", "rossi", "Rossi\x01", "Rossi Mario", "ROSSI"};
    const QStringList anni = {"", "1960", "196", "19600"};
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("o.dvd")));
    QStringList attese;
    int k = 0;
    for (const QString &t : titoli)
        for (const QString &r : nomi) {
            // The actor and year cycle through the lists with k, so the combinations vary across
            // records.
            const Film f{t, r, nomi[k % nomi.size()], anni[k % anni.size()]};
            ++k;
            a.subAccodaScheda(scheda(f));
            attese.append(subRigaRisultato(scheda(f).vista()));
        }
    const QStringList ottenute = subCerca(a, Criteri{});
    // The tool's order must agree with precede on whole lines.
    QVERIFY(std::is_sorted(ottenute.begin(), ottenute.end(), precede));
    QStringList a1 = ottenute, a2 = attese;
    // Sorting both lists with QString's own order compares them as multisets.
    a1.sort();
    a2.sort();
    QCOMPARE(a1, a2);
}

void TestRicerca::contieneTestiLunghissimi_data() {
    // The needle comes lower-cased, as the filters keep it.
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<QByteArray>("ago");
    QTest::addColumn<bool>("trovato");
    const QByteArray lungo(300000, 'x');
    QTest::newRow("needle at the end") << lungo + "FeLLini" << QByteArray("fellini") << true;
    QTest::newRow("needle at the start") << "FELLINI" + lungo << QByteArray("fellini") << true;
    // The needle starts on the last 'y', just before "Fellini".
    QTest::newRow("needle across byte 256") << QByteArray(252, 'y') + "Fellini" + lungo << QByteArray("yfell") << true;
    QTest::newRow("absent") << lungo << QByteArray("fellini") << false;
    // A 300000-byte needle of 'x' against the same length of 'X' tests folding across the whole
    // length.
    QTest::newRow("needle the whole text") << QByteArray(300000, 'X') << lungo << true;
    // A needle longer than the text never matches.
    QTest::newRow("needle one byte longer") << lungo << lungo + "x" << false;
    QTest::newRow("accent not folded") << lungo + "\xC8" << QByteArray("\xE8") << false;
}

void TestRicerca::contieneTestiLunghissimi() {
    QFETCH(QByteArray, testo);
    QFETCH(QByteArray, ago);
    QFETCH(bool, trovato);
    QCOMPARE(contieneAZ(testo, ago), trovato);
}

void TestRicerca::filtroLunghissimo() {
    SchedaDVD s;
    s.setCampo(Campo::Note, QString(250, u'n'));
    Criteri c;
    // A filter longer than the 250-character note fails; one of equal length, differing only in
    // case, matches.
    c.imposta(Campo::Note, QString(300000, u'N'));
    QVERIFY(!c.corrisponde(s.vista()));
    c.imposta(Campo::Note, QString(250, u'N'));
    QVERIFY(c.corrisponde(s.vista()));
}

void TestRicerca::provenienzaDelleRigheUguali() {
    // Lines that differ only in case sort as equals and may interleave; the recall still tells them apart.
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("p.dvd")));
    const QStringList titoli = {"Ran", "ran", "Ran", "Zeta", "ran", "Akira"};
    for (const QString &t : titoli)
        a.subAccodaScheda(scheda({t, "Kurosawa", "", "1985"}));
    const Risultati r = cerca(a, Criteri{});
    QCOMPARE(r.size(), 6);
    // The last position of each title: Ran at 1 and 3 gives 3, ran at 2 and 5 gives 5; case
    // variants give different lines.
    const QHash<QString, qint64> ultima = {{"Ran", 3}, {"ran", 5}, {"Zeta", 4}, {"Akira", 6}};
    QSet<qint64> posizioni;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QString titolo = r.testo(i).left(55).trimmed();
        // posizione is the 1-based record that produced row i, so rows equal in text still come
        // from different records.
        QCOMPARE(titoli[r.posizione(i) - 1], titolo);
        posizioni.insert(r.posizione(i));
        const Provenienza p = r.provenienza(i);
        QCOMPARE(p.posizione, ultima.value(titolo));
        // conta is 6 on every row here, the number of records appended.
        QCOMPARE(p.conta, 6);
    }
    QCOMPARE(posizioni.size(), 6);
}

void TestRicerca::richiamoDaUnaScheda_data() {
    // The collection holds the searched line at 1 and 3 (told apart by their notes), others at 2, 4, 5.
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<qint64>("attesa");
    QTest::addColumn<QString>("nota");
    // cambio names the edit made between search and recall; nota is the expected Note of the
    // recalled record.
    QTest::newRow("file unchanged") << "" << qint64(3) << "3";
    QTest::newRow("record rewritten to another line") << "riscrivi 3" << qint64(1) << "1";
    QTest::newRow("equal record appended") << "accoda uguale" << qint64(6) << "6";
    QTest::newRow("other record appended") << "accoda altro" << qint64(3) << "3";
    QTest::newRow("file cut before the record") << "taglia 2" << qint64(1) << "1";
    QTest::newRow("file emptied") << "taglia 0" << qint64(0) << "";
    // Not read: only the kept record and the appended ones are.
    QTest::newRow("later record rewritten in place to the line") << "uguale 4" << qint64(3) << "3";
}

void TestRicerca::richiamoDaUnaScheda() {
    QFETCH(QString, cambio);
    QFETCH(qint64, attesa);
    QFETCH(QString, nota);
    const Film doppio{"Il sorpasso", "Dino Risi", "Vittorio Gassman", "1962"};
    // Copies differ only in Note, set to the number of the intended position, so the recalled
    // record's note shows which copy it was.
    auto copia = [&](int n) {
        SchedaDVD s = scheda(doppio);
        s.setCampo(Campo::Note, QString::number(n));
        return s;
    };
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("c.dvd"));
    ArchivioDVD a;
    a.subApriArchivio(percorso);
    a.subAccodaScheda(copia(1));
    a.subAccodaScheda(scheda({"Altro", "X", "", ""}));
    a.subAccodaScheda(copia(3));
    a.subAccodaScheda(scheda({"Ultimo", "Y", "", ""}));
    a.subAccodaScheda(scheda({"Zeta", "Z", "", ""}));
    const Risultati r = cerca(a, Criteri{});
    const QString riga = subRigaRisultato(scheda(doppio).vista());
    qsizetype i = 0;
    // The searched line exists by construction, so the loop ends.
    while (r.testo(i) != riga)
        ++i;
    const Provenienza da = r.provenienza(i);
    QCOMPARE(da.posizione, 3);
    // Closes the file before another ArchivioDVD changes it.
    a.subChiudiArchivio();
    {
        ArchivioDVD b;
        b.subApriArchivio(percorso);
        if (cambio == "riscrivi 3")
            b.subScriviScheda(3, scheda({"Cambiato", "Dino Risi", "", "1962"}));
        else if (cambio == "accoda uguale")
            b.subAccodaScheda(copia(6));
        else if (cambio == "accoda altro")
            b.subAccodaScheda(scheda({"Nuovo", "N", "", ""}));
        else if (cambio == "uguale 4")
            b.subScriviScheda(4, copia(4));
    }
    if (cambio.startsWith("taglia"))
        QVERIFY(QFile::resize(percorso, cambio.mid(7).toInt() * kDimensioneScheda));
    a.subApriArchivio(percorso);
    SchedaDVD trovata;
    // Passes the earlier provenance and receives the recalled record.
    QCOMPARE(subPosizioneRichiamo(a, riga, da, &trovata), attesa);
    QCOMPARE(trovata.campo(Campo::Note), nota);
}

void TestRicerca::trovaNellaLista_data() {
    // The list, sorted: 0 Alfa, 1 alfabeto, 2 Beta, 3 Gamma.
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("inizio");
    QTest::addColumn<bool>("provaInizio");
    QTest::addColumn<int>("attesa");
    QTest::newRow("start line tested first") << "alfa" << 0 << true << 0;
    QTest::newRow("start line skipped") << "alfa" << 0 << false << 1;
    // Starting at 1 and skipping it, the search runs past 3 and wraps to 0.
    QTest::newRow("wrap to the top") << "ALFA" << 1 << false << 0;
    // From 2, skipping it, the search runs past 3 and 0 and finds "beto" in alfabeto at 1.
    QTest::newRow("inside a word") << "BeTo" << 2 << false << 1;
    QTest::newRow("only match stays") << "gamma" << 3 << false << 3;
    // The whole line is searched, director label included.
    QTest::newRow("line text beyond the title") << "regista: kurosawa" << 2 << true << 2;
    QTest::newRow("no match") << "delta" << 0 << true << -1;
    QTest::newRow("empty text") << "" << 0 << true << -1;
    // Every line's year is è; starting at 2 and skipping it, the next line is 3.
    QTest::newRow("accent exact") << "è" << 2 << false << 3;
    QTest::newRow("accent not folded") << "È" << 0 << true << -1;
    QTest::newRow("outside the code page") << "Ż" << 0 << true << -1;
}

void TestRicerca::trovaNellaLista() {
    QFETCH(QString, testo);
    QFETCH(int, inizio);
    QFETCH(bool, provaInizio);
    QFETCH(int, attesa);
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("t.dvd")));
    for (const char *t : {"Gamma", "Beta", "alfabeto", "Alfa"})
        a.subAccodaScheda(scheda({t, "Kurosawa", "", "è"}));
    const Risultati r = cerca(a, Criteri{});
    // Confirms the sorted order that the rows' indices assume.
    QCOMPARE(r.testo(1).left(8), QStringLiteral("alfabeto"));
    QCOMPARE(r.trova(testo, inizio, provaInizio), attesa);
}

void TestRicerca::grandeCollezione_data() {
    // The field is stored as an int and cast back to Campo.
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<bool>("titoliDiversi");
    QTest::newRow("all listed") << int(Campo::Titolo) << "" << false;
    QTest::newRow("filter on a listed field") << int(Campo::Titolo) << "ran" << false;
    // Note lies beyond the listed fields, so the records are read further for it.
    QTest::newRow("filter on the notes") << int(Campo::Note) << "7" << false;
    // A title column that repeats too little to be laid out once per text, beside columns that do.
    QTest::newRow("titles nearly all different") << int(Campo::Titolo) << "" << true;
}

void TestRicerca::grandeCollezione() {
    // Large enough to be read in two halves at once: the lines, their order (equal ones in file order, case
    // variants among them, on both sides of the middle) and every recall position must be those of one reading.
    QFETCH(int, campo);
    QFETCH(QString, filtro);
    QFETCH(bool, titoliDiversi);
    const QStringList titoli = {"Ran", "ran", "Zeta", "zeta ", " Akira", "L'été", "Ran", "Brazil €"};
    const QStringList registi = {"Kurosawa", "kurosawa", "", "Gilliam", "Jiří Menzel"};
    // kSchedeInParallelo + 37 records, so the file cannot be read as a single part.
    const qint64 quante = kSchedeInParallelo + 37;
    QByteArray dati;
    QList<SchedaDVD> schede;
    for (qint64 n = 1; n <= quante; ++n) {
        // Titles cycle every 8 records, with duplicates and case variants among them.
        QString titolo = titoli[n % titoli.size()];
        // With titoliDiversi, four records in five get " n mod 3000" after the title.
        if (titoliDiversi && n % 5 != 0)
            titolo += QStringLiteral(" %1").arg(n % 3000);
        // The director changes every 3 records; the year is 1950 + (n x 7) mod 5.
        SchedaDVD s = scheda({titolo, registi[(n / 3) % registi.size()], "", QString::number(1950 + (n * 7) % 5)});
        s.setCampo(Campo::Note, QString::number(n));
        // Raw record bytes, kDimensioneScheda each, gathered for one accodaSchede call.
        dati.append(s.dati(), kDimensioneScheda);
        schede.append(s);
    }
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("g.dvd")));
    a.accodaSchede(dati.constData(), quante);
    Criteri c;
    c.imposta(Campo(campo), filtro);
    Risultati r = cerca(a, c);

    struct Attesa {
        QString riga;
        qint64 posizione;
    };
    QList<Attesa> attese;
    QHash<QString, qint64> ultima;
    for (qint64 n = 1; n <= quante; ++n) {
        const SchedaDVD &s = schede[n - 1];
        // The expectation applies the filter with Qt's case-insensitive contains; both filters are
        // ASCII, so folding agrees with the tool's.
        if (!filtro.isEmpty() && !s.campo(Campo(campo)).contains(filtro, Qt::CaseInsensitive))
            continue;
        const QString riga = subRigaRisultato(s.vista());
        attese.append({riga, n});
        ultima[riga] = n;
    }
    // stable_sort keeps file order among equal lines, as r must.
    std::stable_sort(attese.begin(), attese.end(),
                     [](const Attesa &x, const Attesa &y) { return precede(x.riga, y.riga); });
    // Makes sure the filter left enough lines to test the ordering.
    QVERIFY(attese.size() > 100);
    QCOMPARE(r.size(), attese.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        QCOMPARE(r.testo(i), attese[i].riga);
        QCOMPARE(r.posizione(i), attese[i].posizione);
        // Provenance is the last record that produced an equal line.
        QCOMPARE(r.provenienza(i).posizione, ultima.value(attese[i].riga));
    }
    // The same lines as the tool writes them, in UTF-8, in pieces that do not fall on its groups.
    QByteArray utf8, attesoUtf8;
    // 700-line pieces; the last piece's end may lie past r.size().
    for (qsizetype da = 0; da < r.size(); da += 700)
        r.aggiungiRigheUtf8(da, da + 700, utf8);
    // Each expected line is followed by a newline.
    for (const Attesa &x : attese)
        attesoUtf8 += x.riga.toUtf8() + '\n';
    QCOMPARE(utf8, attesoUtf8);
}

// No application object is created: the search code runs without one.
QTEST_APPLESS_MAIN(TestRicerca)
#include "tst_ricerca.moc"
