// Backup and restore: names of any bytes, old backups, what a restore refuses and sets aside, and the files a
// backup (or any whole-file write) may never replace.
#include "CopiaSicurezza.h"
#include "FileSicuro.h"
#include "Percorsi.h"
#include "SchedaDVD.h"
#include "Zip.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>

namespace {

// Reads the whole file. A missing or unopenable file gives an empty array, so a comparison against
// empty content cannot tell an absent file from an empty one.
QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// True only when the file opened for writing (truncated) and every byte was written.
bool scrivi(const QString &p, const QByteArray &dati) {
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
}
// A file named by its bytes, which need not be text.
QByteArray leggiGrezzo(const QByteArray &percorso) {
    // Opens through the C library so the path's bytes reach the system unchanged, with no Qt name
    // conversion. The "<assente>" marker lets a comparison fail visibly when the file is missing.
    FILE *c = std::fopen(percorso.constData(), "rb");
    if (!c)
        return "<assente>";
    QByteArray r;
    char buffer[4096];
    // Reads in 4 KiB chunks until fread returns zero, at end of file or on a read error.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, c)) > 0;)
        r.append(buffer, qsizetype(n));
    std::fclose(c);
    return r;
}

// Builds one record of exactly kDimensioneScheda bytes with a title and up to three attachment
// names in File01 to File03. A fourth attachment would index past campi.
QByteArray scheda(const QString &titolo, const QStringList &allegati = {}) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    const Campo campi[] = {Campo::File01, Campo::File02, Campo::File03};
    for (qsizetype i = 0; i < allegati.size(); ++i)
        s.setCampo(campi[i], allegati[i]);
    return QByteArray(s.dati(), kDimensioneScheda);
}

// Lists every entry below the folder, hidden and system ones included, as paths relative to it,
// each folder followed by its own contents. Tests compare these lists before and after an
// operation to show that nothing was added, removed or set aside. For example, a folder prepared
// by preparaFilm lists Collezione_DVD, its two posters, Documenti_Allegati, nota.txt inside it,
// and Film.dvd.
QStringList tutto(const QString &cartella) {
    QStringList r;
    for (const QString &n :
         QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        r.append(n);
        if (QFileInfo(cartella + u'/' + n).isDir())
            for (const QString &s : tutto(cartella + u'/' + n))
                r.append(n + u'/' + s);
    }
    return r;
}

// A file of a hand-made backup.
struct Contenuto {
    QString cartella; // empty for the collection
    QByteArray nome;  // on disk
    QByteArray dati;
};

// A backup made by hand, in manifest version 1 (names as they are) or the current one, with right checksums:
// what it holds is refused, if at all, for what it is.
void creaCopia(const QString &zip, const QString &lavoro, const QByteArray &collezione, const QList<Contenuto> &file,
               int versione) {
    // Each content is written to a numbered file here for the zip to read from, so the working
    // names never depend on the bytes under test.
    QDir().mkpath(lavoro);
    QList<Zip::Voce> voci;
    CopiaSicurezza::Manifesto m;
    m.collezione = collezione;
    // The version-1 manifest is built alongside the current one. It has a header line naming the
    // collection, then one line per file holding the checksum, size and raw entry name, separated
    // by tabs. versione picks which of the two goes into the zip.
    QByteArray v1 = "Cinarca copia di sicurezza 1\ncollezione\t" + collezione + '\n';
    for (qsizetype i = 0; i < file.size(); ++i) {
        const Contenuto &c = file[i];
        const QString disco = lavoro + u'/' + QString::number(i);
        QVERIFY(scrivi(disco, c.dati));
        const QByteArray sha = QCryptographicHash::hash(c.dati, QCryptographicHash::Sha256).toHex();
        // Version 1 uses folder/name as UTF-8 text, so bytes that are not UTF-8 get replaced. The
        // current version passes the raw bytes through nomeVoce instead.
        const QString voce = versione == 1
                                 ? (c.cartella.isEmpty() ? QString() : c.cartella + u'/') + QString::fromUtf8(c.nome)
                                 : CopiaSicurezza::nomeVoce(c.cartella, c.nome);
        // Content entries are read from their working file. The manifest entry below is produced
        // by its lambda instead.
        voci.append({voce, disco, {}});
        // Records the entry name, folder, raw on-disk name, SHA-256 hex digest and size, which the
        // restore checks contents against.
        m.voci.append({voce, c.cartella, c.nome, sha, c.dati.size()});
        v1 += sha + '\t' + QByteArray::number(c.dati.size()) + '\t' + voce.toUtf8() + '\n';
    }
    const QByteArray manifesto = versione == 1 ? v1 : CopiaSicurezza::scriviManifesto(m);
    // The manifest is added after every content entry.
    voci.append({QString::fromLatin1(CopiaSicurezza::kManifesto), {}, [manifesto] { return manifesto; }});
    Zip::scrivi(zip, voci);
}

} // namespace

class TestCopia final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void nomiCodificati_data();
    void nomiCodificati();
    void nomiStraniTornanoUguali_data();
    void nomiStraniTornanoUguali();
    void nomeNonTestoRipristinato();
    void vecchioManifesto();
    void collezioneRifiutata_data();
    void collezioneRifiutata();
    void collezioneVuota();
    void copiaDiCollezioneDifettosa();
    void locandineEstraneeMesseDaParte_data();
    void locandineEstraneeMesseDaParte();
    void copiaMaiSuUnFileDelProgramma_data();
    void copiaMaiSuUnFileDelProgramma();
    void scritturaSuUnFileDelProgramma_data();
    void scritturaSuUnFileDelProgramma();
    void fileSostituitoDellaStessaMisura_data();
    void fileSostituitoDellaStessaMisura();
    void zipCheMenteSullaMisura();

