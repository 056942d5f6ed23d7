/*
 * Drives the DVD record window through its buttons, keys and fields, then checks what a person
 * would see and what reaches the collection file. Each test builds an Ambiente and opens the
 * window with apri on the collection "Film", filled with numbered records from film(). It then
 * acts on named child controls and compares three things: the messages the environment collected,
 * the window's labels and fields, and the file as read back by a separate ArchivioDVD. Replies to
 * questions are queued in amb.risposte before the action that asks them. File sizes are checked as
 * whole multiples of 3816 bytes, the length these tests expect one record to take.
 */
#include "Figura.h"
#include "Supporto.h"

#include "Archivio.h"
#include "Locandina.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QLockFile>

namespace {
// Expected messages are compared whole, type and buttons included, so these texts must match the
// window's wording exactly.
const QString kArchivioVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
const QString kSenzaTitolo =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il titolo del DVD.");
const QString kSenzaRegista =
    QStringLiteral("Attenzione: per salvare la scheda è necessario indicare il nome del regista.");
const QString kModificata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kNonDuplicabile = QStringLiteral("Attenzione: la duplicazione di una scheda può avvenire soltanto "
                                               "dopo che questa è stata inserita in archivio.");
const QString kDuplicata =
    QStringLiteral("E' ora possibile apportare le proprie modifiche alla scheda corrente.\n\r\n\r"
                   "Al termine premere Salva per inserire la scheda in archivio.");

// The three builders differ only in message type. Every expected notice here uses the Ok/Annulla
// buttons, so a message with other buttons fails the comparison.
Messaggio informa(const QString &t) {
    return {TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio avviso(const QString &t) {
    return {TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla, t};
}
Messaggio errore(const QString &t) {
    return {TipoMessaggio::Errore, PulsantiMessaggio::OkAnnulla, t};
}

// Record n carries n in its title, director, note and first attachment, so a test can tell which
// record the window shows. Title and director are both set, as a save requires.
SchedaDVD film(int n) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, QStringLiteral("Film %1").arg(n));
    s.setCampo(Campo::Regista, QStringLiteral("Regista %1").arg(n));
    s.setCampo(Campo::Note, QStringLiteral("Nota %1").arg(n));
    s.setCampo(Campo::File01, QStringLiteral("allegato%1.pdf").arg(n));
    return s;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one read
// the same.
QByteArray leggiFile(const QString &percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record window's 20 fields as a person meets them, written out here rather than taken from the window's
// own table: name, caption (its label's text; Note has a picture), row, x, width, capacity, and the field the
// Enter key moves on to.
struct CampoAtteso {
    // y is the field's top edge. Its caption is expected 18 pixels above, at y-18, with the
    // field's own x and width.
    const char *nome, *didascalia;
    // capacita is the maxLength at which typing stops in the field.
    int y, x, larghezza, capacita;
    const char *prossimo;
};
// The rows run in Enter order, and the last one's prossimo leads back to txtTitolo, closing a ring
// of 20. anelloInvio follows these names, so every prossimo must name a row of this table.
const CampoAtteso kAttesi[] = {
    {"txtTitolo", "Titolo DVD:", 164, 364, 600, 120, "txtRegista"},
    {"txtRegista", "Regista:", 212, 364, 250, 50, "txtNazione"},
    {"txtNazione", "Nazione:", 212, 624, 190, 50, "txtAnno"},
    {"txtAnno", "Anno produzione:", 212, 824, 140, 20, "txtProtagonista"},
    {"txtProtagonista", "Protagonista:", 260, 364, 250, 50, "txtCast"},
    {"txtCast", "Cast:", 260, 624, 340, 250, "txtGenere"},
    {"txtGenere", "Genere:", 308, 364, 250, 50, "txtDistribuzione"},
    {"txtDistribuzione", "Distribuzione:", 308, 624, 190, 50, "txtLingua"},
    {"txtLingua", "Lingua originale:", 308, 824, 140, 50, "txtOriginale"},
    {"txtOriginale", "Titolo originale:", 356, 364, 340, 120, "txtAltreLingue"},
    {"txtAltreLingue", "Altre lingue:", 356, 714, 250, 250, "txtCollana"},
    {"txtCollana", "Collana:", 404, 364, 340, 120, "txtSottotitoli"},
    {"txtSottotitoli", "Sottotitoli:", 404, 714, 250, 250, "txtPosizione"},
    {"txtPosizione", "Posizione su scaffale:", 452, 364, 340, 120, "txtEtichetta"},
    {"txtEtichetta", "Codice su etichetta:", 452, 714, 250, 50, "txtPremi"},
    {"txtPremi", "Premi e riconoscimenti:", 500, 364, 340, 120, "txtDurata"},
    {"txtDurata", "Durata:", 500, 714, 120, 50, "txtPrezzo"},
    {"txtPrezzo", "Prezzo:", 500, 844, 120, 20, "txtGiudizio"},
    {"txtGiudizio", "Giudizio:", 548, 364, 600, 250, "txtNote"},
    {"txtNote", "", 596, 86, 878, 250, "txtTitolo"},
};

// Looks a line edit up by object name. Used where the name comes from kAttesi.
QLineEdit *campo(TfrmDVD *w, const char *nome) {
    return controllo<QLineEdit>(w, nome);
}

// The record window bound to collection "Film" holding n records.
TfrmDVD *apri(Ambiente &amb, int schede) {
    // Records are numbered from 1, so position k holds film(k). With 0 the collection is empty.
    QList<SchedaDVD> elenco;
    for (int i = 1; i <= schede; ++i)
        elenco.append(film(i));
    return apriFilm(amb, elenco);
}

// The collection file the tests read back, resize, replace or remove behind the window's back.
QString percorsoFile() {
    return Percorsi::percorsoCollezione(QStringLiteral("Film"));
}
} // namespace

class TestDVD final : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void salvaConCtrlSEliminaConIlPulsante();
    void escNonChiudeLaScheda();
    void posizioneASetteCifre();
    void siApreVuota();
    void navigazione_data();
    void navigazione();
    void modificheNonSalvate_data();
    void modificheNonSalvate();
    void senzaModificheNessunaDomanda();
    void lettereFuoriCodice();
    void posizioneAccessibile();
    void campoLasciatoDalPrincipio();
    void salvaNuovoInVuoto();
    void salvaInCodaERiscrive();
    void controlliPrimaDelSalvataggio_data();
    void controlliPrimaDelSalvataggio();
    void regoleDelTesto();
    void duplica();
    void duplicaSenzaPosizione();
    void salvataggioFallito_data();
    void salvataggioFallito();
    void collezioneOccupata();
    void fotoNonScritta();
    void anelloInvio_data();
    void anelloInvio();
    void aspettoCampi();
    void barraDiStato();
    void campiDallaTabella();
};

// Settings a test changed go back even when one of its checks failed.
void TestDVD::cleanup() {
    ArchivioDVD::impostaAttesaBlocco(std::chrono::seconds(5));
}

void TestDVD::siApreVuota() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 3);
    // Although the collection holds 3 records, the window opens on a blank form. Every field and
    // the position are empty, the poster is the placeholder, the focus is on the title and the
    // collection's name is shown.
    for (const CampoAtteso &c : kAttesi)
        QVERIFY(campo(w, c.nome)->text().isEmpty());
    QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), controllo<VistaLocandina>(w, "imgBianco")->foto());
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
    QCOMPARE(controllo<QLabel>(w, "lblNome")->text(), QStringLiteral("Film"));
}

