#include "Archivio.h"
#include "Ricerca.h"
#include "Testo.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Ricerca;

namespace {
bool precede(const QString &a, const QString &b)
{
    return Testo::precedeAZ(a, b);
}
} // namespace

namespace {
struct Film {
    QString titolo, regista, protagonista, anno;
};

SchedaDVD scheda(const Film &f)
{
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
};

void TestRicerca::corrispondenza_data()
{
    // Filters as "Campo=testo" pairs; the record's Regista and Titolo are fixed below.
    QTest::addColumn<QStringList>("filtri");
    QTest::addColumn<bool>("trovata");
    QTest::newRow("capital filter") << QStringList{"Regista=FELLINI"} << true;
    QTest::newRow("small filter") << QStringList{"Regista=fellini"} << true;
    QTest::newRow("accent not folded") << QStringList{"Titolo=è"} << false;
    QTest::newRow("accent exact") << QStringList{"Titolo=È"} << true;
    QTest::newRow("leading blank after first name") << QStringList{"Regista= Fellini"} << true;
    QTest::newRow("leading blank at field start") << QStringList{"Regista= Federico"} << false;
    QTest::newRow("two filters both") << QStringList{"Regista=fed", "Titolo=dolce"} << true;
    QTest::newRow("two filters one") << QStringList{"Regista=fed", "Titolo=amaro"} << false;
    QTest::newRow("blank filters only") << QStringList{"Regista=   ", "Titolo="} << true;
    QTest::newRow("blank filter beside a match") << QStringList{"Regista=  ", "Titolo=vita"} << true;
    QTest::newRow("not in code page") << QStringList{"Titolo=Ż"} << false;
    QTest::newRow("untrimmed field blanks count") << QStringList{"Anno=1960 "} << false;
    QTest::newRow("other field") << QStringList{"Genere=fellini"} << false;
}

void TestRicerca::corrispondenza()
{
    QFETCH(QStringList, filtri);
    QFETCH(bool, trovata);
    SchedaDVD s;
    s.setCampo(Campo::Titolo, QStringLiteral("È la dolce vita"));
    s.setCampo(Campo::Regista, QStringLiteral("Federico Fellini"));
    s.setCampo(Campo::Anno, QStringLiteral("1960"));
    s.setCampo(Campo::Genere, QStringLiteral("Commedia"));
    Criteri criteri;
    for (const QString &f : filtri) {
        const int uguale = f.indexOf(u'=');
        criteri.imposta(campoN(indiceCampo(f.left(uguale).toStdString())), f.mid(uguale + 1));
    }
    QCOMPARE(criteri.corrisponde(s.vista()), trovata);
}

void TestRicerca::rigaRisultato_data()
{
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<QString>("attesa");
    const QString resto = QStringLiteral("  Regista: ") + QStringLiteral("Fellini").leftJustified(30) +
                          QStringLiteral("  Attore: ") + QString(30, u' ') + QStringLiteral("  Anno: ");
    QTest::newRow("60 characters cut to 55") << QString(60, u'T') << "1960" << QString(55, u'T') + resto + "1960";
    QTest::newRow("3 characters padded") << "Ran" << "1985" << QStringLiteral("Ran") + QString(52, u' ') + resto + "1985";
    QTest::newRow("empty year") << "Ran" << "" << QStringLiteral("Ran") + QString(52, u' ') + resto;
}

void TestRicerca::rigaRisultato()
{
    QFETCH(QString, titolo);
    QFETCH(QString, anno);
    QFETCH(QString, attesa);
    const QString riga = subRigaRisultato(scheda({titolo, "  Fellini ", "", anno}).vista());
    QCOMPARE(riga, attesa);
    QCOMPARE(riga.size(), 144 + anno.size());
}

void TestRicerca::ordine()
{
    QStringList righe = {"b", "ab", "A", "_x", "a", "Zeta", "è", "[", "aB"};
    std::sort(righe.begin(), righe.end(), precede);
    // Folded to capitals: '[' (0x5B) sorts after 'Z' and before '_' (0x5F); "è" last; a prefix first.
    QCOMPARE(QSet<QString>(righe.begin(), righe.begin() + 2), (QSet<QString>{"A", "a"}));
    QCOMPARE(QSet<QString>(righe.begin() + 2, righe.begin() + 4), (QSet<QString>{"ab", "aB"}));
    QVERIFY(precede("a", "ab") && !precede("ab", "a"));
    QVERIFY(precede("ab", "B") && precede("Zeta", "[") && precede("[", "_x") && precede("_x", "è"));
    QVERIFY(!precede("A", "a") && !precede("a", "A"));
    QCOMPARE(righe.mid(4), (QStringList{"b", "Zeta", "[", "_x", "è"}));
}

void TestRicerca::cercaElencaOrdinato()
{
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("c.dvd")));
    a.subAccodaScheda(scheda({"Zorro", "Rossi", "", "2001"}));
    a.subAccodaScheda(scheda({"amarcord", "Fellini", "", "1973"}));
    a.subAccodaScheda(scheda({"Brazil", "Gilliam", "", "1985"}));
    const QStringList tutte = subCerca(a, Criteri{});
    QCOMPARE(tutte.size(), 3);
    QVERIFY(tutte[0].startsWith("amarcord") && tutte[1].startsWith("Brazil") && tutte[2].startsWith("Zorro"));
    Criteri c;
    c.imposta(Campo::Regista, QStringLiteral("LL"));
    const QStringList due = subCerca(a, c);
    QCOMPARE(due.size(), 2);
    QVERIFY(due[0].startsWith("amarcord") && due[1].startsWith("Brazil"));
}