private:
    // A path inside the program folder that init creates for each test.
    QString percorso(const QString &nome) const { return m_dir->filePath(nome); }
    // A program folder with the collection "Film": three records, posters 1 and 3, one attachment.
    void preparaFilm(const QString &cartella);
    // m_radice owns the temporary tree and removes it when destroyed. m_dir points at its
    // "programma" subfolder.
    std::unique_ptr<QTemporaryDir> m_radice;
    std::unique_ptr<QDir> m_dir;
};

// Runs before every test function and every data row. Assigning a new temporary root destroys the
// previous one together with its files. The program folder is then set with a trailing slash, as
// the tests that set it themselves also do, because paths are built by appending names to it.
void TestCopia::init() {
    m_radice = std::make_unique<QTemporaryDir>();
    QVERIFY(m_radice->isValid());
    QVERIFY(QDir().mkpath(m_radice->filePath("programma")));
    m_dir = std::make_unique<QDir>(m_radice->filePath("programma"));
    Percorsi::impostaCartellaProgramma(m_dir->path() + u'/');
}

// Only records 1 and 3 get a poster, so record 2 has none. The first record names nota.txt as its
// attachment.
void TestCopia::preparaFilm(const QString &cartella) {
    QVERIFY(QDir().mkpath(cartella + "/Collezione_DVD") && QDir().mkpath(cartella + "/Documenti_Allegati"));
    QVERIFY(scrivi(cartella + "/Film.dvd", scheda("Uno", {"nota.txt"}) + scheda("Due") + scheda("Tre")));
    QVERIFY(scrivi(cartella + "/Collezione_DVD/Film_Foto_1.jpg", "\xFF\xD8\xFF uno"));
    QVERIFY(scrivi(cartella + "/Collezione_DVD/Film_Foto_3.jpg", "\xFF\xD8\xFF tre"));
    QVERIFY(scrivi(cartella + "/Documenti_Allegati/nota.txt", "nota"));
}

// Rows cover characters that could break a manifest line (tab, newline, CR), characters an
// encoding could use as escapes (percent, backslash, colon), and byte sequences that are not valid
// UTF-8.
void TestCopia::nomiCodificati_data() {
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("plain") << QByteArray("Film_Foto_1.jpg");
    QTest::newRow("accents and spaces") << QByteArray("Città del sole.pdf");
    QTest::newRow("tab") << QByteArray("a\tb.pdf");
    QTest::newRow("newline and CR") << QByteArray("riga\nnuova\r.txt");
    QTest::newRow("percent, colon, backslash") << QByteArray("50%: a\\b %41.pdf");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xE9.txt");
    QTest::newRow("stray continuation, cut sequence") << QByteArray("\x80x\xE2\x82");
    QTest::newRow("overlong, surrogate") << QByteArray("\xC0\xAF\xED\xA0\x80");
    QTest::newRow("C1 control, line separator") << QByteArray("a\xC2\x85 b\xE2\x80\xA8.txt");
    // Holds every byte from 1 to 255 except '/'. Neither '/' nor NUL can appear inside a single
    // name component.
    QByteArray ogni;
    for (int c = 1; c < 256; ++c)
        if (c != '/')
            ogni += char(c);
    QTest::newRow("every byte a name may hold") << ogni;
}

// Any bytes come back; the encoded form is valid text with nothing a manifest line or an entry name stops at.
void TestCopia::nomiCodificati() {
    QFETCH(QByteArray, nome);
    const QByteArray codificato = CopiaSicurezza::codificaNome(nome);
    // Decoding invalid UTF-8 replaces the bad bytes, so the round trip comes back equal only when
    // the encoded form is valid UTF-8.
    QVERIFY(QString::fromUtf8(codificato).toUtf8() == codificato);
    for (char vietato : {'\t', '\n', '\r', '/', '\\', ':'})
        QVERIFY2(!codificato.contains(vietato), codificato.constData());
    QByteArray indietro;
    QVERIFY(CopiaSicurezza::decodificaNome(codificato, &indietro));
    QCOMPARE(indietro, nome);
    // The same through a whole manifest, as the collection's name and as a poster's and an attachment's.
    CopiaSicurezza::Manifesto m;
    m.collezione = nome;
    // A made-up checksum of 64 hex characters, the length of a SHA-256 hex digest. Nothing is
    // checked against it, because the manifest is only written and read back.
    const QByteArray sha(64, 'a');
    // The same raw name is used three times: an empty folder stands for the collection itself, as
    // in Contenuto, then the posters folder, then the attachments folder.
    for (const QString &cartella : {QString(), QStringLiteral("Collezione_DVD"), QStringLiteral("Documenti_Allegati")})
        m.voci.append({CopiaSicurezza::nomeVoce(cartella, nome), cartella, nome, sha, 7});
    const CopiaSicurezza::Manifesto letto = CopiaSicurezza::leggiManifesto(CopiaSicurezza::scriviManifesto(m));
    QCOMPARE(letto.versione, CopiaSicurezza::kVersioneManifesto);
    QCOMPARE(letto.collezione, nome);
    // Compares whole entries, so the entry name, folder, raw name, checksum and size must all
    // survive the text form.
    QVERIFY(letto.voci == m.voci);
}