void TestDVD::navigazione_data() {
    QTest::addColumn<int>("schede");
    QTest::addColumn<QString>("da");
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<QString>("a");
    QTest::addColumn<bool>("avviso");
    // Each case lists the records in the file, the position shown before the click (empty for the
    // blank form), the button, the position expected after, and whether the empty-collection
    // notice appears. Moves stop at the ends: from 3, Avanti stays at 3, and from 1, Indietro
    // stays at 1. From the blank form, Avanti and Indietro both go to 1. With 0 records every
    // button, even from a stale position 3, only gives the notice and leaves the position empty.
    const struct {
        int schede;
        const char *da, *pulsante, *a;
        bool avviso;
    } casi[] = {
        {0, "", "cmdPrimo", "", true},       {0, "", "cmdIndietro", "", true},    {0, "", "cmdAvanti", "", true},
        {0, "", "cmdUltimo", "", true},      {0, "3", "cmdAvanti", "", true},     {1, "", "cmdPrimo", "1", false},
        {1, "1", "cmdAvanti", "1", false},   {1, "1", "cmdIndietro", "1", false}, {1, "", "cmdUltimo", "1", false},
        {3, "", "cmdPrimo", "1", false},     {3, "1", "cmdAvanti", "2", false},   {3, "2", "cmdAvanti", "3", false},
        {3, "3", "cmdAvanti", "3", false},   {3, "3", "cmdIndietro", "2", false}, {3, "2", "cmdIndietro", "1", false},
        {3, "1", "cmdIndietro", "1", false}, {3, "", "cmdAvanti", "1", false},    {3, "", "cmdIndietro", "1", false},
        {3, "", "cmdUltimo", "3", false},    {3, "1", "cmdUltimo", "3", false},   {3, "3", "cmdPrimo", "1", false},
    };
    // Row names read, for example, "3 schede, da '1', cmdAvanti".
    for (const auto &c : casi)
        QTest::addRow("%d schede, da '%s', %s", c.schede, c.da, c.pulsante)
            << c.schede << QString::fromLatin1(c.da) << QString::fromLatin1(c.pulsante) << QString::fromLatin1(c.a)
            << c.avviso;
}

void TestDVD::navigazione() {
    QFETCH(int, schede);
    QFETCH(QString, da);
    QFETCH(QString, pulsante);
    QFETCH(QString, a);
    QFETCH(bool, avviso);
    Ambiente amb;
    TfrmDVD *w = apri(amb, schede);
    if (!da.isEmpty()) {
        // A position beyond the count is recalled with an empty record, so the window claims a
        // place the file lacks.
        const int n = da.toInt();
        // The window as it stands at that position (a position past the end as a stale one would).
        w->richiama(n <= schede ? film(n) : SchedaDVD(), n);
    }
    // The title before the click. When the notice appears, the form must be left exactly as it
    // was.
    const QString titoloPrima = controllo<QLineEdit>(w, "txtTitolo")->text();
    auto *b = w->findChild<PulsanteFigura *>(pulsante);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), a);
    if (avviso) {
        QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kArchivioVuoto)});
        QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), titoloPrima);
    } else {
        QVERIFY(amb.messaggi().isEmpty());
        // Once a position is reached, the shown fields must be that record's. For example,
        // position 2 shows "Film 2", "Nota 2" and "allegato2.pdf".
        if (!a.isEmpty()) {
            QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Film %1").arg(a));
            QCOMPARE(campo(w, "txtNote")->text(), QStringLiteral("Nota %1").arg(a));
            QCOMPARE(controllo<QLabel>(w, "lblFile01")->text(), QStringLiteral("allegato%1.pdf").arg(a));
        }
    }
    // No file stays open between clicks: the collection can be replaced at once.
    QVERIFY(QFile::remove(percorsoFile()));
}

