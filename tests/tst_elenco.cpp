// The collection list's rules: titles in Italian collation without their article, years and durations by
// number, and the filter that ignores case and accents.
#include "Elenco.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// Builds a record with only one field set, so a row can match, sort or be counted only through
// that field.
SchedaDVD schedaCon(Campo campo, const QString &testo) {
    SchedaDVD s;
    s.setCampo(campo, testo);
    return s;
}

SchedaDVD schedaTitolo(const QString &titolo) {
    return schedaCon(Campo::Titolo, titolo);
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once for
// every row of that table.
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
    void classifica_data();
    void classifica();
    void classificaSegueLeModifiche();
    void filtroSulFile_data();
    void filtroSulFile();
    void filtroAnnullato();
    void letturaInSottofondo();
    void letturaPiuRecenteVince();
};

// Shows how the leading article is dropped. An elided article goes with a straight or a
// typographic apostrophe, and with or without a space after it. English articles and capitals are
// handled too. Words that only begin like an article ("Ladri", "Lolita", "Io", "Theremin") stay
// whole. A bare article with nothing after it ("Il", "L'", "Il ") is kept as it is.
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
    // The title itself names the row, so a failure reports the title that caused it.
    for (const auto &[titolo, atteso] : casi)
        QTest::newRow(titolo) << QString::fromUtf8(titolo) << QString::fromUtf8(atteso);
}

void TestElenco::senzaArticolo() {
    QFETCH(QString, titolo);
    QFETCH(QString, atteso);
    // senzaArticolo gives something that needs toString() before it can be compared with a
    // QString.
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
    // The blank title comes last in both directions, so it is taken off before the reversal and
    // put back at the end. Of the 14 titles, first(13) drops the blank, the 13 are reversed, and
    // the blank is appended again.
    QStringList decrescente = crescente.first(crescente.size() - 1);
    std::reverse(decrescente.begin(), decrescente.end());
    decrescente.append(QString());
    QTest::newRow("ascending") << Qt::AscendingOrder << crescente;
    QTest::newRow("descending") << Qt::DescendingOrder << decrescente;
}

void TestElenco::ordineTitoli() {
    QFETCH(Qt::SortOrder, verso);
    QFETCH(QStringList, attesi);
    // The same titles in a mixed order, so the expected order cannot come from the input order.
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
    // Elenco::ordine returns indexes into titoli, not texts, so each index is mapped back to its
    // title.
    for (const qint32 i : Elenco::ordine(Campo::Titolo, titoli, verso))
        ordinati.append(titoli[i]);
    QCOMPARE(ordinati, attesi);
}