void TestCopia::nomiStraniTornanoUguali_data() {
    QTest::addColumn<QString>("collezione");
    QTest::addColumn<QString>("allegato");
    // The collection name and the attachment name in each row carry the same kind of awkward
    // character.
    QTest::newRow("tab") << "Film\tdue"
                         << "a\tb.pdf";
    QTest::newRow("newline") << "Film\nriga"
                             << "riga\nnuova.txt";
    QTest::newRow("percent and colon") << "100% film"
                                       << "Parte: 50%.pdf";
    QTest::newRow("accents") << "Città"
                             << "più è meglio.txt";
}

// Saved and restored under the same name into another folder: every file back, byte for byte.
void TestCopia::nomiStraniTornanoUguali() {
    QFETCH(QString, collezione);
    QFETCH(QString, allegato);
    // The trailing slash is needed because Percorsi paths are built by appending to it. The zip
    // itself is written outside da/, in the program folder.
    const QString da = percorso("da/");
    QVERIFY(QDir().mkpath(da + "Collezione_DVD") && QDir().mkpath(da + "Documenti_Allegati"));
    // From here on, percorsoCollezione, percorsoFoto and cartellaAllegati resolve inside da/.
    Percorsi::impostaCartellaProgramma(da);
    const QByteArray schede = scheda("Uno", {allegato}) + scheda("Due");
    QVERIFY(scrivi(Percorsi::percorsoCollezione(collezione), schede));
    // Only record 2 gets a poster.
    QVERIFY(scrivi(Percorsi::percorsoFoto(collezione, 2), "\xFF\xD8\xFF due"));
    QVERIFY(scrivi(Percorsi::cartellaAllegati() + allegato, "allegato"));
    // salva takes the posters and attachments that the records point to. Here that is one
    // attachment, named by record 1, and one poster.
    const CopiaSicurezza::Esito salvata =
        CopiaSicurezza::salva(Percorsi::percorsoCollezione(collezione), percorso("copia.zip"));
    QCOMPARE(salvata.allegati, 1);
    QCOMPARE(salvata.locandine, 1);
    const QString a = percorso("a/");
    QVERIFY(QDir().mkpath(a));
    // No new name is given, so the collection keeps the name stored in the backup.
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(percorso("copia.zip"), a);
    QCOMPARE(r.nome, collezione);
    QCOMPARE(r.schede, 2);
    QVERIFY2(r.avvisi.isEmpty(), qPrintable(r.avvisi.join(u'\n')));
    QCOMPARE(leggi(a + collezione + ".dvd"), schede);
    QCOMPARE(leggi(a + "Collezione_DVD/" + collezione + "_Foto_2.jpg"), QByteArray("\xFF\xD8\xFF due"));
    QCOMPARE(leggi(a + "Documenti_Allegati/" + allegato), QByteArray("allegato"));
    // Checking the exact count proves nothing was left beside the restored files: no set-aside
    // copies and no leftovers.
    QCOMPARE(tutto(a).size(), 5); // the collection, two folders, a poster, an attachment
}

// A name that is not text on this system (written by another one) is restored under exactly its bytes; a
// collection so named needs a new name.
void TestCopia::nomeNonTestoRipristinato() {
    // The byte \xE9 followed by a space is not valid UTF-8, and \x01 is a control byte, so no text
    // form gives these exact bytes back.
    const QByteArray latino = "caf\xE9 \x01.txt";
    const QString zip = percorso("copia.zip");
    // Uses the current manifest version, so the raw bytes travel inside the encoded entry name.
    creaCopia(zip, percorso("lavoro"), "Film",
              {{{}, "Film.dvd", scheda("Uno")}, {"Documenti_Allegati", latino, "allegato latino"}}, 2);
    const QString a = percorso("a/");
    QVERIFY(QDir().mkpath(a));
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(zip, a);
    QCOMPARE(r.allegati, 1);
    // Builds the path as bytes: the folder encoded by Qt, then the raw name appended untouched.
    const QByteArray grezzo = QFile::encodeName(a) + "Documenti_Allegati/" + latino;
    // Qt cannot name that file to remove it with the folder.
    const auto togli = qScopeGuard([&] { std::remove(grezzo.constData()); });
    QCOMPARE(leggiGrezzo(grezzo), QByteArray("allegato latino"));

    // Overwrites the same zip with a collection whose own name is the non-UTF-8 bytes.
    creaCopia(zip, percorso("lavoro2"), "caf\xE9", {{{}, "caf\xE9.dvd", scheda("Uno")}}, 2);
    try {
        // With no new name given, the restore must throw and ask for a "nuovo nome".
        CopiaSicurezza::ripristina(zip, a);
        QFAIL("accettata");
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("nuovo nome")), e.what());
    }
    // Given a text name, the single record is restored under it.
    QCOMPARE(CopiaSicurezza::ripristina(zip, a, QStringLiteral("Caffè")).schede, 1);
    QCOMPARE(leggi(a + "Caffè.dvd"), scheda("Uno"));
}