void TestDVD::modificheNonSalvate_data() {
    QTest::addColumn<QString>("azione");
    QTest::addColumn<int>("risposta");
    QTest::addColumn<bool>("prosegue");
    QTest::addColumn<bool>("salvata");
    // prosegue tells whether the action goes ahead; salvata tells whether record 2 holds the
    // edited title afterwards. Si saves and proceeds, No discards and proceeds, Annulla stays on
    // the edited record.
    const struct {
        const char *azione;
        Risposta risposta;
        bool prosegue, salvata;
    } casi[] = {
        {"avanti", Risposta::Si, true, true},        {"avanti", Risposta::No, true, false},
        {"avanti", Risposta::Annulla, false, false}, {"nuova", Risposta::Si, true, true},
        {"nuova", Risposta::No, true, false},        {"nuova", Risposta::Annulla, false, false},
        {"chiudi", Risposta::Si, true, true},        {"chiudi", Risposta::No, true, false},
        {"chiudi", Risposta::Annulla, false, false}, {"richiamo", Risposta::Si, true, true},
        {"richiamo", Risposta::No, true, false},     {"richiamo", Risposta::Annulla, false, false},
    };
    // Row names index this array by the Risposta value, so it assumes the enum's values 0 to 3 run
    // Ok, Annulla, Si, No.
    const char *nomi[] = {"Ok", "Annulla", "Si", "No"};
    for (const auto &c : casi)
        QTest::addRow("%s, %s", c.azione, nomi[int(c.risposta)])
            << QString::fromLatin1(c.azione) << int(c.risposta) << c.prosegue << c.salvata;
}

// An edit is never lost without a word: every way of leaving the record asks, and each answer does what it says.
void TestDVD::modificheNonSalvate() {
    QFETCH(QString, azione);
    QFETCH(int, risposta);
    QFETCH(bool, prosegue);
    QFETCH(bool, salvata);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 3);
    // From the blank form, the first click shows record 1 and the second shows record 2.
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("2"));
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Cambiato"));
    // The single queued reply answers the save question.
    amb.risposte = {Risposta(risposta)};
    if (azione == "avanti") {
        controllo<PulsanteFigura>(w, "cmdAvanti")->click();
    } else if (azione == "nuova") {
        controllo<PulsanteFigura>(w, "cmdNuovo")->click();
    } else if (azione == "chiudi") {
        controllo<PulsanteFigura>(w, "cmdEsci")->click();
    } else {
        // For a recall, Modali handles the search window opened by cmdTrova: it searches, picks
        // the third row and confirms with Return.
        Modali modali([](FinestraBase *f) {
            QTest::mouseClick(controllo<QAbstractButton>(f, "btnCerca"), Qt::LeftButton);
            auto *elenco = controllo<QListView>(f, "lstRecords");
            elenco->setCurrentIndex(elenco->model()->index(2, 0)); // "Film 3"
            QTest::keyClick(elenco, Qt::Key_Return);
        });
        controllo<PulsanteFigura>(w, "cmdTrova")->click();
    }
    const Messaggio domanda{TipoMessaggio::Conferma, PulsantiMessaggio::SiNoAnnulla,
                            QStringLiteral("Salvare le modifiche alla scheda corrente?")};
    // The save question always comes first. A save then adds its own confirmation, which gives 2
    // messages instead of 1.
    QCOMPARE(amb.messaggi().value(0), domanda);
    QCOMPARE(amb.messaggi().size(), salvata ? 2 : 1); // a save confirms itself
    // A separate archive object reads the file, so the check sees what was written, not what the
    // window holds.
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), salvata ? QStringLiteral("Cambiato") : QStringLiteral("Film 2"));
    // With Annulla, the edit, the position and the window all stay.
    if (!prosegue) {
        QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Cambiato"));
        QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("2"));
        QVERIFY(w->isVisible());
    } else if (azione == "chiudi") {
        QVERIFY(!w->isVisible());
    } else {
        // Going ahead moved to another record or to the blank form, so the edited text is no
        // longer in the field.
        QVERIFY(controllo<QLineEdit>(w, "txtTitolo")->text() != QStringLiteral("Cambiato"));
    }
    QCOMPARE(amb.inattese, 0);
}

// Unchanged fields never ask, whatever the path.
void TestDVD::senzaModificheNessunaDomanda() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 3);
    // The clicks pass through records and a blank form with nothing typed. The last click shows
    // record 1, whose title the edit below restores.
    for (const char *pulsante : {"cmdPrimo", "cmdAvanti", "cmdUltimo", "cmdIndietro", "cmdNuovo", "cmdPrimo"})
        controllo<PulsanteFigura>(w, pulsante)->click();
    // A field touched and put back is unchanged.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Altro"));
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Film 1"));
    // Closing with text equal to the stored title must close at once, with no question.
    controllo<PulsanteFigura>(w, "cmdEsci")->click();
    QVERIFY(!w->isVisible());
    QVERIFY(amb.messaggi().isEmpty());
}