void TestElenco::numeri_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<qint64>("chiave");
    // The column holds the field as an int and numeri casts it back to Campo.
    const auto anno = int(Campo::Anno), durata = int(Campo::Durata);
    // kSenzaNumero is the expected key for any text from which no number is read.
    const qint64 nessuno = Elenco::kSenzaNumero;
    QTest::newRow("year") << anno << "1963" << qint64(1963);
    // A range keys on its first year: "1963-1965" gives 1963.
    QTest::newRow("year range") << anno << "1963-1965" << qint64(1963);
    QTest::newRow("year after words") << anno << "circa 1950" << qint64(1950);
    QTest::newRow("year blank") << anno << "" << nessuno;
    QTest::newRow("year in words") << anno << "sconosciuto" << nessuno;
    QTest::newRow("minutes") << durata << "105" << qint64(105);
    QTest::newRow("min") << durata << "105 min" << qint64(105);
    QTest::newRow("min.") << durata << "100 min." << qint64(100);
    QTest::newRow("minuti") << durata << "90 minuti" << qint64(90);
    QTest::newRow("prime") << durata << "105'" << qint64(105);
    // Hours and minutes add up: "1h 45'" gives 60 + 45 = 105.
    QTest::newRow("h and prime") << durata << "1h 45'" << qint64(105);
    QTest::newRow("h and m") << durata << "1h45m" << qint64(105);
    QTest::newRow("spaced units") << durata << "1 h 45 min" << qint64(105);
    QTest::newRow("hours only") << durata << "2h" << qint64(120);
    QTest::newRow("ore") << durata << "2 ore" << qint64(120);
    QTest::newRow("ora e minuti") << durata << "1 ora e 45 minuti" << qint64(105);
    QTest::newRow("h:mm") << durata << "1:45" << qint64(105);
    // "1.45" is read as hours.minutes, giving 60 + 45 = 105, not as a decimal 1.45 hours.
    QTest::newRow("h.mm") << durata << "1.45" << qint64(105);
    // Seconds are dropped, not rounded: "1:45:30" gives 105.
    QTest::newRow("h:mm:ss") << durata << "1:45:30" << qint64(105);
    QTest::newRow("seconds aside") << durata << "1h 45' 30''" << qint64(105);
    QTest::newRow("duration blank") << durata << "" << nessuno;
    QTest::newRow("duration in words") << durata << "circa due ore" << nessuno;
    // Prezzo gets no numeric key even though "12" is a plain number.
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
    // Ascending keys are 1963, none, 1950, none, 2001, 1963. That gives 1950 (2), 1963 (0), 1963
    // (5), 2001 (4), then the numberless 1 and 3 in input order. Descending, the equal 1963s still
    // come as 0 before 5.
    QTest::newRow("years ascending") << int(Campo::Anno) << anni << Qt::AscendingOrder
                                     << QList<qint32>{2, 0, 5, 4, 1, 3};
    QTest::newRow("years descending") << int(Campo::Anno) << anni << Qt::DescendingOrder
                                      << QList<qint32>{4, 0, 5, 2, 1, 3};
    const QStringList durate = {"1h 45'", "90", "2 ore", "?", "105 min", "95'"};
    // Keys are 105, 90, 120, none, 105, 95. That gives 90 (1), 95 (5), 105 (0), 105 (4), 120 (2),
    // then "?" (3).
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
    // ordine returns a std::vector, which is turned into a QList to compare with the column's
    // type.
    QCOMPARE(QList<qint32>(ottenuto.begin(), ottenuto.end()), ordine);
}

// Each row gives a field, the text stored in it, the typed needle, and whether the record should
// be found. Accents, case, ligatures and apostrophes are matched alike on both sides.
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
    // The typed ć is a letter outside the code page. It still matches the stored c, because the
    // needle is folded too.
    QTest::newRow("letter outside the code page typed") << titolo << "Cacciatore"
                                                        << "ćacciatore" << true;
    // A needle made only of characters no stored text can hold finds nothing. It does not act like
    // an empty needle, which keeps every row.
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
    // The File01 and Desc01 fields are not part of what the filter searches.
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
    // contiene tests one row and filtra returns the indexes of all matching rows, so with a single
    // row the two must agree.
    Elenco::Pagliaio p;
    p.aggiungi(schedaCon(Campo(campo), testo).vista());
    QCOMPARE(p.contiene(0, ago), trovato);
    QCOMPARE(p.filtra(ago), trovato ? std::vector<qint32>{0} : std::vector<qint32>{});
}