// A backup written before names were encoded still restores.
void TestCopia::vecchioManifesto() {
    const QString zip = percorso("vecchia.zip");
    const QByteArray schede = scheda("Uno", {"nota finale.txt"}) + scheda("Due");
    // The Latin-1 names in the rows are plain UTF-8 text, as version 1 requires.
    creaCopia(zip, percorso("lavoro"), "Città",
              {{{}, "Città.dvd", schede},
               {"Collezione_DVD", "Città_Foto_2.jpg", "\xFF\xD8\xFF due"},
               {"Documenti_Allegati", "nota finale.txt", "nota"}},
              1);
    // Searches the raw zip bytes for the version-1 header, confirming the old format was what got
    // written. The search text stops before the accented letter.
    QVERIFY(leggi(zip).contains("Cinarca copia di sicurezza 1\ncollezione\tCitt"));
    const QString a = percorso("a/");
    QVERIFY(QDir().mkpath(a));
    // When restored under a new name, the poster is renamed to match the new name, while the
    // attachment keeps its own name.
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(zip, a, QStringLiteral("Nuova"));
    QCOMPARE(r.schede, 2);
    QCOMPARE(r.locandine, 1);
    QCOMPARE(r.allegati, 1);
    QCOMPARE(leggi(a + "Nuova.dvd"), schede);
    QCOMPARE(leggi(a + "Collezione_DVD/Nuova_Foto_2.jpg"), QByteArray("\xFF\xD8\xFF due"));
    QCOMPARE(leggi(a + "Documenti_Allegati/nota finale.txt"), QByteArray("nota"));
}

void TestCopia::collezioneRifiutata_data() {
    QTest::addColumn<QByteArray>("collezione");
    QTest::addColumn<QString>("parola");
    // Two records' worth of random bytes from a fixed seed, so every run checks the same data.
    QByteArray casuali(2 * kDimensioneScheda, Qt::Uninitialized);
    QRandomGenerator caso(28);
    for (char &c : casuali)
        c = char(caso.bounded(256));
    QTest::newRow("random bytes, two records long") << casuali << "oltre la capacità";
    // The first 1000 bytes alone, which the expected message reports as less than one record.
    QTest::newRow("random bytes, less than a record") << casuali.left(1000) << "meno di una scheda";
    // One whole record followed by 100 bytes of the next one.
    QTest::newRow("a record and a part") << scheda("Uno") + scheda("Due").left(100) << "meno di una scheda";
    QByteArray lungo = scheda("Uno") + scheda("Due");
    // Writes 200 into the first byte of record 2's Regista field, where its length is read. The
    // expected message names the record, the field and that length.
    lungo[kDimensioneScheda + info(Campo::Regista).offset] = char(200);
    QTest::newRow("a length past its field") << lungo << "scheda 2, campo Regista: lunghezza 200";
}

// A collection entry that is not a collection is refused before anything moves: with replace, the collection
// there stays, its posters too, and nothing is set aside.
void TestCopia::collezioneRifiutata() {
    QFETCH(QByteArray, collezione);
    QFETCH(QString, parola);
    const QString cartella = m_dir->path();
    preparaFilm(cartella);
    // A poster numbered past the records. A replace that succeeded would set it aside, so finding
    // it unchanged shows the restore stopped first.
    QVERIFY(scrivi(cartella + "/Collezione_DVD/Film_Foto_9.jpg", "estranea"));
    const QString zip = m_radice->filePath("copia.zip");
    // The backup also carries a different poster 1, which must not reach the folder.
    creaCopia(zip, m_radice->filePath("lavoro"), "Film",
              {{{}, "Film.dvd", collezione}, {"Collezione_DVD", "Film_Foto_1.jpg", "\xFF\xD8\xFF nuova"}}, 2);
    // Takes a snapshot of the names and of the collection's bytes before the restore.
    const QStringList prima = tutto(cartella);
    const QByteArray schede = leggi(cartella + "/Film.dvd");
    try {
        // Runs in replace mode with no new name, the mode that would otherwise overwrite Film.dvd.
        CopiaSicurezza::ripristina(zip, cartella, {}, true);
        QFAIL("accettata");
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        const QString messaggio = QString::fromUtf8(e.what());
        QVERIFY2(messaggio.contains(QStringLiteral("non è una collezione valida")) && messaggio.contains(parola),
                 e.what());
    }
    // An identical listing means nothing was written, removed or renamed to a .bak.
    QCOMPARE(tutto(cartella), prima);
    QCOMPARE(leggi(cartella + "/Film.dvd"), schede);
    QCOMPARE(leggi(cartella + "/Collezione_DVD/Film_Foto_1.jpg"), QByteArray("\xFF\xD8\xFF uno"));
}

// A collection with no record yet is one: saved and restored as it is.
void TestCopia::collezioneVuota() {
    // An empty file is a collection with zero records.
    QVERIFY(scrivi(percorso("Vuota.dvd"), {}));
    CopiaSicurezza::salva(percorso("Vuota.dvd"), m_radice->filePath("copia.zip"));
    const QString a = m_radice->filePath("a");
    QVERIFY(QDir().mkpath(a));
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(m_radice->filePath("copia.zip"), a);
    QCOMPARE(r.schede, 0);
    // The restore still creates the file, with zero length.
    QVERIFY(QFileInfo(a + "/Vuota.dvd").isFile());
    QCOMPARE(QFileInfo(a + "/Vuota.dvd").size(), 0);
}