void TestDVD::salvaNuovoInVuoto() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // The title has spaces at both ends. The store keeps "La dolce vita", 13 characters, with no
    // padding in its raw bytes.
    digita(controllo<QLineEdit>(w, "txtTitolo"), QStringLiteral("  La dolce vita  "));
    // The focus moves to the director field before typing into it, so the keys reach that field.
    controllo<QLineEdit>(w, "txtRegista")->setFocus();
    digita(controllo<QLineEdit>(w, "txtRegista"), QStringLiteral("Federico Fellini"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kInserita)});
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("1"));
    // One record written into an empty file gives 3816 bytes.
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(3816));
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    const SchedaDVD s = a.subLeggiScheda(1);
    QCOMPARE(s.campo(Campo::Titolo), QStringLiteral("La dolce vita"));
    QCOMPARE(int(s.grezzo(Campo::Titolo).size()), 13);
    QCOMPARE(s.campo(Campo::Regista), QStringLiteral("Federico Fellini"));
    // The poster file follows the save; with no picture loaded it holds the placeholder.
    const QImage foto =
        Figura::leggi(QDir(Percorsi::cartellaFoto()).filePath(QStringLiteral("Film_Foto_1.jpg"))).intera();
    // The poster is named after the collection and the position. 307x409 is also the size of the
    // placeholder that imgBianco holds.
    QCOMPARE(foto.size(), QSize(307, 409));
}

void TestDVD::salvaInCodaERiscrive() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 7);
    // With 7 records and the blank form, the first save appends at position 8.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Nuovo"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Qualcuno"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("8"));
    // Saving again while at 8 overwrites record 8 in place. The file stays 8 records long and
    // record 7 is untouched.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Nuovo, corretto"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{informa(kInserita), informa(kModificata)}));
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("8"));
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(8 * 3816));
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    QCOMPARE(a.subLeggiScheda(8).campo(Campo::Titolo), QStringLiteral("Nuovo, corretto"));
    QCOMPARE(a.subLeggiScheda(7).campo(Campo::Titolo), QStringLiteral("Film 7"));
}

void TestDVD::controlliPrimaDelSalvataggio_data() {
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("regista");
    QTest::addColumn<QString>("atteso");
    QTest::addColumn<QString>("fuoco");
    // A blank field, or one of spaces or a tab only, counts as missing. With both fields missing,
    // the title is reported first and gets the focus.
    QTest::newRow("titolo di spazi") << "   "
                                     << "Fellini" << kSenzaTitolo << "txtTitolo";
    QTest::newRow("regista vuoto") << "Amarcord"
                                   << "" << kSenzaRegista << "txtRegista";
    QTest::newRow("regista di spazi") << "Amarcord"
                                      << "\t  " << kSenzaRegista << "txtRegista";
    QTest::newRow("entrambi vuoti") << ""
                                    << "" << kSenzaTitolo << "txtTitolo";
}

void TestDVD::controlliPrimaDelSalvataggio() {
    QFETCH(QString, titolo);
    QFETCH(QString, regista);
    QFETCH(QString, atteso);
    QFETCH(QString, fuoco);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    controllo<QLineEdit>(w, "txtTitolo")->setText(titolo);
    controllo<QLineEdit>(w, "txtRegista")->setText(regista);
    // The focus starts elsewhere, so the test proves that the failed check moves it to the missing
    // field.
    campo(w, "txtCast")->setFocus();
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(atteso)});
    QCOMPARE(QApplication::focusWidget()->objectName(), fuoco);
    // Nothing was saved: the position is empty and the file is still one record long.
    QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(3816));
}

void TestDVD::regoleDelTesto() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // Typing stops at the capacity; text set by other windows is cut by the store rule.
    controllo<QLineEdit>(w, "txtTitolo")->setFocus();
    // Of 130 typed characters, the title keeps 120.
    digita(controllo<QLineEdit>(w, "txtTitolo"), QString(130, u'x'));
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text().size(), 120);
    for (const CampoAtteso &c : kAttesi)
        QCOMPARE(campo(w, c.nome)->maxLength(), c.capacita);
    // Both ends are trimmed, the tab included, while the double space inside stays.
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("  Vittorio  De Sica \t"));
    campo(w, "txtAnno")->setText(QStringLiteral(" 1948 "));
    // Accented letters that the store's code page has are kept as one byte each, as the raw bytes
    // read back below show.
    campo(w, "txtNazione")->setText(QStringLiteral("Città è più"));
    TestiAllegati allegati;
    // This text bypasses any field limit, so only the store's cut to 250 characters applies.
    allegati[4] = QString(300, u'd'); // Desc02
    w->impostaAllegati(allegati);
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kInserita)});
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    const SchedaDVD s = a.subLeggiScheda(1);
    QCOMPARE(s.campo(Campo::Regista), QStringLiteral("Vittorio  De Sica"));
    QCOMPARE(s.grezzo(Campo::Anno), QByteArrayView("1948"));
    QCOMPARE(s.grezzo(Campo::Nazione), QByteArrayView("Citt\xe0 \xe8 pi\xf9"));
    QCOMPARE(s.campo(Campo::Desc02).size(), 250);
}

void TestDVD::duplica() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 5);
    // Duplicating record 5 keeps its fields but not its position or first attachment, and it puts
    // the focus on the title. The file does not grow until a save.
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    controllo<PulsanteFigura>(w, "cmdDuplica")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kDuplicata)});
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Film 5"));
    QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
    QVERIFY(controllo<QLabel>(w, "lblFile01")->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(5 * 3816));
    // The save appends the copy as record 6, while record 5 keeps its attachment.
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), (QList<Messaggio>{informa(kDuplicata), informa(kInserita)}));
    QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("6"));
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    QCOMPARE(a.subLeggiScheda(6).campo(Campo::Titolo), QStringLiteral("Film 5"));
    QVERIFY(a.subLeggiScheda(6).campo(Campo::File01).isEmpty());
    QCOMPARE(a.subLeggiScheda(5).campo(Campo::File01), QStringLiteral("allegato5.pdf"));
}

