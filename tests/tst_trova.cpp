/*
 * Qt Test suite for the DVD search window, driven through the record window the way a user would.
 * Each test builds an Ambiente and opens the record window on collection "Film" holding the six
 * kFilm records, numbered from 1 in array order. conTrova then presses the record window's search
 * button and runs a driver lambda while the modal search window is shown. Drivers type filters,
 * press Cerca, step through results with Trova, and recall a record by double click or key.
 * Afterwards the test checks the record window's fields and position and the messages Ambiente
 * collected. Some tests change, cut or remove the collection file between or before these steps.
 */
#include "Figura.h"
#include "Supporto.h"

#include "Archivio.h"
#include "Locandina.h"
#include "Ricerca.h"
#include "TrovaDVD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Expected text of the message raised when the collection cannot be reached; ricercaFallita
// compares it in full inside a Semplice/Ok message.
const QString kAccesso = QStringLiteral(
    "Attenzione: il sistema non permette di accedere all'archivio.\n\r\n\rAccertarsi di possedere i privilegi di "
    "scrittura nella cartella di installazione del programma.");
// Expected text when Trova is pressed on a result list with no lines (trovaSuListaVuota).
const QString kListaVuota = QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce.");
// Expected text after saving a recalled record; richiamoPoiSalva expects it as an Informazione
// message with OkAnnulla buttons.
const QString kModificata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");

// Builds an expected message of the plain kind with only an Ok button, so tests can compare whole
// Messaggio lists from amb.messaggi().
Messaggio semplice(const QString &t) {
    return {TipoMessaggio::Semplice, PulsantiMessaggio::Ok, t};
}

// One sample film as UTF-8 C strings. An empty string here leaves the field blank only until
// scheda fills it with a numbered placeholder.
struct Film {
    const char *titolo, *regista, *protagonista, *anno, *note;
};

// In file order. Sorted, the list reads: Amarcord, Il sorpasso, Il sorpasso, La dolce vita, Otto e mezzo,
// Roma città aperta. The two "Il sorpasso" give the same line; their notes tell them apart.
const Film kFilm[] = {
    {"Il sorpasso", "Dino Risi", "Vittorio Gassman", "1962", "prima copia"},
    {"La dolce vita", "Federico Fellini", "Marcello Mastroianni", "1960", "Roma"},
    {"Amarcord", "Federico Fellini", "", "1973", "Rimini"},
    {"Otto e mezzo", "Federico Fellini", "Marcello Mastroianni", "1963", ""},
    {"Il sorpasso", "Dino Risi", "Vittorio Gassman", "1962", "seconda copia"},
    {"Roma città aperta", "Roberto Rossellini", "Anna Magnani", "1945", ""},
};

// Builds record n from a film. The five given fields are set first; each field still empty then
// gets its name from kCampi followed by n. For example, record 1 gets Giudizio "Giudizio 1", which
// richiamoPoiSalva and richiamoSuFileCambiato use to tell which record was loaded.
SchedaDVD scheda(const Film &f, int n) {
    SchedaDVD s;
    s.setCampo(Campo::Titolo, QString::fromUtf8(f.titolo));
    s.setCampo(Campo::Regista, QString::fromUtf8(f.regista));
    s.setCampo(Campo::Protagonista, QString::fromUtf8(f.protagonista));
    s.setCampo(Campo::Anno, QString::fromUtf8(f.anno));
    s.setCampo(Campo::Note, QString::fromUtf8(f.note));
    // Every other field holds something of its own, so a recall shows all of them.
    for (int c = 0; c < kNumeroCampi; ++c)
        if (s.grezzo(campoN(c)).isEmpty())
            s.setCampo(
                campoN(c),
                QStringLiteral("%1 %2").arg(QString::fromLatin1(kCampi[c].nome.data(), kCampi[c].nome.size())).arg(n));
    return s;
}

// Path of the "Film" collection file as Percorsi computes it; tests resize, remove or replace this
// file to simulate a changed collection.
QString percorsoFile() {
    return Percorsi::percorsoCollezione(QStringLiteral("Film"));
}

// The record window bound to collection "Film" holding the films, shown as the open window shows it.
TfrmDVD *apri(Ambiente &amb, bool conFilm = true) {
    // Record i+1 is built from kFilm[i], so record position n always maps back to kFilm[n-1]; with
    // conFilm false the collection opens empty.
    QList<SchedaDVD> schede;
    if (conFilm)
        for (int i = 0; i < int(std::size(kFilm)); ++i)
            schede.append(scheda(kFilm[i], i + 1));
    return apriFilm(amb, schede);
}

// Opens the search window from the record window's button and hands it to the driver while it is shown.
void conTrova(TfrmDVD *dvd, const std::function<void(TfrmTrovaDVD *)> &pilota) {
    // Counts the windows shown modally during the click; exactly one search window must appear.
    int volte = 0;
    {
        // The braces limit Modali to the click below, so the count is checked only after that
        // scope ends.
        Modali modali([&](FinestraBase *f) {
            ++volte;
            auto *w = qobject_cast<TfrmTrovaDVD *>(f);
            // A failed QVERIFY returns only from this lambda, which skips the driver but leaves
            // volte counted, so the outer QCOMPARE still runs.
            QVERIFY(w);
            // Makes the search window active, so focus checks through QApplication::focusWidget
            // see its widgets rather than the record window's.
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            pilota(w);
        });
        // The driver runs inside this click, while the search window is modal; checks after
        // conTrova therefore see the state left once the window closed.
        QTest::mouseClick(controllo<PulsanteFigura>(dvd, "cmdTrova"), Qt::LeftButton);
    }
    QCOMPARE(volte, 1);
}