// A backup never holds what the restore would refuse: a part of a record is left out (and said), a record
// past its fields is refused before a byte is written.
void TestCopia::copiaDiCollezioneDifettosa() {
    const QString zip = m_radice->filePath("copia.zip");
    // Two whole records followed by 4 trailing bytes.
    QVERIFY(scrivi(percorso("Film.dvd"), scheda("Uno") + scheda("Due") + "coda"));
    const CopiaSicurezza::Esito e = CopiaSicurezza::salva(percorso("Film.dvd"), zip);
    QCOMPARE(e.schede, 2);
    // salva keeps only the whole records and reports the 4 dropped bytes in a warning, without
    // throwing.
    QVERIFY(e.avvisi.join(u' ').contains(QStringLiteral("4 byte di una scheda incompleta")));
    const QString a = m_radice->filePath("a");
    QVERIFY(QDir().mkpath(a));
    QCOMPARE(CopiaSicurezza::ripristina(zip, a).schede, 2);
    // The restored collection holds just the two whole records, without the trailing bytes.
    QCOMPARE(leggi(a + "/Film.dvd"), scheda("Uno") + scheda("Due"));

    // Deleting the zip first lets the next step show that a refused save leaves no zip behind.
    QVERIFY(QFile::remove(zip));
    QByteArray lungo = scheda("Uno");
    // Writes 255 into the length byte of record 1's Note field.
    lungo[info(Campo::Note).offset] = char(255);
    QVERIFY(scrivi(percorso("Film.dvd"), lungo));
    try {
        CopiaSicurezza::salva(percorso("Film.dvd"), zip);
        QFAIL("accettata");
    } catch (const CopiaSicurezza::ErroreCopia &errore) {
        QVERIFY2(QString::fromUtf8(errore.what()).contains(QStringLiteral("scheda 1, campo Note")), errore.what());
    }
    QVERIFY(!QFileInfo::exists(zip));
    // The temporary root holds no file, hidden temporaries included. The program folder is a
    // directory, so Files leaves it out of the listing.
    QCOMPARE(QDir(m_radice->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCopia::locandineEstraneeMesseDaParte_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("sostituisci");
    // A new name lands in a folder where an earlier collection of that name left posters.
    // Replacing restores Film over its own prepared posters 1 and 3.
    QTest::newRow("a new name, posters of an earlier collection") << "Nuova" << false;
    QTest::newRow("replacing the collection") << "Film" << true;
}

// Every poster there under the restored name is set aside: the backup's go in, none of the others (beyond the
// restored records, or of a record the backup has no poster for) stays to show a film that is not its own.
// Other collections' posters, and files that are no poster, stay.
void TestCopia::locandineEstraneeMesseDaParte() {
    QFETCH(QString, nome);
    QFETCH(bool, sostituisci);
    const QString da = percorso("da");
    preparaFilm(da);
    Percorsi::impostaCartellaProgramma(da);
    const QString zip = percorso("copia.zip");
    CopiaSicurezza::salva(da + "/Film.dvd", zip);
    const QString a = percorso("a");
    preparaFilm(a);
    const QString foto = a + "/Collezione_DVD/";
    // These are all numbered posters of the target name. Poster 2 belongs to a record the backup
    // has no poster for, and posters 4 and 40 are past the three records.
    const QStringList estranee{nome + "_Foto_2.jpg", nome + "_Foto_4.jpg", nome + "_Foto_40.jpg"};
    for (const QString &f : estranee)
        QVERIFY(scrivi(foto + f, "estranea " + f.toUtf8()));
    // These names only resemble poster names: two numbers, a leading zero, another extension, or
    // another collection. They must keep their content.
    const QStringList restano{nome + "_Foto_1_Foto_3.jpg", nome + "_Foto_01.jpg", nome + "_Foto_2.png",
                              "Altra_Foto_2.jpg"};
    for (const QString &f : restano)
        QVERIFY(scrivi(foto + f, "resta"));
    // With replace, an empty new name makes the name come from the backup. Otherwise the row's
    // name is used.
    const CopiaSicurezza::Esito r = CopiaSicurezza::ripristina(zip, a, sostituisci ? QString() : nome, sostituisci);
    // Two posters are restored, numbers 1 and 3, from the backup.
    QCOMPARE(r.locandine, 2);
    QCOMPARE(leggi(foto + nome + "_Foto_1.jpg"), QByteArray("\xFF\xD8\xFF uno"));
    QCOMPARE(leggi(foto + nome + "_Foto_3.jpg"), QByteArray("\xFF\xD8\xFF tre"));
    for (const QString &f : estranee) {
        QVERIFY2(!QFileInfo::exists(foto + f), qPrintable(f));
        // Each set-aside file keeps its name with an added suffix ending in ".bak". There is
        // exactly one per file, and its content is unchanged.
        const QStringList accantonate = QDir(foto).entryList({f + ".*.bak"}, QDir::Files);
        QCOMPARE(accantonate.size(), 1);
        QCOMPARE(leggi(foto + accantonate.first()), "estranea " + f.toUtf8());
    }
    for (const QString &f : restano)
        QCOMPARE(leggi(foto + f), QByteArray("resta"));
}

void TestCopia::copiaMaiSuUnFileDelProgramma_data() {
    QTest::addColumn<QString>("nome"); // in the program folder; "@" for the running program's folder
    QTest::addColumn<bool>("riesce");
    QTest::newRow("the collection") << "Film.dvd" << false;
    QTest::newRow("another collection") << "Altra.dvd" << false;
    QTest::newRow("the journal, none yet") << "Film.dvd.giornale" << false;
    QTest::newRow("another collection's journal") << "Altra.dvd.giornale" << false;
    QTest::newRow("the lock") << "Film.dvd.lock" << false;
    QTest::newRow("a poster") << "Collezione_DVD/Film_Foto_1.jpg" << false;
    QTest::newRow("a new name among the posters") << "Collezione_DVD/copia.zip" << false;
    QTest::newRow("an attachment") << "Documenti_Allegati/nota.txt" << false;
    // In every row except the last, the target is a file the program uses or a new file inside one
    // of its folders.
    QTest::newRow("the password store") << "unins000.dll" << false;
    QTest::newRow("the program") << "cinarca" << false;
    QTest::newRow("the tool") << "cinarca-tool" << false;
    QTest::newRow("the guide") << "Guida.pdf" << false;
    // The '@' rows aim at the folder of the running test executable rather than the program
    // folder.
    QTest::newRow("beside the running program") << "@cinarca-pagine" << false;
    QTest::newRow("the guide beside the running program") << "@guida.pdf" << false;
    // The only row expected to succeed: a new file beside the collection.
    QTest::newRow("a zip beside the collection") << "copia.zip" << true;
}

// Refused with the reason, whatever stood there untouched and nothing left beside it; the same target named
// for a zip of its own is written.
void TestCopia::copiaMaiSuUnFileDelProgramma() {
    QFETCH(QString, nome);
    QFETCH(bool, riesce);
    const QString cartella = m_dir->path();
    preparaFilm(cartella);
    // Gives each named program file known content. Film's journal and the '@' targets stay absent.
    for (const char *f :
         {"Altra.dvd", "Altra.dvd.giornale", "Film.dvd.lock", "unins000.dll", "cinarca", "cinarca-tool", "Guida.pdf"})
        QVERIFY(scrivi(cartella + u'/' + QLatin1String(f), "del programma"));
    const QString bersaglio =
        nome.startsWith(u'@') ? QCoreApplication::applicationDirPath() + u'/' + nome.mid(1) : cartella + u'/' + nome;
    const bool c_era = QFileInfo::exists(bersaglio);
    // An '@' row needs a target that does not exist yet, so the refusal being checked is for a new
    // file there.
    QVERIFY(!nome.startsWith(u'@') || !c_era);
    const QByteArray prima = leggi(bersaglio);
    const QStringList elenco = tutto(cartella);
    try {
        CopiaSicurezza::salva(cartella + "/Film.dvd", bersaglio);
        QVERIFY2(riesce, "scritta");
        // A zip file starts with "PK", the first two bytes of its local header signature.
        QVERIFY(leggi(bersaglio).startsWith("PK"));
        return;
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        QVERIFY2(!riesce, e.what());
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("non può essere scritta")), e.what());
    }
    // After a refusal, the target is as it was (present or absent, same bytes) and the folder
    // lists the same entries, so no temporary was left beside it.
    QCOMPARE(QFileInfo::exists(bersaglio), c_era);
    QCOMPARE(leggi(bersaglio), prima);
    QCOMPARE(tutto(cartella), elenco);
}

