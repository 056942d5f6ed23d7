/*
 * Qt Test suite for the import window and for the backup save and restore on the open-collection
 * window. The import window reads a list into a preview, maps its columns to record fields, and
 * appends records to a collection. Helpers write sample semicolon-separated lists into the program
 * folder, count and read collection files, and show a window as active so that keystrokes follow
 * the focus. File dialogs, confirmations and name prompts are answered through hooks (Cuciture,
 * Dialoghi, Modali) and through Ambiente's queued answers. Each test drives the window by clicks
 * or keys, then checks the messages raised, the preview model, the Tab order, the layout and the
 * bytes left on disk. The reading of a large file is exercised by posting actions to the event
 * loop before the read starts.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "ImportaDVD.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QWheelEvent>

namespace {
// Writes a four-column header and `righe` rows to elenco.csv, replacing any earlier file, and
// returns its path. For righe 3 the rows are "Film 0" to "Film 2", all by the same director and
// year, with boxes S0 to S2. The outcome of opening the file is not checked.
QString scriviElenco(int righe) {
    const QString percorso = Percorsi::cartellaProgramma() + "elenco.csv";
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    f.write("Titolo;Regista;Anno;Scatola\n");
    for (int i = 0; i < righe; ++i)
        f.write(QStringLiteral("Film %1;Regista;1990;S%1\n").arg(i).toUtf8());
    return percorso;
}
// Number of records in the collection file at `percorso`, opened for reading only.
qint64 conta(const QString &percorso) {
    ArchivioDVD a;
    a.apriInLettura(percorso);
    return a.subContaSchede();
}
// Returns the marker "(manca)" when the file cannot be opened. A comparison against a missing file
// therefore fails instead of matching empty data.
QByteArray leggi(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(manca)");
}

bool scrivi(const QString &percorso, const QByteArray &dati) {
    QFile f(percorso);
    // True only if the file opened, every byte was written and the flush succeeded.
    return f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size() && f.flush();
}

// A collection "Film" of two records, each with a poster, the first with an attachment.
void preparaFilm(const QString &cartella) {
    // `cartella` is joined to the names below by plain concatenation, so it is expected to end
    // with a separator.
    QVERIFY(QDir(cartella).mkpath("Collezione_DVD"));
    QVERIFY(QDir(cartella).mkpath("Documenti_Allegati"));
    ArchivioDVD a;
    a.subApriArchivio(cartella + "Film.dvd");
    for (int i = 1; i <= 2; ++i) {
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(i));
        // Only the first record names an attachment. The backup summary later expects one
        // attachment and two posters.
        if (i == 1)
            s.setCampo(Campo::File01, QStringLiteral("recensione.txt"));
        a.subAccodaScheda(s);
        // Poster i is a three-byte header followed by 100·i bytes of value i. The restore test
        // rebuilds the same bytes and compares them with what comes back.
        QVERIFY(scrivi(cartella + QStringLiteral("Collezione_DVD/Film_Foto_%1.jpg").arg(i),
                       "\xFF\xD8\xFF" + QByteArray(100 * i, char(i))));
    }
    QVERIFY(scrivi(cartella + "Documenti_Allegati/recensione.txt", "ottima"));
}

// A list of one row per film with `colonne` columns, the first four as scriviElenco writes them.
QString scriviLargo(int righe, int colonne) {
    const QString percorso = Percorsi::cartellaProgramma() + "largo.csv";
    QFile f(percorso);
    f.open(QIODevice::WriteOnly);
    QStringList testa{"Titolo", "Regista", "Anno", "Scatola"};
    // Extra columns are numbered from 4. For colonne 16 the header gains "Altro 4" to "Altro 15",
    // and each data row is padded with "x" cells.
    for (int c = int(testa.size()); c < colonne; ++c)
        testa.append(QStringLiteral("Altro %1").arg(c));
    f.write(testa.join(u';').toUtf8() + '\n');
    for (int i = 0; i < righe; ++i) {
        QStringList r{QStringLiteral("Film %1").arg(i), "Regista", "1990", QStringLiteral("S%1").arg(i)};
        while (r.size() < colonne)
            r.append("x");
        f.write(r.join(u';').toUtf8() + '\n');
    }
    return percorso;
}

// The window shown and active, as a person meets it: the keys go where the focus is.
void mostraAttiva(TfrmImportaDVD &w) {
    w.mostra();
    QApplication::setActiveWindow(&w);
    // An unexposed window only logs a warning, and the test carries on.
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("finestra non esposta");
}

QString conFuoco() {
    QWidget *f = QApplication::focusWidget();
    // Empty when no widget has the focus, so comparisons then fail with a readable value.
    return f ? f->objectName() : QString();
}

// Tab (or Shift+Tab) pressed on the control that has the focus, as the keyboard sends it.
void tab(bool avanti = true) {
    // The key is sent to whatever holds the focus, so the window's own focus chain decides where
    // it lands.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, avanti ? Qt::NoModifier : Qt::ShiftModifier);
}

// Shows the start window, presses its Apri button and returns the open-collection window reached
// that way.
TfrmApriDVD *apriElenco(Ambiente &amb) {
    amb.f().avvio()->mostra();
    controllo<QAbstractButton>(amb.f().avvio(), "btnApri")->click();
    return amb.f().apriDVD();
}
} // namespace

class TestImporta final : public QObject {
    Q_OBJECT
private slots:
    void anteprimaCorrispondenzaEImportazione();
    void secondaVoltaChiedeDiSaltare_data();
    void secondaVoltaChiedeDiSaltare();
    void ripetuteNelFile_data();
    void ripetuteNelFile();
    void importaSoloDaTastiera();
    void percorsoScritto_data();
    void percorsoScritto();
    void ordineDelTab();
    void invioPremeIlPulsante_data();
    void invioPremeIlPulsante();
    void rotellaSullaMappatura();
    void fileOstileSegnalato();
    void apertaDaAvvioEDallaScheda();
    void controlliInteriSenzaSovrapposizioni_data();
    void controlliInteriSenzaSovrapposizioni();
    void avvioImportaLiberoConSuggerimento();
    void copiaDallaFinestraERipristino_data();
    void copiaDallaFinestraERipristino();
    void copiaRifiutata_data();
    void copiaRifiutata();
    void letturaMentreLaFinestraRisponde_data();
    void letturaMentreLaFinestraRisponde();
    void tuttiGliAvvisiLeggibili_data();
    void tuttiGliAvvisiLeggibili();
    void campoPerPiuColonne_data();
    void campoPerPiuColonne();
};

void TestImporta::anteprimaCorrispondenzaEImportazione() {
    Ambiente amb;
    // The list has 25 rows but the preview shows 20, while the import further down takes all 25.
    const QString elenco = scriviElenco(25);
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return elenco; };
    // A collection named "Nuova" does not exist beforehand; the import creates it.
    TfrmImportaDVD w(nullptr, QStringLiteral("Nuova"));
    QCOMPARE(w.objectName(), QStringLiteral("frmImportaDVD"));
    QCOMPARE(w.windowTitle(), QStringLiteral(" Importa schede"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    const QAbstractItemModel *m = controllo<QTableView>(&w, "grdAnteprima")->model();
    QCOMPARE(m->rowCount(), 20);
    QCOMPARE(m->data(m->index(0, 0)).toString(), QStringLiteral("Film 0"));
    // Preview columns follow the record's fields rather than the file's columns. Column 13 is the
    // shelf position, which no column feeds until one is mapped to it.
    QCOMPARE(m->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Posizione su scaffale"));
    QVERIFY(m->data(m->index(0, 13)).toString().isEmpty());
    QVERIFY(controllo<QLabel>(&w, "lblFormato")->text().contains("punto e virgola"));
    // The unknown column, given a field, shows in the preview at once.
    QCOMPARE(controllo<QTableWidget>(&w, "grdMappatura")->rowCount(), 4);
    auto *campo = controllo<QComboBox>(&w, "cmbCampo4");
    QCOMPARE(campo->currentData().toInt(), -1);
    campo->setCurrentIndex(campo->findData(int(Campo::Posizione)));
    QCOMPARE(m->data(m->index(0, 13)).toString(), QStringLiteral("S0"));

    controllo<QPushButton>(&w, "btnImporta")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
    // The import has happened: nothing is left to cancel.
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
    // Both the message and importate() count all 25 rows, not just the 20 in the preview.
    QVERIFY(amb.messaggi()[0].testo.startsWith("Schede importate: 25."));
    QCOMPARE(w.importate(), 25);
    const QString nuova = Percorsi::percorsoCollezione("Nuova");
    QCOMPARE(conta(nuova), 25);
    ArchivioDVD a;
    a.apriInLettura(nuova);
    // Records are numbered from 1, so record 25 is the last row of the list, box S24.
    QCOMPARE(a.subLeggiScheda(25).campo(Campo::Posizione), QStringLiteral("S24"));
}

void TestImporta::secondaVoltaChiedeDiSaltare_data() {
    QTest::addColumn<Risposta>("risposta");
    QTest::addColumn<qint64>("schede"); // in the collection afterwards
    // Three films are imported twice. Yes skips them and leaves 3; No appends them again, giving
    // 6; Cancel asks and imports nothing.
    QTest::newRow("sì: saltati") << Risposta::Si << qint64(3);
    QTest::newRow("no: importati di nuovo") << Risposta::No << qint64(6);
    QTest::newRow("annulla: nulla importato") << Risposta::Annulla << qint64(3);
}

void TestImporta::secondaVoltaChiedeDiSaltare() {
    QFETCH(Risposta, risposta);
    QFETCH(qint64, schede);
    Ambiente amb;
    const QString elenco = scriviElenco(3);
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return elenco; };
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    // The first import goes to a fresh collection, so it raises only a summary and no question.
    controllo<QPushButton>(&w, "btnImporta")->click();
    const QString collezione = Percorsi::percorsoCollezione("Film");
    // The collection's bytes before the second import, used at the end to prove that only appends
    // happened.
    const QByteArray prima = leggi(collezione);
    // Cleared so that index 0 is the question of the second import.
    amb.messaggi().clear();
    // Answers are taken in order: the first for the skip question, Ok for the summary that
    // follows.
    amb.risposte = {risposta, Risposta::Ok};
    controllo<QPushButton>(&w, "btnImporta")->click();
    // Cancel leaves only the question; Yes and No also bring a summary.
    QCOMPARE(amb.messaggi().size(), risposta == Risposta::Annulla ? 1 : 2);
    // Cancel means something here: nothing is imported.
    QCOMPARE(amb.messaggi()[0],
             (Messaggio{TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla,
                        "3 film già presenti nella collezione (stesso titolo, regista e anno).\r\n\r\nSi vuole "
                        "saltarli?"}));
    if (risposta == Risposta::Si) {
        const QString riepilogo = amb.messaggi()[1].testo;
        QVERIFY2(riepilogo.contains("Film già presenti nella collezione: 3 (saltati)."), qPrintable(riepilogo));
        // Each film left out is named.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(riepilogo.contains(QStringLiteral("Riga %1: «Film %2» (Regista, 1990) già presente nella "
                                                       "collezione: saltata.")
                                            .arg(i + 2)
                                            .arg(i)),
                     qPrintable(riepilogo));
    }
    if (risposta == Risposta::No)
        QVERIFY(amb.messaggi()[1].testo.contains("Film già presenti nella collezione: 3 (importati comunque)."));
    if (risposta != Risposta::Annulla)
        QCOMPARE(amb.messaggi()[1].pulsanti, PulsantiMessaggio::Ok);
    QCOMPARE(conta(collezione), schede);
    // The films already there are never written over: the records imported, if any, come after them.
    QCOMPARE(leggi(collezione).left(prima.size()), prima);
}

void TestImporta::ripetuteNelFile_data() {
    QTest::addColumn<bool>("altriFilm"); // the collection exists with another film, else it is new
    QTest::addColumn<Risposta>("risposta");
    // Yes on a new collection, Yes with an unrelated film already stored, and No on a new
    // collection.
    QTest::newRow("collezione nuova, unite") << false << Risposta::Si;
    QTest::newRow("collezione con altri film, unite") << true << Risposta::Si;
    QTest::newRow("collezione nuova, tutte importate") << false << Risposta::No;
}

// The same film twice in the file is no film "already in the collection": the question counts it apart; Yes makes
// one record, the fuller one with the other's extra field, and the summary names the merged row; No keeps both.
void TestImporta::ripetuteNelFile() {
    QFETCH(bool, altriFilm);
    QFETCH(Risposta, risposta);
    Ambiente amb;
    const QString collezione = Percorsi::percorsoCollezione("Film");
    if (altriFilm) {
        // The stored film shares no title with the list, so no "already in the collection"
        // question comes up.
        ArchivioDVD a;
        a.subApriArchivio(collezione);
        SchedaDVD s;
        s.setCampo(Campo::Titolo, QStringLiteral("Amarcord"));
        a.subAccodaScheda(s);
    }
    const QString elenco = Percorsi::cartellaProgramma() + "doppie.csv";
    // Two rows for the same film. The first has only a position; the second has genre and
    // duration, which makes it the fuller one and gives it the record's place. It also picks up
    // the first row's position, B2.
    QVERIFY(scrivi(elenco, "Titolo;Regista;Anno;Genere;Durata;Posizione\n"
                           "La dolce vita;Federico Fellini;1960;;;B2\n"
                           "La dolce vita;Federico Fellini;1960;Drammatico;174 min;\n"));
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return elenco; };
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    amb.risposte = {risposta, Risposta::Ok};
    controllo<QPushButton>(&w, "btnImporta")->click();
    // Whatever the answer, there is one question and one summary.
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[0],
             (Messaggio{TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla,
                        "1 riga ripetuta nel file (stesso titolo, regista e anno).\r\n\r\nSi vuole unire le righe "
                        "ripetute, tenendo la più completa?"}));
    QCOMPARE(amb.messaggi()[1].tipo, TipoMessaggio::Informazione);
    const QString riepilogo = amb.messaggi()[1].testo;
    // The repeated row is reported as repeated in the file, never as already present.
    QVERIFY(!riepilogo.contains("già presenti"));
    if (risposta == Risposta::No) {
        QVERIFY2(riepilogo.startsWith("Schede importate: 2.\nRighe ripetute nel file (stesso titolo, regista e anno), "
                                      "importate comunque: 1.\n"),
                 qPrintable(riepilogo));
        QCOMPARE(conta(collezione), 2);
        return;
    }
    QVERIFY2(riepilogo.startsWith("Schede importate: 1.\nRighe ripetute nel file, unite: 1.\n"), qPrintable(riepilogo));
    QVERIFY2(riepilogo.contains("Riga 3: «La dolce vita» (Federico Fellini, 1960) ripetuta nel file: unita alla riga "
                                "2, di cui prende il posto perché più completa"),
             qPrintable(riepilogo));
    // With the other film stored first, the merged record is record 2.
    QCOMPARE(conta(collezione), altriFilm ? 2 : 1);
    ArchivioDVD a;
    a.apriInLettura(collezione);
    const SchedaDVD s = a.subLeggiScheda(altriFilm ? 2 : 1);
    QCOMPARE(s.campo(Campo::Genere), QStringLiteral("Drammatico"));
    QCOMPARE(s.campo(Campo::Durata), QStringLiteral("174 min"));
    QCOMPARE(s.campo(Campo::Posizione), QStringLiteral("B2"));
}

// Choose, map and import with the keys alone: the path typed, Tab through the tables, the field picked from its
// list, Enter on "Importa".
void TestImporta::importaSoloDaTastiera() {
    Ambiente amb;
    const QString elenco = scriviElenco(25);
    TfrmImportaDVD w(nullptr, QStringLiteral("Nuova"));
    mostraAttiva(w);
    // The window opens with the focus on Scegli, and Shift+Tab goes back to the path field.
    QCOMPARE(conFuoco(), QStringLiteral("btnScegli"));
    tab(false);
    QCOMPARE(conFuoco(), QStringLiteral("txtFile"));
    digita(QApplication::focusWidget(), QDir::toNativeSeparators(elenco));
    // Leaving the field reads it.
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("btnScegli"));
    const QAbstractItemModel *m = controllo<QTableView>(&w, "grdAnteprima")->model();
    QCOMPARE(m->rowCount(), 20);
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("grdAnteprima"));
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("grdMappatura"));
    // The fourth column, "Scatola", to the shelf position: down to its row, right to its field, Enter opens the
    // list, Down to the field, Enter.
    auto *mappa = controllo<QTableWidget>(&w, "grdMappatura");
    // Three Down presses from the first row reach row 3, the fourth column.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(mappa, Qt::Key_Down);
    QCOMPARE(mappa->currentRow(), 3);
    // Right moves the focus from the table into that row's drop-down.
    QTest::keyClick(mappa, Qt::Key_Right);
    auto *campo = controllo<QComboBox>(&w, "cmbCampo4");
    QCOMPARE(QApplication::focusWidget(), campo);
    // Up and down on a field move through the rows, never change it.
    QTest::keyClick(campo, Qt::Key_Up);
    QCOMPARE(conFuoco(), QStringLiteral("cmbCampo3"));
    QCOMPARE(controllo<QComboBox>(&w, "cmbCampo3")->currentData().toInt(), int(Campo::Anno));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), campo);
    QCOMPARE(campo->currentData().toInt(), -1);
    QTest::keyClick(campo, Qt::Key_Return);
    // The list pops up asynchronously, hence the retrying check.
    QTRY_VERIFY(campo->view()->isVisible());
    const int voce = campo->findData(int(Campo::Posizione));
    // Down is pressed as many times as the shelf-position entry's index, then Enter picks it.
    for (int i = 0; i < voce; ++i)
        QTest::keyClick(campo->view(), Qt::Key_Down);
    QTest::keyClick(campo->view(), Qt::Key_Return);
    QTRY_VERIFY(!campo->view()->isVisible());
    QCOMPARE(campo->currentData().toInt(), int(Campo::Posizione));
    // The preview fills column 13 as soon as the field is chosen.
    QCOMPARE(m->data(m->index(0, 13)).toString(), QStringLiteral("S0"));
    // The preview was read while the window kept answering, so the offscreen platform's late activation of the
    // closed list came meanwhile; a desktop gives the window back its activation as the list goes.
    QApplication::setActiveWindow(&w);
    QCOMPARE(QApplication::focusWidget(), campo);
    // Out of the mapping in one Tab, wherever the focus was in it.
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("cmbCollezione"));
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("chkDoppioni"));
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("btnImporta"));
    // Enter on the focused Importa button imports, just as a click would.
    invio(QApplication::focusWidget());
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
    QVERIFY(amb.messaggi()[0].testo.startsWith("Schede importate: 25."));
    ArchivioDVD a;
    a.apriInLettura(Percorsi::percorsoCollezione("Nuova"));
    QCOMPARE(a.subContaSchede(), 25);
    QCOMPARE(a.subLeggiScheda(25).campo(Campo::Posizione), QStringLiteral("S24"));
}

void TestImporta::percorsoScritto_data() {
    QTest::addColumn<QString>("scritto"); // %1: the program folder
    QTest::addColumn<bool>("invio");      // Enter, or Tab out of the field
    QTest::addColumn<int>("righe");       // of the preview; -1: an error shown
    // A path can be typed plain, in quotes, as a file URL or with spaces around it, and all of
    // these read the 3 rows. A missing file or a folder gives an error. An empty field reads
    // nothing but leaves Importa enabled.
    QTest::newRow("percorso, Invio") << "%1elenco.csv" << true << 3;
    QTest::newRow("percorso, Tab") << "%1elenco.csv" << false << 3;
    QTest::newRow("tra virgolette") << "\"%1elenco.csv\"" << true << 3;
    QTest::newRow("come indirizzo") << "file://%1elenco.csv" << true << 3;
    QTest::newRow("spazi attorno") << "  %1elenco.csv " << false << 3;
    QTest::newRow("file inesistente") << "%1manca.csv" << true << -1;
    QTest::newRow("una cartella") << "%1" << true << -1;
    QTest::newRow("vuoto") << "" << true << 0;
}

// A path typed or pasted is read as a chosen one; one that cannot be read says why, and nothing else happens.
void TestImporta::percorsoScritto() {
    QFETCH(QString, scritto);
    QFETCH(bool, invio);
    QFETCH(int, righe);
    Ambiente amb;
    scriviElenco(3);
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    auto *campo = controllo<QLineEdit>(&w, "txtFile");
    campo->setFocus();
    // %1 becomes the test folder. The empty row has no %1, so the field stays empty.
    campo->setText(scritto.arg(amb.cartella()));
    if (invio)
        ::invio(campo);
    else
        tab();
    const QAbstractItemModel *m = controllo<QTableView>(&w, "grdAnteprima")->model();
    auto *importa = controllo<QPushButton>(&w, "btnImporta");
    if (righe < 0) {
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
        QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
        QVERIFY2(amb.messaggi()[0].testo.contains("non esiste"), qPrintable(amb.messaggi()[0].testo));
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(!importa->isEnabled());
        // Leaving the field unchanged does not say it again.
        tab();
        QCOMPARE(amb.messaggi().size(), 1);
    } else {
        QVERIFY(amb.messaggi().isEmpty());
        QCOMPARE(m->rowCount(), righe);
        // The mapping has four rows once the list is read, and none for an empty path.
        QCOMPARE(controllo<QTableWidget>(&w, "grdMappatura")->rowCount(), righe ? 4 : 0);
        QVERIFY(importa->isEnabled());
    }
    // Neither reading nor failing creates the collection file.
    QVERIFY(!QFile::exists(Percorsi::percorsoCollezione("Film")));
}

// Every control is one Tab stop, in the order of the window, both ways round, the tables included.
void TestImporta::ordineDelTab() {
    Ambiente amb;
    const QString elenco = scriviElenco(3);
    Dialoghi dialoghi;
    dialoghi.risposte = {elenco};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    controllo<QPushButton>(&w, "btnScegli")->click();
    // The expected cycle starts after btnScegli and ends back on it, so eight Tabs go round once.
    const QStringList giro{"grdAnteprima", "grdMappatura", "cmbCollezione", "chkDoppioni",
                           "btnImporta",   "btnChiudi",    "txtFile",       "btnScegli"};
    controllo<QWidget>(&w, "btnScegli")->setFocus();
    QStringList visti;
    for (qsizetype i = 0; i < giro.size(); ++i) {
        tab();
        visti.append(conFuoco());
    }
    QCOMPARE(visti, giro);
    QStringList indietro;
    // The focus is recorded and then Shift+Tab is pressed, prepending each name. Going back from
    // btnScegli records btnScegli, txtFile, btnChiudi … grdAnteprima, so the prepended list reads
    // in giro's order.
    for (qsizetype i = 0; i < giro.size(); ++i) {
        indietro.prepend(conFuoco());
        tab(false);
    }
    QCOMPARE(indietro, giro);
    // From a field of the mapping, too, one Tab leaves the table either way.
    controllo<QComboBox>(&w, "cmbCampo2")->setFocus();
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("cmbCollezione"));
    controllo<QComboBox>(&w, "cmbCampo2")->setFocus();
    tab(false);
    QCOMPARE(conFuoco(), QStringLiteral("grdAnteprima"));
}

void TestImporta::invioPremeIlPulsante_data() {
    QTest::addColumn<QString>("pulsante");
    QTest::newRow("Scegli...") << "btnScegli";
    QTest::newRow("Importa") << "btnImporta";
    QTest::newRow("Chiudi") << "btnChiudi";
}

void TestImporta::invioPremeIlPulsante() {
    QFETCH(QString, pulsante);
    Ambiente amb;
    const QString elenco = scriviElenco(3);
    Dialoghi dialoghi;
    dialoghi.risposte = {elenco};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    auto *b = controllo<QPushButton>(&w, qPrintable(pulsante));
    // The focus reason mimics reaching the button by keyboard before Enter is pressed.
    b->setFocus(Qt::TabFocusReason);
    invio(b);
    if (pulsante == "btnScegli") {
        // Enter on Scegli opens the file dialog once, and the list the dialog returns is read into
        // the preview.
        QCOMPARE(dialoghi.richieste.size(), 1);
        QCOMPARE(controllo<QTableView>(&w, "grdAnteprima")->model()->rowCount(), 3);
    } else if (pulsante == "btnImporta") {
        // No file yet: said with OK alone.
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0],
                 (Messaggio{TipoMessaggio::Avviso, PulsantiMessaggio::Ok, "Scegliere prima il file da importare."}));
        // After the warning, the focus moves to Scegli so the next step is at hand.
        QCOMPARE(conFuoco(), QStringLiteral("btnScegli"));
    } else {
        QVERIFY(!w.isVisible());
    }
}

// The wheel over a drop-down of the mapping scrolls the table; only the drop-down being worked in changes.
void TestImporta::rotellaSullaMappatura() {
    Ambiente amb;
    // Sixteen columns give sixteen mapping rows, more than the table shows at once, so its scroll
    // bar has room to move.
    const QString elenco = scriviLargo(3, 16);
    Dialoghi dialoghi;
    dialoghi.risposte = {elenco};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    controllo<QPushButton>(&w, "btnScegli")->click();
    auto *mappa = controllo<QTableWidget>(&w, "grdMappatura");
    QCOMPARE(mappa->rowCount(), 16);
    auto *campo = controllo<QComboBox>(&w, "cmbCampo2");
    const int prima = campo->currentIndex();
    QScrollBar *barra = mappa->verticalScrollBar();
    QVERIFY(barra->maximum() > 0);
    QCOMPARE(barra->value(), 0);
    auto rotella = [campo] {
        const QPointF dove(campo->width() / 2.0, campo->height() / 2.0);
        // Sends one wheel notch downward (angle delta -120 on the vertical axis) to the centre of
        // the drop-down.
        QWheelEvent e(dove, campo->mapToGlobal(dove), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(campo, &e);
    };
    // Without the focus, the drop-down keeps its entry and the table scrolls instead.
    rotella();
    QCOMPARE(campo->currentIndex(), prima);
    QVERIFY(barra->value() > 0);
    // With the focus, the same notch moves the choice down by one entry.
    campo->setFocus();
    rotella();
    QCOMPARE(campo->currentIndex(), prima + 1);
}

void TestImporta::fileOstileSegnalato() {
    Ambiente amb;
    const QString percorso = Percorsi::cartellaProgramma() + "rotto.csv";
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A comma-separated file whose second row holds bytes that are not valid UTF-8. The error
    // below must say so.
    f.write("\xEF\xBB\xBFTitolo,Regista\nRotto \xC3\x28,Verdi\n");
    f.close();
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) { return percorso; };
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    controllo<QPushButton>(&w, "btnScegli")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi()[0].testo.contains("UTF-8"));
    // After the refusal, Importa stays disabled and no collection is created.
    QVERIFY(!controllo<QPushButton>(&w, "btnImporta")->isEnabled());
    QVERIFY(!QFile::exists(Percorsi::percorsoCollezione("Film")));
}

void TestImporta::apertaDaAvvioEDallaScheda() {
    Ambiente amb;
    QStringList aperte;
    // The hook only records each window, with the text of its collection drop-down; it closes
    // nothing itself.
    Modali modali([&](FinestraBase *f) {
        const auto *c = f->findChild<QComboBox *>(QStringLiteral("cmbCollezione"));
        aperte.append(f->objectName() + u'|' + (c ? c->currentText() : QString()));
    });
    auto *btn = controllo<QAbstractButton>(amb.f().avvio(), "btnImporta");
    QCOMPARE(btn->accessibleName(), QStringLiteral("Importa schede"));
    // Opened from the start screen, the import window has no collection filled in.
    btn->click();
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    QApplication::setActiveWindow(dvd);
    QTest::keyClick(dvd, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(aperte, (QStringList{"frmImportaDVD|", "frmImportaDVD|Film"}));
}

namespace {
// The controls a person reads or operates on a panel: its visible children but the decoration (backgrounds,
// bands, pictures).
QList<QWidget *> controlliDelPannello(QWidget *pannello) {
    QList<QWidget *> esito;
    // Only direct children are checked, and only those visible within the panel.
    for (QWidget *w : pannello->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(pannello) && !qobject_cast<Rettangolo *>(w) && !qobject_cast<Immagine *>(w))
            esito.append(w);
    return esito;
}
} // namespace

// Empty and with a list chosen, every caption and button shows whole, inside the panel, over no other.
// When the window is looked at: the controls shown only at times are then in view.
enum class Momento { Aperta, ElencoScelto, DuranteLaLettura, DopoAvvisiECampoDoppio };

void TestImporta::controlliInteriSenzaSovrapposizioni_data() {
    QTest::addColumn<Momento>("momento");
    QTest::addColumn<bool>("bassa");
    // Each moment is checked twice: at the normal size and at the size for a low screen.
    for (const bool bassa : {false, true}) {
        const QString schermo = bassa ? QStringLiteral("schermo basso, ") : QString();
        QTest::newRow(qPrintable(schermo + "appena aperta")) << Momento::Aperta << bassa;
        QTest::newRow(qPrintable(schermo + "elenco scelto")) << Momento::ElencoScelto << bassa;
        QTest::newRow(qPrintable(schermo + "durante la lettura")) << Momento::DuranteLaLettura << bassa;
        QTest::newRow(qPrintable(schermo + "dopo avvisi e campo doppio")) << Momento::DopoAvvisiECampoDoppio << bassa;
    }
}

void TestImporta::controlliInteriSenzaSovrapposizioni() {
    QFETCH(Momento, momento);
    QFETCH(bool, bassa);
    Ambiente amb;
    Dialoghi dialoghi;
    dialoghi.risposte = {momento == Momento::DopoAvvisiECampoDoppio ? scriviLargo(3, 24) : scriviElenco(3)};
    // The third argument asks for the low-screen layout, whose height is then bounded.
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"), bassa);
    // Whole, with its title bar, on a 1920 × 1080 screen at scale 2 (540 points high).
    if (bassa)
        QVERIFY(w.height() <= 540 - 30);
    mostraAttiva(w);
    QWidget *pannello = w.panContainer();
    bool guardato = false;
    auto guarda = [&] {
        guardato = true;
        const QList<QWidget *> controlli = controlliDelPannello(pannello);
        // At least 12 controls must be present. Three fewer are allowed before a list is chosen
        // and one fewer on a low screen, so a low screen just after opening needs at least 8.
        QVERIFY(controlli.size() >= 12 - (momento == Momento::Aperta ? 3 : 0) - (bassa ? 1 : 0));
        for (qsizetype i = 0; i < controlli.size(); ++i) {
            QWidget *c = controlli[i];
            const QString chi = c->objectName();
            QVERIFY2(pannello->rect().contains(c->geometry()), qPrintable(chi));
            // Each pair is compared once: the inner loop starts after i.
            for (qsizetype j = i + 1; j < controlli.size(); ++j)
                QVERIFY2(!c->geometry().intersects(controlli[j]->geometry()),
                         qPrintable(chi + QStringLiteral(" / ") + controlli[j]->objectName()));
            if (auto *l = qobject_cast<QLabel *>(c)) {
                const QFontMetrics fm(l->font());
                // A wrapping label needs enough height for its width; a single-line label needs
                // its whole text within the width of its contents.
                if (l->wordWrap())
                    QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(chi));
                else
                    QVERIFY2(fm.horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(chi));
            } else if (auto *b = qobject_cast<QAbstractButton *>(c)) {
                // A button says what it does in words, whole, and more under the pointer.
                QVERIFY2(!b->text().isEmpty(), qPrintable(chi));
                // The button must be at least as wide as it asks to be, so its words are not cut.
                QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(chi));
                if (qobject_cast<QPushButton *>(b))
                    QVERIFY2(!b->toolTip().isEmpty(), qPrintable(chi));
            }
        }
    };
    switch (momento) {
    case Momento::Aperta:
        guarda();
        break;
    case Momento::ElencoScelto:
        controllo<QPushButton>(&w, "btnScegli")->click();
        guarda();
        break;
    case Momento::DuranteLaLettura:
        // The check is queued before Scegli is clicked, so it runs from the event loop while the
        // read started by that click is still going.
        QMetaObject::invokeMethod(
            &w,
            [&] {
                QVERIFY(controllo<QPushButton>(&w, "btnAnnullaLettura")->isVisible());
                guarda();
            },
            Qt::QueuedConnection);
        controllo<QPushButton>(&w, "btnScegli")->click();
        break;
    case Momento::DopoAvvisiECampoDoppio: {
        controllo<QPushButton>(&w, "btnScegli")->click();
        auto *quinta = controllo<QComboBox>(&w, "cmbCampo5");
        // The fifth column gets Regista, which the second column already has. That makes the field
        // doubled and brings up the note and its details button.
        quinta->setCurrentIndex(quinta->findData(int(Campo::Regista)));
        // Yes answers the doubled-field question and Ok the summary.
        amb.risposte = {Risposta::Si, Risposta::Ok};
        controllo<QPushButton>(&w, "btnImporta")->click();
        QVERIFY(controllo<QLabel>(&w, "lblCampiDoppi")->isVisible());
        QVERIFY(controllo<QPushButton>(&w, "btnDettagli")->isVisible());
        guarda();
        break;
    }
    }
    // Proves the check ran; otherwise the queued case could pass without looking at anything.
    QVERIFY(guardato);
}

// On the start screen the import button sits with room around it, clear of the two big buttons and of the web
// address band, and shows its hover text as a tooltip.
void TestImporta::avvioImportaLiberoConSuggerimento() {
    Ambiente amb;
    QWidget *pannello = amb.f().avvio()->panContainer();
    // Room around it, so it never reads as part of the band's rule or of the buttons above.
    constexpr int kAgio = 12;
    for (const char *nome : {"imgImporta", "btnImporta"}) {
        auto *b = controllo<PulsanteFigura>(amb.f().avvio(), nome);
        QVERIFY(pannello->rect().contains(b->geometry()));
        QVERIFY2(!b->toolTip().isEmpty(), nome);
        // The tooltip must be exactly the button's suggerimento() text.
        QCOMPARE(b->toolTip(), b->suggerimento());
        // Every other direct child must lie clear of the button's rectangle grown by 12 on each
        // side. A 100×30 button at (200, 400) is checked as 124×54 at (188, 388). The image and
        // text faces of the import button may touch each other.
        for (QWidget *altro : pannello->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (altro != b && altro->objectName() != QLatin1String("imgImporta") &&
                altro->objectName() != QLatin1String("btnImporta"))
                QVERIFY2(!b->geometry().adjusted(-kAgio, -kAgio, kAgio, kAgio).intersects(altro->geometry()),
                         qPrintable(QString::fromLatin1(nome) + QStringLiteral(" / ") + altro->objectName()));
    }
}

void TestImporta::copiaDallaFinestraERipristino_data() {
    QTest::addColumn<bool>("eliminataPrima");
    QTest::addColumn<Risposta>("risposta"); // to "exists already: replace?"
    QTest::addColumn<QString>("ripristinata");
    QTest::addColumn<QStringList>("elenco");
    QTest::addColumn<QStringList>("nuoviNomi"); // typed in turn when asked for another name («Film_2» proposed)
    // When the collection was deleted, the restore rebuilds "Film" without asking. On No, the
    // names typed are used in turn: "Film" is refused as taken and "Serata" is accepted. No with
    // no name, or Cancel, restores nothing. Yes replaces the collection.
    QTest::newRow("la collezione non c'è più")
        << true << Risposta::Ok << "Film" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: con il nome proposto")
        << false << Risposta::No << "Film_2" << QStringList{"Film.dvd", "Film_2.dvd"} << QStringList{"Film_2"};
    QTest::newRow("c'è: un nome scelto, prima uno già usato")
        << false << Risposta::No << "Serata" << QStringList{"Film.dvd", "Serata.dvd"} << QStringList{"Film", "Serata"};
    QTest::newRow("c'è: nessun nome") << false << Risposta::No << "" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: sostituita") << false << Risposta::Si << "Film" << QStringList{"Film.dvd"} << QStringList{};
    QTest::newRow("c'è: annullato") << false << Risposta::Annulla << "" << QStringList{"Film.dvd"} << QStringList{};
}

// Saved from the open-collection window and restored there, byte for byte, whatever the person answers when
// the collection is still there.
void TestImporta::copiaDallaFinestraERipristino() {
    QFETCH(bool, eliminataPrima);
    QFETCH(Risposta, risposta);
    QFETCH(QString, ripristinata);
    QFETCH(QStringList, elenco);
    QFETCH(QStringList, nuoviNomi);
    // A mutable copy that the name hook consumes one name at a time.
    QStringList daScrivere = nuoviNomi;
    Ambiente amb;
    const QString cartella = amb.cartella();
    preparaFilm(cartella);
    // The collection as it was when the copy was made, which the restore must bring back byte for
    // byte.
    const QByteArray collezione = leggi(cartella + "Film.dvd");
    // The save dialog answers without an extension; the check below finds the file with ".zip"
    // added.
    const QString zip = cartella + "fuori/copia";
    QVERIFY(QDir(cartella).mkpath("fuori"));
    QList<DialogoFile> dialoghi;
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &d) {
        dialoghi.append(d);
        return zip;
    };
    TfrmApriDVD *w = apriElenco(amb);
    auto *salva = controllo<PulsanteFigura>(w, "btnSalvaCopia");
    QCOMPARE(salva->accessibleName(), QStringLiteral("Salva copia di sicurezza"));
    salva->click();
    QCOMPARE(dialoghi.size(), 1);
    QCOMPARE(dialoghi[0].tipo, DialogoFile::Tipo::Salva);
    // Saving asks before overwriting, and proposes a name starting "Film_copia_".
    QVERIFY(dialoghi[0].chiediSovrascrittura);
    QVERIFY(QFileInfo(dialoghi[0].nomeProposto).fileName().startsWith("Film_copia_"));
    QVERIFY(QFileInfo::exists(zip + ".zip"));
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
    // The counts match preparaFilm: two records, two posters and one attachment.
    QVERIFY2(amb.messaggi()[0].testo.contains("Schede: 2. Locandine: 2. Allegati: 1."),
             qPrintable(amb.messaggi()[0].testo));

    if (eliminataPrima) {
        // The collection and one poster are removed, so the restore must recreate both.
        QVERIFY(QFile::remove(cartella + "Film.dvd"));
        QVERIFY(QFile::remove(cartella + "Collezione_DVD/Film_Foto_1.jpg"));
    } else {
        // Changed after the copy, so a replace shows.
        QVERIFY(scrivi(cartella + "Film.dvd", collezione + collezione));
    }
    const QByteArray attuale = leggi(cartella + "Film.dvd");
    amb.messaggi().clear();
    // The first answer goes to the "exists already" question, and Ok to the final message.
    amb.risposte = {risposta, Risposta::Ok};
    cuciture->file = [&](const DialogoFile &d) {
        dialoghi.append(d);
        // The restore's open dialog now returns the archive including its extension.
        return zip + ".zip";
    };
    QStringList proposti;
    // On No with no names to type, the name prompt is cancelled and nothing is restored.
    const bool nessunNome = risposta == Risposta::No && daScrivere.isEmpty();
    cuciture->testo = [&](const QString &, const QString &, const QString &proposto) {
        proposti.append(proposto);
        // A name already taken is refused with a warning, which the next answer follows.
        if (proposti.size() > 1)
            amb.risposte.prepend(Risposta::Ok);
        // An empty optional stands for a cancelled prompt.
        return daScrivere.isEmpty() ? std::optional<QString>() : std::optional<QString>(daScrivere.takeFirst());
    };
    controllo<PulsanteFigura>(w, "btnRipristinaCopia")->click();
    QCOMPARE(dialoghi.last().tipo, DialogoFile::Tipo::Apri);
    // Each prompt after the first follows a refused name. In the "Serata" row, two prompts mean
    // one refusal.
    const qsizetype rifiutati = std::max<qsizetype>(0, proposti.size() - 1);
    // Deleted: only the final message. Cancel or no name: only the question. Otherwise there is
    // the question and the final message, plus one warning per refused name; the "Serata" row
    // therefore expects 3 messages.
    QCOMPARE(amb.messaggi().size(), (eliminataPrima                                ? 1
                                     : risposta == Risposta::Annulla || nessunNome ? 1
                                                                                   : 2) +
                                        rifiutati);
    if (!eliminataPrima) {
        QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNoAnnulla);
        QVERIFY(amb.messaggi()[0].testo.startsWith("La collezione «Film» esiste già."));
        // Another name is asked for, «Film_2» proposed; a name taken is asked again.
        QCOMPARE(proposti.isEmpty(), risposta != Risposta::No);
        if (!proposti.isEmpty())
            QCOMPARE(proposti[0], QStringLiteral("Film_2"));
        if (rifiutati > 0)
            QVERIFY(amb.messaggi()[1].testo.contains("esiste già una collezione «Film»"));
    }
    QStringList nomi;
    auto *lista = controllo<QListWidget>(w, "lstFiles");
    for (int i = 0; i < lista->count(); ++i)
        nomi.append(lista->item(i)->text());
    QCOMPARE(nomi, elenco);
    if (ripristinata.isEmpty()) {
        // When nothing is restored, the collection keeps its changed bytes.
        QCOMPARE(leggi(cartella + "Film.dvd"), attuale);
        return;
    }
    QCOMPARE(amb.messaggi().last().tipo, TipoMessaggio::Informazione);
    QVERIFY(amb.messaggi().last().testo.startsWith(
        QStringLiteral("La copia di sicurezza è stata ripristinata nella collezione «%1».").arg(ripristinata)));
    // The restored collection is selected in the list.
    QCOMPARE(lista->currentItem()->text(), ripristinata + ".dvd");
    QCOMPARE(leggi(cartella + ripristinata + ".dvd"), collezione);
    // Posters are restored under the restored collection's name, with the bytes preparaFilm wrote.
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(leggi(cartella + QStringLiteral("Collezione_DVD/%1_Foto_%2.jpg").arg(ripristinata).arg(i)),
                 "\xFF\xD8\xFF" + QByteArray(100 * i, char(i)));
    QCOMPARE(leggi(cartella + "Documenti_Allegati/recensione.txt"), QByteArray("ottima"));
    if (risposta == Risposta::Si) {
        // The collection that was there is set aside, not lost.
        const QStringList messe = QDir(cartella).entryList({"Film.dvd.*.bak"}, QDir::Files);
        QCOMPARE(messe.size(), 1);
        QCOMPARE(leggi(cartella + messe[0]), attuale);
    } else if (risposta == Risposta::No) {
        // On No, the original collection keeps its changed bytes beside the new one.
        QCOMPARE(leggi(cartella + "Film.dvd"), attuale);
    }
    QCOMPARE(amb.inattese, 0);
}

void TestImporta::copiaRifiutata_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("inizio"); // of the one message
    QTest::newRow("nessuna selezionata") << "nessuna"
                                         << "Attenzione: selezionare dall'elenco la collezione di DVD di cui salvare";
    QTest::newRow("cartella della copia inesistente")
        << "cartella"
        << "Attenzione: non è stato possibile salvare la copia di sicurezza.";
    QTest::newRow("non è una copia") << "noncopia"
                                     << "Attenzione: non è stato possibile ripristinare la copia di sicurezza.";
    QTest::newRow("dialogo annullato") << "annullato"
                                       << "";
}

void TestImporta::copiaRifiutata() {
    QFETCH(QString, caso);
    QFETCH(QString, inizio);
    Ambiente amb;
    const QString cartella = amb.cartella();
    preparaFilm(cartella);
    // A short file with a .zip name that is not a backup.
    QVERIFY(scrivi(cartella + "altro.zip", "PK\x03\x04 non proprio"));
    Cuciture::Guardia cuciture;
    cuciture->file = [&](const DialogoFile &) {
        // An empty path stands for a cancelled dialog.
        return caso == "cartella"   ? cartella + "manca/copia.zip"
               : caso == "noncopia" ? cartella + "altro.zip"
                                    : QString();
    };
    TfrmApriDVD *w = apriElenco(amb);
    if (caso == "nessuna")
        controllo<QListWidget>(w, "lstFiles")->clearSelection();
    // The folder listing, hidden files included, before the action. It must be the same
    // afterwards, so no partial file is left behind by a refusal or a cancel.
    const QStringList prima = QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    controllo<PulsanteFigura>(w, caso == "noncopia" ? "btnRipristinaCopia" : "btnSalvaCopia")->click();
    if (inizio.isEmpty()) {
        QVERIFY(amb.messaggi().isEmpty());
    } else {
        QCOMPARE(amb.messaggi().size(), 1);
        QVERIFY2(amb.messaggi()[0].testo.startsWith(inizio), qPrintable(amb.messaggi()[0].testo));
    }
    QCOMPARE(QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), prima);
}

QTEST_MAIN(TestImporta)
#include "tst_importa.moc"

// What happens while a large file is read for its preview.
enum class DuranteLaLettura { Niente, Esc, AnnullaLettura, AltroFile, Chiudi };

void TestImporta::letturaMentreLaFinestraRisponde_data() {
    QTest::addColumn<bool>("profondo"); // a Tellico file nested two million levels deep instead of a long list
    QTest::addColumn<DuranteLaLettura>("azione");
    QTest::addColumn<int>("righe"); // of the preview afterwards
    // A full read shows the 20-row preview. Esc, Annulla lettura and Chiudi leave none. Another
    // file shows its own 3 rows. The deep file is refused with no rows.
    QTest::newRow("letto fino in fondo") << false << DuranteLaLettura::Niente << 20;
    QTest::newRow("Esc annulla la lettura") << false << DuranteLaLettura::Esc << 0;
    QTest::newRow("Annulla lettura") << false << DuranteLaLettura::AnnullaLettura << 0;
    QTest::newRow("un altro file al suo posto") << false << DuranteLaLettura::AltroFile << 3;
    QTest::newRow("Chiudi durante la lettura") << false << DuranteLaLettura::Chiudi << 0;
    QTest::newRow("file profondo: rifiutato, come prima") << true << DuranteLaLettura::Niente << 0;
}

// The preview of a large file is read on a worker: meanwhile the window takes keys and clicks, Esc or "Annulla
// lettura" stop the read (the window stays), another file takes its place.
void TestImporta::letturaMentreLaFinestraRisponde() {
    QFETCH(bool, profondo);
    QFETCH(DuranteLaLettura, azione);
    QFETCH(int, righe);
    Ambiente amb;
    // 200000 rows, so the read lasts long enough for the queued check to run in the middle of it.
    QString grande = scriviLargo(200000, 4);
    if (profondo) {
        grande = Percorsi::cartellaProgramma() + "profondo.xml";
        // The opening tag is repeated two million times, nesting the document far deeper than the
        // reader accepts.
        QVERIFY(scrivi(grande, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tellico "
                               "xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\"><collection "
                               "type=\"3\"><entry id=\"1\">" +
                                   QByteArray("<title>").repeated(2000000)));
    }
    const QString piccolo = scriviElenco(3);
    Dialoghi dialoghi;
    // The file dialog's first answer is the large file.
    dialoghi.risposte = {grande};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    auto *importa = controllo<QPushButton>(&w, "btnImporta");
    auto *annulla = controllo<QPushButton>(&w, "btnAnnullaLettura");
    auto *collezione = controllo<QComboBox>(&w, "cmbCollezione");
    // Set by the queued check, to prove it ran while the file was being read.
    bool visto = false;
    // Posted before the read starts, so it is handled while the file is being read.
    QMetaObject::invokeMethod(
        &w,
        [&] {
            visto = true;
            QVERIFY(w.inLettura());
            QCOMPARE(controllo<QLabel>(&w, "lblFormato")->text(), QStringLiteral("Lettura del file..."));
            QVERIFY(annulla->isVisible());
            QVERIFY(!importa->isVisible());
            QCOMPARE(annulla->text(), QStringLiteral("Annulla lettura"));
            // The window answers: a click and typed keys land.
            QTest::mouseClick(collezione->lineEdit(), Qt::LeftButton);
            QTest::keyClicks(QApplication::focusWidget(), "Nuova");
            QCOMPARE(collezione->currentText(), QStringLiteral("FilmNuova"));
            switch (azione) {
            case DuranteLaLettura::Niente:
                break;
            case DuranteLaLettura::Esc:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case DuranteLaLettura::AnnullaLettura:
                annulla->setFocus();
                QTest::keyClick(annulla, Qt::Key_Space);
                break;
            case DuranteLaLettura::AltroFile:
                // The second file dialog returns the small list, which replaces the read in
                // progress.
                dialoghi.risposte = {piccolo};
                controllo<QPushButton>(&w, "btnScegli")->click();
                break;
            case DuranteLaLettura::Chiudi:
                controllo<QPushButton>(&w, "btnChiudi")->click();
                break;
            }
        },
        Qt::QueuedConnection);
    // The click returns only once the read is over, which the checks below rely on.
    controllo<QPushButton>(&w, "btnScegli")->click();
    QVERIFY(visto);
    QVERIFY(!w.inLettura());
    QCOMPARE(w.isVisible(), azione != DuranteLaLettura::Chiudi);
    // isVisibleTo is used because in the Chiudi row the window itself is hidden.
    QVERIFY(importa->isVisibleTo(&w));
    QVERIFY(!annulla->isVisibleTo(&w));
    QCOMPARE(w.modello()->rowCount(), righe);
    if (profondo) {
        // A reader's refusal shows as it always did, once the read is over.
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
        // The refusal names the depth limit, and Importa stays disabled.
        QVERIFY(amb.messaggi()[0].testo.contains("64 livelli"));
        QVERIFY(!importa->isEnabled());
        return;
    }
    QVERIFY(amb.messaggi().isEmpty());
    const bool annullata = azione == DuranteLaLettura::Esc || azione == DuranteLaLettura::AnnullaLettura ||
                           azione == DuranteLaLettura::Chiudi;
    // Chiudi counts as a cancel too, so the format label says the read was cancelled.
    QCOMPARE(controllo<QLabel>(&w, "lblFormato")->text().startsWith("Lettura annullata"), annullata);
    if (azione == DuranteLaLettura::AltroFile)
        QCOMPARE(w.modello()->data(w.modello()->index(0, 13)).toString(), QString()); // the small list has no Altro
    if (annullata) {
        // Nothing was read: "Importa" asks for a file first.
        importa->click();
        QCOMPARE(amb.messaggi().size(), 1);
        QCOMPARE(amb.messaggi()[0].testo, QStringLiteral("Scegliere prima il file da importare."));
    }
}

void TestImporta::tuttiGliAvvisiLeggibili_data() {
    // The warnings are saved either into the program folder or into a subfolder that does not
    // exist.
    QTest::addColumn<bool>("cartellaEsiste"); // where the warnings are saved
    QTest::newRow("salvati") << true;
    QTest::newRow("cartella mancante: errore mostrato") << false;
}

// More warnings than the summary shows: "Mostra dettagli" (with the focus after the summary, so Enter opens it)
// lists all of them in a window of its own; Salva... writes them to a text file; Esc closes it.
void TestImporta::tuttiGliAvvisiLeggibili() {
    QFETCH(bool, cartellaEsiste);
    Ambiente amb;
    // Every column past the fourth is left out, each with its warning.
    const QString elenco = scriviLargo(3, 24);
    Dialoghi dialoghi;
    // The save path for the failing row points into a missing subfolder.
    const QString destinazione =
        Percorsi::cartellaProgramma() + (cartellaEsiste ? QString() : QStringLiteral("manca/")) + "avvisi.txt";
    // The first dialog answer is the list to read and the second is where to save the warnings.
    dialoghi.risposte = {elenco, destinazione};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    controllo<QPushButton>(&w, "btnScegli")->click();
    auto *dettagli = controllo<QPushButton>(&w, "btnDettagli");
    QVERIFY(!dettagli->isVisible());
    controllo<QPushButton>(&w, "btnImporta")->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::Ok);
    const QString riepilogo = amb.messaggi()[0].testo;
    const QRegularExpressionMatch altri =
        QRegularExpression("e altri (\\d+) avvisi: «Mostra dettagli»").match(riepilogo);
    QVERIFY2(altri.hasMatch(), qPrintable(riepilogo));
    // The summary shows 8 warnings and counts the rest. "e altri 15 avvisi" would mean 23 in all.
    const int tutti = 8 + altri.captured(1).toInt();
    QVERIFY(dettagli->isVisible());
    // After the summary, the focus rests on the details button, so Enter opens it.
    QCOMPARE(conFuoco(), QStringLiteral("btnDettagli"));
    amb.messaggi().clear();
    QStringList letti;
    bool aperta = false;
    Modali modali([&](FinestraBase *f) {
        aperta = true;
        QCOMPARE(f->objectName(), QStringLiteral("frmAvvisiImporta"));
        auto *testo = controllo<QPlainTextEdit>(f, "txtAvvisi");
        QVERIFY(testo->isReadOnly());
        QCOMPARE(testo->accessibleName(), QStringLiteral("Tutti gli avvisi (%1)").arg(tutti));
        letti = testo->toPlainText().split(u'\n');
        // By keyboard: the text, Salva..., Chiudi, and round again.
        QApplication::setActiveWindow(f);
        testo->setFocus();
        tab();
        QCOMPARE(conFuoco(), QStringLiteral("btnSalva"));
        // Return on Salva opens the save dialog, which takes the second answer.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        tab();
        QCOMPARE(conFuoco(), QStringLiteral("btnChiudi"));
        tab();
        QCOMPARE(conFuoco(), QStringLiteral("txtAvvisi"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
    });
    // This Enter goes to btnDettagli and opens the warnings window that the hook drives.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(aperta);
    // One line per warning, matching the total from the summary.
    QCOMPARE(letti.size(), tutti);
    // The summary's first lines are the first of them.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(riepilogo.contains(letti[i]), qPrintable(letti[i]));
    QCOMPARE(dialoghi.richieste.size(), 2);
    QCOMPARE(dialoghi.richieste[1].tipo, DialogoFile::Tipo::Salva);
    QVERIFY(dialoghi.richieste[1].chiediSovrascrittura);
    QCOMPARE(amb.messaggi().size(), 1);
    if (cartellaEsiste) {
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Informazione);
        // The file holds the warnings one per line, each ending in a line feed, in UTF-8.
        QCOMPARE(leggi(destinazione), (letti.join(u'\n') + u'\n').toUtf8());
    } else {
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Errore);
        QVERIFY(amb.messaggi()[0].testo.startsWith("Impossibile salvare gli avvisi"));
        // When saving fails, an error is shown and no file is created.
        QVERIFY(!QFileInfo::exists(destinazione));
    }
}

void TestImporta::campoPerPiuColonne_data() {
    QTest::addColumn<int>("campo");         // chosen for the fourth column
    QTest::addColumn<Risposta>("risposta"); // to "import anyway?"; Ok when nothing is asked
    QTest::addColumn<qint64>("schede");     // in the collection afterwards
    // A free field raises no question and imports 3. Regista twice asks first: No imports nothing
    // and leaves no collection file, while Yes imports 3.
    QTest::newRow("campo libero: nessuna domanda") << int(Campo::Posizione) << Risposta::Ok << qint64(3);
    QTest::newRow("Regista due volte, no") << int(Campo::Regista) << Risposta::No << qint64(0);
    QTest::newRow("Regista due volte, sì") << int(Campo::Regista) << Risposta::Si << qint64(3);
}

// A field chosen for two columns shows in red with a note, and "Importa" asks, naming the field and its columns.
void TestImporta::campoPerPiuColonne() {
    QFETCH(int, campo);
    QFETCH(Risposta, risposta);
    QFETCH(qint64, schede);
    Ambiente amb;
    Dialoghi dialoghi;
    dialoghi.risposte = {scriviElenco(3)};
    TfrmImportaDVD w(nullptr, QStringLiteral("Film"));
    mostraAttiva(w);
    controllo<QPushButton>(&w, "btnScegli")->click();
    auto *quarta = controllo<QComboBox>(&w, "cmbCampo4");
    quarta->setCurrentIndex(quarta->findData(campo));
    // The second column is already mapped to Regista, so choosing it for the fourth column doubles
    // the field.
    const bool doppio = campo == int(Campo::Regista);
    auto *nota = controllo<QLabel>(&w, "lblCampiDoppi");
    QCOMPARE(nota->isVisible(), doppio);
    for (const char *nome : {"cmbCampo2", "cmbCampo4"}) {
        auto *c = controllo<QComboBox>(&w, nome);
        // Both drop-downs that share the field carry the red style and the description. The first
        // column's drop-down has no style at all.
        QCOMPARE(c->styleSheet().contains("#C00000"), doppio);
        QCOMPARE(c->accessibleDescription().startsWith("Campo scelto per più colonne"), doppio);
    }
    QVERIFY(controllo<QComboBox>(&w, "cmbCampo1")->styleSheet().isEmpty());
    if (doppio) {
        QVERIFY(nota->text().startsWith("Campo scelto per più colonne: Regista"));
        QCOMPARE(nota->accessibleName(), nota->text());
    }
    amb.risposte = {risposta, Risposta::Ok};
    controllo<QPushButton>(&w, "btnImporta")->click();
    if (doppio) {
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Conferma);
        QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNo);
        // The question names the field and the headers of its columns.
        QVERIFY(amb.messaggi()[0].testo.contains("«Regista»: colonne Regista, Scatola"));
    }
    // No leaves only the question, Yes brings a summary after it, and a free field gives only the
    // summary.
    QCOMPARE(amb.messaggi().size(), risposta == Risposta::No ? 1 : doppio ? 2 : 1);
    const QString collezione = Percorsi::percorsoCollezione("Film");
    // A collection that was never written counts as 0 records.
    QCOMPARE(QFileInfo::exists(collezione) ? conta(collezione) : 0, schede);
}