void TestElenco::piegaturaStabile() {
    // A folded text folds to itself, so what is typed and what is stored meet in the same form; the zero byte
    // that parts the fields comes from no other byte.
    for (int b = 0; b < 256; ++b) {
        // Every byte value is folded alone. Folding the result again must change nothing.
        const QByteArray uno = Elenco::piega(QByteArray(1, char(b)));
        QCOMPARE(Elenco::piega(uno), uno);
        // Only byte 0 folds to something holding a zero byte, so no folded field can make a false
        // field boundary.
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
    // Rows 0 and 2 match whatever their case. Row 3's text "Fellini" is in another field and plays
    // no part here.
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 2}));
    // An empty needle keeps every row.
    QCOMPARE(p.filtra(u""), (std::vector<qint32>{0, 1, 2, 3}));
    QCOMPARE(p.filtra(u"nessuno"), std::vector<qint32>{});
    // Never across two fields.
    QCOMPARE(p.filtra(u"amarcordfederico"), std::vector<qint32>{});
    QCOMPARE(p.filtra(u"fellini"), std::vector<qint32>{3});
    // Following a save, a deletion and a new record.
    p.sostituisci(1, schedaTitolo(QStringLiteral("Il sorpasso, di nuovo")).vista());
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 1, 2}));
    // Later rows move up by one: the old rows 1 and 2 become 0 and 1, and the Fellini row becomes
    // 2.
    p.rimuovi(0);
    QCOMPARE(p.righe(), 3);
    QCOMPARE(p.filtra(u"sorpasso"), (std::vector<qint32>{0, 1}));
    QCOMPARE(p.filtra(u"fellini"), std::vector<qint32>{2});
    // aggiungi appends at the end, here as row 3.
    p.aggiungi(schedaTitolo(QStringLiteral("Sorpasso finale")).vista());
    QCOMPARE(p.filtra(u"SORPASSO"), (std::vector<qint32>{0, 1, 3}));
    QVERIFY(p.contiene(3, u"finale"));
    QVERIFY(!p.contiene(2, u"finale"));
    // svuota leaves no rows, and filtering then finds nothing.
    p.svuota();
    QCOMPARE(p.righe(), 0);
    QCOMPARE(p.filtra(u"sorpasso"), std::vector<qint32>{});
}

namespace {

// A collection file of one field per record (the titles, unless another field is named).
QString collezione(const QTemporaryDir &dir, const QStringList &testi, Campo campo = Campo::Titolo) {
    const QString percorso = dir.filePath(QStringLiteral("prova.dvd"));
    // The path is the same on every call, so a file already there is deleted before the archive is
    // opened.
    QFile::remove(percorso);
    ArchivioDVD a;
    a.subApriArchivio(percorso);
    QByteArray dati;
    for (const QString &t : testi)
        dati.append(schedaCon(campo, t).dati(), kDimensioneScheda);
    if (!testi.isEmpty())
        a.accodaSchede(dati.constData(), testi.size());
    // The archive is closed before the path is returned, and every reader then opens the file
    // again on its own.
    a.subChiudiArchivio();
    return percorso;
}

// Opens the file for reading and builds ranks for the given field over all its records. leggi
// returns a value used through ->, and this helper assumes it holds one.
std::vector<qint32> ordineDelFile(const QString &percorso, Campo campo, Qt::SortOrder verso) {
    ArchivioDVD a;
    a.apriInLettura(percorso);
    return Elenco::Classifica::leggi(a, a.subContaSchede(), campo)->ordine(verso);
}

} // namespace

// The same texts feed both the reading of ranks from the file and Elenco::ordine, so any
// difference between the two shows up per field.
void TestElenco::classifica_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QStringList>("testi");
    // Ties, blanks, case and accents, articles, numbers inside texts, and texts without a number.
    const QStringList titoli = {
        "Il Gattopardo",
        "Rocky 10",
        "",
        "Zabriskie Point",
        "L'avventura",
        "gattopardo",
        "Amarcord",
        "Èlite",
        "Il sorpasso",
        "The Godfather",
        "Rocky 2",
        "GATTOPARDO",
        "",
        "La dolce vita",
        "Elite",
        "Il",
    };
    QTest::newRow("titles") << int(Campo::Titolo) << titoli;
    QTest::newRow("directors") << int(Campo::Regista)
                               << QStringList{"Fellini", "fellini", "", "Antonioni", "Fellini", "Ëkberg", "Ekberg"};
    QTest::newRow("years") << int(Campo::Anno)
                           << QStringList{"1963", "", "1950", "sconosciuto", "2001", "1963", "c. 1950", "1963-64"};
    QTest::newRow("durations") << int(Campo::Durata)
                               << QStringList{"1h 45'", "90", "2 ore", "?", "105 min", "95'", "", "105"};
    QTest::newRow("one record") << int(Campo::Genere) << QStringList{"Commedia"};
    QTest::newRow("all blank") << int(Campo::Genere) << QStringList{"", "", ""};
}