void TestCopia::scritturaSuUnFileDelProgramma_data() {
    using B = FileSicuro::Bersaglio;
    QTest::addColumn<QString>("nome");
    QTest::addColumn<int>("bersaglio");
    QTest::addColumn<bool>("riesce");
    // Each row pairs an existing file with the kind the caller declares. Posters, attachments, the
    // guide and the journal are replaced only when named as that kind.
    QTest::newRow("a poster, as any file") << "Collezione_DVD/Film_Foto_1.jpg" << int(B::File) << false;
    QTest::newRow("a poster, as a poster") << "Collezione_DVD/Film_Foto_1.jpg" << int(B::Locandina) << true;
    QTest::newRow("an attachment, as any file") << "Documenti_Allegati/nota.txt" << int(B::File) << false;
    QTest::newRow("an attachment, as one") << "Documenti_Allegati/nota.txt" << int(B::Allegato) << true;
    QTest::newRow("the collection, as a poster") << "Film.dvd" << int(B::Locandina) << false;
    QTest::newRow("the password store, as a collection") << "unins000.dll" << int(B::Collezione) << false;
    QTest::newRow("the journal, as the journal") << "Film.dvd.giornale" << int(B::Giornale) << true;
    QTest::newRow("the lock, as any file") << "Film.dvd.lock" << int(B::File) << false;
    QTest::newRow("the program, as any file") << "cinarca-pagine" << int(B::File) << false;
    QTest::newRow("the guide, as any file") << "Guida.pdf" << int(B::File) << false;
    QTest::newRow("the guide, as the guide") << "Guida.pdf" << int(B::Guida) << true;
    // A file with no special role can be written as any file.
    QTest::newRow("the export, as any file") << "Collezione_DVD.xls" << int(B::File) << true;
}

