// A write or a deletion lands on the film that was read, whatever another process did meanwhile; a journal is
// never replayed onto a file it was not written for; many files put in place at once, all or nothing.
#include "Archivio.h"
#include "Collezione.h"
#include "Giornale.h"
#include "Percorsi.h"
#include "Trasloco.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The collection's name: collezione() and locandina() pass it to Percorsi to build their paths,
// and eliminaSeUguale gets it as its last argument.
constexpr const char *kNome = "Film";
// Run with one of these, the test program is the other process.
constexpr const char *kOpzioneElimina = "--elimina";   // FOLDER N
// Reads record N, then writes a record titled TITLE over it only if it still holds the bytes just
// read.
constexpr const char *kOpzioneScrivi = "--scrivi";     // FOLDER N TITLE
// Appends RECORDS records titled "accodata 1", "accodata 2"… in one accodaSchede call.
constexpr const char *kOpzioneAccoda = "--accoda";     // FOLDER RECORDS
// Stages POSTERS posters "nuova k" over positions 1..POSTERS through a Trasloco, then appends
// RECORDS records titled "importata k" and concludes.
constexpr const char *kOpzioneTrasloco = "--trasloco"; // FOLDER POSTERS RECORDS

// Both title and director come from `titolo`, so two records made from the same title have
// identical bytes; dueLettoriStessaScheda relies on this to build duplicates.
SchedaDVD schedaCon(const QString &titolo) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, titolo);
    s.setCampo(Campo::Regista, QStringLiteral("regista di ") + titolo);
    return s;
}

// The raw kDimensioneScheda bytes of a record, the form in which a read is handed back to
// scriviSeUguale, eliminaSeUguale and trovaUguale.
QByteArray byteDi(const SchedaDVD &s) {
    return QByteArray(s.dati(), kDimensioneScheda);
}

// A file that cannot be opened reads as the marker "<assente>", so a missing file never compares
// equal to an empty one.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// True only if the file opened and every byte was written; altro() turns a false into exit code 3,
// and some tests wrap it in QVERIFY.
bool scriviFile(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dati) == dati.size();
}

QString collezione() {
    return Percorsi::percorsoCollezione(QString::fromLatin1(kNome));
}

QString locandina(qint64 k) {
    return Percorsi::percorsoFoto(QString::fromLatin1(kNome), k);
}

// Titles "film 1".."film N", each with its poster.
QByteArray prepara(qint64 quante, const QStringList &titoli = {}) {
    // Wipes the whole program folder, so no journal, staging folder or poster from an earlier test
    // survives into the next one.
    QDir(Percorsi::cartellaProgramma()).removeRecursively();
    QDir().mkpath(Percorsi::cartellaFoto());
    QByteArray dati;
    for (qint64 k = 1; k <= quante; ++k) {
        // A title comes from `titoli` by position, with "film k" wherever the list is shorter;
        // prepara(4, {"uguale", "film 2", "uguale", "film 4"}) makes records 1 and 3
        // byte-identical.
        dati += byteDi(schedaCon(titoli.value(k - 1, QStringLiteral("film %1").arg(k))));
        // Poster k holds "locandina k", so a check can tell which film a poster was made for even
        // after records shift.
        scriviFile(locandina(k), "locandina " + QByteArray::number(k));
    }
    // Returns the bytes written, which tests compare with the file after the operation.
    scriviFile(collezione(), dati);
    return dati;
}

// Titles of every whole record in the file, in order; a trailing run shorter than one record is
// skipped.
QStringList titoli() {
    QStringList t;
    const QByteArray dati = leggiFile(collezione());
    for (qsizetype i = 0; i + kDimensioneScheda <= dati.size(); i += kDimensioneScheda)
        t << SchedaDVD::daByte(dati.constData() + i).campo(Campo::Titolo);
    return t;
}

