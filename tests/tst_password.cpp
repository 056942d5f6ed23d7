/*
 * Tests the password cipher from Crypt and the sectioned text store in ArchivioPassword with Qt
 * Test. The cipher tests fix its contract: a round trip for every length up to 255, two uppercase
 * hex digits per character, tolerant decoding, and which inputs throw ErroreConversione. The store
 * tests write bytes into temporary files and then check several things. They check lookups by
 * section and key, and rewrites that keep every other line. They check that an interrupted write
 * leaves the old file, which typed passwords are admitted, and that pipes, links and oversized
 * files are refused. Files are read and written raw through two helpers, so comparisons are byte
 * for byte.
 */
#include "ArchivioPassword.h"
#include "Crypt.h"
#include "Errori.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "LimiteFile.h"
#include "Testo.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Crypt;

namespace {
// A file that cannot be opened reads as an empty array, so a missing file compares equal to empty
// content.
QByteArray leggiFile(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// On failure, QVERIFY and QCOMPARE record the failure but return only from this helper, so the
// calling test goes on running.
void scriviFile(const QString &p, const QByteArray &dati) {
    QFile f(p);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dati), dati.size());
}
} // namespace

// Qt Test runs each private slot as a test function, in declaration order; each slot ending in
// _data supplies the rows for the slot of the same name.
class TestPassword final : public QObject {
    Q_OBJECT
private slots:
    void cifraDecifraTuttiIValoriELunghezze();
    void formatoDellaCifratura();
    void decifraTollerante_data();
    void decifraTollerante();
    void coppiaNonEsadecimale_data();
    void coppiaNonEsadecimale();
    void oltre255Rifiutata();
    void carattereOltre255();
    void letturaPredefinita_data();
    void letturaPredefinita();
    void scritturaConservaLeAltreRighe_data();
    void scritturaConservaLeAltreRighe();
    void scritturaInterrottaLasciaIlVecchio();
    void passwordAmmesse_data();
    void passwordAmmesse();
    void storeNonNormale_data();
    void storeNonNormale();

private:
    // One directory is shared by every test in the object; tests that must start from an absent
    // file remove it, and tests that list files make their own directory.
    QTemporaryDir m_dir;
};

void TestPassword::cifraDecifraTuttiIValoriELunghezze() {
    // The pattern (i * 97 + lunghezza) % 256 keeps every character in 0..255 while varying it by
    // position and by length; for example, length 3 gives 3, 100 and 197.
    for (int lunghezza = 0; lunghezza <= 255; ++lunghezza) {
        QString testo;
        for (int i = 0; i < lunghezza; ++i)
            testo.append(QChar(char16_t((i * 97 + lunghezza) % 256)));
        const QString hex = subCifra(testo);
        QCOMPARE(hex.size(), 2 * lunghezza);
        QCOMPARE(subDecifra(hex), testo);
    }
    // All 256 byte values exceed the 255 limit, so two halves are used: left(255) drops 255 and
    // right(255) drops 0, which together cover every value.
    QString tutti;
    for (int b = 0; b < 256; ++b)
        tutti.append(QChar(char16_t(b)));
    QCOMPARE(subDecifra(subCifra(tutti.left(255))), tutti.left(255));
    QCOMPARE(subDecifra(subCifra(tutti.right(255))), tutti.right(255));
}