void TestDVD::duplicaSenzaPosizione() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Bozza"));
    // The second attachment entry shows in lblFile02. Both it and the typed title must survive the
    // refusal to duplicate a form with no position.
    w->impostaAllegati({QString(), QStringLiteral("x.pdf")});
    controllo<PulsanteFigura>(w, "cmdDuplica")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(kNonDuplicabile)});
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Bozza"));
    QCOMPARE(controllo<QLabel>(w, "lblFile02")->text(), QStringLiteral("x.pdf"));
}

// Letters the code page lacks are stored in their nearest form, and the person is told which fields changed.
void TestDVD::lettereFuoriCodice() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // Regista and Note hold letters outside the code page. Cast and Nazione hold only letters it
    // has, the dash, curly quotes and euro sign included, so they are left out of the warning.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Tre colori: Film rosso"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Krzysztof Kieślowski"));
    controllo<QLineEdit>(w, "txtCast")->setText(QStringLiteral("Irène Jacob, Jean-Louis Trintignant"));
    controllo<QLineEdit>(w, "txtNazione")->setText(QStringLiteral("Polonia – Francia “Svizzera” €"));
    controllo<QLineEdit>(w, "txtNote")->setText(QStringLiteral("Jiří Menzel, Łódź"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // The warning names only the changed fields and comes before the save's confirmation.
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{avviso(QStringLiteral("Attenzione: alcune lettere non possono essere conservate in "
                                                     "archivio e sono state sostituite con la forma più vicina (per "
                                                     "esempio ś con s) nei campi: Regista, Note.")),
                               informa(kInserita)}));
    // The field itself now shows the replaced form, matching what was stored.
    QCOMPARE(controllo<QLineEdit>(w, "txtRegista")->text(), QStringLiteral("Krzysztof Kieslowski"));
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    const SchedaDVD s = a.subLeggiScheda(1);
    QCOMPARE(s.campo(Campo::Regista), QStringLiteral("Krzysztof Kieslowski"));
    // Letters the page lacks lose their marks (ř to r, Ł to L, ź to z), while í and ó, which it
    // has, stay.
    QCOMPARE(s.campo(Campo::Note), QStringLiteral("Jirí Menzel, Lódz"));
    QCOMPARE(s.campo(Campo::Cast), QStringLiteral("Irène Jacob, Jean-Louis Trintignant"));
    QCOMPARE(s.campo(Campo::Nazione), QStringLiteral("Polonia – Francia “Svizzera” €"));
}

// The position is read out with the count; the count shows beside it; the poster is named after its film.
void TestDVD::posizioneAccessibile() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 12);
    auto *posizione = controllo<QLabel>(w, "lblPosizione");
    QCOMPARE(controllo<QLabel>(w, "lblTotale")->text(), QStringLiteral("di 12"));
    // Ultimo then Indietro lands on position 11 of 12.
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    controllo<PulsanteFigura>(w, "cmdIndietro")->click();
    QCOMPARE(posizione->accessibleName(), QStringLiteral("Posizione 11 di 12"));
    // The accessibility interface reports the same name, so assistive technology reads the
    // position and the count together.
    QCOMPARE(QAccessible::queryAccessibleInterface(posizione)->text(QAccessible::Name),
             QStringLiteral("Posizione 11 di 12"));
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->accessibleName(), QStringLiteral("Locandina: Film 11"));
    QAccessibleInterface *locandina = QAccessible::queryAccessibleInterface(controllo<VistaLocandina>(w, "imgFoto"));
    QCOMPARE(locandina->role(), QAccessible::Graphic);
    QCOMPARE(locandina->text(QAccessible::Name), QStringLiteral("Locandina: Film 11"));
    // The blank form has no film, so the poster's name has no title.
    controllo<PulsanteFigura>(w, "cmdNuovo")->click();
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->accessibleName(), QStringLiteral("Locandina"));
    // After a save the focus is on a control a person can see.
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Nuovo"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Regista"));
    controllo<QLineEdit>(w, "txtCast")->setFocus();
    // The save shows a message but must not move the focus. The count follows to 13.
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtCast"));
    QCOMPARE(posizione->accessibleName(), QStringLiteral("Posizione 13 di 13"));
    QCOMPARE(controllo<QLabel>(w, "lblTotale")->text(), QStringLiteral("di 13"));
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kInserita)});
    // The window is a window to assistive technology, named by its caption.
    QAccessibleInterface *finestra = QAccessible::queryAccessibleInterface(w);
    QCOMPARE(finestra->role(), QAccessible::Window);
    QCOMPARE(finestra->text(QAccessible::Name), QStringLiteral("Cinarca 5.0 - Collezione DVD"));
}

// A field left shows its text from the beginning.
void TestDVD::campoLasciatoDalPrincipio() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    auto *lingue = controllo<QLineEdit>(w, "txtAltreLingue");
    lingue->setFocus();
    digita(lingue, QStringLiteral("Italiano, Francese, Tedesco, Spagnolo, Portoghese, Olandese, Svedese"));
    // The long text scrolls the field, leaving the cursor at its end.
    QVERIFY(lingue->cursorPosition() > 0);
    controllo<QLineEdit>(w, "txtCollana")->setFocus();
    // Leaving the field puts the cursor back at 0, so the start of the text is what shows.
    QCOMPARE(lingue->cursorPosition(), 0);
}