// Runs this same executable, so main() hands the arguments to altro(); the child's stderr shows up
// in the test's output.
int eseguiFiglio(const QStringList &argomenti) {
    QProcess figlio;
    figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    figlio.start(QCoreApplication::applicationFilePath(), argomenti);
    // Gives -2 if the child is not done within 120 s and -1 if it crashed, otherwise its exit
    // code; callers compare the result with 0.
    if (!figlio.waitForFinished(120000))
        return -2;
    return figlio.exitStatus() == QProcess::CrashExit ? -1 : figlio.exitCode();
}

// What the other process does between this one's read and its write.
int altroProcesso(const QString &cosa) {
    // The child gets this folder as FOLDER, so it works on the same collection and posters.
    const QString cartella = Percorsi::cartellaProgramma();
    if (cosa == QLatin1String("nulla"))
        return 0;
    if (cosa == QLatin1String("elimina 1"))
        return eseguiFiglio({QString::fromLatin1(kOpzioneElimina), cartella, QStringLiteral("1")});
    if (cosa == QLatin1String("elimina 3"))
        return eseguiFiglio({QString::fromLatin1(kOpzioneElimina), cartella, QStringLiteral("3")});
    if (cosa == QLatin1String("elimina 5"))
        return eseguiFiglio({QString::fromLatin1(kOpzioneElimina), cartella, QStringLiteral("5")});
    if (cosa == QLatin1String("cambia 3"))
        return eseguiFiglio(
            {QString::fromLatin1(kOpzioneScrivi), cartella, QStringLiteral("3"), QStringLiteral("altro")});
    if (cosa == QLatin1String("accoda"))
        return eseguiFiglio({QString::fromLatin1(kOpzioneAccoda), cartella, QStringLiteral("40")});
    // An unknown name gives -3, so a mistyped data row fails its comparison with 0 instead of
    // passing as "nothing".
    return -3;
}

// Nothing an operation leaves behind: journal, staging folder.
QStringList resti() {
    // Anything in the program folder other than the collection folder, the collection file and its
    // lock file counts as left behind; every test expects the list empty.
    QStringList r;
    for (const QString &nome :
         QDir(Percorsi::cartellaProgramma()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (nome != QLatin1String("Collezione_DVD") && nome != QLatin1String("Film.dvd") &&
            nome != QLatin1String("Film.dvd.lock"))
            r << nome;
    return r;
}

} // namespace

// Each test builds a collection with prepara(), often lets a child process of this same binary
// change it, then checks titles and posters byte for byte; init() gives every test the same
// program folder, and cleanup() clears the probe and warnings that Giornale holds.
class TestIntegrita final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void perIdentita_data();
    void perIdentita();
    void dueLettoriStessaScheda_data();
    void dueLettoriStessaScheda();
    void collezioneAnnunciaLeModifiche();
    void giornaleDiUnAltroFile_data();
    void giornaleDiUnAltroFile();
    void traslocoIntero();
    void traslocoFallitoAMeta_data();
    void traslocoFallitoAMeta();
    void traslocoUccisoACaso();

private:
    // One temporary folder for the whole object; every test uses its "programma/" subfolder, which
    // prepara() empties.
    QTemporaryDir m_cartella;
};

void TestIntegrita::init() {
    QVERIFY(m_cartella.isValid());
    Percorsi::impostaCartellaProgramma(m_cartella.path() + QStringLiteral("/programma/"));
    // Runs before every test function, after the program folder is set.
    ArchivioDVD::impostaAttesaBlocco(std::chrono::milliseconds(2000));
}

void TestIntegrita::cleanup() {
    // Removes the probe traslocoFallitoAMeta installs, so it cannot throw in a later test.
    Giornale::impostaSonda({});
    // Takes any pending warnings, so giornaleDiUnAltroFile, which expects exactly one, is not
    // thrown off by warnings an earlier test left.
    Giornale::prendiAvvisi();
}

