#include "Supporto.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

Messaggio avviso(const QString &t) {
    return {TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio informa(const QString &t) {
    return {TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio domanda(const QString &t) {
    return {TipoMessaggio::Conferma, PulsantiMessaggio::SiNo, t};
}

void tocca(const QString &percorso, const QByteArray &dati = {}) {
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

QStringList righe(const QListWidget *lista) {
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
        r.append(lista->item(i)->text());
    return r;
}

TfrmCreaDVD *apriCrea(Ambiente &amb) {
    amb.f().frmAvvio->mostra();
    amb.f().frmAvvio->btnCrea->click();
    return amb.f().frmCreaDVD;
}

TfrmApriDVD *apriElenco(Ambiente &amb) {
    amb.f().frmAvvio->mostra();
    amb.f().frmAvvio->btnApri->click();
    return amb.f().frmApriDVD;
}

void seleziona(TfrmApriDVD *w, const QString &riga) {
    const QList<QListWidgetItem *> trovate = w->lstFiles->findItems(riga, Qt::MatchExactly);
    QCOMPARE(trovate.size(), 1);
    w->lstFiles->setCurrentItem(trovate.first());
}
} // namespace

class TestCollezioni final : public QObject {
    Q_OBJECT
private slots:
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
    void elencoOrdinato();
    void elencoVuoto();
    void nessunaSelezione();
    void eliminaNoPoiSi();
    void eliminazioneNonRiuscita();
    void chiusuraSenzaAprire();
};

void TestCollezioni::filtroDigitato_data() {
    QTest::addColumn<QString>("carattere");
    QTest::addColumn<bool>("accettato");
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
    digita(w->txtFile, QStringLiteral("ab") + carattere);
    QCOMPARE(w->txtFile->text(), accettato ? QStringLiteral("ab") + carattere : QStringLiteral("ab"));
}

void TestCollezioni::filtroIncollato() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    digita(w->txtFile, QStringLiteral("Film "));
    QApplication::clipboard()->setText(QStringLiteral("a/b\\c:d?ç..|è"));
    w->txtFile->paste();
    QCOMPARE(w->txtFile->text(), QStringLiteral("Film abcd..|è"));
    digita(w->txtFile, QStringLiteral("!"));
    QCOMPARE(w->txtFile->text(), QStringLiteral("Film abcd..|è!"));
}

void TestCollezioni::creaConSpaziAttorno() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    digita(w->txtFile, QStringLiteral("  I miei  film  "));
    w->btnApplica->click();
    QCOMPARE(amb.messaggi, QList<Messaggio>{informa(kCreata)});
    const QFileInfo creato(amb.cartella() + "I miei  film.dvd");
    QVERIFY(creato.isFile());
    QCOMPARE(creato.size(), 0);
    QCOMPARE(w->lblFile->text(), creato.filePath());
    QCOMPARE(visibili(), QStringList{"frmAvvio"});
    // A name already ending in .dvd gets a second one.
    amb.f().frmAvvio->btnCrea->click();
    QCOMPARE(w->txtFile->text(), QString());
    digita(w->txtFile, QStringLiteral("Western.dvd"));
    w->btnApplica->click();
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd.dvd"));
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
    QVERIFY(QTest::qWaitForWindowActive(w));
    digita(w->txtFile, nome);
    w->btnApplica->click();
    QCOMPARE(amb.messaggi, QList<Messaggio>{avviso(kNomeVuoto)});
    QCOMPARE(QApplication::focusWidget(), w->txtFile);
    QCOMPARE(visibili(), QStringList{"frmCreaDVD"});
    QCOMPARE(QDir(amb.cartella()).entryList({"*.dvd"}, QDir::Files), QStringList());
}

void TestCollezioni::nomeGiaUsato() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd", "contenuto");
    TfrmCreaDVD *w = apriCrea(amb);
    digita(w->txtFile, QStringLiteral("  Western "));
    w->btnApplica->click();
    QCOMPARE(amb.messaggi, QList<Messaggio>{avviso(kNomeUsato)});
    QCOMPARE(QFileInfo(amb.cartella() + "Western.dvd").size(), 9);
    QCOMPARE(w->txtFile->text(), QStringLiteral("  Western "));
    QCOMPARE(visibili(), QStringList{"frmCreaDVD"});
    // A failed attempt does not survive the next showing.
    w->close();
    amb.f().frmAvvio->btnCrea->click();
    QCOMPARE(w->txtFile->text(), QString());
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
    w->txtFile->setText(nome);
    w->btnApplica->click();
    QCOMPARE(amb.messaggi, QList<Messaggio>{avviso(
                               QStringLiteral("Attenzione: il nome della collezione di DVD contiene caratteri non "
                                              "ammessi."))});
    QCOMPARE(visibili(), QStringList{"frmCreaDVD"});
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
    digita(w->txtFile, QStringLiteral("Nuova"));
    w->btnApplica->click();
    QCOMPARE(amb.messaggi.size(), 1);
    QCOMPARE(amb.messaggi.first().tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi.first().testo.startsWith(
        QStringLiteral("Attenzione: non è stato possibile creare il file di archivio")));
    QVERIFY(amb.messaggi.first().testo.size() > 90); // carries the system's reason
    QCOMPARE(w->txtFile->text(), QStringLiteral("Nuova"));
    QCOMPARE(visibili(), QStringList{"frmCreaDVD"});
}

void TestCollezioni::limiteDi250() {
    Ambiente amb;
    TfrmCreaDVD *w = apriCrea(amb);
    digita(w->txtFile, QString(251, u'x'));
    QCOMPARE(w->txtFile->text().size(), 250);
}

void TestCollezioni::elencoOrdinato() {
    Ambiente amb;
    for (const char *nome : {"b.dvd", "A.dvd", "c.DVD", "notes.txt", "_z.dvd", "Zeta.dvd"})
        tocca(amb.cartella() + nome);
    QVERIFY(QDir(amb.cartella()).mkpath("x.dvd"));
    QVERIFY(QDir(amb.cartella()).mkpath("sotto"));
    tocca(amb.cartella() + "sotto/d.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    // a-z folded to capitals: "_" (0x5F) sorts after "Z" (0x5A).
    QCOMPARE(righe(w->lstFiles), (QStringList{"A.dvd", "b.dvd", "c.DVD", "Zeta.dvd", "_z.dvd"}));
    QCOMPARE(w->lblCreati->text(), QStringLiteral("Sono state create 5 collezioni di DVD."));
    QVERIFY(w->lstFiles->selectedItems().isEmpty());
    QCOMPARE(w->lblMemory->text(), QStringLiteral("avvio"));
    QCOMPARE(w->lstFiles->font().family(), QStringLiteral("Courier New"));
    seleziona(w, QStringLiteral("c.DVD"));
    w->btnApri->click();
    QCOMPARE(visibili(), QStringList{"frmDVD"});
    QCOMPARE(amb.f().frmDVD->lblNome->text(), QStringLiteral("c"));
    QCOMPARE(amb.f().frmDVD->lblFile->text(), amb.cartella() + "c.DVD");
    QCOMPARE(w->lblMemory->text(), QStringLiteral("dvd"));
    QVERIFY(amb.messaggi.isEmpty());
}

void TestCollezioni::elencoVuoto() {
    Ambiente amb;
    TfrmApriDVD *w = apriElenco(amb);
    QCOMPARE(w->lstFiles->count(), 0);
    QCOMPARE(w->lblCreati->text(), QStringLiteral("Sono state create 0 collezioni di DVD."));
    w->btnApri->click();
    w->btnElimina->click();
    QCOMPARE(amb.messaggi, (QList<Messaggio>{avviso(kElencoVuoto), avviso(kElencoVuoto)}));
    QCOMPARE(visibili(), QStringList{"frmApriDVD"});
}

void TestCollezioni::nessunaSelezione() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    w->btnApri->click();
    w->btnElimina->click();
    QCOMPARE(amb.messaggi,
             (QList<Messaggio>{avviso(QStringLiteral("Attenzione: selezionare la collezione di DVD dall'elenco prima "
                                                     "di premere il pulsante Apri archivio.")),
                               avviso(QStringLiteral("Attenzione: selezionare dall'elenco la collezione di DVD da "
                                                     "eliminare prima di premere il pulsante del cestino."))}));
    QCOMPARE(visibili(), QStringList{"frmApriDVD"});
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
    amb.risposte = {Risposta::No};
    w->btnElimina->click();
    QCOMPARE(amb.messaggi, QList<Messaggio>{domanda(kConfermaElimina)});
    QVERIFY(QFileInfo::exists(amb.cartella() + "Western.dvd"));
    QCOMPARE(w->lstFiles->currentItem()->text(), QStringLiteral("Western.dvd"));
    QVERIFY(w->lstFiles->currentItem()->isSelected());

    amb.messaggi.clear();
    amb.risposte = {Risposta::Si};
    w->btnElimina->click();
    QCOMPARE(amb.messaggi, (QList<Messaggio>{domanda(kConfermaElimina),
                                             informa(QStringLiteral("La collezione di DVD è stata eliminata con "
                                                                    "successo."))}));
    QVERIFY(!QFileInfo::exists(amb.cartella() + "Western.dvd"));
    // Only the collection file goes: its posters stay.
    QVERIFY(QFileInfo::exists(amb.cartella() + "Collezione_DVD/Western_Foto_1.jpg"));
    QCOMPARE(righe(w->lstFiles), QStringList{"Noir.dvd"});
    QCOMPARE(w->lblCreati->text(), QStringLiteral("Sono state create 1 collezioni di DVD."));
    QCOMPARE(w->lblMemory->text(), QStringLiteral("avvio"));
    QCOMPARE(w->lblFile->text(), QString());
    QCOMPARE(visibili(), QStringList{"frmApriDVD"});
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
    w->btnElimina->click();
    QCOMPARE(amb.messaggi.size(), 2);
    QCOMPARE(amb.messaggi[1].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi[1].testo.startsWith(
        QStringLiteral("Attenzione: non è stato possibile eliminare la collezione di DVD selezionata.")));
    QCOMPARE(w->lstFiles->count(), 0);
    QCOMPARE(w->lblCreati->text(), QStringLiteral("Sono state create 0 collezioni di DVD."));
}

void TestCollezioni::chiusuraSenzaAprire() {
    Ambiente amb;
    tocca(amb.cartella() + "Western.dvd");
    TfrmApriDVD *w = apriElenco(amb);
    seleziona(w, QStringLiteral("Western.dvd"));
    w->close();
    QCOMPARE(visibili(), QStringList{"frmAvvio"});
    QCOMPARE(amb.f().frmDVD->lblFile->text(), QString());
    // Showing it again lists afresh with nothing selected.
    amb.f().frmAvvio->btnApri->click();
    QVERIFY(w->lstFiles->selectedItems().isEmpty());
}

QTEST_MAIN(TestCollezioni)
#include "tst_collezioni.moc"