void TestDVD::salvataggioFallito_data() {
    QTest::addColumn<QString>("guasto");
    // The three ways the file becomes unreachable or stale between showing a record and saving it.
    QTest::newRow("cartella al posto del file") << "cartella";
    QTest::newRow("file accorciato da un altro programma") << "accorciato";
    QTest::newRow("cartella del programma sparita") << "sparita";
}

// A save that cannot reach the file keeps every field and the position, and writes nothing.
void TestDVD::salvataggioFallito() {
    QFETCH(QString, guasto);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 3);
    // Position 3, the last of three, is shown and then edited.
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Modificato"));
    QByteArray prima;
    if (guasto == "cartella") {
        // A directory with the file's name makes writing the record fail.
        QVERIFY(QFile::remove(percorsoFile()));
        QVERIFY(QDir().mkdir(percorsoFile()));
    } else if (guasto == "accorciato") {
        // Cutting the file to two records removes record 3, the one shown. prima keeps the bytes
        // left, to prove the failed save changed nothing.
        QVERIFY(QFile::resize(percorsoFile(), 2 * 3816));
        prima = leggiFile(percorsoFile());
    } else {
        // The window is bound to a path inside a folder that does not exist.
        w->apriCollezione(amb.cartella() + QStringLiteral("manca/Film.dvd"), QStringLiteral("Film"));
    }
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // Exactly one message: the failure comes with no confirmation.
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Modificato"));
    if (guasto == "accorciato") {
        // The record it showed is gone: nothing is written over whatever is there now, and the text stays, to be
        // saved as a new record.
        QCOMPARE(amb.messaggi().first().tipo, TipoMessaggio::Errore);
        QVERIFY2(amb.messaggi().first().testo.startsWith(
                     QStringLiteral("La scheda 3 è stata cambiata o eliminata da un altro programma")),
                 qPrintable(amb.messaggi().first().testo));
        QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QString());
    } else {
        // The directory and the missing folder both give the access error and keep position 3.
        QCOMPARE(amb.messaggi().first(), errore(kAccesso));
        QCOMPARE(controllo<QLabel>(w, "lblPosizione")->text(), QStringLiteral("3"));
    }
    if (guasto == "accorciato")
        QCOMPARE(leggiFile(percorsoFile()), prima);
    // In every case no poster for record 3 was written.
    QVERIFY(!QFileInfo::exists(QDir(Percorsi::cartellaFoto()).filePath(QStringLiteral("Film_Foto_3.jpg"))));
}

void TestDVD::collezioneOccupata() {
    Ambiente amb;
    ArchivioDVD::impostaAttesaBlocco(std::chrono::milliseconds(200)); // cleanup() puts it back
    TfrmDVD *w = apri(amb, 1);
    // The test holds the collection's lock file, so the save's wait for it times out after 200 ms.
    QLockFile blocco(ArchivioDVD::percorsoBlocco(percorsoFile()));
    QVERIFY(blocco.tryLock(0));
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Nuovo"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Regista"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    // The lock is released only after the click, so the save found it held throughout.
    blocco.unlock();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{errore(QString::fromUtf8(kMessaggioOccupato))});
    // Nothing was saved: the position is empty and the file is still one record long.
    QVERIFY(controllo<QLabel>(w, "lblPosizione")->text().isEmpty());
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(3816));
}

// A poster that cannot be written does not undo the save: the confirmation comes, then the reason.
void TestDVD::fotoNonScritta() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // A directory at the poster's file path stops the JPEG from being written.
    QVERIFY(QDir().mkpath(QDir(Percorsi::cartellaFoto()).filePath(QStringLiteral("Film_Foto_1.jpg"))));
    QImage foto(40, 60, QImage::Format_RGB32);
    foto.fill(Qt::red);
    controllo<VistaLocandina>(w, "imgFoto")->setFoto(foto);
    controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("Titolo"));
    controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("Regista"));
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi().size(), 2);
    QCOMPARE(amb.messaggi()[0], informa(kInserita));
    QCOMPARE(amb.messaggi()[1].tipo, TipoMessaggio::Errore);
    QVERIFY(amb.messaggi()[1].testo.startsWith(QStringLiteral("Attenzione: non è stato possibile salvare la foto")));
    // The record stays saved (the file is one record long) and the window keeps the picture it
    // had.
    QCOMPARE(controllo<VistaLocandina>(w, "imgFoto")->foto(), foto);
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(3816));
}

void TestDVD::anelloInvio_data() {
    QTest::addColumn<int>("tasto");
    QTest::addColumn<int>("modificatori");
    // Return and keypad Enter, plain or with Shift or Ctrl+Alt, must all move on the same way.
    QTest::newRow("Invio") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Invio del tastierino") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Maiusc+Invio") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Alt+Invio") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::AltModifier);
}