// Nine characters give 18 digits, and the same input gives the same output, so nothing random
// enters the result.
void TestPassword::formatoDellaCifratura() {
    QCOMPARE(subCifra(QString()), QString());
    QCOMPARE(subDecifra(QString()), QString());
    const QString a = subCifra(QStringLiteral("PASSWORD1"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{18}$")).match(a).hasMatch());
    QCOMPARE(subCifra(QStringLiteral("PASSWORD1")), a);
    const QString b = subCifra(QStringLiteral("PASSWORD2"));
    // The first eight characters match, so the first 16 digits match; a pair therefore never
    // depends on the characters after it.
    QCOMPARE(a.left(16), b.left(16));
    QVERIFY(a.right(2) != b.right(2));
}

// Decoding accepts lowercase digits and drops one unpaired trailing digit, even a non-hex one; è
// checks a value above 127.
void TestPassword::decifraTollerante_data() {
    QTest::addColumn<QString>("hex");
    const QString hex = subCifra(QStringLiteral("CINARCA è"));
    QTest::newRow("upper") << hex;
    QTest::newRow("lower") << hex.toLower();
    QTest::newRow("odd last digit ignored") << hex + u'7';
    QTest::newRow("odd non-hex digit ignored") << hex + u'z';
}

void TestPassword::decifraTollerante() {
    QFETCH(QString, hex);
    QCOMPARE(subDecifra(hex), QStringLiteral("CINARCA è"));
}

// A bad digit inside any complete pair throws, including a blank, a sign or a prefix-like
// character; the last row proves pairs after the first are checked too.
void TestPassword::coppiaNonEsadecimale_data() {
    QTest::addColumn<QString>("hex");
    QTest::newRow("letter") << "0G";
    QTest::newRow("blank") << "A 12";
    QTest::newRow("sign") << "-1";
    QTest::newRow("dollar") << "$1";
    QTest::newRow("later pair") << subCifra(QStringLiteral("AB")) + "XY";
}

void TestPassword::coppiaNonEsadecimale() {
    QFETCH(QString, hex);
    QVERIFY_THROWS_EXCEPTION(ErroreConversione, subDecifra(hex));
}

// Writing a password that is too long must throw before the file is touched, so its bytes stay
// identical.
void TestPassword::oltre255Rifiutata() {
    QVERIFY_THROWS_EXCEPTION(ErroreConversione, subCifra(QString(256, u'A')));
    const QString p = m_dir.filePath(QStringLiteral("lungo.dll"));
    scriviFile(p, "[Accesso]\r\nValore=00\r\n");
    QVERIFY_THROWS_EXCEPTION(ErroreConversione, ArchivioPassword::subScriviPassword(p, QString(300, u'A')));
    QCOMPARE(leggiFile(p), QByteArray("[Accesso]\r\nValore=00\r\n"));
}

void TestPassword::carattereOltre255() {
    // Only the low 8 bits count: U+0141 enciphers as U+0041.
    QCOMPARE(subCifra(QString(QChar(0x0141))), subCifra(QStringLiteral("A")));
    // The high byte is lost, so decoding yields A and not the original character.
    QCOMPARE(subDecifra(subCifra(QString(QChar(0x0141)))), QStringLiteral("A"));
}

// An empty result means not found: no section, no key, or the key under another section. Section
// and key match without regard to case and surrounding blanks, the value is trimmed, lines
// starting with ';' are skipped, and bare LF endings work.
void TestPassword::letturaPredefinita_data() {
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("no section") << QByteArray("[Altro]\r\nValore=41\r\n") << "";
    QTest::newRow("no key") << QByteArray("[Accesso]\r\nAltro=41\r\n") << "";
    QTest::newRow("key in other section") << QByteArray("[Accesso]\r\n[B]\r\nValore=41\r\n") << "";
    QTest::newRow("found, blanks and case") << QByteArray("; c\r\n[ accesso ]\r\n  valore =  ABC12 \r\n") << "ABC12";
    QTest::newRow("unix line ends") << QByteArray("[Accesso]\nValore=FF") << "FF";
}

void TestPassword::letturaPredefinita() {
    QFETCH(QByteArray, contenuto);
    QFETCH(QString, atteso);
    const QString p = m_dir.filePath(QStringLiteral("leggi.dll"));
    scriviFile(p, contenuto);
    QCOMPARE(ArchivioPassword::leggiValore(p, QStringLiteral("Accesso"), QStringLiteral("Valore")), atteso);
    // A missing file gives an empty string rather than an exception.
    QCOMPARE(ArchivioPassword::leggiValore(m_dir.filePath(QStringLiteral("manca.dll")), QStringLiteral("Accesso"),
                                           QStringLiteral("Valore")),
             QString());
}

// Only the value changes and each file keeps its own line endings. A missing key goes after the
// section's last key, before the blank line. A missing section is appended after a line end is
// supplied, and a new file uses CRLF.
void TestPassword::scritturaConservaLeAltreRighe_data() {
    QTest::addColumn<QByteArray>("prima");
    QTest::addColumn<QByteArray>("dopo");
    QTest::newRow("replace in place")
        << QByteArray("; installazione\r\n[Setup]\r\nLingua=it\r\n\r\n[Accesso]\r\nValore=00\r\nAltro=x\r\n[Z]\r\nk=v")
        << QByteArray(
               "; installazione\r\n[Setup]\r\nLingua=it\r\n\r\n[Accesso]\r\nValore=NUOVO\r\nAltro=x\r\n[Z]\r\nk=v");
    QTest::newRow("key added to section") << QByteArray("[Accesso]\nAltro=x\n\n[Z]\nk=v\n")
                                          << QByteArray("[Accesso]\nAltro=x\nValore=NUOVO\n\n[Z]\nk=v\n");
    QTest::newRow("section added") << QByteArray("[Z]\r\nk=v")
                                   << QByteArray("[Z]\r\nk=v\r\n[Accesso]\r\nValore=NUOVO\r\n");
    QTest::newRow("new file") << QByteArray() << QByteArray("[Accesso]\r\nValore=NUOVO\r\n");
}

void TestPassword::scritturaConservaLeAltreRighe() {
    QFETCH(QByteArray, prima);
    QFETCH(QByteArray, dopo);
    const QString p = m_dir.filePath(QStringLiteral("scrivi.dll"));
    // Rows share one path, so each row starts from an absent file; the new-file row relies on
    // this.
    QFile::remove(p);
    if (!prima.isEmpty())
        scriviFile(p, prima);
    ArchivioPassword::scriviValore(p, QStringLiteral("Accesso"), QStringLiteral("Valore"), QStringLiteral("NUOVO"));
    QCOMPARE(leggiFile(p), dopo);
}

void TestPassword::scritturaInterrottaLasciaIlVecchio() {
    if (!LimiteFile::disponibile())
        QSKIP("no file-size limit on this system");
    // A private directory lets the final listing prove that no temporary or partial file is left
    // behind.
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("interrotto.dll"));
    QByteArray vecchio = "[Accesso]\r\nValore=" + subCifra(QStringLiteral("VECCHIA")).toLatin1() + "\r\n";
    // The 8000-byte comment line makes the rewritten store larger than the 4096-byte limit, so the
    // write cannot finish.
    vecchio += "; " + QByteArray(8000, 'c') + "\r\n";
    scriviFile(p, vecchio);

    // A file size limit makes the write of the new store fail part way, as a full disk would.
    bool fallita = false;
    try {
        // limite exists only inside the try block, so the reads below run after it is gone.
        LimiteFile limite(4096);
        ArchivioPassword::subScriviPassword(p, QStringLiteral("NUOVA"));
    } catch (const ErroreScrittura &e) {
        // The failure must throw ErroreScrittura, and its message must name the store's path.
        fallita = QString::fromStdString(e.what()).contains(p);
    }

    QVERIFY(fallita);
    QCOMPARE(leggiFile(p), vecchio);
    QCOMPARE(ArchivioPassword::subLeggiPassword(p), QStringLiteral("VECCHIA"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("interrotto.dll")});
}

// In rifiutati, rejected characters are separated by spaces and invisible ones are written as
// U+XXXX. The emoji is named as one character, not as two UTF-16 units. Tab and soft hyphen fall
// within 8 bits but are still refused, while blanks at the ends are trimmed away.
void TestPassword::passwordAmmesse_data() {
    QTest::addColumn<QString>("digitata");
    QTest::addColumn<QString>("rifiutati"); // the characters the message names; empty: accepted
    QTest::newRow("€uro") << "€uro"
                          << "€";
    QTest::newRow("šuro") << "šuro"
                          << "š";
    QTest::newRow("typographic quotes") << "“ciao”"
                                        << "“ ”";
    QTest::newRow("Greek") << "Ωmega"
                           << "Ω";
    QTest::newRow("beyond 16 bits") << "film😀"
                                    << "😀";
    QTest::newRow("tab inside") << "due\tparti"
                                << "U+0009";
    QTest::newRow("soft hyphen") << "trat\u00ADtino"
                                 << "U+00AD";
    QTest::newRow("ßtraße") << "ßtraße"
                            << "";
    QTest::newRow("Italian accents") << "Città Perché"
                                     << "";
    QTest::newRow("Latin-1 letters") << "ÆrøÿÑçÕ"
                                     << "";
    QTest::newRow("punctuation and digits") << "a1!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~§°£"
                                            << "";
    QTest::newRow("blanks around") << "  segreta \t"
                                   << "";
    // A Latin-1 character like any other, typed with AltGr+Space on many keyboards.
    QTest::newRow("no-break space inside") << "due\u00A0parti"
                                           << "";
}

// A password the store cannot keep exactly is refused before anything is written; one it accepts is stored in
// the very form the login compares with what is typed, so it always opens.
void TestPassword::passwordAmmesse() {
    QFETCH(QString, digitata);
    QFETCH(QString, rifiutati);
    const QString p = m_dir.filePath(QStringLiteral("ammesse.dll"));
    const QByteArray prima = "[Accesso]\r\nValore=" + subCifra(QStringLiteral("VECCHIA")).toLatin1() + "\r\n";
    scriviFile(p, prima);
    const QString motivo = ArchivioPassword::motivoPasswordNonAmmessa(digitata);
    // forma is the text as the store receives it: letters a to z raised by maiuscoleAZ, then
    // trimmed.
    const QString forma = Testo::subTrim(Testo::maiuscoleAZ(digitata));
    if (!rifiutati.isEmpty()) {
        QVERIFY2(motivo.startsWith(QStringLiteral("Attenzione: la nuova password contiene caratteri")),
                 qPrintable(motivo));
        QVERIFY2(motivo.contains(QStringLiteral(": ") + rifiutati + QStringLiteral("\r\n")), qPrintable(motivo));
        // The store refuses the password even when motivoPasswordNonAmmessa is bypassed, and the
        // file keeps its old bytes.
        QVERIFY_THROWS_EXCEPTION(ErroreConversione, ArchivioPassword::subScriviPassword(p, forma));
        QCOMPARE(leggiFile(p), prima);
        return;
    }
    QCOMPARE(motivo, QString());
    ArchivioPassword::subScriviPassword(p, forma);
    // The login's comparison, with the text typed as it was and in small letters.
    QCOMPARE(ArchivioPassword::subLeggiPassword(p), forma);
    QCOMPARE(ArchivioPassword::subLeggiPassword(p), Testo::subTrim(Testo::maiuscoleAZ(Testo::minuscoleAZ(digitata))));
}

void TestPassword::storeNonNormale_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("far larger than a store") << "grande";
}