void TestIntegrita::perIdentita_data() {
    // This process reads record 3 ("film 3"), another one changes the collection, then this one saves a new
    // text over what it read, or deletes it. Expected: the titles afterwards; an empty list means refused.
    QTest::addColumn<bool>("elimina");
    QTest::addColumn<QString>("altro");
    QTest::addColumn<QStringList>("dopo");
    QTest::addColumn<qint64>("posizione"); // where it acted; 0: refused
    const QStringList cinque = {QStringLiteral("film 1"), QStringLiteral("film 2"), QStringLiteral("film 3"),
                                QStringLiteral("film 4"), QStringLiteral("film 5")};
    // Removes the entry at index `via` (negative: none), then renames "film 3" to `nuovo` if that
    // is not empty; con(cinque, 0, "salvata") gives film 2, salvata, film 4, film 5, and the
    // record is then expected at position 2.
    const auto con = [&](QStringList t, qsizetype via, const QString &nuovo) {
        if (via >= 0)
            t.removeAt(via);
        if (!nuovo.isEmpty())
            t.replace(t.indexOf(QStringLiteral("film 3")), nuovo);
        return t;
    };
    const QString salvata = QStringLiteral("salvata");
    QTest::newRow("save, nothing else") << false << "nulla" << con(cinque, -1, salvata) << qint64(3);
    QTest::newRow("save after a deletion before it") << false << "elimina 1" << con(cinque, 0, salvata) << qint64(2);
    QTest::newRow("save after a deletion after it") << false << "elimina 5" << con(cinque, 4, salvata) << qint64(3);
    // An empty list together with a nonzero position is not a refusal: perIdentita works the
    // expected titles out after the append, when their count is known.
    QTest::newRow("save after an append") << false << "accoda" << QStringList() << qint64(3);
    // Position 0 with an empty list: the act must be refused and the file left as the other
    // process made it.
    QTest::newRow("save of a record changed elsewhere") << false << "cambia 3" << QStringList() << qint64(0);
    QTest::newRow("save of a record deleted elsewhere") << false << "elimina 3" << QStringList() << qint64(0);
    QTest::newRow("delete, nothing else") << true << "nulla" << con(cinque, 2, {}) << qint64(3);
    QTest::newRow("delete after a deletion before it")
        << true << "elimina 1" << con(con(cinque, 0, {}), 1, {}) << qint64(2);
    QTest::newRow("delete after a deletion after it")
        << true << "elimina 5" << con(con(cinque, 4, {}), 2, {}) << qint64(3);
    QTest::newRow("delete after an append") << true << "accoda" << QStringList() << qint64(3);
    QTest::newRow("delete of a record changed elsewhere") << true << "cambia 3" << QStringList() << qint64(0);
    QTest::newRow("delete of a record deleted elsewhere") << true << "elimina 3" << QStringList() << qint64(0);
}

void TestIntegrita::perIdentita() {
    QFETCH(bool, elimina);
    QFETCH(QString, altro);
    QFETCH(QStringList, dopo);
    QFETCH(qint64, posizione);
    prepara(5);
    ArchivioDVD lettore;
    // The reader is closed before the other process runs, and the write goes through a second
    // ArchivioDVD, so the only link between the read and the write is the bytes kept in `letta`.
    lettore.subApriArchivio(collezione());
    const QByteArray letta = byteDi(lettore.subLeggiScheda(3));
    lettore.subChiudiArchivio();
    QCOMPARE(altroProcesso(altro), 0);
    const QStringList prima = titoli();
    ArchivioDVD scrittore;
    scrittore.subApriArchivio(collezione());
    qint64 fatta = 0;
    try {
        // Both calls return the position acted on; when one throws ErroreSchedaCambiata, `fatta`
        // stays 0, the value refused rows expect.
        fatta = elimina ? scrittore.eliminaSeUguale(3, letta, QString::fromLatin1(kNome))
                        : scrittore.scriviSeUguale(3, letta, schedaCon(QStringLiteral("salvata")));
    } catch (const ErroreSchedaCambiata &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("cambiata o eliminata da un altro programma")),
                 e.what());
    }
    QCOMPARE(fatta, posizione);
    // A refused act must leave every title as it was after the other process.
    if (posizione == 0) {
        QCOMPARE(titoli(), prima);
        return;
    }
    // After an append, the expected list is the titles read after it with index 2 (record 3)
    // deleted or renamed "salvata".
    if (dopo.isEmpty()) {
        // After an append the list is the five, changed, then the batch.
        dopo = prima;
        if (elimina)
            dopo.removeAt(2);
        else
            dopo[2] = QStringLiteral("salvata");
    }
    QCOMPARE(titoli(), dopo);
    // Each poster stays with its film.
    const QStringList ora = titoli();
    for (qsizetype k = 0; k < std::min<qsizetype>(ora.size(), 5); ++k) {
        // mid(5) strips "film " to get the number; after "elimina 1", position 1 holds "film 2",
        // so poster 1 must read "locandina 2", showing that posters moved with their records.
        const QString numero = ora[k].mid(5);
        if (ora[k].startsWith(QLatin1String("film ")))
            QCOMPARE(leggiFile(locandina(k + 1)), "locandina " + numero.toUtf8());
    }
}

