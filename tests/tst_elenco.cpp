// The collection list's rules: titles in Italian collation without their article, years and durations by
// number, and the filter that ignores case and accents.
#include "Elenco.h"

#include <QTest>

namespace {

SchedaDVD schedaCon(Campo campo, const QString &testo) {
    SchedaDVD s;
    s.setCampo(campo, testo);
    return s;
}

SchedaDVD schedaTitolo(const QString &titolo) {
    return schedaCon(Campo::Titolo, titolo);
}

} // namespace

class TestElenco final : public QObject {
    Q_OBJECT
private slots:
    void senzaArticolo_data();
    void senzaArticolo();
    void ordineTitoli_data();
    void ordineTitoli();
    void numeri_data();
    void numeri();
    void ordineNumerico_data();
    void ordineNumerico();
    void filtro_data();
    void filtro();
    void piegaturaStabile();
    void filtroSuPiuRighe();
};

void TestElenco::senzaArticolo_data() {
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("atteso");
    const QList<std::pair<const char *, const char *>> casi = {
        {"Il Gattopardo", "Gattopardo"},
        {"Lo chiamavano Trinità", "chiamavano Trinità"},
        {"La dolce vita", "dolce vita"},
        {"L'avventura", "avventura"},
        {"L’eclisse", "eclisse"},
        {"L' ultimo", "ultimo"},
        {"I vitelloni", "vitelloni"},
        {"Gli uccelli", "uccelli"},
        {"Le notti di Cabiria", "notti di Cabiria"},
        {"Un americano a Roma", "americano a Roma"},
        {"Uno sceriffo extraterrestre", "sceriffo extraterrestre"},
        {"Una giornata particolare", "giornata particolare"},
        {"Un'altra vita", "altra vita"},
        {"The Godfather", "Godfather"},
        {"A Beautiful Mind", "Beautiful Mind"},
        {"An Education", "Education"},
        {"IL SORPASSO", "SORPASSO"},
        {"Ladri di biciclette", "Ladri di biciclette"},
        {"Lolita", "Lolita"},
        {"Io e Annie", "Io e Annie"},
        {"Theremin", "Theremin"},
        {"Amarcord", "Amarcord"},
        {"Il", "Il"},
        {"L'", "L'"},
        {"Il ", "Il "},
        {"", ""},
    };
    for (const auto &[titolo, atteso] : casi)
        QTest::newRow(titolo) << QString::fromUtf8(titolo) << QString::fromUtf8(atteso);
}

void TestElenco::senzaArticolo() {
    QFETCH(QString, titolo);
    QFETCH(QString, atteso);
    QCOMPARE(Elenco::senzaArticolo(titolo).toString(), atteso);
}

void TestElenco::ordineTitoli_data() {
    QTest::addColumn<Qt::SortOrder>("verso");
    QTest::addColumn<QStringList>("attesi");
    // The article aside, accents with their letter, numbers by value; a blank title last either way.
    const QStringList crescente = {
        "Amarcord",
        "L'avventura",
        "C'era una volta il West",
        "La dolce vita",
        "Èlite",
        "Il Gattopardo",
        "The Godfather",
        "Ladri di biciclette",
        "Otto e mezzo",
        "Rocky 2",
        "Rocky 10",
        "Il sorpasso",
        "Zabriskie Point",
        "",
    };
    QStringList decrescente = crescente.first(crescente.size() - 1);
    std::reverse(decrescente.begin(), decrescente.end());
    decrescente.append(QString());
    QTest::newRow("ascending") << Qt::AscendingOrder << crescente;
    QTest::newRow("descending") << Qt::DescendingOrder << decrescente;
}

void TestElenco::ordineTitoli() {
    QFETCH(Qt::SortOrder, verso);
    QFETCH(QStringList, attesi);
    const QStringList titoli = {
        "Il Gattopardo",
        "Rocky 10",
        "",
        "Zabriskie Point",
        "L'avventura",
        "Ladri di biciclette",
        "Amarcord",
        "Èlite",
        "Il sorpasso",
        "The Godfather",
        "Otto e mezzo",
        "Rocky 2",
        "La dolce vita",
        "C'era una volta il West",
    };
    QStringList ordinati;
    for (const qint32 i : Elenco::ordine(Campo::Titolo, titoli, verso))
        ordinati.append(titoli[i]);
    QCOMPARE(ordinati, attesi);
}

