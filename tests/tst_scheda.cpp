/*
 * Checks the fixed layout of a DVD record and the rules for storing text in it. Each field sits at
 * an offset with a capacity, and its first byte holds the stored length. Writing trims outer
 * blanks, drops control characters, encodes to CP1252 with '?' for what the code page lacks, and
 * cuts at capacity; reading clamps the length byte and ignores bytes past it. Transliteration is
 * tested as the step that turns letters outside CP1252 into near forms the store then keeps
 * exactly. Each _data method feeds rows to the same-named test through QFETCH.
 */
#include "SchedaDVD.h"
#include "Testo.h"

#include <QTest>

class TestScheda final : public QObject {
    Q_OBJECT
private slots:
    void tracciato_data();
    void tracciato();
    void regolaDiMemorizzazione_data();
    void regolaDiMemorizzazione();
    void cp1252TuttiIByte();
    void cp1252NonRappresentabili_data();
    void cp1252NonRappresentabili();
    void lunghezzaOltreCapacita();
    void lunghezzaZeroIgnoraIResidui();
    void traslittera_data();
    void traslittera();
};

// Each field is one length byte followed by its capacity, so the next offset is offset + 1 +
// capacity: Titolo at 0 with 120 puts Regista at 121, and Desc03 at 3565 with 250 ends the record
// at 3816.
void TestScheda::tracciato_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("capacita");
    const struct {
        const char *nome;
        int offset, capacita;
    } attesi[] = {
        {"Titolo", 0, 120},         {"Regista", 121, 50},     {"Nazione", 172, 50},      {"Anno", 223, 20},
        {"Protagonista", 244, 50},  {"Cast", 295, 250},       {"Genere", 546, 50},       {"Distribuzione", 597, 50},
        {"Lingua", 648, 50},        {"Originale", 699, 120},  {"AltreLingue", 820, 250}, {"Collana", 1071, 120},
        {"Sottotitoli", 1192, 250}, {"Posizione", 1443, 120}, {"Etichetta", 1564, 50},   {"Premi", 1615, 120},
        {"Durata", 1736, 50},       {"Prezzo", 1787, 20},     {"Giudizio", 1808, 250},   {"Note", 2059, 250},
        {"File01", 2310, 250},      {"File02", 2561, 250},    {"File03", 2812, 250},     {"Desc01", 3063, 250},
        {"Desc02", 3314, 250},      {"Desc03", 3565, 250},
    };
    for (const auto &a : attesi)
        QTest::newRow(a.nome) << a.nome << a.offset << a.capacita;
}

void TestScheda::tracciato() {
    QFETCH(QString, nome);
    QFETCH(int, offset);
    QFETCH(int, capacita);
    const int i = indiceCampo(nome.toStdString());
    QVERIFY(i >= 0);
    QCOMPARE(kCampi[i].offset, offset);
    QCOMPARE(kCampi[i].capacita, capacita);
    // Checked on every row: the record is exactly the sum of its fields, with no padding added by
    // the struct, so its raw bytes are the record as stored.
    QCOMPARE(kDimensioneScheda, 3816);
    QCOMPARE(int(sizeof(SchedaDVD)), 3816);
}

void TestScheda::regolaDiMemorizzazione_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("scritto");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QString>("letto");
    const QString lungo130 = QString(130, u'x');
    QTest::newRow("cut at capacity") << int(Campo::Titolo) << lungo130 << QByteArray(120, 'x') << QString(120, u'x');
    QTest::newRow("outer blanks") << int(Campo::Titolo) << "  Via  col vento  " << QByteArray("Via  col vento")
                                  << "Via  col vento";
    QTest::newRow("control characters") << int(Campo::Note) << "\t\r\nNota\x01\n" << QByteArray("Nota") << "Nota";
    QTest::newRow("accents") << int(Campo::Regista) << QString::fromUtf8("è à ù €") << QByteArray("\xE8 \xE0 \xF9 \x80")
                             << QString::fromUtf8("è à ù €");
    // An emoji counts as one character and becomes a single '?', while each of the two CJK
    // characters gives its own '?'.
    QTest::newRow("not in code page") << int(Campo::Nazione) << QString::fromUtf8("日本 ok 😀") << QByteArray("?? ok ?")
                                      << "?? ok ?";
    QTest::newRow("empty") << int(Campo::Anno) << "" << QByteArray() << "";
    // Trimming comes before the cut: three spaces and 25 nines become 25 nines, and then only the
    // first 20 fit the Prezzo capacity.
    QTest::newRow("cut after trim") << int(Campo::Prezzo) << "   " + QString(25, u'9') << QByteArray(20, '9')
                                    << QString(20, u'9');
}

void TestScheda::regolaDiMemorizzazione() {
    QFETCH(int, campo);
    QFETCH(QString, scritto);
    QFETCH(QByteArray, byte);
    QFETCH(QString, letto);
    SchedaDVD s;
    s.setCampo(campoN(campo), scritto);
    QCOMPARE(s.grezzo(campoN(campo)).toByteArray(), byte);
    // The byte at the field's offset is the length and must equal the stored byte count, for
    // example 0 for the empty row and 120 for the cut one.
    QCOMPARE(static_cast<unsigned char>(s.dati()[kCampi[campo].offset]), byte.size());
    QCOMPARE(s.campo(campoN(campo)), letto);
}