// Presses Cerca with a real mouse click, so both press and release events arrive;
// attesaAllaPressione relies on the two being separate.
void cerca(TfrmTrovaDVD *w) {
    QTest::mouseClick(controllo<QAbstractButton>(w, "btnCerca"), Qt::LeftButton);
}

// Each result line starts with the title, padded; keeping the first 55 characters and trimming
// yields just the title, so the two "Il sorpasso" records give two equal entries.
QStringList titoli(const TfrmTrovaDVD *w) {
    QStringList t;
    for (const QString &r : w->righe())
        t.append(r.left(55).trimmed());
    return t;
}

// Returns the row of the first selected index, or -1 when nothing is selected; trova and
// richiamoDaTastiera use -1 as "no selection".
int selezionata(const TfrmTrovaDVD *w) {
    const QModelIndexList s = controllo<QListView>(w, "lstRecords")->selectionModel()->selectedIndexes();
    return s.isEmpty() ? -1 : s.first().row();
}

// Mouse events for list items go to the viewport, so the click lands on the centre of the row's
// visual rectangle there.
void clicRiga(TfrmTrovaDVD *w, int riga) {
    const QRect r = controllo<QListView>(w, "lstRecords")
                        ->visualRect(controllo<QListView>(w, "lstRecords")->model()->index(riga, 0));
    QTest::mouseClick(controllo<QListView>(w, "lstRecords")->viewport(), Qt::LeftButton, {}, r.center());
}

// Double-clicks row riga; a negative riga clicks in the empty area instead, which richiamo uses to
// check that nothing is recalled.
void doppioClic(TfrmTrovaDVD *w, int riga) {
    QPoint dove;
    if (riga >= 0) {
        dove = controllo<QListView>(w, "lstRecords")
                   ->visualRect(controllo<QListView>(w, "lstRecords")->model()->index(riga, 0))
                   .center();
    } else {
        // Below the last line.
        dove = QPoint(20, controllo<QListView>(w, "lstRecords")->viewport()->height() - 5);
    }
    QTest::mouseDClick(controllo<QListView>(w, "lstRecords")->viewport(), Qt::LeftButton, {}, dove);
}
} // namespace

// Qt Test runs each private slot as a test, feeding each name_data slot's rows to the slot of the
// same name.
class TestTrova final : public QObject {
    Q_OBJECT
private slots:
    void apertura();
    void richiamoDaTastiera_data();
    void richiamoDaTastiera();
    void nuovaRicerca();
    void tabellaFiltri_data();
    void tabellaFiltri();
    void anelloInvio();
    void testiEsatti_data();
    void testiEsatti();
    void attesaAllaPressione();
    void ricerca_data();
    void ricerca();
    void trova_data();
    void trova();
    void trovaSuListaVuota();
    void ultimoTestoSvuotatoAllApertura();
    void richiamo_data();
    void richiamo();
    void richiamoPoiSalva();
    void richiamoSuFileCambiato_data();
    void richiamoSuFileCambiato();
    void ricercaFallita_data();
    void ricercaFallita();
};

// Checks the search window as first shown: parent and application-wide modality, filter panel
// visible, results panel and waiting text hidden, an empty list and focus on txtTitolo.
void TestTrova::apertura() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        QCOMPARE(w->parentWidget(), dvd);
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QCOMPARE(controllo<QLabel>(w, "lblMemory")->text(), QStringLiteral("dvd"));
        QVERIFY(controllo<QWidget>(w, "panAvvio")->isVisible());
        QVERIFY(!w->panContainer()->isVisible());
        QVERIFY(!controllo<QLabel>(w, "lblAttendere")->isVisible());
        QCOMPARE(controllo<QListView>(w, "lstRecords")->model()->rowCount(), 0);
        QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
        // Both panels of one size, centred, on each other.
        QCOMPARE(controllo<QWidget>(w, "panAvvio")->geometry(), w->panContainer()->geometry());
        // Fixed pixel sizes of the panels and controls; any layout change must update these values
        // together.
        QCOMPARE(controllo<QWidget>(w, "panAvvio")->size(), QSize(833, 529));
        QCOMPARE(controllo<QWidget>(w, "panAvvio")->geometry().center(), w->rect().center());
        const struct {
            QWidget *w;
            QSize dimensione;
        } misure[] = {{controllo<QListView>(w, "lstRecords"), {801, 273}},
                      {controllo<QLineEdit>(w, "txtTrova"), {593, 22}},
                      {controllo<QAbstractButton>(w, "btnTrova"), {105, 30}},
                      {controllo<QAbstractButton>(w, "btnCerca"), {150, 30}},
                      {controllo<QAbstractButton>(w, "btnAnnulla"), {150, 30}},
                      {controllo<QAbstractButton>(w, "btnChiudi"), {150, 30}},
                      {controllo<QAbstractButton>(w, "btnStampa"), {150, 30}}};
        for (const auto &m : misure)
            QCOMPARE(m.w->size(), m.dimensione);
        // btnAnnulla carries the caption "Chiudi" (see testiEsatti); clicking it hides the window
        // and ends the modal run without raising any message.
        controllo<QAbstractButton>(w, "btnAnnulla")->click();
        QVERIFY(!w->isVisible());
    });
    QVERIFY(amb.messaggi().isEmpty());
}