// The whole-file writer's own rule, for every caller: one of the program's files only by the kind named.
void TestCopia::scritturaSuUnFileDelProgramma() {
    QFETCH(QString, nome);
    QFETCH(int, bersaglio);
    QFETCH(bool, riesce);
    const QString cartella = m_dir->path();
    preparaFilm(cartella);
    const QString p = cartella + u'/' + nome;
    const QByteArray prima = leggi(p);
    QString errore;
    try {
        // A refusal throws ErroreScrittura. Its message is kept so success and failure are checked
        // in one place.
        FileSicuro::scriviIntero(p, "scritto", FileSicuro::Bersaglio(bersaglio));
    } catch (const ErroreScrittura &e) {
        errore = QString::fromUtf8(e.what());
    }
    // An empty message means the write went through.
    QCOMPARE(errore.isEmpty(), riesce);
    if (riesce) {
        QCOMPARE(leggi(p), QByteArray("scritto"));
    } else {
        // The word is cut before its last letter so either ending matches.
        QVERIFY2(errore.contains(QStringLiteral("non viene sostituit")), qPrintable(errore));
        QCOMPARE(leggi(p), prima);
    }
}

void TestCopia::fileSostituitoDellaStessaMisura_data() {
    QTest::addColumn<QString>("voce");
    QTest::addColumn<QByteArray>("dati");
    // The replacement has the same size but different bytes: upper case instead of the original
    // lower case.
    QTest::newRow("a poster") << "Collezione_DVD/Film_Foto_1.jpg" << QByteArray("\xFF\xD8\xFF UNO");
    QTest::newRow("an attachment") << "Documenti_Allegati/nota.txt" << QByteArray("NOTA");
    // Still whole records that pass every test of a collection: only the checksum tells.
    QTest::newRow("the collection, two records swapped")
        << "Film.dvd" << scheda("Uno", {"nota.txt"}) + scheda("Tre") + scheda("Due");
}

// A backup whose file was replaced by another of the same size, the zip written again around it (its own
// checks all right): the manifest's checksum refuses it, and nothing reaches the folder.
void TestCopia::fileSostituitoDellaStessaMisura() {
    QFETCH(QString, voce);
    QFETCH(QByteArray, dati);
    const QString da = percorso("da");
    preparaFilm(da);
    // The trailing slash matches init.
    Percorsi::impostaCartellaProgramma(da + u'/');
    CopiaSicurezza::salva(da + "/Film.dvd", percorso("copia.zip"));
    const QString lavoro = percorso("lavoro");
    QVERIFY(QDir().mkpath(lavoro));
    // Returns every entry name, the manifest included, so rewriting them all keeps salva's own
    // manifest.
    const QStringList nomi = Zip::estrai(percorso("copia.zip"), lavoro);
    QVERIFY(nomi.contains(voce));
    // Guards that the row really is a different content of the same size. Otherwise the refusal
    // could come from the size.
    QCOMPARE(leggi(lavoro + u'/' + voce).size(), dati.size());
    QVERIFY(leggi(lavoro + u'/' + voce) != dati);
    QVERIFY(scrivi(lavoro + u'/' + voce, dati));
    QList<Zip::Voce> voci;
    for (const QString &n : nomi)
        voci.append({n, lavoro + u'/' + n, {}});
    const QString zip = percorso("sostituita.zip");
    // Rebuilding the zip from scratch gives it correct CRCs and sizes for the new content. Only
    // the manifest's checksum still describes the old file.
    Zip::scrivi(zip, voci);
    const QString a = percorso("a");
    QVERIFY(QDir().mkpath(a));
    try {
        CopiaSicurezza::ripristina(zip, a);
        QFAIL("accettata");
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        const QString messaggio = QString::fromUtf8(e.what());
        QVERIFY2(messaggio.contains(voce) && messaggio.contains(QStringLiteral("somma di controllo")), e.what());
    }
    QCOMPARE(tutto(a), QStringList());
}