void TestElenco::numeri_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<qint64>("chiave");
    const auto anno = int(Campo::Anno), durata = int(Campo::Durata);
    const qint64 nessuno = Elenco::kSenzaNumero;
    QTest::newRow("year") << anno << "1963" << qint64(1963);
    QTest::newRow("year range") << anno << "1963-1965" << qint64(1963);
    QTest::newRow("year after words") << anno << "circa 1950" << qint64(1950);
    QTest::newRow("year blank") << anno << "" << nessuno;
    QTest::newRow("year in words") << anno << "sconosciuto" << nessuno;
    QTest::newRow("minutes") << durata << "105" << qint64(105);
    QTest::newRow("min") << durata << "105 min" << qint64(105);
    QTest::newRow("min.") << durata << "100 min." << qint64(100);
    QTest::newRow("minuti") << durata << "90 minuti" << qint64(90);
    QTest::newRow("prime") << durata << "105'" << qint64(105);
    QTest::newRow("h and prime") << durata << "1h 45'" << qint64(105);
    QTest::newRow("h and m") << durata << "1h45m" << qint64(105);
    QTest::newRow("spaced units") << durata << "1 h 45 min" << qint64(105);
    QTest::newRow("hours only") << durata << "2h" << qint64(120);
    QTest::newRow("ore") << durata << "2 ore" << qint64(120);
    QTest::newRow("ora e minuti") << durata << "1 ora e 45 minuti" << qint64(105);
    QTest::newRow("h:mm") << durata << "1:45" << qint64(105);
    QTest::newRow("h.mm") << durata << "1.45" << qint64(105);
    QTest::newRow("h:mm:ss") << durata << "1:45:30" << qint64(105);
    QTest::newRow("seconds aside") << durata << "1h 45' 30''" << qint64(105);
    QTest::newRow("duration blank") << durata << "" << nessuno;
    QTest::newRow("duration in words") << durata << "circa due ore" << nessuno;
    QTest::newRow("another field") << int(Campo::Prezzo) << "12" << nessuno;
}

void TestElenco::numeri() {
    QFETCH(int, campo);
    QFETCH(QString, testo);
    QFETCH(qint64, chiave);
    QCOMPARE(Elenco::chiaveNumerica(Campo(campo), testo), chiave);
}

void TestElenco::ordineNumerico_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QStringList>("testi");
    QTest::addColumn<Qt::SortOrder>("verso");
    QTest::addColumn<QList<qint32>>("ordine");
    // Equal numbers keep their order; texts without a number come last in either direction.
    const QStringList anni = {"1963", "", "1950", "sconosciuto", "2001", "1963"};
    QTest::newRow("years ascending") << int(Campo::Anno) << anni << Qt::AscendingOrder
                                     << QList<qint32>{2, 0, 5, 4, 1, 3};
    QTest::newRow("years descending") << int(Campo::Anno) << anni << Qt::DescendingOrder
                                      << QList<qint32>{4, 0, 5, 2, 1, 3};
    const QStringList durate = {"1h 45'", "90", "2 ore", "?", "105 min", "95'"};
    QTest::newRow("durations ascending") << int(Campo::Durata) << durate << Qt::AscendingOrder
                                         << QList<qint32>{1, 5, 0, 4, 2, 3};
    // Other fields by collation, not by number.
    QTest::newRow("another field") << int(Campo::Genere) << QStringList{"giallo", "Commedia", "", "Animazione"}
                                   << Qt::AscendingOrder << QList<qint32>{3, 1, 0, 2};
}

void TestElenco::ordineNumerico() {
    QFETCH(int, campo);
    QFETCH(QStringList, testi);
    QFETCH(Qt::SortOrder, verso);
    QFETCH(QList<qint32>, ordine);
    const std::vector<qint32> ottenuto = Elenco::ordine(Campo(campo), testi, verso);
    QCOMPARE(QList<qint32>(ottenuto.begin(), ottenuto.end()), ordine);
}