// One row per filter edit: its objectName, its caption, its Campo stored as int so the column
// needs no registered metatype, its top-left corner and its highlight band. Edits sit in two
// columns at x 144 and 488, with rows 70 px apart starting at y 141; band numbers do not follow
// the table order.
void TestTrova::tabellaFiltri_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("didascalia");
    QTest::addColumn<int>("campo");
    QTest::addColumn<QPoint>("posto");
    QTest::addColumn<QString>("evidenza");
    const struct {
        const char *nome, *didascalia;
        Campo campo;
        int x, y;
        const char *evidenza;
    } righe[] = {
        {"txtTitolo", "Titolo DVD:", Campo::Titolo, 144, 141, "effCampo01"},
        {"txtRegista", "Regista:", Campo::Regista, 488, 141, "effCampo02"},
        {"txtGenere", "Genere:", Campo::Genere, 144, 211, "effCampo09"},
        {"txtAnno", "Anno produzione:", Campo::Anno, 488, 211, "effCampo10"},
        {"txtNazione", "Nazione:", Campo::Nazione, 144, 281, "effCampo05"},
        {"txtProtagonista", "Protagonista:", Campo::Protagonista, 488, 281, "effCampo06"},
        {"txtCast", "Cast:", Campo::Cast, 144, 351, "effCampo07"},
        {"txtEtichetta", "Codice su etichetta:", Campo::Etichetta, 488, 351, "effCampo08"},
        {"txtPremi", "Premi e riconoscimenti:", Campo::Premi, 144, 421, "effCampo03"},
        {"txtNote", "Note:", Campo::Note, 488, 421, "effCampo04"},
    };
    // The row name is the edit's objectName, so a failure names the filter directly.
    for (const auto &r : righe)
        QTest::newRow(r.nome) << QString::fromLatin1(r.nome) << QString::fromUtf8(r.didascalia) << int(r.campo)
                              << QPoint(r.x, r.y) << QString::fromLatin1(r.evidenza);
}

// Builds the window directly without showing it, so only construction-time layout, fonts, captions
// and z-order are checked here.
void TestTrova::tabellaFiltri() {
    QFETCH(QString, nome);
    QFETCH(QString, didascalia);
    QFETCH(int, campo);
    QFETCH(QPoint, posto);
    QFETCH(QString, evidenza);
    Ambiente amb;
    TfrmTrovaDVD w(amb.f().dvd(), percorsoFile());
    // findChild searches recursively, so the edit only has to lie somewhere under panAvvio.
    auto *e = controllo<QWidget>(&w, "panAvvio")->findChild<QLineEdit *>(nome);
    QVERIFY(e);
    QCOMPARE(e->geometry(), QRect(posto, QSize(320, 22)));
    QCOMPARE(e->font().family(), QStringLiteral("Verdana"));
    QVERIFY(e->font().bold());
    QCOMPARE(e->font().pointSize(), 12);
    QLabel *caption = nullptr;
    // The caption is found through its buddy rather than its name; if several labels named this
    // edit as buddy, the last one found would win.
    for (QLabel *l : controllo<QWidget>(&w, "panAvvio")->findChildren<QLabel *>())
        if (l->buddy() == e)
            caption = l;
    QVERIFY(caption);
    QCOMPARE(caption->text(), didascalia);
    // The caption must end above the edit's top edge, i.e. sit wholly above it.
    QVERIFY(caption->geometry().bottom() < e->y());
    auto *banda = controllo<QWidget>(&w, "panAvvio")->findChild<QWidget *>(evidenza);
    QVERIFY(banda);
    // The band grows the edit by 4 px on each side: txtTitolo at (144,141) and 320x22 gives a band
    // at (140,137) of 328x30.
    QCOMPARE(banda->geometry(), QRect(posto - QPoint(4, 4), QSize(328, 30)));
    QVERIFY(banda->isHidden());
    // Behind the edit.
    const QObjectList figli = controllo<QWidget>(&w, "panAvvio")->children();
    // Sibling order in children() is stacking order, so a band listed before its edit is painted
    // beneath it.
    QVERIFY(figli.indexOf(banda) < figli.indexOf(e));
    // The search tests the field of the table, in the same order.
    const int i = int(std::find_if(kFiltri.begin(), kFiltri.end(),
                                   [&](const DefinizioneFiltro &d) { return nome == QLatin1String(d.nome); }) -
                      kFiltri.begin());
    QCOMPARE(int(kFiltri[i].campo), campo);
    QCOMPARE(int(Ricerca::kCampiFiltro[i]), campo);
}