void TestDVD::anelloInvio() {
    QFETCH(int, tasto);
    QFETCH(int, modificatori);
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    QStringList visitati;
    // Twenty presses starting at the title visit each field once and come back to it.
    for (int i = 0; i < 20; ++i) {
        QWidget *f = QApplication::focusWidget();
        visitati.append(f->objectName());
        QTest::keyClick(f, Qt::Key(tasto), Qt::KeyboardModifiers(modificatori));
    }
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
    QStringList attesi;
    // The expected order follows prossimo from txtTitolo (Titolo, Regista, Nazione, Anno and so
    // on) until there are 20 names.
    for (const char *nome = "txtTitolo"; attesi.size() < 20;) {
        attesi.append(QString::fromLatin1(nome));
        nome = std::find_if(std::begin(kAttesi), std::end(kAttesi), [&](const CampoAtteso &c) {
                   return qstrcmp(c.nome, nome) == 0;
               })->prossimo;
    }
    QCOMPARE(visitati, attesi);
    // Enter changed no text, saved nothing and pressed nothing.
    QCOMPARE(controllo<QLineEdit>(w, "txtTitolo")->text(), QStringLiteral("Film 1"));
    QCOMPARE(campo(w, "txtNote")->text(), QStringLiteral("Nota 1"));
    QVERIFY(amb.messaggi().isEmpty());
}

void TestDVD::aspettoCampi() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // colore samples 3 pixels in from the right edge at mid height, the fill behind any text.
    // bordo samples the middle pixel of the top edge.
    auto colore = [](QWidget *e) { return e->grab().toImage().pixelColor(e->width() - 3, e->height() / 2); };
    auto bordo = [](QWidget *e) { return e->grab().toImage().pixelColor(e->width() / 2, 0); };
    QLineEdit *cast = campo(w, "txtCast");
    cast->setFocus();
    // The focused field is yellow and the others are F0F8FF. The border is 87CEEB either way.
    QCOMPARE(colore(cast), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(colore(controllo<QLineEdit>(w, "txtTitolo")), QColor(0xF0, 0xF8, 0xFF));
    QCOMPARE(bordo(cast), QColor(0x87, 0xCE, 0xEB));
    QCOMPARE(bordo(controllo<QLineEdit>(w, "txtTitolo")), QColor(0x87, 0xCE, 0xEB));
    // A failed save that puts the focus back shows that field yellow.
    controllo<PulsanteFigura>(w, "cmdSalva")->click();
    QCOMPARE(amb.messaggi(), QList<Messaggio>{avviso(kSenzaTitolo)});
    QCOMPARE(colore(controllo<QLineEdit>(w, "txtTitolo")), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(colore(cast), QColor(0xF0, 0xF8, 0xFF));
}

void TestDVD::salvaConCtrlSEliminaConIlPulsante() {
    // Ctrl+S saves as "Salva" does, from inside a field; the bin beside the title deletes the film shown, after
    // the same question as Ctrl+Canc.
    Ambiente amb;
    TfrmDVD *w = apri(amb, 2);
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    // Keyboard shortcuts reach only the active window, so the window is activated first.
    QApplication::setActiveWindow(w);
    QLineEdit *titolo = controllo<QLineEdit>(w, "txtTitolo");
    titolo->setFocus();
    titolo->setText(QStringLiteral("Film uno"));
    QTest::keyClick(titolo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(amb.messaggi(), QList<Messaggio>{informa(kModificata)});
    amb.messaggi().clear();
    ArchivioDVD a;
    // This reader is closed again before the deletion, so during it only the window has the file
    // open.
    a.apriInLettura(percorsoFile());
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::Titolo), QStringLiteral("Film uno"));
    a.subChiudiArchivio();

    auto *elimina = controllo<PulsanteFigura>(w, "btnEliminaScheda");
    QCOMPARE(elimina->accessibleName(), QStringLiteral("Elimina scheda"));
    QVERIFY(elimina->suggerimento().contains(QStringLiteral("Ctrl+Canc")));
    amb.risposte = {Risposta::Si};
    // One Si reply answers the yes/no question, which names the film shown.
    elimina->click();
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNo);
    QVERIFY(amb.messaggi()[0].testo.contains(QStringLiteral("Film uno")));
    amb.messaggi().clear();
    // One record is left, and record 2 has moved to position 1.
    a.apriInLettura(percorsoFile());
    QCOMPARE(a.subContaSchede(), 1);
    QCOMPARE(a.subLeggiScheda(1).campo(Campo::Titolo), QStringLiteral("Film 2"));
}

void TestDVD::escNonChiudeLaScheda() {
    // The record window is a main window: Escape in a field leaves it open (secondary windows close).
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    // Activated so the Escape key goes through the window's normal key handling.
    QApplication::setActiveWindow(w);
    QTest::keyClick(controllo<QLineEdit>(w, "txtTitolo"), Qt::Key_Escape);
    QVERIFY(w->isVisible());
}

void TestDVD::posizioneASetteCifre() {
    // A million records (a sparse file: the records past the first are empty ones): the last position and the
    // count show whole in their places, in a smaller font only where they must.
    Ambiente amb;
    TfrmDVD *w = apri(amb, 1);
    auto *posizione = controllo<EtichettaAdattata>(w, "lblPosizione");
    auto *totale = controllo<EtichettaAdattata>(w, "lblTotale");
    controllo<PulsanteFigura>(w, "cmdPrimo")->click();
    // With one digit the normal font already fits, so the fitted font equals it.
    QCOMPARE(posizione->carattereAdatto(), posizione->font());
    {
        // The QFile lives in its own block, so it is closed before the window reads the enlarged
        // file.
        QFile f(percorsoFile());
        QVERIFY(f.resize(qint64(1'000'000) * kDimensioneScheda));
    }
    controllo<PulsanteFigura>(w, "cmdUltimo")->click();
    QCOMPARE(posizione->text(), QStringLiteral("1000000"));
    QCOMPARE(totale->text(), QStringLiteral("di 1000000"));
    // Each label's fitted font must make its text fit the content width and stay at 5 points or
    // more.
    for (EtichettaAdattata *l : {posizione, totale}) {
        const QFont f = l->carattereAdatto();
        QVERIFY2(QFontMetricsF(f).horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(l->text()));
        QVERIFY(f.pointSizeF() >= 5);
    }
    // The seven-digit position is the case that forces the smaller font.
    QVERIFY(posizione->carattereAdatto().pointSizeF() < posizione->font().pointSizeF());
    // Nothing beside it is covered: the label keeps its place between the two buttons.
    QVERIFY(posizione->geometry().right() < controllo<PulsanteFigura>(w, "cmdAvanti")->geometry().left());
    QVERIFY(posizione->geometry().left() >= controllo<PulsanteFigura>(w, "cmdIndietro")->geometry().right());
}

