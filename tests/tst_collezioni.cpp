/*
 * Drives the windows that create, list, open and delete collection files through a test Ambiente.
 * Each test acts with the buttons and keys a person would use, then compares three things: the
 * messages Ambiente recorded and answered from its risposte queue, the files left in its folder,
 * and which windows stay visible. The constants and the avviso, informa and domanda helpers build
 * the exact Messaggio values expected, with the \r\n pairs of the texts as passed. apriCrea and
 * apriElenco reach each window through the avvio window's buttons, and seleziona makes one list
 * row current. The name tests cover the typing filter, trimming, duplicates, names that leave the
 * folder, the 250-character field and the 255-byte file-name limit.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "FileSicuro.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <sys/stat.h>
#endif

namespace {
const QString kNomeVuoto = QStringLiteral(
    "Attenzione: per creare il nuovo archivio è necessario indicare il nome della nuova collezione di DVD.");
const QString kNomeUsato = QStringLiteral(
    "Attenzione: il nome della collezione di DVD indicato è già stato utilizzato in precedenza.\r\n\r\nInserire un "
    "nome diverso oppure, se si desidera aprire una collezione di DVD già creata, premere il pulsante Apri "
    "collezione esistente.");
const QString kCreata = QStringLiteral(
    "Il file di archivio relativo alla nuova collezione di DVD è stato creato con successo.\r\n\r\nE' ora possibile "
    "visualizzarlo nell'elenco delle collezioni esistenti.");
const QString kElencoVuoto = QStringLiteral("Attenzione: l'elenco non contiene nessuna collezione di DVD.");
const QString kConfermaElimina = QStringLiteral(
    "Si sta per eliminare la collezione di DVD selezionata. Si ricorda che il file eliminato non potrà essere "
    "recuperato.\r\n\r\nSi conferma l'eliminazione dell'archivio?");

// Each helper fixes the type and buttons for one kind of message: warnings and information offer
// OK/Annulla, and confirmations offer Sì/No.
Messaggio avviso(const QString &t) {
    return {TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio informa(const QString &t) {
    return {TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio domanda(const QString &t) {
    return {TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, t};
}

// Creates or truncates the file and writes dati, which is empty by default, so a test can make a
// collection file of known size.
void tocca(const QString &percorso, const QByteArray &dati = {}) {
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

// Returns the row texts in list order; the overload below takes a selection instead.
QStringList righe(const QListWidget *lista) {
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
        r.append(lista->item(i)->text());
    return r;
}

QStringList righe(const QList<QListWidgetItem *> &voci) {
    QStringList r;
    for (const QListWidgetItem *v : voci)
        r.append(v->text());
    return r;
}

// Shows the avvio window before clicking its btnCrea, then returns the creation window for the
// test to drive.
TfrmCreaDVD *apriCrea(Ambiente &amb) {
    amb.f().avvio()->mostra();
    controllo<PulsanteFigura>(amb.f().avvio(), "btnCrea")->click();
    return amb.f().creaDVD();
}

// Does the same through btnApri, returning the list of existing collections.
TfrmApriDVD *apriElenco(Ambiente &amb) {
    amb.f().avvio()->mostra();
    controllo<QAbstractButton>(amb.f().avvio(), "btnApri")->click();
    return amb.f().apriDVD();
}

void seleziona(TfrmApriDVD *w, const QString &riga) {
    // Fails unless exactly one row matches the text exactly, then makes that row current.
    const QList<QListWidgetItem *> trovate = controllo<QListWidget>(w, "lstFiles")->findItems(riga, Qt::MatchExactly);
    QCOMPARE(trovate.size(), 1);
    controllo<QListWidget>(w, "lstFiles")->setCurrentItem(trovate.first());
}
} // namespace

class TestCollezioni final : public QObject {
    Q_OBJECT
private slots:
    void invioApreECrea();
    void filtroDigitato_data();
    void filtroDigitato();
    void filtroIncollato();
    void creaConSpaziAttorno();
    void nomeVuoto_data();
    void nomeVuoto();
    void nomeGiaUsato();
    void nomeCheEsceDallaCartella_data();
    void nomeCheEsceDallaCartella();
    void creazioneImpossibile();
    void limiteDi250();
    void nomeTroppoLungo_data();
    void nomeTroppoLungo();
    void elencoOrdinato();
    void elencoVuoto();
    void nessunaSelezione();
    void tastiera();
    void nomeNonUtf8();
    void eliminaNoPoiSi();
    void eliminazioneNonRiuscita();
    void chiusuraSenzaAprire();
};

void TestCollezioni::filtroDigitato_data() {
    QTest::addColumn<QString>("carattere");
    QTest::addColumn<bool>("accettato");
    // Rejected are the path and wildcard characters and a few accented letters. Accepted are '|',
    // à, è, a plain letter, '-' and a blank. Each row is named after its character.
    for (const QString c : {"\"", "*", "/", ":", "<", ">", "?", "\\", "°", "Ç", "Ñ", "ç", "ñ"})
        QTest::newRow(qPrintable(c)) << c << false;
    for (const QString c : {"|", "à", "è", "a", "-", " "})
        QTest::newRow(qPrintable(c)) << c << true;
}

void TestCollezioni::filtroDigitato() {
    QFETCH(QString, carattere);
    QFETCH(bool, accettato);
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    // A rejected character is dropped as it is typed, so the field keeps only "ab".
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("ab") + carattere);
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(),
             accettato ? QStringLiteral("ab") + carattere : QStringLiteral("ab"));
}

void TestCollezioni::filtroIncollato() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("Film "));
    // Pasting goes through the same filter. The slash, backslash, colon, question mark and ç are
    // removed, while the dots, '|' and è stay.
    QApplication::clipboard()->setText(QStringLiteral("a/b\\c:d?ç..|è"));
    controllo<QLineEdit>(w, "txtFile")->paste();
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QStringLiteral("Film abcd..|è"));
    // Typing after the paste still appends, because "!" is not a rejected character.
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("!"));
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QStringLiteral("Film abcd..|è!"));
}

void TestCollezioni::creaConSpaziAttorno() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("  I miei  film  "));
    controllo<QAbstractButton>(w, "btnApplica")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kCreata)});
    const QFileInfo creato(amb.cartella() + "I miei  film.dvd");
    QVERIFY(creato.isFile());
    QCOMPARE(creato.size(), 0);
    QCOMPARE(controllo<QLabel>(w, "lblFile")->text(), creato.filePath());
    // After a successful creation only the avvio window stays visible.
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
    // A name already ending in .dvd gets a second one.
    controllo<PulsanteFigura>(amb.f().avvio(), "btnCrea")->click();
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QString());
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("Western.dvd"));
    controllo<QAbstractButton>(w, "btnApplica")->click();
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd.dvd"));
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{informa(kCreata), informa(kCreata)}));
}

void TestCollezioni::nomeVuoto_data() {
    QTest::addColumn<QString>("nome");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "    ";
}

void TestCollezioni::nomeVuoto() {
    QFETCH(QString, nome);
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    // Waiting for the window to be active makes the later focus check meaningful.
    QVERIFY(QTest::qWaitForWindowActive(w));
    digita(controllo<QLineEdit>(w, "txtFile"), nome);
    controllo<QAbstractButton>(w, "btnApplica")->click();
    // Empty and blanks-only names give the same warning. The focus goes back to the field, the
    // window stays open and no .dvd file is made.
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(kNomeVuoto)});
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtFile"));
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
    QCOMPARE(QDir(amb.cartella()).entryList({"*.dvd"}, QDir::Files), QStringList());
}

void TestCollezioni::invioApreECrea() {
    // Enter in the new name creates the collection; Enter on a collection of the list opens it.
    Ambiente amb;
    TfrmCreaDVD *crea = apriCrea(amb);
    QVERIFY(QTest::qWaitForWindowActive(crea));
    digita(controllo<QLineEdit>(crea, "txtFile"), QStringLiteral("Western"));
    // Enter in the field does what btnApplica does.
    QTest::keyClick(controllo<QLineEdit>(crea, "txtFile"), Qt::Key_Return);
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kCreata)});
    amb.messaggi().clear();
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd"));
    TfrmApriDVD *w = apriElenco(amb);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *lista = controllo<QListWidget>(w, "lstFiles");
    // The list opens with the focus on it, so Enter acts on its first row, the only collection.
    QCOMPARE(QApplication::focusWidget(), lista);
    QTest::keyClick(lista, Qt::Key_Return);
    QCOMPARE(visibili(amb.f()), QStringList{"frmDVD"});
    // lblNome shows the collection name without ".dvd".
    QCOMPARE(controllo<QLabel>(amb.f().dvd(), "lblNome")->text(), QStringLiteral("Western"));
}

void TestCollezioni::nomeGiaUsato() {
    Ambiente amb;
    // The existing file holds the 9 bytes of "contenuto", so the size check below shows it was not
    // overwritten.
    tocca(amb.cartella() + "Western.dvd", "contenuto");
    TfrmCreaDVD *w = apriCrea(amb);
    // The duplicate is found on the trimmed name, while the field keeps the blanks as typed.
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("  Western "));
    controllo<QAbstractButton>(w, "btnApplica")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(kNomeUsato)});
    QCOMPARE(QFileInfo(amb.cartella() + "Western.dvd").size(), 9);
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QStringLiteral("  Western "));
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
    // A failed attempt does not survive the next showing.
    w->close();
    controllo<PulsanteFigura>(amb.f().avvio(), "btnCrea")->click();
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QString());
}

void TestCollezioni::nomeCheEsceDallaCartella_data() {
    QTest::addColumn<QString>("nome");
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << " .. ";
    QTest::newRow("separator set directly") << "../fuori";
}

void TestCollezioni::nomeCheEsceDallaCartella() {
    QFETCH(QString, nome);
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    // setText bypasses the typing filter, so the separator in "../fuori" reaches the check on
    // apply. "." and " .. " (".." once trimmed) are refused by the same message.
    controllo<QLineEdit>(w, "txtFile")->setText(nome);
    controllo<QAbstractButton>(w, "btnApplica")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(
                                 QStringLiteral("Attenzione: il nome della collezione di DVD contiene caratteri non "
                                                "ammessi."))});
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
    // The parent folder is searched for files that these names could have produced there.
    QDir su(amb.cartella());
    su.cdUp();
    QVERIFY(!QFileInfo::exists(su.filePath("fuori.dvd")));
    QVERIFY(!QFileInfo::exists(su.filePath("..dvd")));
}

void TestCollezioni::creazioneImpossibile() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    // A program folder that is gone: the file cannot be created.
    Percorsi::impostaCartellaProgramma(amb.cartella() + "sparita");
    digita(controllo<QLineEdit>(w, "txtFile"), QStringLiteral("Nuova"));
    controllo<QAbstractButton>(w, "btnApplica")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi().first().tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi().first().testo.startsWith(
        QStringLiteral("Attenzione: non è stato possibile creare il file di archivio")));
    QVERIFY(amb.messaggi().first().testo.size() > 90); // carries the system's reason
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text(), QStringLiteral("Nuova"));
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
}

void TestCollezioni::limiteDi250() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    // 251 characters are typed and only 250 are kept.
    digita(controllo<QLineEdit>(w, "txtFile"), QString(251, u'x'));
    QCOMPARE(controllo<QLineEdit>(w, "txtFile")->text().size(), 250);
}

void TestCollezioni::nomeTroppoLungo_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("ammesso");
    // The longest derived name is the poster of the largest position set aside by a deletion: 36 bytes more.
    QTest::newRow("219 bytes") << QString(219, u'x') << true;
    QTest::newRow("220 bytes") << QString(220, u'x') << false;
    QTest::newRow("246 characters") << QString(246, u'x') << false;
    QTest::newRow("109 x è, 218 bytes") << QString(109, u'è') << true;
    QTest::newRow("110 x è, 220 bytes") << QString(110, u'è') << false;
}

// A name is accepted only when every file the collection brings with it can be made: its lock and journal
// beside it, its posters, their temporary names; the refusal says the limit.
void TestCollezioni::nomeTroppoLungo() {
    QFETCH(QString, nome);
    QFETCH(bool, ammesso);
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    controllo<QLineEdit>(w, "txtFile")->setText(nome);
    controllo<QAbstractButton>(w, "btnApplica")->click();
    const QString collezione = Percorsi::percorsoCollezione(nome);
    if (!ammesso) {
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Avviso);
        const QString &testo = amb.messaggi()[0].testo;
        QVERIFY2(testo.startsWith(QStringLiteral("Attenzione: il nome della collezione di DVD è troppo lungo.")),
                 qPrintable(testo));
        // The refusal states both the 255-byte limit and the 219-byte ceiling for the name itself.
        QVERIFY2(testo.contains(QStringLiteral("255 byte")) && testo.contains(QStringLiteral("al massimo 219 byte")),
                 qPrintable(testo));
        QCOMPARE(QDir(amb.cartella()).entryList({"*.dvd"}, QDir::Files), QStringList());
        QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
        return;
    }
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kCreata)});
    // Every derived file can be written: a record saved under the lock, the posters at their longest.
    ArchivioDVD a;
    // Appending one record writes through the archive, which needs the lock and journal names
    // beside the collection to be creatable.
    a.subApriArchivio(collezione);
    SchedaDVD s;
    s.setCampo(Campo::Titolo, QStringLiteral("Film"));
    QCOMPARE(a.subAccodaScheda(s), qint64(1));
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    // Every name derived from the collection must fit in 255 bytes in the file system's encoding.
    // Poster names are also written for real through FileSicuro, while the ".cinarca-tmp" names
    // are only length-checked.
    for (const QString &derivato : Percorsi::nomiDerivati(nome)) {
        QVERIFY2(QFile::encodeName(derivato).size() <= 255, qPrintable(derivato));
        if (derivato.contains(QStringLiteral("_Foto_")) && !derivato.endsWith(QStringLiteral(".cinarca-tmp"))) {
            QVERIFY_THROWS_NO_EXCEPTION(FileSicuro::scriviIntero(Percorsi::cartellaFoto() + derivato, "jpeg",
                                                                 FileSicuro::Bersaglio::Locandina));
        }
    }
}

void TestCollezioni::elencoOrdinato() {
    Ambiente amb;
    // Only regular files ending in .dvd, in any letter case, count. notes.txt, the folder x.dvd
    // and the file in the subfolder are left out, which gives the count of 5.
    for (const char *nome : {"b.dvd", "A.dvd", "c.DVD", "notes.txt", "_z.dvd", "Zeta.dvd"})
        tocca(amb.cartella() + nome);
    QVERIFY(QDir(amb.cartella()).mkpath("x.dvd"));
    QVERIFY(QDir(amb.cartella()).mkpath("sotto"));
    tocca(amb.cartella() + "sotto/d.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    // a-z folded to capitals: "_" (0x5F) sorts after "Z" (0x5A).
    QCOMPARE(righe(controllo<QListWidget>(w, "lstFiles")),
             (QStringList{"A.dvd", "b.dvd", "c.DVD", "Zeta.dvd", "_z.dvd"}));
    QCOMPARE(controllo<QLabel>(w, "lblCreati")->text(), QStringLiteral("Sono state create 5 collezioni di DVD."));
    // The first row comes selected. lblMemory reads "avvio" before a collection is opened and
    // "dvd" afterwards.
    QCOMPARE(righe(controllo<QListWidget>(w, "lstFiles")->selectedItems()), QStringList{"A.dvd"});
    QCOMPARE(controllo<QLabel>(w, "lblMemory")->text(), QStringLiteral("avvio"));
    QCOMPARE(controllo<QListWidget>(w, "lstFiles")->font().family(), QStringLiteral("Courier New"));
    seleziona(w, QStringLiteral("c.DVD"));
    controllo<QAbstractButton>(w, "btnApri")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmDVD"});
    // The name drops the extension whatever its case, while lblFile keeps the real file name
    // "c.DVD".
    QCOMPARE(controllo<QLabel>(amb.f().dvd(), "lblNome")->text(), QStringLiteral("c"));
    QCOMPARE(controllo<QLabel>(amb.f().dvd(), "lblFile")->text(), amb.cartella() + "c.DVD");
    QCOMPARE(controllo<QLabel>(w, "lblMemory")->text(), QStringLiteral("dvd"));
    QVERIFY(amb.messaggi().isEmpty());
}

void TestCollezioni::elencoVuoto() {
    Ambiente amb;
    TfrmApriDVD *w = apriElenco(amb);
    QCOMPARE(controllo<QListWidget>(w, "lstFiles")->count(), 0);
    QCOMPARE(controllo<QLabel>(w, "lblCreati")->text(), QStringLiteral("Sono state create 0 collezioni di DVD."));
    // With an empty list, both buttons give the same warning and the window stays open.
    controllo<QAbstractButton>(w, "btnApri")->click();
    controllo<PulsanteFigura>(w, "btnElimina")->click();
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{avviso(kElencoVuoto), avviso(kElencoVuoto)}));
    QCOMPARE(visibili(amb.f()), QStringList{"frmApriDVD"});
}

void TestCollezioni::nessunaSelezione() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    // The first collection comes selected; a person can still leave none selected.
    controllo<QListWidget>(w, "lstFiles")->clearSelection();
    controllo<QAbstractButton>(w, "btnApri")->click();
    controllo<PulsanteFigura>(w, "btnElimina")->click();
    // Open and delete each have their own warning, recorded in press order, and the file is left
    // in place.
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{avviso(QStringLiteral("Attenzione: selezionare la collezione di DVD dall'elenco prima "
                                                     "di premere il pulsante Apri archivio.")),
                               avviso(QStringLiteral("Attenzione: selezionare dall'elenco la collezione di DVD da "
                                                     "eliminare prima di premere il pulsante del cestino."))}));
    QCOMPARE(visibili(amb.f()), QStringList{"frmApriDVD"});
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd"));
}

void TestCollezioni::eliminaNoPoiSi() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    tocca(amb.cartella() + "Noir.dvd");
    QVERIFY(QDir(amb.cartella()).mkpath("Collezione_DVD"));
    tocca(amb.cartella() + "Collezione_DVD/Western_Foto_1.jpg");
    TfrmApriDVD *w = apriElenco(amb);
    seleziona(w, QStringLiteral("Western.dvd"));
    // The No answer keeps the file, and the row stays current and selected.
    amb.risposte = {Risposta::No};
    controllo<PulsanteFigura>(w, "btnElimina")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{domanda(kConfermaElimina)});
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd"));
    QCOMPARE(controllo<QListWidget>(w, "lstFiles")->currentItem()->text(), QStringLiteral("Western.dvd"));
    QVERIFY(controllo<QListWidget>(w, "lstFiles")->currentItem()->isSelected());

    amb.messaggi().clear();
    amb.risposte = {Risposta::Si};
    // With Sì come the confirmation and then the success message. The list is read again, the
    // count reads 1, lblMemory goes back to "avvio" and lblFile is emptied.
    controllo<PulsanteFigura>(w, "btnElimina")->click();
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{domanda(kConfermaElimina),
                                               informa(QStringLiteral("La collezione di DVD è stata eliminata con "
                                                                      "successo."))}));
    QVERIFY(!QFileInfo::exists(amb.cartella() + "Western.dvd"));
    // Only the collection file goes: its posters stay.
    QVERIFY(QFileInfo::exists(amb.cartella() + "Collezione_DVD/Western_Foto_1.jpg"));
    QCOMPARE(righe(controllo<QListWidget>(w, "lstFiles")), QStringList{"Noir.dvd"});
    QCOMPARE(controllo<QLabel>(w, "lblCreati")->text(), QStringLiteral("Sono state create 1 collezioni di DVD."));
    QCOMPARE(controllo<QLabel>(w, "lblMemory")->text(), QStringLiteral("avvio"));
    QCOMPARE(controllo<QLabel>(w, "lblFile")->text(), QString());
    QCOMPARE(visibili(amb.f()), QStringList{"frmApriDVD"});
    QCOMPARE(amb.inattese, 0);
}

void TestCollezioni::eliminazioneNonRiuscita() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    seleziona(w, QStringLiteral("Western.dvd"));
    // The file goes away behind the list's back, so it cannot be deleted.
    QVERIFY(QFile::remove(amb.cartella() + "Western.dvd"));
    amb.risposte = {Risposta::Si};
    controllo<PulsanteFigura>(w, "btnElimina")->click();
    // Two messages are recorded: the confirmation, answered Sì, then the error at index 1. The
    // list is read again and is empty.
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[1].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi()[1].testo.startsWith(
        QStringLiteral("Attenzione: non è stato possibile eliminare la collezione di DVD selezionata.")));
    QCOMPARE(controllo<QListWidget>(w, "lstFiles")->count(), 0);
    QCOMPARE(controllo<QLabel>(w, "lblCreati")->text(), QStringLiteral("Sono state create 0 collezioni di DVD."));
}

void TestCollezioni::chiusuraSenzaAprire() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    seleziona(w, QStringLiteral("Western.dvd"));
    // Closing without opening returns to the avvio window and leaves the record window's lblFile
    // empty.
    w->close();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
    QCOMPARE(controllo<QLabel>(amb.f().dvd(), "lblFile")->text(), QString());
    // Showing it again lists afresh with the first collection selected.
    controllo<QAbstractButton>(amb.f().avvio(), "btnApri")->click();
    QCOMPARE(controllo<QListWidget>(w, "lstFiles")->currentRow(), 0);
}

// With the keyboard alone: the list has the focus, the first collection is selected, the arrow keys choose.
void TestCollezioni::tastiera() {
    Ambiente amb;
    for (const char *nome : {"Azione.dvd", "Commedia.dvd", "Western.dvd"})
        tocca(amb.cartella() + nome);
    TfrmApriDVD *w = apriElenco(amb);
    QApplication::setActiveWindow(w);
    auto *elenco = controllo<QListWidget>(w, "lstFiles");
    QCOMPARE(QApplication::focusWidget(), elenco);
    QCOMPARE(righe(elenco->selectedItems()), QStringList{"Azione.dvd"});
    // Down, Down, Up ends on the second row, Commedia.
    QTest::keyClick(elenco, Qt::Key_Down);
    QTest::keyClick(elenco, Qt::Key_Down);
    QTest::keyClick(elenco, Qt::Key_Up);
    QCOMPARE(righe(elenco->selectedItems()), QStringList{"Commedia.dvd"});
    // Tab to "Apri archivio", Enter presses it.
    auto *apri = controllo<PulsanteFigura>(w, "btnApri");
    // Each Tab must move the focus; if it stayed put the loop would never end, so the QVERIFY
    // stops the test instead.
    while (QApplication::focusWidget() != apri) {
        QWidget *prima = QApplication::focusWidget();
        QTest::keyClick(prima, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != prima);
    }
    // Enter on the focused button presses it, opening Commedia.
    QTest::keyClick(apri, Qt::Key_Return);
    QCOMPARE(visibili(amb.f()), QStringList{"frmDVD"});
    QCOMPARE(amb.f().dvd()->nomeCollezione(), QStringLiteral("Commedia"));
    QVERIFY(amb.messaggi().isEmpty());
}

// A collection named by another system (Latin-1 "café" on a UTF-8 disk) is listed under its reading and, once
// the person agrees, renamed with its posters and opened; refused, nothing changes.
void TestCollezioni::nomeNonUtf8() {
#ifdef Q_OS_UNIX
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    const QByteArray base = QFile::encodeName(amb.cartella());
    QVERIFY(QDir(amb.cartella()).mkpath("Collezione_DVD"));
    // Both the collection file and its poster are created under the byte names shown.
    for (const QByteArray &nome : {QByteArray("caf\xE9.dvd"), QByteArray("Collezione_DVD/caf\xE9_Foto_1.jpg")}) {
        QFile f;
        // fopen takes the raw bytes as the name, with no conversion by QFile. AutoCloseHandle
        // makes QFile close the handle when f goes out of scope.
        QVERIFY(f.open(::fopen((base + nome).constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    }
    TfrmApriDVD *w = apriElenco(amb);
    // The list holds both collections, and the count includes the one with the byte name.
    QCOMPARE(righe(controllo<QListWidget>(w, "lstFiles")), (QStringList{"Western.dvd", "café.dvd"}));
    QCOMPARE(controllo<QLabel>(w, "lblCreati")->text(), QStringLiteral("Sono state create 2 collezioni di DVD."));
    seleziona(w, QStringLiteral("café.dvd"));
    amb.risposte = {Risposta::No};
    // The No answer leaves the list window up, and no file appears under the readable name.
    controllo<PulsanteFigura>(w, "btnApri")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QVERIFY(amb.messaggi()[0].testo.contains(QStringLiteral("non è scritto in UTF-8")));
    QCOMPARE(visibili(amb.f()), QStringList{"frmApriDVD"});
    QVERIFY(!QFileInfo::exists(amb.cartella() + "café.dvd"));

    amb.risposte = {Risposta::Si};
    // Sì renames the collection and its poster to the readable name, then opens the collection.
    controllo<PulsanteFigura>(w, "btnApri")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmDVD"});
    QCOMPARE(amb.f().dvd()->nomeCollezione(), QStringLiteral("café"));
    QVERIFY(QFileInfo::exists(amb.cartella() + "café.dvd"));
    QVERIFY(QFileInfo::exists(amb.cartella() + "Collezione_DVD/café_Foto_1.jpg"));
    struct stat s {};
    // stat fails on the old byte name, so the rename left no file behind under it.
    QVERIFY(::stat((base + "caf\xE9.dvd").constData(), &s) != 0);
    QCOMPARE(amb.inattese, 0);
#else
    // On other systems the test is skipped.
    QSKIP("names here are always valid text");
#endif
}

QTEST_MAIN(TestCollezioni)
#include "tst_collezioni.moc"