// Enter goes round the ten filters in table order, and only the field with the focus is highlighted.
void TestTrova::anelloInvio() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        QStringList visitati;
        // Each round records the focused edit, checks the bands, then alternates keys: even rounds
        // press Return, odd rounds the keypad Enter, so both keys must advance focus.
        for (int giro = 0; giro < 10; ++giro) {
            QWidget *f = QApplication::focusWidget();
            visitati.append(f->objectName());
            const QList<Banda *> bande = controllo<QWidget>(w, "panAvvio")->findChildren<Banda *>();
            QCOMPARE(bande.size(), 10);
            for (const Banda *b : bande)
                QCOMPARE(b->isVisible(), b->geometry().contains(f->geometry()));
            QTest::keyClick(f, giro % 2 ? Qt::Key_Enter : Qt::Key_Return);
        }
        // Ten presses across ten filters wrap focus back to the first edit.
        QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
        QCOMPARE(visitati, (QStringList{"txtTitolo", "txtRegista", "txtGenere", "txtAnno", "txtNazione",
                                        "txtProtagonista", "txtCast", "txtEtichetta", "txtPremi", "txtNote"}));
        // Enter searched nothing.
        QVERIFY(controllo<QWidget>(w, "panAvvio")->isVisible());
        // With every filter blank the search lists all records and puts focus on the find box.
        cerca(w);
        QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTrova"));
        controllo<QLineEdit>(w, "txtTrova")->setText(QStringLiteral("fellini"));
        // Return in the find box only moves focus to Trova; it does not search, so no line is
        // selected.
        QTest::keyClick(controllo<QLineEdit>(w, "txtTrova"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), controllo<QAbstractButton>(w, "btnTrova"));
        QCOMPARE(selezionata(w), -1);
    });
    QVERIFY(amb.messaggi().isEmpty());
}

// objectName and exact caption pairs; captions are read as UTF-8 because some contain accented
// letters.
void TestTrova::testiEsatti_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("testo");
    const char *righe[][2] = {
        {"lblIstruzioni01", "Immettere nei campi prescelti una o più parole consecutive presenti nelle schede da "
                            "trovare e premere il pulsante Cerca."},
        {"lblIstruzioni02", "Lasciare in bianco tutti gli altri campi."},
        {"lblIstruzioni03", "Per ogni ricerca è possibile utilizzare uno o più campi contemporaneamente."},
        {"btnAnnulla", "Chiudi"},
        {"btnCerca", "Cerca"},
        {"lblAttendere", "Ricerca schede in corso. Attendere..."},
        {"lblConta", "0"},
        {"lblSuggerimento01", "Immettere una o più parole consecutive presenti nella scheda in elenco da cercare e "
                              "premere il pulsante Trova."},
        {"lblSuggerimento02", "Per spostarsi sulla voce successiva contenente la stessa chiave di ricerca, fare di "
                              "nuovo clic su Trova."},
        {"btnTrova", "Trova"},
        {"lblRichiamo", "Per richiamare i dati di una scheda, selezionarla con un doppio clic."},
        {"btnChiudi", "Chiudi"},
        {"lblTrovate", "Il presente elenco contiene 0 schede."},
        {"btnStampa", "Stampa"},
    };
    for (const auto &r : righe)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1]);
}

// A QLabel is checked by text alone; any other control must be a QPushButton, checked as well for
// a pointing-hand cursor and the Verdana family.
void TestTrova::testiEsatti() {
    QFETCH(QString, nome);
    QFETCH(QString, testo);
    Ambiente amb;
    TfrmTrovaDVD w(amb.f().dvd(), percorsoFile());
    // The title begins with a space, and the comparison keeps it.
    QCOMPARE(w.windowTitle(), QStringLiteral(" Trova DVD in archivio"));
    QWidget *c = w.findChild<QWidget *>(nome);
    QVERIFY(c);
    if (auto *l = qobject_cast<QLabel *>(c)) {
        QCOMPARE(l->text(), testo);
    } else {
        auto *b = qobject_cast<QPushButton *>(c);
        QVERIFY(b);
        QCOMPARE(b->text(), testo);
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(b->font().family(), QStringLiteral("Verdana"));
    }
}

// The waiting text shows from the press, before the search runs.
void TestTrova::attesaAllaPressione() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        // Only the press is sent: the waiting text must already show while the filter panel is
        // still up and the list is still empty.
        QTest::mousePress(controllo<QAbstractButton>(w, "btnCerca"), Qt::LeftButton);
        QVERIFY(controllo<QLabel>(w, "lblAttendere")->isVisible());
        QVERIFY(controllo<QWidget>(w, "panAvvio")->isVisible());
        QCOMPARE(controllo<QListView>(w, "lstRecords")->model()->rowCount(), 0);
        // The release completes the click, which runs the search: the results panel replaces the
        // filters and all six records are listed.
        QTest::mouseRelease(controllo<QAbstractButton>(w, "btnCerca"), Qt::LeftButton);
        QVERIFY(!controllo<QWidget>(w, "panAvvio")->isVisible());
        QVERIFY(w->panContainer()->isVisible());
        QCOMPARE(controllo<QListView>(w, "lstRecords")->model()->rowCount(), 6);
        // Chiudi on the results clears the list and hides the waiting text again.
        controllo<QAbstractButton>(w, "btnChiudi")->click();
        QVERIFY(controllo<QLabel>(w, "lblAttendere")->isHidden());
        QCOMPARE(controllo<QListView>(w, "lstRecords")->model()->rowCount(), 0);
    });
}