// Every byte from 0 to 255 decodes to one character and encodes back to itself. The five bytes the
// code page leaves undefined map to code points of the same value, and this is what lets the round
// trip hold.
void TestScheda::cp1252TuttiIByte() {
    QByteArray tutti;
    for (int b = 0; b < 256; ++b)
        tutti.append(static_cast<char>(b));
    const QString testo = Testo::daCp1252(tutti);
    QCOMPARE(testo.size(), 256);
    QCOMPARE(Testo::aCp1252(testo), tutti);
    // Spot checks against the code page.
    QCOMPARE(testo[0x80].unicode(), char16_t(0x20AC));
    QCOMPARE(testo[0x9F].unicode(), char16_t(0x0178));
    QCOMPARE(testo[0xE8].unicode(), char16_t(0x00E8));
    for (int indefinito : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        QCOMPARE(int(testo[indefinito].unicode()), indefinito);
}

void TestScheda::cp1252NonRappresentabili_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QByteArray>("byte");
    // U+0080 does not become byte 0x80 on the way back, because 0x80 decodes to the euro sign, so
    // encoding it gives '?'.
    QTest::newRow("C1 assigned elsewhere") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("greek") << QString::fromUtf8("αβ") << QByteArray("??");
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
}

void TestScheda::cp1252NonRappresentabili() {
    QFETCH(QString, testo);
    QFETCH(QByteArray, byte);
    QCOMPARE(Testo::aCp1252(testo), byte);
}

void TestScheda::lunghezzaOltreCapacita() {
    SchedaDVD s;
    char *p = s.dati() + info(Campo::Anno).offset;
    // A length byte of 255 against a capacity of 20 must not make the read run past the field.
    p[0] = static_cast<char>(255); // capacity is 20
    for (int i = 1; i <= 20; ++i)
        p[i] = 'a';
    // Anno starts at 223 with capacity 20, so offset 244 is Protagonista's length byte; if the
    // read were not clamped, a 'Z' would appear in the result.
    p[21] = 'Z'; // first byte of the next field's length byte
    QCOMPARE(s.grezzo(Campo::Anno).size(), 20);
    QCOMPARE(s.campo(Campo::Anno), QString(20, u'a'));
}

// With the length byte left at zero, the 120 'q' bytes in the Titolo area read as nothing.
void TestScheda::lunghezzaZeroIgnoraIResidui() {
    SchedaDVD s;
    char *p = s.dati() + info(Campo::Titolo).offset;
    std::memset(p + 1, 'q', 120);
    QCOMPARE(s.campo(Campo::Titolo), QString());
}

void TestScheda::traslittera_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("atteso");
    const struct {
        const char *nome, *testo, *atteso;
    } casi[] = {
        // Letters the code page lacks lose their marks.
        {"Kieślowski", "Krzysztof Kieślowski", "Krzysztof Kieslowski"},
        {"Polański", "Roman Polański", "Roman Polanski"},
        {"Jiří Menzel", "Jiří Menzel", "Jirí Menzel"},
        {"Đorđević", "Đorđević", "Dordevic"},
        {"Łódź", "Łódź", "Lódz"},
        {"Ørsted e ő", "Ørsted Erdős", "Ørsted Erdos"},
        {"marchio combinato", "ș tramite s+virgola sotto: s\u0326", "s tramite s+virgola sotto: s"},
        {"vietnamita", "Việt", "Viet"},
        {"legatura", "ﬁlm", "film"},
        // What the code page holds stays exactly.
        {"vocali italiane", "àèéìòù ÀÈÉÌÒÙ", "àèéìòù ÀÈÉÌÒÙ"},
        {"euro e virgolette", "€ ’ “ ” ‘ „ – — … •", "€ ’ “ ” ‘ „ – — … •"},
        {"Latin-1", "Ç ß ñ ä ø å æ ÿ ŒœŠšŽžŸ", "Ç ß ñ ä ø å æ ÿ ŒœŠšŽžŸ"},
        // Signs with a plain equivalent; characters with no near form.
        {"trattino e primo", "A‐B 5′", "A-B 5'"},
        {"cirillico", "Тарковский", "??????????"},
        {"cinese e emoji", "黑泽明 🎬", "??? ?"},
        {"vuoto", "", ""},
    };
    for (const auto &c : casi) {
        QString testo = QString::fromUtf8(c.testo);
        // If the source text still holds the six characters of the escape, they become the
        // combining comma below U+0326, so the row always tests a base letter followed by a
        // combining mark.
        testo.replace(QStringLiteral("\\u0326"), QString(QChar(0x0326)));
        QTest::newRow(c.nome) << testo << QString::fromUtf8(c.atteso);
    }
}

void TestScheda::traslittera() {
    QFETCH(QString, testo);
    QFETCH(QString, atteso);
    // The result must also survive a CP1252 round trip unchanged, which means every character left
    // is one the code page holds, or '?'.
    const QString vicino = Testo::traslittera(testo);
    QCOMPARE(vicino, atteso);
    // The store then keeps it exactly.
    QCOMPARE(Testo::daCp1252(Testo::aCp1252(vicino)), vicino);
}

QTEST_APPLESS_MAIN(TestScheda)
#include "tst_scheda.moc"