void TestIntegrita::dueLettoriStessaScheda_data() {
    // Two windows (or a window and the tool) read the same record; the first to act wins, the second is refused,
    // in either order.
    QTest::addColumn<bool>("primaElimina");
    QTest::addColumn<bool>("poiElimina");
    QTest::newRow("save, then save") << false << false;
    QTest::newRow("save, then delete") << false << true;
    QTest::newRow("delete, then save") << true << false;
    QTest::newRow("delete, then delete") << true << true;
}

void TestIntegrita::dueLettoriStessaScheda() {
    QFETCH(bool, primaElimina);
    QFETCH(bool, poiElimina);
    prepara(4,
            {QStringLiteral("uguale"), QStringLiteral("film 2"), QStringLiteral("uguale"), QStringLiteral("film 4")});
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    // Record 2 is the one with a title unique to it; records 1 and 3 are the identical "uguale"
    // pair.
    const QByteArray letta = byteDi(a.subLeggiScheda(2));
    // For a deletion mid(0, 3) drops the title, leaving the FOLDER N that --elimina takes.
    const QStringList ordine = {QString::fromLatin1(primaElimina ? kOpzioneElimina : kOpzioneScrivi),
                                Percorsi::cartellaProgramma(), QStringLiteral("2"), QStringLiteral("altro")};
    // The other process acts first, by identity as well.
    QCOMPARE(eseguiFiglio(primaElimina ? ordine.mid(0, 3) : ordine), 0);
    const QStringList prima = titoli();
    bool rifiutata = false;
    try {
        if (poiElimina)
            a.eliminaSeUguale(2, letta, QString::fromLatin1(kNome));
        else
            a.scriviSeUguale(2, letta, schedaCon(QStringLiteral("mia")));
    } catch (const ErroreSchedaCambiata &) {
        rifiutata = true;
    }
    // Whatever the order, the second act finds record 2 no longer as read and must throw without
    // changing any title.
    QVERIFY(rifiutata);
    QCOMPARE(titoli(), prima);
    // Two records with the same bytes elsewhere are never guessed between.
    const QByteArray uguale = byteDi(schedaCon(QStringLiteral("uguale")));
    // After the child's deletion the file is uguale, uguale, film 4, and position 2 itself
    // matches, giving 2; after its save the copies sit at 1 and 3, the hint 9 is past the end, and
    // the answer is -1.
    QCOMPARE(a.trovaUguale(primaElimina ? 2 : 9, uguale), primaElimina ? 2 : -1);
}