void TestTrova::ricerca_data() {
    // Filters as "objectName=text", typed; the titles listed in list order.
    QTest::addColumn<QStringList>("filtri");
    // conta is the text of lblConta, which counts the filters holding something besides blanks:
    // "blanks only" gives 0, two typed filters give 2.
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QStringList>("attesi");
    const QStringList tutti = {"Amarcord",      "Il sorpasso",  "Il sorpasso",
                               "La dolce vita", "Otto e mezzo", "Roma città aperta"};
    QTest::newRow("all blank") << QStringList{} << "0" << tutti;
    QTest::newRow("blanks only") << QStringList{"txtTitolo=   ", "txtNote= "} << "0" << tutti;
    // Filters combine: Regista "FELLINI" matches three records regardless of case, and Anno "196"
    // keeps the two from 1960 and 1963, dropping Amarcord from 1973.
    QTest::newRow("two filters") << QStringList{"txtRegista=FELLINI", "txtAnno=196"} << "2"
                                 << QStringList{"La dolce vita", "Otto e mezzo"};
    QTest::newRow("leading blank typed") << QStringList{"txtProtagonista= mastro", "txtTitolo=e"} << "2"
                                         << QStringList{"La dolce vita", "Otto e mezzo"};
    // The upper-case accented title finds nothing, although the lower-case accented form appears
    // in "Roma città aperta".
    QTest::newRow("accent not folded") << QStringList{"txtTitolo=CITTÀ"} << "1" << QStringList{};
    QTest::newRow("no record") << QStringList{"txtNote=nessuna"} << "1" << QStringList{};
}

void TestTrova::ricerca() {
    QFETCH(QStringList, filtri);
    QFETCH(QString, conta);
    QFETCH(QStringList, attesi);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        for (const QString &f : filtri) {
            auto *e = w->findChild<QLineEdit *>(f.section(u'=', 0, 0));
            QVERIFY(e);
            // Focus goes to the edit before typing, so the text arrives the way a user would type
            // it.
            e->setFocus();
            digita(e, f.section(u'=', 1));
        }
        cerca(w);
        QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), conta);
        QCOMPARE(titoli(w), attesi);
        // After a search the count label reads "riepilogo", while at construction it reads
        // "elenco" (see testiEsatti), so this also checks that the text is rewritten.
        QCOMPARE(controllo<QLabel>(w, "lblTrovate")->text(),
                 QStringLiteral("Il presente riepilogo contiene %1 schede.").arg(attesi.size()));
        QVERIFY(w->panContainer()->isVisible());
        QVERIFY(!controllo<QWidget>(w, "panAvvio")->isVisible());
        QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTrova"));
        // The list shows the engine's lines, in Courier New, items 1600 wide, both scroll bars shown.
        QAbstractItemModel *m = controllo<QListView>(w, "lstRecords")->model();
        // Each list row must show the engine's line from righe() unchanged and at the same index.
        for (int i = 0; i < m->rowCount(); ++i)
            QCOMPARE(m->index(i, 0).data().toString(), w->righe()[i]);
        if (!attesi.isEmpty()) {
            // Result lines have a fixed width of 148 characters and items are laid out 1600 px
            // wide, so the horizontal scroll bar is needed to read past the title.
            QCOMPARE(w->righe().first().size(), 148);
            QCOMPARE(controllo<QListView>(w, "lstRecords")->visualRect(m->index(0, 0)).width(), 1600);
        }
        QCOMPARE(controllo<QListView>(w, "lstRecords")->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(controllo<QListView>(w, "lstRecords")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(controllo<QListView>(w, "lstRecords")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    });
    QVERIFY(amb.messaggi().isEmpty());
}

void TestTrova::trova_data() {
    // Steps: "t:TEXT" presses Trova with that text, "c:N" clicks line N. The selected line after each step.
    // The list: 0 Amarcord, 1 Il sorpasso, 2 Il sorpasso, 3 La dolce vita, 4 Otto e mezzo, 5 Roma città aperta.
    QTest::addColumn<QStringList>("passi");
    QTest::addColumn<QList<int>>("selezioni");
    QTest::newRow("three presses over two matches")
        << QStringList{"t:mastroianni", "t:mastroianni", "t:mastroianni"} << QList<int>{3, 4, 3};
    QTest::newRow("only the selected line matches") << QStringList{"t:Otto", "t:otto"} << QList<int>{4, 4};
    QTest::newRow("new text from the top, first line tested")
        << QStringList{"t:fellini", "t:fellini", "t:AMARCORD"} << QList<int>{0, 3, 0};
    QTest::newRow("wrap to the top") << QStringList{"t:fellini", "t:fellini", "t:Fellini", "t:FELLINI"}
                                     << QList<int>{0, 3, 4, 0};
    // After a hand click on row 3 the next press continues below the current selection, reaching
    // 4.
    QTest::newRow("same text goes on after a line chosen by hand")
        << QStringList{"t:fellini", "c:3", "t:fellini"} << QList<int>{0, 3, 4};
    // A text that matches nothing leaves the earlier selection at row 1 instead of clearing it.
    QTest::newRow("no match leaves the selection") << QStringList{"t:risi", "t:zorro"} << QList<int>{1, 1};
    QTest::newRow("empty text selects the first line only") << QStringList{"t:"} << QList<int>{0};
    // The search covers the whole line, not only the title: "anno: 1945" finds only Roma città
    // aperta.
    QTest::newRow("text beyond the title") << QStringList{"t:anno: 1945"} << QList<int>{5};
}