void TestElenco::classifica() {
    // The ranks read from the file give the order Elenco::ordine gives for the same texts, both ways.
    QFETCH(int, campo);
    QFETCH(QStringList, testi);
    QTemporaryDir dir;
    const QString percorso = collezione(dir, testi, Campo(campo));
    for (const Qt::SortOrder verso : {Qt::AscendingOrder, Qt::DescendingOrder})
        QCOMPARE(ordineDelFile(percorso, Campo(campo), verso), Elenco::ordine(Campo(campo), testi, verso));
    // Built in two parts and joined, as two readers of the halves of a file build it: the same order.
    Elenco::Classifica prima{Campo(campo)}, seconda{Campo(campo)};
    // The first size/2 texts go to prima and the rest to seconda. For 16 titles that is 8 and 8.
    // For one record it is 0 and 1, so prima starts empty. For three blanks it is 1 and 2.
    for (qsizetype i = 0; i < testi.size(); ++i)
        (i < testi.size() / 2 ? prima : seconda).aggiungi(Testo::aCp1252(testi[i]));
    // seconda's records are appended after prima's, and concludi is called after the last one,
    // before ordine is asked.
    prima.accoda(std::move(seconda));
    prima.concludi();
    QCOMPARE(prima.ordine(Qt::AscendingOrder), Elenco::ordine(Campo(campo), testi));
}

void TestElenco::classificaSegueLeModifiche() {
    // A record changed, added or removed takes its place among ranks prepared before, as a fresh read would.
    QTemporaryDir dir;
    QStringList titoli = {"Il sorpasso", "Amarcord", "Rocky 2", "", "Zabriskie Point", "Amarcord", "Rocky 10"};
    const QString percorso = collezione(dir, titoli);
    ArchivioDVD a;
    a.subApriArchivio(percorso);
    // Ranks are read once from the file. Every later change goes through sostituisci or rimuovi,
    // never through a second read.
    std::optional<Elenco::Classifica> c = Elenco::Classifica::leggi(a, a.subContaSchede(), Campo::Titolo);
    // Record k of the ranks is record k + 1 of the archive, whose numbering starts at 1. The
    // lambda gives that record's title bytes, trimmed, and is handed to sostituisci so it can read
    // the current text of other records.
    const auto leggi = [&](qint32 k) { return Elenco::grezzoTrim(a.leggiVista(k + 1), Campo::Titolo).toByteArray(); };
    const auto verifica = [&] {
        for (const Qt::SortOrder verso : {Qt::AscendingOrder, Qt::DescendingOrder})
            QCOMPARE(c->ordine(verso), Elenco::ordine(Campo::Titolo, titoli, verso));
    };
    // An index equal to the list size appends a new record, and any other index overwrites record
    // i + 1. titoli is kept in step so verifica compares against the same texts.
    const auto cambia = [&](qint32 i, const QString &titolo) {
        const SchedaDVD s = schedaTitolo(titolo);
        if (i == titoli.size()) {
            a.subAccodaScheda(s);
            titoli.append(titolo);
        } else {
            a.subScriviScheda(i + 1, s);
            titoli[i] = titolo;
        }
        // The archive is written before sostituisci is called, so the reader lambda already sees
        // the new text.
        c->sostituisci(i, Elenco::grezzoTrim(s.vista(), Campo::Titolo), leggi);
    };
    cambia(1, QStringLiteral("La dolce vita")); // one of two equal texts: its rank stays for the other
    verifica();
    cambia(0, QStringLiteral("Otto e mezzo")); // the only one of its rank: the rank goes
    verifica();
    cambia(4, QStringLiteral("rocky 2")); // equal, case aside, to one there
    verifica();
    cambia(3, QStringLiteral("Brazil")); // a blank no longer
    verifica();
    cambia(2, QString()); // blank now
    verifica();
    cambia(qint32(titoli.size()), QStringLiteral("Il Gattopardo")); // a new record at the end
    verifica();
    // Each index counts in the list left by the deletion before it, so 0, 3 and 5 are not the
    // original positions 0, 3 and 5.
    for (const qint32 i : {0, 3, 5}) {
        a.eliminaScheda(i + 1, QStringLiteral("prova"));
        titoli.removeAt(i);
        c->rimuovi(i);
        verifica();
    }
}