void TestIntegrita::collezioneAnnunciaLeModifiche() {
    prepara(5);
    Collezione c(collezione(), QString::fromLatin1(kNome));
    QSignalSpy ricaricata(&c, &Collezione::ricaricata), eliminata(&c, &Collezione::eliminata),
        salvata(&c, &Collezione::salvata), aggiunte(&c, &Collezione::aggiunte);
    QCOMPARE(c.conta(), 5);
    const QByteArray terza = byteDi(c.leggi(3));
    // Its own changes are announced as what they are, not as someone else's.
    QCOMPARE(c.salva(3, terza, schedaCon(QStringLiteral("nuova"))), 3);
    QCOMPARE(salvata.count(), 1);
    // Position 0 with no earlier bytes appends: five records become six, and the new one sits at
    // 6.
    QCOMPARE(c.salva(0, {}, schedaCon(QStringLiteral("sesta"))), 6);
    QCOMPARE(aggiunte.count(), 1);
    // Deletes the record just appended, by its bytes, so the count is back to five.
    QCOMPARE(c.elimina(6, byteDi(schedaCon(QStringLiteral("sesta")))), 6);
    QCOMPARE(eliminata.count(), 1);
    // None of the three changes above made through the object counts as a reload.
    QCOMPARE(ricaricata.count(), 0);
    // Another process's deletion is seen by the watch, without any call.
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneElimina), Percorsi::cartellaProgramma(), QStringLiteral("1")}),
             0);
    // The child deletes record 1, leaving four records, and the signal must come within 5 s with
    // no call made.
    QVERIFY(ricaricata.wait(5000));
    // And at the next call at the latest.
    QCOMPARE(eseguiFiglio({QString::fromLatin1(kOpzioneAccoda), Percorsi::cartellaProgramma(), QStringLiteral("3")}),
             0);
    // Four left after the child's deletion plus the three it appends makes seven.
    QCOMPARE(c.conta(), 7);
    QVERIFY(ricaricata.count() >= 2);
    // A stale read is refused through the object as through the file.
    QVERIFY_THROWS_EXCEPTION(ErroreSchedaCambiata, c.salva(3, terza, schedaCon(QStringLiteral("vecchia"))));
}

void TestIntegrita::giornaleDiUnAltroFile_data() {
    // A journal left by a killed write, then the collection replaced by another file (a restore, a copy): the
    // journal is set aside with a warning, the file in place is not touched, later opens work.
    QTest::addColumn<QString>("operazione");
    // How many records the replacing file holds: rows pick sizes equal to the size the journal
    // records before or after its operation, one in between, and ones unlike both.
    QTest::addColumn<int>("schedeNuove");
    QTest::newRow("deletion, a file of the same size") << "eliminazione" << 6;
    QTest::newRow("deletion, a file one record shorter") << "eliminazione" << 5;
    QTest::newRow("deletion, a file of another size") << "eliminazione" << 9;
    QTest::newRow("batch, a file as long as before it") << "accodamento" << 6;
    QTest::newRow("batch, a file as long as with part of it") << "accodamento" << 7;
    QTest::newRow("batch, a shorter file") << "accodamento" << 2;
}

void TestIntegrita::giornaleDiUnAltroFile() {
    QFETCH(QString, operazione);
    QFETCH(int, schedeNuove);
    prepara(6);
    if (operazione == QLatin1String("eliminazione")) {
        // A journal for deleting record 2 of 6, built by hand in field order; its first
        // fingerprint comes from improntaDi over the six-record file, and below the second is
        // copied from it with the size set to five records.
        Giornale::Eliminazione e{
            6 * kDimensioneScheda,
            6,
            2,
            Percorsi::cartellaFoto() + QStringLiteral("Film_Foto_"),
            Giornale::locandinePresenti(Percorsi::cartellaFoto() + QStringLiteral("Film_Foto_"), 6),
            Giornale::improntaDi(collezione(), 6),
            {},
            0,
            {}};
        e.dopo = e.prima;
        e.dopo.dimensione = 5 * kDimensioneScheda;
        Giornale::scrivi(collezione(), e);
    } else {
        // A journal for appending four records to a six-record file, its fingerprint's size set to
        // the length given first.
        Giornale::Accodamento a{6 * kDimensioneScheda, 4, Giornale::improntaDi(collezione(), 6)};
        a.impronta.dimensione = a.lunghezza;
        Giornale::scrivi(collezione(), a);
    }
    // Another collection put in place: other titles.
    QByteArray altra;
    for (int k = 1; k <= schedeNuove; ++k)
        altra += byteDi(schedaCon(QStringLiteral("ripristinata %1").arg(k)));
    // The replacement carries other titles, so its content differs from the one fingerprinted even
    // where its size matches.
    QVERIFY(scriviFile(collezione(), altra));
    // Poster 2 is kept to check afterwards that no part of the deletion was replayed on the
    // posters.
    const QByteArray locandine2 = leggiFile(locandina(2));
    ArchivioDVD a;
    a.subApriArchivio(collezione());
    QCOMPARE(a.subContaSchede(), schedeNuove);
    QCOMPARE(leggiFile(collezione()), altra);
    QCOMPARE(leggiFile(locandina(2)), locandine2);
    // The journal must be gone from its path and, below, set aside as exactly one
    // "Film.dvd.giornale.scartato-*" file with one warning.
    QVERIFY(!QFileInfo::exists(Giornale::percorso(collezione())));
    const QStringList messi =
        QDir(Percorsi::cartellaProgramma()).entryList({QStringLiteral("Film.dvd.giornale.scartato-*")});
    QCOMPARE(messi.size(), 1);
    const QStringList avvisi = Giornale::prendiAvvisi();
    QCOMPARE(avvisi.size(), 1);
    QVERIFY2(avvisi[0].contains(QStringLiteral("messo da parte")), qPrintable(avvisi[0]));
}