// Runs one search with blank filters, then plays the steps: "c:" clicks a row, "t:" clears the
// find box, types the text and clicks Trova; the selection is recorded after each step.
void TestTrova::trova() {
    QFETCH(QStringList, passi);
    QFETCH(QList<int>, selezioni);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        QList<int> ottenute;
        for (const QString &p : passi) {
            if (p.startsWith(u'c')) {
                clicRiga(w, p.mid(2).toInt());
                ottenute.append(selezionata(w));
                continue;
            }
            controllo<QLineEdit>(w, "txtTrova")->clear();
            controllo<QLineEdit>(w, "txtTrova")->setFocus();
            digita(controllo<QLineEdit>(w, "txtTrova"), p.mid(2));
            QTest::mouseClick(controllo<QAbstractButton>(w, "btnTrova"), Qt::LeftButton);
            ottenute.append(selezionata(w));
        }
        QCOMPARE(ottenute, selezioni);
    });
    QVERIFY(amb.messaggi().isEmpty());
}

void TestTrova::trovaSuListaVuota() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        // Note "nessuna" matches no record, so the result list is empty when Trova is pressed.
        controllo<QLineEdit>(w, "txtNote")->setText(QStringLiteral("nessuna"));
        cerca(w);
        controllo<QLineEdit>(w, "txtTrova")->setText(QStringLiteral("fellini"));
        controllo<QAbstractButton>(w, "btnTrova")->click();
        // The empty-list message leaves the search window open.
        QVERIFY(w->isVisible());
    });
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kListaVuota)});
}

// The last find text belongs to every search window and is emptied when one is shown.
void TestTrova::ultimoTestoSvuotatoAllApertura() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    // Sets the find text and presses Trova, returning the selected row.
    auto premi = [](TfrmTrovaDVD *w) {
        controllo<QLineEdit>(w, "txtTrova")->setText(QStringLiteral("fellini"));
        controllo<QAbstractButton>(w, "btnTrova")->click();
        return selezionata(w);
    };
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        QCOMPARE(premi(w), 0);
        QCOMPARE(premi(w), 3);
    });
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        QVERIFY(controllo<QLineEdit>(w, "txtTrova")->text().isEmpty());
        cerca(w);
        QCOMPARE(premi(w), 0);
    });
}

void TestTrova::richiamo_data() {
    QTest::addColumn<int>("riga");
    // posizione is the record number expected in lblPosizione after the recall.
    QTest::addColumn<int>("posizione"); // 0: the record window is left as it was
    // Rows 1 and 2 are both "Il sorpasso", from records 1 and 5; either row recalls record 5. Row
    // 0, Amarcord, is record 3 (kFilm[2]).
    QTest::newRow("first of two equal lines: the later record") << 1 << 5;
    QTest::newRow("second of two equal lines: the later record") << 2 << 5;
    QTest::newRow("a line of its own") << 0 << 3;
    QTest::newRow("no line selected") << -1 << 0;
}

void TestTrova::richiamo() {
    QFETCH(int, riga);
    QFETCH(int, posizione);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    // A poster for each record that may come back.
    QVERIFY(QDir().mkpath(Percorsi::cartellaFoto()));
    for (int n : {3, 5}) {
        QImage foto(20 + n, 40, QImage::Format_RGB32);
        foto.fill(Qt::red);
        QVERIFY(Figura(foto).salva(Percorsi::percorsoFoto(QStringLiteral("Film"), n), nullptr,
                                   FileSicuro::Bersaglio::Locandina));
    }
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        // A real row is selected by click before the double click; with -1 nothing is selected and
        // the double click hits the empty area.
        if (riga >= 0)
            clicRiga(w, riga);
        doppioClic(w, riga);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(amb.messaggi().isEmpty());
    // With no recall the record window keeps its empty state: no position, every field blank, and
    // the poster view shows the same image as imgBianco.
    if (posizione == 0) {
        QVERIFY(controllo<QLabel>(dvd, "lblPosizione")->text().isEmpty());
        for (int c = 0; c < kNumeroCampi; ++c)
            QVERIFY(dvd->scheda().campo(campoN(c)).isEmpty());
        QCOMPARE(controllo<VistaLocandina>(dvd, "imgFoto")->foto(),
                 controllo<VistaLocandina>(dvd, "imgBianco")->foto());
        return;
    }
    QCOMPARE(controllo<QLabel>(dvd, "lblPosizione")->text(), QString::number(posizione));
    // The expected record is rebuilt with the same number apri gave it, so the placeholder fields
    // match too.
    const SchedaDVD attesa = scheda(kFilm[posizione - 1], posizione);
    for (int c = 0; c < kNumeroCampi; ++c)
        QCOMPARE(dvd->scheda().campo(campoN(c)), attesa.campo(campoN(c)));
    // The poster is read in the background.
    QTRY_COMPARE(controllo<VistaLocandina>(dvd, "imgFoto")->foto().size(), QSize(20 + posizione, 40));
}