// These needles repeat cases from filtro, including ones that must fail, and each runs against the
// same six records.
void TestElenco::filtroSulFile_data() {
    QTest::addColumn<QString>("ago");
    for (const char *ago : {"sorpasso", "CITTÀ", "citta", "oeuvre", "l'avventura", "105", "fellini", "a", "東京",
                            "ćitta", "nessuno", "amarcordfederico"})
        QTest::newRow(ago) << QString::fromUtf8(ago);
}

void TestElenco::filtroSulFile() {
    // The filter over the file's bytes keeps exactly the records the folded rows in memory keep.
    QFETCH(QString, ago);
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("prova.dvd"));
    // The fourth record has no title, only Originale and an attachment name. The fifth has a tab
    // in its notes. The last has no fields set at all.
    const QList<QList<std::pair<Campo, const char *>>> schede = {
        {{Campo::Titolo, "Il sorpasso"}, {Campo::Regista, "Dino Risi"}},
        {{Campo::Titolo, "Roma città aperta"}, {Campo::Durata, "105 min"}},
        {{Campo::Titolo, "Amarcord"}, {Campo::Regista, "Federico Fellini"}},
        {{Campo::Originale, "Œuvre"}, {Campo::File01, "sorpasso.pdf"}},
        {{Campo::Titolo, "L’avventura"}, {Campo::Note, "Citta\tdi notte"}},
        {},
    };
    ArchivioDVD a;
    a.subApriArchivio(percorso);
    Elenco::Pagliaio p;
    for (const auto &campi : schede) {
        SchedaDVD s;
        for (const auto &[campo, testo] : campi)
            s.setCampo(campo, QString::fromUtf8(testo));
        // Each record goes both to the file and to the Pagliaio in the same order, so index i
        // means the same record in both.
        a.subAccodaScheda(s);
        p.aggiungi(s.vista());
    }
    // One char per record, set to 1 where the rows in memory match. filtraArchivio's result is
    // dereferenced because it comes as an optional.
    std::vector<char> attesi(std::size_t(schede.size()), 0);
    for (const qint32 i : p.filtra(ago))
        attesi[std::size_t(i)] = 1;
    QCOMPARE(*Elenco::filtraArchivio(a, a.subContaSchede(), ago), attesi);
}

void TestElenco::filtroAnnullato() {
    // A cancelled filter gives no result, not a partial one; a large file is read on two threads.
    QTemporaryDir dir;
    // One title for each of kSchedeInParallelo records plus 100 more, enough for the two threads
    // the comment above names.
    const QStringList titoli(int(Ricerca::kSchedeInParallelo) + 100, QStringLiteral("Amarcord"));
    const QString percorso = collezione(dir, titoli);
    ArchivioDVD a;
    a.apriInLettura(percorso);
    // Already cancelled before the call starts, so no result, not even an empty one, may come
    // back.
    Elenco::Annulla annulla{true};
    QVERIFY(!Elenco::filtraArchivio(a, a.subContaSchede(), u"amar", &annulla));
    annulla = false;
    // Once the cancellation is cleared, every "Amarcord" contains "amar", so the number of 1s
    // equals the number of titles.
    const std::optional<std::vector<char>> tutte = Elenco::filtraArchivio(a, a.subContaSchede(), u"amar", &annulla);
    QVERIFY(tutte);
    QCOMPARE(std::count(tutte->begin(), tutte->end(), 1), qsizetype(titoli.size()));
}