void TestIntegrita::traslocoIntero() {
    // Posters put in place, an old one kept aside, another removed, records appended: all of it, nothing left.
    prepara(3);
    // A poster at position 4 with no record, for togli to remove.
    scriviFile(locandina(4), "locandina di nessuno");
    {
        // The block ends the Trasloco before the checks, with three records counted at the start.
        Trasloco t(collezione());
        QCOMPARE(t.schedePrima(), 3);
        // New posters are written into the staging folder first, then moved into place by metti.
        scriviFile(t.appoggio() + QStringLiteral("/a"), "nuova 2");
        scriviFile(t.appoggio() + QStringLiteral("/b"), "nuova 5");
        // The third argument keeps the poster being replaced, here as a ".bak" next to it.
        t.metti(t.appoggio() + QStringLiteral("/a"), locandina(2), locandina(2) + QStringLiteral(".bak"));
        t.metti(t.appoggio() + QStringLiteral("/b"), locandina(5));
        t.togli(locandina(4));
        QByteArray nuove = byteDi(schedaCon(QStringLiteral("quarta"))) + byteDi(schedaCon(QStringLiteral("quinta")));
        QBuffer fonte(&nuove);
        fonte.open(QIODevice::ReadOnly);
        // Appends two records read from the device, after the three already there.
        t.accoda(&fonte, 2);
        // After concludi, resti() must show the staging folder gone.
        t.concludi();
    }
    QCOMPARE(titoli(), (QStringList{"film 1", "film 2", "film 3", "quarta", "quinta"}));
    QCOMPARE(leggiFile(locandina(2)), "nuova 2");
    QCOMPARE(leggiFile(locandina(2) + QStringLiteral(".bak")), "locandina 2");
    QVERIFY(!QFileInfo::exists(locandina(4)));
    QCOMPARE(leggiFile(locandina(5)), "nuova 5");
    QCOMPARE(resti(), QStringList());
}

void TestIntegrita::traslocoFallitoAMeta_data() {
    QTest::addColumn<QString>("punto");
    QTest::addColumn<int>("volte");
    QTest::addColumn<bool>("nuova"); // the collection file is not there before
    // `punto` names the probe point where the failure is thrown and `volte` which of its
    // occurrences; "after the third move" fails at the third "sostituzione-mossa".
    QTest::newRow("after the journal") << "sostituzione-aperta" << 1 << false;
    QTest::newRow("after the first move") << "sostituzione-mossa" << 1 << false;
    QTest::newRow("after the third move") << "sostituzione-mossa" << 3 << false;
    QTest::newRow("while appending") << "blocco" << 1 << false;
    QTest::newRow("after appending") << "sostituzione-accodata" << 1 << false;
    QTest::newRow("while appending to a new collection") << "blocco" << 1 << true;
    QTest::newRow("the confirmation not written") << "sostituzione-da-confermare" << 1 << false;
}