// Recalls row 3, La dolce vita, which is record 2, edits Giudizio, saves, then reopens the file to
// check that only record 2 changed.
void TestTrova::richiamoPoiSalva() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        clicRiga(w, 3);
        doppioClic(w, 3);
    });
    QCOMPARE(controllo<QLabel>(dvd, "lblPosizione")->text(), QStringLiteral("2"));
    controllo<QLineEdit>(dvd, "txtGiudizio")->setText(QStringLiteral("Capolavoro"));
    controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
    const Messaggio modificata{TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, kModificata};
    QCOMPARE(amb.messaggi(), QList<Messaggio>{modificata});
    // The file still holds exactly six records, so the save rewrote record 2 in place instead of
    // appending a new one.
    QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(std::size(kFilm)) * kDimensioneScheda);
    ArchivioDVD a;
    a.subApriArchivio(percorsoFile());
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Giudizio), QStringLiteral("Capolavoro"));
    QCOMPARE(a.subLeggiScheda(2).campo(Campo::Titolo), QStringLiteral("La dolce vita"));
    // The other records keep the "Giudizio n" placeholder that scheda gave them.
    for (int n : {1, 3, 4, 5, 6})
        QCOMPARE(a.subLeggiScheda(n).campo(Campo::Giudizio), QStringLiteral("Giudizio %1").arg(n));
}

void TestTrova::richiamoSuFileCambiato_data() {
    // The file changes between the search and the double click on "Il sorpasso" (records 1 and 5).
    QTest::addColumn<QString>("cambio");
    // Expected lblPosizione text after double-clicking row 2.
    QTest::addColumn<QString>("posizione"); // empty: the record window is left as it was
    QTest::newRow("cut before the later record: the earlier one") << "tagliato"
                                                                  << "1";
    QTest::newRow("later record rewritten: the earlier one") << "riscritto"
                                                             << "1";
    // Appending a copy of kFilm[0] as position 7 adds a third equal record after the search, and
    // the recall picks that later one.
    QTest::newRow("equal record appended: the new one") << "accodato"
                                                        << "7";
    QTest::newRow("removed: nothing") << "rimosso"
                                      << "";
    QTest::newRow("a folder in its place: nothing") << "cartella"
                                                    << "";
}

void TestTrova::richiamoSuFileCambiato() {
    QFETCH(QString, cambio);
    QFETCH(QString, posizione);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        if (cambio == "tagliato") {
            // Four records' worth of bytes keeps records 1 to 4 and drops 5 and 6.
            QVERIFY(QFile::resize(percorsoFile(), 4 * kDimensioneScheda));
        } else if (cambio == "rimosso" || cambio == "cartella") {
            QVERIFY(QFile::remove(percorsoFile()));
            if (cambio == "cartella")
                QVERIFY(QDir().mkdir(percorsoFile()));
        } else {
            ArchivioDVD a;
            a.subApriArchivio(percorsoFile());
            if (cambio == "riscritto")
                a.subScriviScheda(5, scheda(kFilm[1], 5));
            else
                a.subAccodaScheda(scheda(kFilm[0], 7));
        }
        clicRiga(w, 2);
        doppioClic(w, 2);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(amb.messaggi().isEmpty());
    QCOMPARE(controllo<QLabel>(dvd, "lblPosizione")->text(), posizione);
    if (!posizione.isEmpty()) {
        QCOMPARE(controllo<QLineEdit>(dvd, "txtTitolo")->text(), QStringLiteral("Il sorpasso"));
        // Giudizio carries the number scheda stamped, so it shows which record was loaded:
        // "Giudizio 1" or "Giudizio 7".
        QCOMPARE(controllo<QLineEdit>(dvd, "txtGiudizio")->text(), QStringLiteral("Giudizio %1").arg(posizione));
    } else {
        // When nothing can be recalled, the record window stays blank and, as checked above, no
        // message is raised.
        QVERIFY(controllo<QLineEdit>(dvd, "txtTitolo")->text().isEmpty());
    }
}

// guasto picks how the collection is broken before the search; messaggio says whether kAccesso
// must be raised.
void TestTrova::ricercaFallita_data() {
    QTest::addColumn<QString>("guasto");
    QTest::addColumn<bool>("messaggio");
    QTest::newRow("a folder in place of the file") << "cartella" << true;
    QTest::newRow("program folder gone") << "sparita" << true;
    QTest::newRow("file removed: created empty") << "rimosso" << false;
}