void TestElenco::letturaInSottofondo() {
    // A load read off this thread hands its result over here, once, through the event loop; one cancelled
    // first hands nothing over.
    QTemporaryDir dir;
    // Titles 0 and 3 contain "rocky", and the blank title 2 sorts last.
    const QString percorso = collezione(dir, {"Rocky 10", "Amarcord", "", "Rocky 2"});
    QObject contesto;
    // avvia takes the context object, a job run off this thread that receives the cancel flag, and
    // a delivery to run on the context's thread. It returns the id that annulla and inCorso use.
    Elenco::Lavori lavori;
    std::optional<Elenco::Lettura> ricevuta;
    int consegne = 0;
    const auto leggi = [&](const QString &filtro) {
        return lavori.avvia<Elenco::Lettura>(
            &contesto,
            [percorso, filtro](const Elenco::Annulla &annulla) {
                return Elenco::leggiElenco(percorso, {Campo::Titolo, Campo::Regista}, filtro, &annulla);
            },
            [&](Elenco::Lettura &&l) {
                // The delivery must run on the context's thread, not on the worker's.
                QCOMPARE(QThread::currentThread(), contesto.thread());
                ++consegne;
                ricevuta = std::move(l);
            });
    };
    const quint64 annullata = leggi(QStringLiteral("rocky"));
    // Cancelled at once, so inCorso reports it finished without waiting for the worker.
    lavori.annulla(annullata);
    QVERIFY(!lavori.inCorso(annullata));
    const quint64 buona = leggi(QStringLiteral("rocky"));
    QVERIFY(lavori.inCorso(buona));
    QTRY_VERIFY(!lavori.inCorso(buona));
    // QTRY_VERIFY has already spun the event loop. This call lets any delivery still posted run
    // before the count, so a delivery from the cancelled read would show up as a second one.
    QCoreApplication::processEvents();
    QCOMPARE(consegne, 1);
    // dentro marks titles 0 and 3, and there is one set of ranks per requested field, in that
    // order. Ascending titles are Amarcord (1), Rocky 2 (3), Rocky 10 (0), and the blank (2) last.
    QCOMPARE(ricevuta->conta, 4);
    QCOMPARE(ricevuta->dentro, (std::vector<char>{1, 0, 0, 1}));
    QCOMPARE(ricevuta->classifiche.size(), std::size_t(2));
    QCOMPARE(ricevuta->classifiche[0].ordine(Qt::AscendingOrder), (std::vector<qint32>{1, 3, 0, 2}));
}

void TestElenco::letturaPiuRecenteVince() {
    // Each keystroke cancels the filter before it: only the last one's result is handed over, even when an
    // older one finished first.
    QTemporaryDir dir;
    // Every record is "Amarcord", so "a", "am" and "ama" match all of them, and only "x" matches
    // none.
    const QStringList titoli(int(Ricerca::kSchedeInParallelo) * 2, QStringLiteral("Amarcord"));
    const QString percorso = collezione(dir, titoli);
    QObject contesto;
    Elenco::Lavori lavori;
    QStringList consegnati;
    quint64 ultimo = 0;
    for (const QString &testo :
         {QStringLiteral("a"), QStringLiteral("am"), QStringLiteral("ama"), QStringLiteral("x")}) {
        lavori.annulla(ultimo);
        ultimo = lavori.avvia<std::vector<char>>(
            &contesto,
            [percorso, testo](const Elenco::Annulla &annulla) {
                ArchivioDVD a;
                a.apriInLettura(percorso);
                return Elenco::filtraArchivio(a, a.subContaSchede(), testo, &annulla);
            },
            [&, testo](std::vector<char> &&dentro) {
                consegnati.append(testo);
                QCOMPARE(std::count(dentro.begin(), dentro.end(), 1), 0);
            });
        // The older read may be done by now: its result waits in the event loop, and must be dropped there.
        QThread::msleep(20);
    }
    // Wait until the last job is done, then let any queued deliveries run before checking that
    // only "x" arrived.
    QTRY_VERIFY(!lavori.inCorso(ultimo));
    QCoreApplication::processEvents();
    QCOMPARE(consegnati, QStringList{"x"});
}

// A QCoreApplication without widgets gives the event loop that the deliveries in the two reading
// tests depend on.
QTEST_GUILESS_MAIN(TestElenco)
#include "tst_elenco.moc"