void TestIntegrita::traslocoFallitoAMeta() {
    // A failure at any step puts everything back: the records, every poster, no staging folder.
    QFETCH(QString, punto);
    QFETCH(int, volte);
    QFETCH(bool, nuova);
    // For a new collection `prima` is empty, and since leggiFile reports a missing file as
    // "<assente>", the final check needs an existing, empty file.
    const QByteArray prima = nuova ? QByteArray() : prepara(3);
    if (nuova) {
        prepara(3);
        QVERIFY(QFile::remove(collezione()));
    }
    int conta = volte;
    // The probe counts occurrences of `punto` down and throws ErroreAccesso at the `volte`-th one;
    // other points pass.
    Giornale::impostaSonda([&](const char *p) {
        if (punto == QLatin1String(p) && --conta == 0)
            throw ErroreAccesso("disco pieno, per prova");
    });
    bool fallito = false;
    try {
        Trasloco t(collezione());
        // Posters 1 to 3 replace existing ones and 4 is new, so after the failure 1 to 3 must hold
        // their old bytes and 4 must not exist.
        for (int k = 1; k <= 4; ++k) {
            scriviFile(t.appoggio() + QStringLiteral("/%1").arg(k), "nuova " + QByteArray::number(k));
            t.metti(t.appoggio() + QStringLiteral("/%1").arg(k), locandina(k));
        }
        QByteArray nuove;
        for (int k = 0; k < 600; ++k)
            nuove += byteDi(schedaCon(QStringLiteral("nuova %1").arg(k)));
        QBuffer fonte(&nuove);
        fonte.open(QIODevice::ReadOnly);
        t.accoda(&fonte, 600);
        t.concludi();
    } catch (const ErroreAccesso &) {
        fallito = true;
    }
    // Every row must fail; a row whose probe point is never reached fails here.
    QVERIFY(fallito);
    // A new collection stays empty, as an open would have made it.
    QCOMPARE(leggiFile(collezione()), prima);
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(leggiFile(locandina(k)), "locandina " + QByteArray::number(k));
    QVERIFY(!QFileInfo::exists(locandina(4)));
    QCOMPARE(resti(), QStringList());
}

void TestIntegrita::traslocoUccisoACaso() {
#ifndef Q_OS_UNIX
    QSKIP("kill -9 needs a Unix system");
#endif
    // kill -9 at random instants of a change of 400 posters and 2,000 records: the next open has all of it or
    // none, every poster with its record, and no staging folder.
    constexpr int locandine = 400, nuove = 2000;
    // The first, uninterrupted run gives the length of a whole change in microseconds, at least
    // 1000, which bounds the random waits.
    auto *caso = QRandomGenerator::global();
    const QStringList argomenti = {QString::fromLatin1(kOpzioneTrasloco), Percorsi::cartellaProgramma(),
                                   QString::number(locandine), QString::number(nuove)};
    prepara(locandine);
    QElapsedTimer tempo;
    tempo.start();
    QCOMPARE(eseguiFiglio(argomenti), 0);
    const qint64 intero = std::max<qint64>(tempo.nsecsElapsed() / 1000, 1000);
    int prima = 0, dopo = 0;
    // Odd rounds kill at any instant of a whole run; even rounds wait for the journal, for at most
    // three whole runs, then up to half a run, to land among the moves.
    for (int giro = 1; giro <= 24; ++giro) {
        const QByteArray vecchie = prepara(locandine);
        QProcess figlio;
        figlio.start(QCoreApplication::applicationFilePath(), argomenti);
        QVERIFY(figlio.waitForStarted());
        if (giro % 2) {
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero)));
        } else {
            // Inside the moves: once the journal is there, a short random wait.
            QElapsedTimer attesa;
            attesa.start();
            // Busy-waits rather than sleeping, so the kill can follow closely after the journal
            // appears.
            while (!QFileInfo::exists(Giornale::percorso(collezione())) && attesa.nsecsElapsed() / 1000 < 3 * intero)
                ;
            QThread::usleep(static_cast<unsigned long>(caso->bounded(intero / 2 + 1)));
        }
        figlio.kill();
        QVERIFY(figlio.waitForFinished(30000));
        // Opening for reading settles whatever the kill left before the file is checked.
        ArchivioDVD a;
        a.apriInLettura(collezione());
        const QByteArray ora = leggiFile(collezione());
        // A longer file means the change happened; then all 2,000 records and every "nuova k"
        // poster must be there, otherwise every "locandina k".
        const bool fatto = ora.size() > vecchie.size();
        QVERIFY2(ora.startsWith(vecchie), qPrintable(QString::number(giro)));
        QCOMPARE(ora.size(), vecchie.size() + (fatto ? nuove * kDimensioneScheda : 0));
        for (int k = 1; k <= locandine; ++k)
            QCOMPARE(leggiFile(locandina(k)), (fatto ? "nuova " : "locandina ") + QByteArray::number(k));
        QCOMPARE(resti(), QStringList());
        ++(fatto ? dopo : prima);
    }
    qInfo("24 kills: %d before, %d after", prima, dopo);
}