// A search that cannot read the collection keeps the filter panel, the filters and the waiting text.
void TestTrova::ricercaFallita() {
    QFETCH(QString, guasto);
    QFETCH(bool, messaggio);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    // The file is removed in every case: "rimosso" leaves it missing, "cartella" puts a folder
    // with its name in its place, and "sparita" points the record window at a path inside a folder
    // that does not exist.
    QVERIFY(QFile::remove(percorsoFile()));
    if (guasto == "cartella")
        QVERIFY(QDir().mkdir(percorsoFile()));
    const QString percorso = guasto == "sparita" ? amb.cartella() + QStringLiteral("manca/Film.dvd") : percorsoFile();
    // Reopens the record window on the chosen path, so the search reads from there.
    dvd->apriCollezione(percorso, QStringLiteral("Film"));
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("fellini"));
        cerca(w);
        // A missing file is created empty, so the search succeeds with zero results and raises no
        // message.
        if (!messaggio) {
            QVERIFY(w->panContainer()->isVisible());
            QCOMPARE(controllo<QLabel>(w, "lblTrovate")->text(),
                     QStringLiteral("Il presente riepilogo contiene 0 schede."));
            QCOMPARE(QFileInfo(percorsoFile()).size(), qint64(0));
            return;
        }
        // On failure the window stays on the filter panel with the waiting text still shown and
        // the typed filter kept.
        QVERIFY(controllo<QWidget>(w, "panAvvio")->isVisible());
        QVERIFY(!w->panContainer()->isVisible());
        QVERIFY(controllo<QLabel>(w, "lblAttendere")->isVisible());
        QCOMPARE(controllo<QLineEdit>(w, "txtRegista")->text(), QStringLiteral("fellini"));
        // Once the cause is gone the same search runs.
        QDir().rmdir(percorsoFile());
        // Creates the missing "manca" folder in the "sparita" case; in the other case the folder
        // already exists.
        QDir().mkpath(QFileInfo(percorso).path());
        {
            // The archive lives only inside the braces, so the record is written before the second
            // search reads the file.
            ArchivioDVD a;
            a.subApriArchivio(percorso);
            a.subAccodaScheda(scheda(kFilm[1], 1));
        }
        cerca(w);
        QVERIFY(w->panContainer()->isVisible());
        // The one appended record, La dolce vita, matches the Regista filter "fellini".
        QCOMPARE(titoli(w), QStringList{"La dolce vita"});
    });
    QCOMPARE(amb.messaggi(), messaggio ? QList<Messaggio>{semplice(kAccesso)} : QList<Messaggio>{});
}

// The keys that must recall the selected line, like a double click: Return, keypad Enter and
// Space.
void TestTrova::richiamoDaTastiera_data() {
    QTest::addColumn<int>("tasto");
    QTest::newRow("Invio") << int(Qt::Key_Return);
    QTest::newRow("Invio del tastierino") << int(Qt::Key_Enter);
    QTest::newRow("barra spaziatrice") << int(Qt::Key_Space);
}

// A result is recalled from the keyboard as with a double click.
void TestTrova::richiamoDaTastiera() {
    QFETCH(int, tasto);
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    QString titolo;
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        cerca(w);
        auto *elenco = controllo<QListView>(w, "lstRecords");
        // Focus on the list makes Down move the current row, selecting a line without using the
        // mouse.
        elenco->setFocus();
        QTest::keyClick(elenco, Qt::Key_Down);
        // Records the title of the selected line; value() returns an empty string when nothing is
        // selected, which the check after the window closes catches.
        titolo = titoli(w).value(selezionata(w));
        QTest::keyClick(elenco, Qt::Key(tasto));
        QVERIFY(!w->isVisible());
    });
    QVERIFY(!titolo.isEmpty());
    QCOMPARE(controllo<QLineEdit>(dvd, "txtTitolo")->text(), titolo);
    QVERIFY(!controllo<QLabel>(dvd, "lblPosizione")->text().isEmpty());
}

// From the results back to the filters, their texts kept, to refine the search.
void TestTrova::nuovaRicerca() {
    Ambiente amb;
    TfrmDVD *dvd = apri(amb);
    conTrova(dvd, [&](TfrmTrovaDVD *w) {
        controllo<QLineEdit>(w, "txtRegista")->setText(QStringLiteral("fellini"));
        cerca(w);
        // Regista "fellini" yields three records, so more than one is required here before
        // refining.
        const int primi = titoli(w).size();
        QVERIFY(primi > 1);
        QCOMPARE(controllo<QAbstractButton>(w, "btnNuovaRicerca")->text(), QStringLiteral("Nuova ricerca"));
        // Back to the filter panel: the typed filters stay and focus returns to the first edit.
        QTest::mouseClick(controllo<QAbstractButton>(w, "btnNuovaRicerca"), Qt::LeftButton);
        QVERIFY(controllo<QWidget>(w, "panAvvio")->isVisible());
        QVERIFY(!w->panContainer()->isVisible());
        QCOMPARE(controllo<QLineEdit>(w, "txtRegista")->text(), QStringLiteral("fellini"));
        QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(w, "txtTitolo"));
        // Adding a Titolo filter on top of the kept Regista one narrows the three results to one.
        controllo<QLineEdit>(w, "txtTitolo")->setText(QStringLiteral("dolce"));
        cerca(w);
        QCOMPARE(titoli(w), QStringList{"La dolce vita"});
        // The specified "Chiudi" still closes.
        QTest::mouseClick(controllo<QAbstractButton>(w, "btnChiudi"), Qt::LeftButton);
        QVERIFY(!w->isVisible());
    });
    QVERIFY(amb.messaggi().isEmpty());
}

// QTEST_MAIN creates the application object and runs every slot; the moc include is needed because
// Q_OBJECT appears in this .cpp file.
QTEST_MAIN(TestTrova)
#include "tst_trova.moc"