// Refused at once, never waited on nor read whole; a write leaves what stood there as it was.
void TestPassword::storeNonNormale() {
    QFETCH(QString, caso);
    QTemporaryDir dir;
    // A fixed name is used because the test makes a fresh directory for each row.
    const QString p = dir.filePath(QStringLiteral("unins000.dll"));
    if (caso == QLatin1String("fifo")) {
#ifdef Q_OS_UNIX
        // Reading a FIFO with no writer would block, so refusing at once is what keeps the test
        // from hanging.
        QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
#else
        QSKIP("no named pipes in the file system here");
#endif
    } else if (caso == QLatin1String("zero")) {
        // The link points at an endless source, so reading it whole would never end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), p));
    } else {
        // The filler alone is kLimiteArchivio bytes, so the header pushes the file past the limit.
        scriviFile(p, "[Accesso]\r\nValore=" + subCifra(QStringLiteral("A")).toLatin1() + "\r\n" +
                          QByteArray(ArchivioPassword::kLimiteArchivio, ';'));
    }
    const QFileInfo prima(p);
    QVERIFY_THROWS_EXCEPTION(ErroreLettura, ArchivioPassword::subLeggiPassword(p));
    QVERIFY_THROWS_EXCEPTION(ErroreScrittura, ArchivioPassword::subScriviPassword(p, QStringLiteral("NUOVA")));
    const QFileInfo dopo(p);
    // The write must not replace a link or a pipe with a regular file, nor change the size of the
    // large file.
    QCOMPARE(dopo.isSymLink(), prima.isSymLink());
    QCOMPARE(dopo.isFile(), prima.isFile());
    QCOMPARE(dopo.size(), prima.size());
}

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestPassword)
#include "tst_password.moc"