namespace {
// Appends the value little-endian, low byte first, as zip fields are stored.
void aggiungi16(QByteArray &b, quint16 v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void aggiungi32(QByteArray &b, quint32 v) {
    aggiungi16(b, quint16(v & 0xFFFF));
    aggiungi16(b, quint16(v >> 16));
}
// Reads four bytes little-endian starting at i. The caller must keep i + 3 inside b.
quint32 leggi32(QByteArrayView b, qsizetype i) {
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16 |
           quint32(quint8(b[i + 3])) << 24;
}

// `megabyte` MiB of zeros, deflated (raw, as a zip holds them), and their CRC-32: libarchive's gzip filter makes
// the stream, its trailer gives the CRC.
QByteArray deflateZeri(int megabyte, quint32 *crc) {
    QByteArray gzip;
    archive *a = archive_write_new();
    // The gzip filter over the raw format makes the output the gzip stream of this one file's
    // data.
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
    archive_write_set_bytes_per_block(a, 1024 * 1024);
    // One byte per last block means the final block is not padded, so the 8-byte gzip trailer sits
    // at the end of the buffer.
    archive_write_set_bytes_in_last_block(a, 1);
    // Appends each block to the QByteArray passed as client data and reports every byte as
    // written.
    const auto scrivi = [](archive *, void *dati, const void *buffer, size_t quanti) -> la_ssize_t {
        static_cast<QByteArray *>(dati)->append(static_cast<const char *>(buffer), qsizetype(quanti));
        return la_ssize_t(quanti);
    };
    if (archive_write_open(a, &gzip, nullptr, scrivi, nullptr) != ARCHIVE_OK)
        qFatal("gzip: %s", archive_error_string(a));
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, "zeri");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_write_header(a, e);
    archive_entry_free(e);
    const QByteArray zeri(1024 * 1024, '\0');
    // Writes the requested number of MiB, one zero-filled MiB at a time. Any short write stops the
    // test run.
    for (int i = 0; i < megabyte; ++i)
        if (archive_write_data(a, zeri.constData(), size_t(zeri.size())) != zeri.size())
            qFatal("gzip: %s", archive_error_string(a));
    archive_write_close(a);
    archive_write_free(a);
    // The header: ten bytes, then the optional fields its flags name.
    const auto flag = quint8(gzip[3]);
    qsizetype inizio = 10;
    if (flag & 4)
        inizio += 2 + (quint8(gzip[inizio]) | quint8(gzip[inizio + 1]) << 8);
    for (int campo : {8, 16})
        if (flag & campo)
            inizio = gzip.indexOf('\0', inizio) + 1;
    if (flag & 2)
        inizio += 2;
    *crc = leggi32(gzip, gzip.size() - 8);
    return gzip.mid(inizio, gzip.size() - 8 - inizio);
}

// A zip of one deflated entry whose headers declare `dichiarati` bytes, whatever the data unpack to.
QByteArray zipDichiarato(const QByteArray &deflate, quint32 crc, quint32 dichiarati) {
    const QByteArray nome = "Film.dvd";
    // These fields appear in the same order in both the local and the central header. Both state
    // the real CRC and compressed size next to the false uncompressed size.
    const auto comune = [&](QByteArray &b) {
        aggiungi16(b, 20);   // version needed
        aggiungi16(b, 0);    // flags
        aggiungi16(b, 8);    // deflate
        aggiungi16(b, 0);    // time
        aggiungi16(b, 0x21); // 1 January 1980
        aggiungi32(b, crc);
        aggiungi32(b, quint32(deflate.size()));
        aggiungi32(b, dichiarati);
        aggiungi16(b, quint16(nome.size()));
        aggiungi16(b, 0); // extra field
    };
    QByteArray zip;
    // The local header signature comes first, and the entry's name and data follow right after the
    // shared fields.
    aggiungi32(zip, 0x04034b50);
    comune(zip);
    zip += nome + deflate;
    // The central directory's start offset, which the end record must give.
    const auto inizioCentrale = quint32(zip.size());
    aggiungi32(zip, 0x02014b50);
    // The high byte 3 means Unix and the low byte 0x14 means version 2.0.
    aggiungi16(zip, 0x0314); // made by: Unix
    comune(zip);
    aggiungi16(zip, 0);              // comment
    aggiungi16(zip, 0);              // disk
    aggiungi16(zip, 0);              // internal attributes
    // The Unix mode goes in the high 16 bits of the external attributes.
    aggiungi32(zip, 0100644u << 16); // a regular file
    aggiungi32(zip, 0);              // its local header
    zip += nome;
    const auto misuraCentrale = quint32(zip.size()) - inizioCentrale;
    // The end of central directory record: disk numbers 0, one entry on this disk and in total,
    // the directory's size and offset, and no comment.
    aggiungi32(zip, 0x06054b50);
    aggiungi16(zip, 0);
    aggiungi16(zip, 0);
    aggiungi16(zip, 1);
    aggiungi16(zip, 1);
    aggiungi32(zip, misuraCentrale);
    aggiungi32(zip, inizioCentrale);
    aggiungi16(zip, 0);
    return zip;
}

// Adds up the sizes of every file below the folder, hidden ones and subfolders included, to
// measure what an extraction wrote.
qint64 byteIn(const QString &cartella) {
    qint64 totale = 0;
    QDirIterator i(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (i.hasNext()) {
        i.next();
        totale += i.fileInfo().size();
    }
    return totale;
}
} // namespace

// A zip whose headers declare 1,000 bytes and whose entry unpacks to 300 MB, its CRC right: refused before more
// than a few MB reach the disk, by the extraction and by a restore.
void TestCopia::zipCheMenteSullaMisura() {
    quint32 crc = 0;
    // 300 MiB of zeros deflate to a small stream, while the headers claim the entry is 1000 bytes.
    const QByteArray deflate = deflateZeri(300, &crc);
    const QString zip = percorso("bomba.zip");
    QVERIFY(scrivi(zip, zipDichiarato(deflate, crc, 1000)));
    const QString estratti = percorso("estratti");
    QVERIFY(QDir().mkpath(estratti));
    try {
        // Extraction must stop when the unpacked data outgrows the declared size.
        Zip::estraiNumerate(zip, estratti);
        QFAIL("accettato");
    } catch (const Zip::ErroreZip &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("misura")), e.what());
    }
    // Allows at most 4 MiB on disk, far below the 300 MiB the entry unpacks to.
    QVERIFY2(byteIn(estratti) <= 4 * 1024 * 1024, qPrintable(QString::number(byteIn(estratti))));

    const QString a = percorso("a");
    QVERIFY(QDir().mkpath(a));
    try {
        // This zip holds no manifest, yet the expected refusal names the size, so the size check
        // must fire for it.
        CopiaSicurezza::ripristina(zip, a);
        QFAIL("accettato");
    } catch (const CopiaSicurezza::ErroreCopia &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("misura")), e.what());
    }
    QCOMPARE(tutto(a), QStringList());
}

// Builds a main that creates a QCoreApplication, which applicationDirPath in
// copiaMaiSuUnFileDelProgramma needs, and runs every slot.
QTEST_GUILESS_MAIN(TestCopia)
#include "tst_copia.moc"