void TestRicerca::richiamoDellUltimaUguale()
{
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("r.dvd")));
    const Film doppio{"Il sorpasso", "Dino Risi", "Vittorio Gassman", "1962"};
    a.subAccodaScheda(scheda(doppio));
    a.subAccodaScheda(scheda({"Altro", "X", "", ""}));
    SchedaDVD diverso = scheda(doppio);
    diverso.setCampo(Campo::Note, QStringLiteral("seconda copia"));
    a.subAccodaScheda(diverso);
    a.subAccodaScheda(scheda({"Ultimo", "Y", "", ""}));
    const QString riga = subRigaRisultato(scheda(doppio).vista());
    QCOMPARE(subPosizioneRichiamo(a, riga), 3);
    QCOMPARE(subPosizioneRichiamo(a, "  " + riga.trimmed() + "  "), 3);
    QCOMPARE(subPosizioneRichiamo(a, riga.toUpper()), 0);
    QCOMPARE(subPosizioneRichiamo(a, QString()), 0);
}

void TestRicerca::ordineDeiRisultatiComeLeRighe()
{
    // Texts chosen to meet at the padding and at folded letters: the kept fields must sort as the full lines.
    const QStringList titoli = {"a", "A", "a\tb", "a b", "ab", "aB", "a!", "Ä", "€uro", "z", "Z ", "_", "[", "",
                                QString(60, u'x'), QString(55, u'x') + "a", "é"};
    const QStringList nomi = {"", "Rossi", "rossi", "Rossi\x01", "Rossi Mario", "ROSSI"};
    const QStringList anni = {"", "1960", "196", "19600"};
    QTemporaryDir dir;
    ArchivioDVD a;
    a.subApriArchivio(dir.filePath(QStringLiteral("o.dvd")));
    QStringList attese;
    int k = 0;
    for (const QString &t : titoli)
        for (const QString &r : nomi) {
            const Film f{t, r, nomi[k % nomi.size()], anni[k % anni.size()]};
            ++k;
            a.subAccodaScheda(scheda(f));
            attese.append(subRigaRisultato(scheda(f).vista()));
        }
    const QStringList ottenute = subCerca(a, Criteri{});
    QVERIFY(std::is_sorted(ottenute.begin(), ottenute.end(), precede));
    QStringList a1 = ottenute, a2 = attese;
    a1.sort();
    a2.sort();
    QCOMPARE(a1, a2);
}

void TestRicerca::contieneTestiLunghissimi_data()
{
    // The needle comes lower-cased, as the filters keep it.
    QTest::addColumn<QByteArray>("testo");
    QTest::addColumn<QByteArray>("ago");
    QTest::addColumn<bool>("trovato");
    const QByteArray lungo(300000, 'x');
    QTest::newRow("needle at the end") << lungo + "FeLLini" << QByteArray("fellini") << true;
    QTest::newRow("needle at the start") << "FELLINI" + lungo << QByteArray("fellini") << true;
    QTest::newRow("needle across byte 256") << QByteArray(252, 'y') + "Fellini" + lungo << QByteArray("yfell") << true;
    QTest::newRow("absent") << lungo << QByteArray("fellini") << false;
    QTest::newRow("needle the whole text") << QByteArray(300000, 'X') << lungo << true;
    QTest::newRow("needle one byte longer") << lungo << lungo + "x" << false;
    QTest::newRow("accent not folded") << lungo + "\xC8" << QByteArray("\xE8") << false;
}

void TestRicerca::contieneTestiLunghissimi()
{
    QFETCH(QByteArray, testo);
    QFETCH(QByteArray, ago);
    QFETCH(bool, trovato);
    QCOMPARE(contieneAZ(testo, ago), trovato);
}

void TestRicerca::filtroLunghissimo()
{
    SchedaDVD s;
    s.setCampo(Campo::Note, QString(250, u'n'));
    Criteri c;
    c.imposta(Campo::Note, QString(300000, u'N'));
    QVERIFY(!c.corrisponde(s.vista()));
    c.imposta(Campo::Note, QString(250, u'N'));
    QVERIFY(c.corrisponde(s.vista()));
}

QTEST_APPLESS_MAIN(TestRicerca)
#include "tst_ricerca.moc"