namespace {

// The child side: argv[2] is the program folder and argv[3] the number N; it exits 0 on success, 3
// if a staged poster cannot be written, 1 on any std::exception.
int altro(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    Percorsi::impostaCartellaProgramma(QString::fromLocal8Bit(argv[2]));
    try {
        ArchivioDVD a;
        a.subApriArchivio(collezione());
        const qint64 n = std::atoll(argv[3]);
        if (std::strcmp(argv[1], kOpzioneElimina) == 0) {
            // By identity, as every writer of the program does.
            const QByteArray letta = byteDi(a.subLeggiScheda(n));
            a.eliminaSeUguale(n, letta, QString::fromLatin1(kNome));
        } else if (std::strcmp(argv[1], kOpzioneScrivi) == 0) {
            const QByteArray letta = byteDi(a.subLeggiScheda(n));
            a.scriviSeUguale(n, letta, schedaCon(QString::fromLocal8Bit(argv[4])));
        } else if (std::strcmp(argv[1], kOpzioneAccoda) == 0) {
            QByteArray lotto;
            for (qint64 k = 1; k <= n; ++k)
                lotto += byteDi(schedaCon(QStringLiteral("accodata %1").arg(k)));
            // The batch goes in as N records of raw bytes in one call.
            a.accodaSchede(lotto.constData(), n);
        } else {
            // The archive is closed before the Trasloco is made on the same collection.
            a.subChiudiArchivio();
            Trasloco t(collezione());
            for (qint64 k = 1; k <= n; ++k) {
                const QString nuova = t.appoggio() + QStringLiteral("/%1.jpg").arg(k);
                if (!scriviFile(nuova, "nuova " + QByteArray::number(k)))
                    return 3;
                t.metti(nuova, locandina(k));
            }
            // argv[4] is the number of records to append after the posters.
            const qint64 quante = std::atoll(argv[4]);
            QByteArray lotto;
            for (qint64 k = 1; k <= quante; ++k)
                lotto += byteDi(schedaCon(QStringLiteral("importata %1").arg(k)));
            QBuffer fonte(&lotto);
            fonte.open(QIODevice::ReadOnly);
            t.accoda(&fonte, quante);
            t.concludi();
        }
    } catch (const std::exception &e) {
        // The message reaches the test's output through the forwarded error channel.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    // Any of the four options with at least FOLDER and N makes this run the child process; any
    // other command line runs the tests.
    if (argc >= 4 && (std::strcmp(argv[1], kOpzioneElimina) == 0 || std::strcmp(argv[1], kOpzioneScrivi) == 0 ||
                      std::strcmp(argv[1], kOpzioneAccoda) == 0 || std::strcmp(argv[1], kOpzioneTrasloco) == 0))
        return altro(argc, argv);
    QCoreApplication app(argc, argv);
    TestIntegrita prova;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prova, argc, argv);
}

#include "tst_integrita.moc"