void TestDVD::barraDiStato() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // The status bar's text on the blank form.
    QCOMPARE(controllo<QLabel>(w, "panInfo")->text(), QStringLiteral("Pronto per archiviare una nuova scheda..."));
    const QList<PulsanteFigura *> pulsanti = w->findChildren<PulsanteFigura *>();
    // The 19 of the layout, the list's, the film data's and the deletion's.
    QCOMPARE(pulsanti.size(), 22);
    for (PulsanteFigura *b : pulsanti) {
        QVERIFY2(!b->suggerimento().isEmpty(), qPrintable(b->objectName()));
        // Two moves to different points make the pointer move inside the button before panInfo is
        // read.
        QTest::mouseMove(b, QPoint(5, 5));
        QTest::mouseMove(b, QPoint(6, 6));
        QCOMPARE(controllo<QLabel>(w, "panInfo")->text(), b->suggerimento());
        // Each button shows a pointing hand.
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(controllo<PulsanteFigura>(w, "cmdSalva")->suggerimento(), QStringLiteral("Salva la scheda in archivio."));
    // Edits and labels leave the text; the background empties it.
    QTest::mouseMove(controllo<PulsanteFigura>(w, "cmdSalva"), QPoint(5, 5));
    QTest::mouseMove(controllo<PulsanteFigura>(w, "cmdSalva"), QPoint(6, 6));
    QTest::mouseMove(controllo<QLineEdit>(w, "txtTitolo"), QPoint(10, 10));
    QTest::mouseMove(controllo<QLabel>(w, "lblNome"), QPoint(10, 10));
    QCOMPARE(controllo<QLabel>(w, "panInfo")->text(), QStringLiteral("Salva la scheda in archivio."));
    // For each background, the status bar is first filled from Salva, so an empty panInfo proves
    // the background itself cleared it.
    for (const char *sfondo : {"shpFoto", "shpSfondo", "shpNuovo", "imgFoto"}) {
        QTest::mouseMove(controllo<PulsanteFigura>(w, "cmdSalva"), QPoint(5, 5));
        QTest::mouseMove(controllo<PulsanteFigura>(w, "cmdSalva"), QPoint(6, 6));
        QWidget *s = w->findChild<QWidget *>(QString::fromLatin1(sfondo));
        // The move goes to the container at the background's top-left corner, 2 pixels inside.
        QTest::mouseMove(w->panContainer(), s->geometry().topLeft() + QPoint(2, 2));
        QVERIFY2(controllo<QLabel>(w, "panInfo")->text().isEmpty(), sfondo);
    }
}

// Every field of the table is present once, at its row and width, captioned and named for screen readers.
void TestDVD::campiDallaTabella() {
    Ambiente amb;
    TfrmDVD *w = apri(amb, 0);
    // Exactly 20 line edits, so there is none beyond the table.
    QCOMPARE(w->panContainer()->findChildren<QLineEdit *>().size(), 20);
    for (const CampoAtteso &c : kAttesi) {
        QLineEdit *e = campo(w, c.nome);
        // Every field is 22 pixels high.
        QCOMPARE(e->geometry(), QRect(c.x, c.y, c.larghezza, 22));
        const QString didascalia = QString::fromUtf8(c.didascalia);
        if (didascalia.isEmpty()) {
            // Note has no caption label, so its accessible name is checked directly.
            QCOMPARE(e->accessibleName(), QStringLiteral("Note"));
            continue;
        }
        // The caption sits right above its field and names it for screen readers.
        QList<QLabel *> etichette = w->panContainer()->findChildren<QLabel *>();
        // Only labels whose buddy is this field remain, and there must be exactly one.
        etichette.removeIf([e](const QLabel *l) { return l->buddy() != e; });
        QCOMPARE(etichette.size(), 1);
        QCOMPARE(etichette[0]->text(), didascalia);
        QCOMPARE(etichette[0]->geometry(), QRect(c.x, c.y - 18, c.larghezza, 18));
        // The accessible name is the caption without its final colon: "Titolo DVD:" gives "Titolo
        // DVD".
        QCOMPARE(e->accessibleName(), didascalia.chopped(1));
    }
    // These hold attachment data or the placeholder and must never show.
    for (const char *nascosto :
         {"lblFile01", "lblFile02", "lblFile03", "lblDesc01", "lblDesc02", "lblDesc03", "lblFile", "imgBianco"})
        QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(nascosto))->isHidden(), nascosto);
    // The placeholder poster is 307x409, the size the poster takes in the record window.
    QCOMPARE(controllo<VistaLocandina>(w, "imgBianco")->foto().size(), QSize(307, 409));
}

QTEST_MAIN(TestDVD)
#include "tst_dvd.moc"