void TestElenco::filtro_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("ago");
    QTest::addColumn<bool>("trovato");
    const auto titolo = int(Campo::Titolo);
    QTest::newRow("accent in the record") << titolo << "Roma città aperta"
                                          << "citta" << true;
    QTest::newRow("capitals typed") << titolo << "Roma città aperta"
                                    << "CITTÀ" << true;
    QTest::newRow("accent typed") << titolo << "Citta di notte"
                                  << "città" << true;
    QTest::newRow("capital accented letter") << titolo << "È primavera"
                                             << "e prim" << true;
    QTest::newRow("acute") << titolo << "Perché no"
                           << "perche" << true;
    QTest::newRow("umlaut") << int(Campo::Protagonista) << "Jürgen Prochnow"
                            << "jurgen" << true;
    QTest::newRow("tilde") << int(Campo::Regista) << "Nicolás López"
                           << "nicolas lopez" << true;
    QTest::newRow("ligature oe") << int(Campo::Originale) << "Œuvre"
                                 << "oeuvre" << true;
    QTest::newRow("sharp s") << int(Campo::Nazione) << "Straße"
                             << "strasse" << true;
    QTest::newRow("typographic apostrophe") << titolo << "L’avventura"
                                            << "l'avventura" << true;
    QTest::newRow("letter outside the code page typed") << titolo << "Cacciatore"
                                                        << "ćacciatore" << true;
    QTest::newRow("text no record can hold") << titolo << "Tokyo"
                                             << "東京" << false;
    QTest::newRow("not there") << titolo << "Il sorpasso"
                               << "sorpassi" << false;
    QTest::newRow("in the notes") << int(Campo::Note) << "Restaurato nel 2004"
                                  << "restaurato" << true;
    QTest::newRow("in the duration") << int(Campo::Durata) << "105 min"
                                     << "105" << true;
    QTest::newRow("in the price") << int(Campo::Prezzo) << "12,50"
                                  << "12,5" << true;
    QTest::newRow("attachment name is not searched") << int(Campo::File01) << "sorpasso.pdf"
                                                     << "sorpasso" << false;
    QTest::newRow("attachment caption is not searched") << int(Campo::Desc01) << "Locandina"
                                                        << "locandina" << false;
}

void TestElenco::filtro() {
    QFETCH(int, campo);
    QFETCH(QString, testo);
    QFETCH(QString, ago);
    QFETCH(bool, trovato);
    Elenco::Pagliaio p;
    p.aggiungi(schedaCon(Campo(campo), testo).vista());
    QCOMPARE(p.contiene(0, ago), trovato);
    QCOMPARE(p.filtra(ago), trovato ? std::vector<qint32>{0} : std::vector<qint32>{});
}

void TestElenco::piegaturaStabile() {
    // A folded text folds to itself, so what is typed and what is stored meet in the same form; the zero byte
    // that parts the fields comes from no other byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray uno = Elenco::piega(QByteArray(1, char(b)));
        QCOMPARE(Elenco::piega(uno), uno);
        QCOMPARE(uno.contains('\0'), b == 0);
    }
}

void TestElenco::filtroSuPiuRighe() {
    Elenco::Pagliaio p;
    p.aggiungi(schedaTitolo(QStringLiteral("Il sorpasso")).vista());
    p.aggiungi(schedaTitolo(QStringLiteral("La dolce vita")).vista());
    p.aggiungi(schedaTitolo(QStringLiteral("IL SORPASSO (restaurato)")).vista());
    SchedaDVD due;
    due.setCampo(Campo::Titolo, QStringLiteral("Amarcord"));
    due.setCampo(Campo::Regista, QStringLiteral("Federico Fellini"));
    p.aggiungi(due.vista());
    QCOMPARE(p.righe(), 4);
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 2}));
    QCOMPARE(p.filtra(u""), (std::vector<qint32>{0, 1, 2, 3}));
    QCOMPARE(p.filtra(u"nessuno"), std::vector<qint32>{});
    // Never across two fields.
    QCOMPARE(p.filtra(u"amarcordfederico"), std::vector<qint32>{});
    QCOMPARE(p.filtra(u"fellini"), std::vector<qint32>{3});
    // Following a save, a deletion and a new record.
    p.sostituisci(1, schedaTitolo(QStringLiteral("Il sorpasso, di nuovo")).vista());
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 1, 2}));
    p.rimuovi(0);
    QCOMPARE(p.righe(), 3);
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 1}));
    QCOMPARE(p.filtra(u"fellini"), std::vector<qint32>{2});
    p.aggiungi(schedaTitolo(QStringLiteral("Sorpasso finale")).vista());
    QCOMPARE(p.filtra(u"SORPASSO"), (std::vector<qint32>{0, 1, 3}));
    QVERIFY(p.contiene(3, u"finale"));
    QVERIFY(!p.contiene(2, u"finale"));
    p.svuota();
    QCOMPARE(p.righe(), 0);
    QCOMPARE(p.filtra(u"sorpasso"), std::vector<qint32>{});
}

QTEST_GUILESS_MAIN(TestElenco)
#include "tst_elenco.moc"
