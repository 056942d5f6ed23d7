/*
 * Tests the DVD list window opened from the record window. They cover how it opens, its
 * accessibility, sorting, filtering, choosing and deleting records, following changes made by
 * other programs, remembered columns, keyboard navigation and the layout of its bar. The helpers
 * in the anonymous namespace build a collection of numbered films, each with a poster of its own
 * colour, and open the list with Ctrl+L. They then read back grid columns, the titles stored in
 * the file and the poster colours on disk and in the wall, so each test can check that the file,
 * the posters, the list, the wall and the record window all agree. Each test builds its own
 * Ambiente, and cleanup deletes the settings file and the thumbnail folder after every test
 * function. RispostaNumero and Cuciture::Guardia replace the application's number prompt and
 * message hook for as long as they live.
 */
#include "Supporto.h"

#include "Archivio.h"
#include "Domande.h"
#include "ElencoDVD.h"
#include "Figura.h"
#include "Locandina.h"
#include "Miniature.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>

namespace {
// Exact texts of the informational messages compared against amb.messaggi(); any change of wording
// in the windows must be matched here.
const QString kArchivioVuoto = QStringLiteral("L'archivio non contiene nessuna scheda.");
const QString kInserita = QStringLiteral("La scheda corrente è stata inserita in archivio.");
const QString kModificata =
    QStringLiteral("Le modifiche apportate alla scheda corrente sono state salvate in archivio.");

// Each film's poster is one colour of its own, so a poster shown anywhere tells whose it is.
QColor coloreDi(int film) {
    // The hue is film × 67 mod 360: film 1 → 67°, 2 → 134°, 3 → 201°, 4 → 268°, 5 → 335°, 6 → 42°.
    // Since 67 and 360 share no factor, no two of 360 consecutive films share a hue, and
    // neighbours are 67° apart, far outside the tolerance of simile.
    return QColor::fromHsv((film * 67) % 360, 220, 230);
}

// Each channel may differ by at most 23, which absorbs JPEG loss (posters are saved as lossy JPEG)
// while still telling apart posters whose hues are 67° or more apart.
bool simile(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// Posters are stored by record position, not by film, so deleting a record must move the files of
// every later record down by one; eliminazione checks exactly that through this path.
QString fotoDi(qint64 posizione) {
    return Percorsi::percorsoFoto(QStringLiteral("Film"), posizione);
}

// A poster of 90 x 120 for the record at that position.
void scriviLocandina(qint64 posizione, const QColor &colore) {
    // RGB32 has no alpha channel, which JPEG could not keep anyway; 90 × 120 makes (45, 60) the
    // centre pixel sampled by the tests.
    QImage im(90, 120, QImage::Format_RGB32);
    im.fill(colore);
    // The photo folder may not exist yet in a fresh environment, and saving into a missing folder
    // fails.
    QDir().mkpath(Percorsi::cartellaFoto());
    // QVERIFY in a void helper returns only from the helper; the failure is still recorded against
    // the running test.
    QVERIFY(im.save(fotoDi(posizione), "JPEG", 95));
}

QColor coloreFile(const QString &percorso) {
    // Reads through the application's own Figura reader, so the test sees what the program would
    // load, and samples the centre pixel; an unreadable or missing file gives a null image and so
    // an invalid QColor.
    const QImage im = Figura::leggi(percorso).intera();
    return im.isNull() ? QColor() : im.pixelColor(im.width() / 2, im.height() / 2);
}

// "Film 1" ... "Film n", each with its poster of colour coloreDi(k).
TfrmDVD *apriConLocandine(Ambiente &amb, int quanti) {
    // Film k sits at position k, so the poster written for position k gets colour coloreDi(k); the
    // window is opened before the posters are written.
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(quanti));
    for (int k = 1; k <= quanti; ++k)
        scriviLocandina(k, coloreDi(k));
    return dvd;
}

TfrmElencoDVD *elencoDi(const TfrmDVD *dvd) {
    // Returns null both when no list exists and when more than one does, so a test that compares
    // the result with an earlier window also catches a duplicate window.
    const QList<TfrmElencoDVD *> tutte = dvd->findChildren<TfrmElencoDVD *>();
    return tutte.size() == 1 ? tutte.first() : nullptr;
}

// The list opened with Ctrl+L from the record window, wide enough for every column it starts with.
TfrmElencoDVD *apriElenco(TfrmDVD *dvd) {
    // Ctrl+L is a shortcut of the record window, so that window must be active for the key to
    // reach it.
    QApplication::setActiveWindow(dvd);
    QTest::keyClick(dvd, Qt::Key_L, Qt::ControlModifier);
    TfrmElencoDVD *w = elencoDi(dvd);
    // qFatal stops the whole run, because every later step would use a null window.
    if (!w)
        qFatal("la finestra dell'elenco non si è aperta");
    // 1500 × 800 is wide enough for every column a new list shows, which clicIntestazione relies
    // on: it refuses to click a header outside the viewport.
    w->resize(1500, 800);
    // A window that is not exposed only warns here; the checks that follow will fail on their own
    // if geometry is missing.
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("elenco non esposto");
    return w;
}

QTableView *griglia(const TfrmElencoDVD *w) {
    return controllo<QTableView>(w, "grdSchede");
}

// The texts of one column, top to bottom.
QStringList colonna(const TfrmElencoDVD *w, int c) {
    // Reads the model the table itself shows, so rows come in the displayed order and only those
    // that pass the filter, and reflect the current sort.
    const QAbstractItemModel *m = griglia(w)->model();
    QStringList t;
    for (int r = 0; r < m->rowCount(); ++r)
        t.append(m->index(r, c).data().toString());
    return t;
}

QStringList titoliElenco(const TfrmElencoDVD *w) {
    // ModelloElenco::colonna maps a field to its column index in the list model.
    return colonna(w, ModelloElenco::colonna(Campo::Titolo));
}

QStringList titoliFile() {
    // A separate ArchivioDVD opened straight on the file, so the titles reflect what was really
    // written, independent of any window's copy.
    ArchivioDVD a;
    a.subApriArchivio(percorsoFilm());
    QStringList t;
    // Positions are 1-based and run up to subContaSchede(); an empty archive gives an empty list.
    for (qint64 n = 1; n <= a.subContaSchede(); ++n)
        t.append(a.subLeggiScheda(n).campo(Campo::Titolo));
    return t;
}

void clicIntestazione(TfrmElencoDVD *w, int c) {
    // The click lands at the middle of the section in viewport coordinates;
    // sectionViewportPosition accounts for horizontal scrolling and moved sections.
    QHeaderView *h = griglia(w)->horizontalHeader();
    // A hidden section has no place on screen, and a point outside the viewport would hit another
    // column or nothing, so both cases fail here instead of sorting by the wrong column.
    QVERIFY(!h->isSectionHidden(c));
    const QPoint dove(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    QVERIFY(h->viewport()->rect().contains(dove));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, dove);
}

void selezionaRiga(TfrmElencoDVD *w, int riga) {
    QTableView *g = griglia(w);
    // The row is a view row (after sorting and filtering), clicked in its title cell so the click
    // chooses the whole row.
    const QRect r = g->visualRect(g->model()->index(riga, ModelloElenco::colonna(Campo::Titolo)));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

QString titoloMostrato(const TfrmDVD *dvd) {
    // What the record window shows is read from its widgets, not from its data, so these checks
    // see what the user would see.
    return controllo<QLineEdit>(dvd, "txtTitolo")->text();
}

QString posizioneMostrata(const TfrmDVD *dvd) {
    return controllo<QLabel>(dvd, "lblPosizione")->text();
}

// The wall, shown, with every thumbnail it asked for painted.
QListView *pareteCompleta(TfrmElencoDVD *w) {
    // Clicking the Locandine button switches the list to the wall of posters.
    QTest::mouseClick(controllo<QAbstractButton>(w, "btnLocandine"), Qt::LeftButton);
    QListView *l = controllo<QListView>(w, "lstLocandine");
    if (!l->isVisible())
        qFatal("parete non mostrata");
    // Waits until the wall has a model and its first item has been laid out, or has no rows at
    // all, since a rect read before layout is invalid.
    if (!QTest::qWaitFor([l] {
            return l->model() &&
                   (l->model()->rowCount() == 0 || l->visualRect(l->model()->index(0, l->modelColumn())).isValid());
        }))
        qFatal("parete non disposta");
    // Grabbing paints the viewport once, which makes the wall ask for the thumbnails of the items
    // it draws; without it none would be pending yet.
    l->viewport()->grab();
    // Waits until no thumbnail is pending, so colours sampled afterwards come from the real
    // posters and not from whatever was drawn before they arrived.
    if (!QTest::qWaitFor([w] { return w->locandineInAttesa() == 0; }))
        qFatal("miniature non arrivate");
    return l;
}

// The colour of the thumbnail drawn in the wall for each row: near the bottom of its box, where every poster
// is drawn.
QList<QColor> coloriParete(QListView *l) {
    // One grab of the whole viewport; each sample point is the horizontal centre of its cell and
    // 156 pixels below its top (8 + 160 − 12).
    const QImage schermo = l->viewport()->grab().toImage();
    QList<QColor> c;
    for (int r = 0; r < l->model()->rowCount(); ++r) {
        const QRect cella = l->visualRect(l->model()->index(r, l->modelColumn()));
        c.append(schermo.pixelColor(cella.center().x(), cella.top() + 8 + 160 - 12));
    }
    return c;
}

// While an instance lives, the number question of the application is answered with n (std::nullopt
// acts as a cancel), and the title and question it was asked with are recorded; titolo stays empty
// when no question was asked.
class RispostaNumero final {
public:
    explicit RispostaNumero(std::optional<qint64> n) {
        // The lambda captures this, so the object must outlive every prompt it answers; the tests
        // keep it in a block around the key press, or alive to the end of the test.
        m_cuciture->numero = [this, n](const QString &t, const QString &d) {
            titolo = t;
            domanda = d;
            return n;
        };
    }
    QString titolo, domanda;

private:
    Cuciture::Guardia m_cuciture;
};

QString conFuoco() {
    // Empty string when no widget has focus, so a lost focus shows up in comparisons instead of
    // crashing.
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

void tab(bool avanti = true) {
    // The key goes to whichever widget has focus now, just like a real Tab; avanti false sends
    // Shift+Tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, avanti ? Qt::NoModifier : Qt::ShiftModifier);
}

// The focus met by Tab from the filter until it comes back there (at most 20 stops).
QStringList giroDelTab(TfrmElencoDVD *w) {
    // Starting from the filter means the walk ends when focus comes back to it; the 20-stop cap
    // stops a cycle that never returns there, and the returned list ends with "txtFiltro" when the
    // cycle closes.
    controllo<QWidget>(w, "txtFiltro")->setFocus();
    QStringList visti;
    do {
        tab();
        visti.append(conFuoco());
    } while (visti.last() != "txtFiltro" && visti.size() < 20);
    return visti;
}

// The cell is wholly inside the table's viewport.
bool inVista(const QTableView *g, const QModelIndex &i) {
    // A cell only partly visible does not count as in view.
    return g->viewport()->rect().contains(g->visualRect(i));
}

QSettings impostazioni() {
    // INI settings at user scope under the program's organisation and name; the tests only use it
    // for its file name, to delete remembered columns between tests.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Cinarca"), QStringLiteral("Cinarca"));
}
} // namespace

// Qt Test calls the private slots in declaration order; each _data slot supplies the rows that its
// same-named test runs once per row, and cleanup runs after every test function.
class TestElencoDVD final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void apertura();
    void accessibilita();
    void unaSolaFinestra();
    void ordinamento_data();
    void ordinamento();
    void filtro_data();
    void filtro();
    void sceltaMostraLaScheda_data();
    void sceltaMostraLaScheda();
    void vaiAllaScheda();
    void eliminazione_data();
    void eliminazione();
    void eliminazioneAnnullata();
    void eliminazioneSchedaNuova();
    void segueIlSalvataggio();
    void sceltaInOrdineDecrescente_data();
    void sceltaInOrdineDecrescente();
    void altroProgrammaNelFrattempo_data();
    void altroProgrammaNelFrattempo();
    void seguePiuFinestreEAltriProgrammi();
    void locandinaCambiataDaSalvare_data();
    void locandinaCambiataDaSalvare();
    void colonneRicordate();
    void ordinaDaTastiera_data();
    void ordinaDaTastiera();
    void inizioEFine_data();
    void inizioEFine();
    void tabEInvioSuiPulsanti();
    void barraA1366();
    void barraInteraInOgniLarghezza_data();
    void barraInteraInOgniLarghezza();
};

void TestElencoDVD::initTestCase() {
    // Settings and thumbnails go to the test's own folders, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    // Leftovers of an earlier run are removed so the first test starts with no cached thumbnails
    // and no remembered columns.
    QDir(Miniature::cartella()).removeRecursively();
    QFile::remove(impostazioni().fileName());
}

void TestElencoDVD::cleanup() {
    // Runs after every test function, so the column layout remembered by one test
    // (colonneRicordate) and cached thumbnails never reach the next.
    QFile::remove(impostazioni().fileName());
    QDir(Miniature::cartella()).removeRecursively();
}

void TestElencoDVD::cleanupTestCase() {
    // The same removal once more after the last test, leaving nothing behind in the test folders.
    cleanup();
}

void TestElencoDVD::apertura() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(3));
    TfrmElencoDVD *w = apriElenco(dvd);
    QCOMPARE(w->objectName(), QStringLiteral("frmElencoDVD"));
    // The title starts with a blank and ends with the collection's name, compared exactly.
    QCOMPARE(w->windowTitle(), QStringLiteral(" Elenco collezione DVD - Film"));
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowModality(), Qt::NonModal);
    QVERIFY(w->isWindow());
    // The record window stays usable beside it.
    QVERIFY(dvd->isVisible());
    // The count reads "shown of total", here nothing filtered out.
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), QStringLiteral("3 di 3 schede"));
    QCOMPARE(titoliElenco(w), (QStringList{"Film 1", "Film 2", "Film 3"}));
    // The position column shows each record's place in the file, 1-based.
    QCOMPARE(colonna(w, ModelloElenco::kColonnaPosizione), (QStringList{"1", "2", "3"}));
    // The columns a new list shows, in their order.
    QHeaderView *h = griglia(w)->horizontalHeader();
    QStringList visibili;
    // Walks visual indices and maps each to its logical section, so the expected list is in
    // on-screen order and skips hidden sections.
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            visibili.append(ModelloElenco::intestazione(h->logicalIndex(v)));
    QCOMPARE(visibili, (QStringList{"N.", "Titolo DVD", "Regista", "Anno produzione", "Genere", "Protagonista",
                                    "Nazione", "Durata", "Posizione su scaffale", "Codice su etichetta"}));
    QVERIFY(controllo<QTableView>(w, "grdSchede")->isVisible());
    QVERIFY(!controllo<QListView>(w, "lstLocandine")->isVisible());
    // Opening the list must not show any message.
    QVERIFY(amb.messaggi().isEmpty());
}

void TestElencoDVD::accessibilita() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(3));
    // The record window's list button must carry an accessible name and description and report the
    // Button role.
    auto *cmdElenco = controllo<PulsanteFigura>(dvd, "cmdElenco");
    QCOMPARE(cmdElenco->accessibleName(), QStringLiteral("Elenco"));
    QCOMPARE(cmdElenco->accessibleDescription(),
             QStringLiteral("Visualizza l'elenco di tutte le schede della collezione."));
    QCOMPARE(QAccessible::queryAccessibleInterface(cmdElenco)->role(), QAccessible::Button);
    // Its group lies in the toolbar's row, clear of every other group.
    const QRect gruppo = controllo<QWidget>(dvd, "shpElenco")->geometry();
    QVERIFY(gruppo.contains(cmdElenco->geometry()));
    // Each other toolbar group must start at the same height as the list's group and not overlap
    // it.
    for (const char *altro : {"shpNuovo", "shpStampa", "shpAnteprima", "shpRecord", "shpRiepiloghi", "shpEsci"}) {
        const QRect r = controllo<QWidget>(dvd, altro)->geometry();
        QCOMPARE(r.top(), gruppo.top());
        QVERIFY2(!r.intersects(gruppo), altro);
    }
    // The preview and print buttons must end inside their parent, not be cut off by it.
    for (const char *b : {"cmdAnteprima", "cmdStampa"})
        QVERIFY(controllo<QWidget>(dvd, b)->geometry().right() < controllo<QWidget>(dvd, b)->parentWidget()->width());

    TfrmElencoDVD *w = apriElenco(dvd);
    auto *filtro = controllo<QLineEdit>(w, "txtFiltro");
    QCOMPARE(filtro->accessibleName(), QStringLiteral("Filtro"));
    QCOMPARE(filtro->placeholderText(), QStringLiteral("Filtra"));
    const struct {
        const char *nome, *testo;
    } pulsanti[] = {{"btnTabella", "Tabella"}, {"btnLocandine", "Locandine"}, {"btnElimina", "Elimina scheda"}};
    for (const auto &p : pulsanti) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(controllo<QAbstractButton>(w, p.nome));
        // The two views' buttons say which one is on.
        if (a->state().checkable)
            QCOMPARE(bool(a->state().checked), p.nome == QByteArray("btnTabella"));
        else
            QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(p.testo));
        // Every bar button also needs a non-empty accessible description.
        QVERIFY(!a->text(QAccessible::Description).isEmpty());
    }
    // The count label is read by assistive technology with the same text the user sees.
    QCOMPARE(QAccessible::queryAccessibleInterface(controllo<QLabel>(w, "lblConta"))->text(QAccessible::Name),
             QStringLiteral("3 di 3 schede"));

    // The table's rows and cells reach assistive technology.
    QAccessibleInterface *tabella = QAccessible::queryAccessibleInterface(griglia(w));
    // Without a table interface, rows and cells would not be reachable one by one.
    QVERIFY(tabella && tabella->tableInterface());
    QCOMPARE(tabella->tableInterface()->rowCount(), 3);
    const int cTitolo = ModelloElenco::colonna(Campo::Titolo);
    // cellAt takes view row 1, i.e. the second film, in the title column.
    QCOMPARE(tabella->tableInterface()->cellAt(1, cTitolo)->text(QAccessible::Name), QStringLiteral("Film 2"));
    QCOMPARE(tabella->text(QAccessible::Name), QStringLiteral("Tabella delle schede"));

    // So do the wall's films, by their titles.
    QListView *parete = pareteCompleta(w);
    // The wall's list view exposes one child per film, named by the film's title, in file order.
    QAccessibleInterface *lista = QAccessible::queryAccessibleInterface(parete);
    QCOMPARE(lista->text(QAccessible::Name), QStringLiteral("Locandine delle schede"));
    QStringList voci;
    for (int i = 0; i < lista->childCount(); ++i)
        voci.append(lista->child(i)->text(QAccessible::Name));
    QCOMPARE(voci, (QStringList{"Film 1", "Film 2", "Film 3"}));
}

void TestElencoDVD::unaSolaFinestra() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(2));
    TfrmElencoDVD *w = apriElenco(dvd);
    // Ctrl+L again, and the button, bring back the same window.
    QApplication::setActiveWindow(dvd);
    // Both the shortcut and the toolbar button must reuse the open list; after both there is still
    // exactly one list, the same object as before.
    QTest::keyClick(dvd, Qt::Key_L, Qt::ControlModifier);
    QTest::mouseClick(controllo<PulsanteFigura>(dvd, "cmdElenco"), Qt::LeftButton);
    QCOMPARE(dvd->findChildren<TfrmElencoDVD *>().size(), 1);
    QCOMPARE(elencoDi(dvd), w);

    // Another collection opened in the record window takes the list away.
    dvd->apriCollezione(Percorsi::percorsoCollezione(QStringLiteral("Altra")), QStringLiteral("Altra"));
    QVERIFY(dvd->findChildren<TfrmElencoDVD *>().isEmpty());
    w = apriElenco(dvd);
    QCOMPARE(w->windowTitle(), QStringLiteral(" Elenco collezione DVD - Altra"));
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), QStringLiteral("0 di 0 schede"));
    QVERIFY(!controllo<QAbstractButton>(w, "btnElimina")->isEnabled());

    // Closing the record window closes it too.
    controllo<PulsanteFigura>(dvd, "cmdEsci")->click();
    QVERIFY(dvd->findChildren<TfrmElencoDVD *>().isEmpty());
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
}

// Each row gives a field, its values in file order, and the expected column after one header click
// (ascending) and after a second (descending).
void TestElencoDVD::ordinamento_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QStringList>("valori");
    QTest::addColumn<QStringList>("crescenti");
    QTest::addColumn<QStringList>("decrescenti");
    // Leading articles are ignored: "Un americano a Roma" sorts as "americano", "L'avventura" as
    // "avventura", "Il Gattopardo" as "Gattopardo", "The Godfather" as "Godfather", "Gli uccelli"
    // as "uccelli", giving Amarcord, americano, avventura, dolce, Gattopardo, Godfather, uccelli,
    // Zorro.
    QTest::newRow("titoli senza articolo")
        << int(Campo::Titolo) << QStringList{"Il Gattopardo", "Amarcord",      "L'avventura", "The Godfather",
                                             "Zorro",         "La dolce vita", "Gli uccelli", "Un americano a Roma"}
        << QStringList{"Amarcord",      "Un americano a Roma", "L'avventura", "La dolce vita",
                       "Il Gattopardo", "The Godfather",       "Gli uccelli", "Zorro"}
        << QStringList{"Zorro",         "Gli uccelli", "The Godfather",       "Il Gattopardo",
                       "La dolce vita", "L'avventura", "Un americano a Roma", "Amarcord"};
    // Years sort by their first number: 800, 1945 (from "1945-46"), 1950 (from "c. 1950"), 1963,
    // 2001; the empty value stays last in both directions.
    QTest::newRow("anni per numero, vuoti in fondo")
        << int(Campo::Anno) << QStringList{"1963", "800", "", "1945-46", "c. 1950", "2001"}
        << QStringList{"800", "1945-46", "c. 1950", "1963", "2001", ""}
        << QStringList{"2001", "1963", "c. 1950", "1945-46", "800", ""};
    // Durations sort by minutes: "95" = 95, "100 min" = 100, "1h 45'" = 105, "2 ore" = 120; the
    // empty value again stays last both ways.
    QTest::newRow("durate in minuti") << int(Campo::Durata) << QStringList{"1h 45'", "95", "2 ore", "", "100 min"}
                                      << QStringList{"95", "100 min", "1h 45'", "2 ore", ""}
                                      << QStringList{"2 ore", "1h 45'", "100 min", "95", ""};
    // Case and accents are ignored: "Ángelo" comes before "Antonioni" because g < t, and
    // lower-case "bertolucci" falls between A and Z.
    QTest::newRow("registi in ordine italiano")
        << int(Campo::Regista) << QStringList{"Zeffirelli", "Ángelo", "bertolucci", "Antonioni"}
        << QStringList{"Ángelo", "Antonioni", "bertolucci", "Zeffirelli"}
        << QStringList{"Zeffirelli", "bertolucci", "Antonioni", "Ángelo"};
}

void TestElencoDVD::ordinamento() {
    QFETCH(int, campo);
    QFETCH(QStringList, valori);
    QFETCH(QStringList, crescenti);
    QFETCH(QStringList, decrescenti);
    // Film k keeps its numbered title and position; only the field under test is overwritten with
    // that row's values.
    QList<SchedaDVD> schede = filmNumerati(int(valori.size()));
    for (qsizetype i = 0; i < valori.size(); ++i)
        schede[i].setCampo(Campo(campo), valori[i]);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, schede);
    TfrmElencoDVD *w = apriElenco(dvd);
    const int c = ModelloElenco::colonna(Campo(campo));
    // Row 1 (position 2) is chosen before sorting, so the check below can show that the choice
    // follows the record, not the row number.
    selezionaRiga(w, 1);
    // The first click on a column sorts it ascending, and the header's indicator moves to that
    // column.
    clicIntestazione(w, c);
    QCOMPARE(colonna(w, c), crescenti);
    // The record chosen stays chosen, wherever it went.
    QCOMPARE(griglia(w)->currentIndex().siblingAtColumn(ModelloElenco::kColonnaPosizione).data().toString(),
             QStringLiteral("2"));
    QCOMPARE(griglia(w)->horizontalHeader()->sortIndicatorSection(), c);
    clicIntestazione(w, c);
    QCOMPARE(colonna(w, c), decrescenti);
    // Back to the file's order by the position.
    clicIntestazione(w, ModelloElenco::kColonnaPosizione);
    QCOMPARE(colonna(w, c), valori);
}

void TestElencoDVD::filtro_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QStringList>("titoli");
    QTest::addColumn<QString>("conta");
    QTest::newRow("senza accento trova l'accento")
        << "citta" << QStringList{"Roma città aperta", "Perché no"} << "2 di 4 schede";
    QTest::newRow("maiuscole accentate") << "CITTÀ" << QStringList{"Roma città aperta", "Perché no"} << "2 di 4 schede";
    QTest::newRow("accento nel titolo") << "perche" << QStringList{"Perché no"} << "1 di 4 schede";
    // "RISI" matches only the director "Dino Risi", so a field other than the title is searched
    // too.
    QTest::newRow("in un altro campo") << "RISI" << QStringList{"Il sorpasso"} << "1 di 4 schede";
    QTest::newRow("nessuna") << "xyz" << QStringList{} << "0 di 4 schede";
    QTest::newRow("tutte") << "" << QStringList{"Roma città aperta", "Perché no", "Il sorpasso", "Amarcord"}
                           << "4 di 4 schede";
    // Blanks around the text are not looked for.
    QTest::newRow("spazi attorno") << "  citta " << QStringList{"Roma città aperta", "Perché no"} << "2 di 4 schede";
    // A filter of blanks alone counts as no filter and shows all four films.
    QTest::newRow("solo spazi") << "   " << QStringList{"Roma città aperta", "Perché no", "Il sorpasso", "Amarcord"}
                                << "4 di 4 schede";
}

void TestElencoDVD::filtro() {
    QFETCH(QString, testo);
    QFETCH(QStringList, titoli);
    QFETCH(QString, conta);
    QList<SchedaDVD> schede = filmNumerati(4);
    // Title, director and note for each of the four films, in file order.
    const char *campi[][3] = {{"Roma città aperta", "Roberto Rossellini", ""},
                              {"Perché no", "Anonimo", "girato in CITTÀ"},
                              {"Il sorpasso", "Dino Risi", ""},
                              {"Amarcord", "Federico Fellini", "Rimini"}};
    for (int i = 0; i < 4; ++i) {
        schede[i].setCampo(Campo::Titolo, QString::fromUtf8(campi[i][0]));
        schede[i].setCampo(Campo::Regista, QString::fromUtf8(campi[i][1]));
        schede[i].setCampo(Campo::Note, QString::fromUtf8(campi[i][2]));
    }
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, schede);
    TfrmElencoDVD *w = apriElenco(dvd);
    auto *filtro = controllo<QLineEdit>(w, "txtFiltro");
    // The filter has focus as soon as the list opens, so typing filters at once.
    QCOMPARE(QApplication::focusWidget(), filtro);
    digita(filtro, testo);
    QCOMPARE(titoliElenco(w), titoli);
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), conta);
    // Deletion is possible only while at least one row is shown.
    QCOMPARE(controllo<QAbstractButton>(w, "btnElimina")->isEnabled(), !titoli.isEmpty());
    // The wall shows the same films.
    QListView *parete = pareteCompleta(w);
    // The wall is filtered with the table: it shows as many films as the table.
    QCOMPARE(parete->model()->rowCount(), titoli.size());
}

void TestElencoDVD::sceltaMostraLaScheda_data() {
    QTest::addColumn<QString>("come");
    QTest::newRow("Invio nel filtro") << "filtro";
    QTest::newRow("frecce nel filtro") << "frecce";
    QTest::newRow("Invio nella tabella") << "tabella";
    QTest::newRow("doppio clic nella tabella") << "doppio clic";
    QTest::newRow("Invio sulla locandina") << "locandina";
}

void TestElencoDVD::sceltaMostraLaScheda() {
    QFETCH(QString, come);
    QList<SchedaDVD> schede = filmNumerati(4);
    // Position 3 gets a title, a year and an attachment of its own, so the checks below prove that
    // the whole record was loaded, not just its title.
    schede[2].setCampo(Campo::Titolo, QStringLiteral("Il sorpasso"));
    schede[2].setCampo(Campo::Anno, QStringLiteral("1962"));
    schede[2].setCampo(Campo::File01, QStringLiteral("recensione.pdf"));
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, schede);
    for (int k = 1; k <= 4; ++k)
        scriviLocandina(k, coloreDi(k));
    TfrmElencoDVD *w = apriElenco(dvd);
    if (come == QLatin1String("filtro")) {
        digita(controllo<QLineEdit>(w, "txtFiltro"), QStringLiteral("sorpasso"));
        invio(controllo<QLineEdit>(w, "txtFiltro"));
    } else if (come == QLatin1String("frecce")) {
        // "i" leaves every film: Film 1, Film 2, Il sorpasso, Film 4.
        auto *filtro = controllo<QLineEdit>(w, "txtFiltro");
        digita(filtro, QStringLiteral("i"));
        QTest::keyClick(filtro, Qt::Key_Down);
        QTest::keyClick(filtro, Qt::Key_Down);
        QTest::keyClick(filtro, Qt::Key_Down);
        QTest::keyClick(filtro, Qt::Key_Up);
        QCOMPARE(filtro->text(), QStringLiteral("i"));
        invio(filtro);
    } else if (come == QLatin1String("tabella")) {
        selezionaRiga(w, 2);
        invio(griglia(w));
    } else if (come == QLatin1String("doppio clic")) {
        QTableView *g = griglia(w);
        const QRect r = g->visualRect(g->model()->index(2, ModelloElenco::colonna(Campo::Titolo)));
        // A double click is a click, then the second press.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    } else {
        QListView *parete = pareteCompleta(w);
        const QRect r = parete->visualRect(parete->model()->index(2, parete->modelColumn()));
        // The click chooses the poster; Enter on the wall then opens it.
        QTest::mouseClick(parete->viewport(), Qt::LeftButton, {}, r.center());
        invio(parete);
    }
    // Whatever the way, the record window shows position 3 with its year and attachment.
    QCOMPARE(titoloMostrato(dvd), QStringLiteral("Il sorpasso"));
    QCOMPARE(posizioneMostrata(dvd), QStringLiteral("3"));
    QCOMPARE(controllo<QLineEdit>(dvd, "txtAnno")->text(), QStringLiteral("1962"));
    QCOMPARE(dvd->allegati()[0], QStringLiteral("recensione.pdf"));
    // (45, 60) is the centre of the 90 × 120 poster; QTRY retries because the poster can reach the
    // record window after the rest of the record.
    QTRY_VERIFY(simile(dvd->locandina().intera().pixelColor(45, 60), coloreDi(3)));
    // The list stays open beside it.
    QVERIFY(w->isVisible());
    QVERIFY(amb.messaggi().isEmpty());
}

void TestElencoDVD::vaiAllaScheda() {
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 5);
    {
        // Ctrl+G in the title field asks for a number; the answer 4 moves the record window to
        // position 4.
        RispostaNumero r(4);
        QApplication::setActiveWindow(dvd);
        QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(r.titolo, QStringLiteral("Vai alla scheda"));
        // The question names the valid range, 1 to the record count.
        QCOMPARE(r.domanda, QStringLiteral("Numero della scheda (da 1 a 5):"));
    }
    QCOMPARE(posizioneMostrata(dvd), QStringLiteral("4"));
    QCOMPARE(titoloMostrato(dvd), QStringLiteral("Film 4"));
    QTRY_VERIFY(simile(dvd->locandina().intera().pixelColor(45, 60), coloreDi(4)));
    {
        // Cancelled: the record stays.
        RispostaNumero r(std::nullopt);
        QTest::keyClick(dvd, Qt::Key_G, Qt::ControlModifier);
    }
    QCOMPARE(posizioneMostrata(dvd), QStringLiteral("4"));
    QVERIFY(amb.messaggi().isEmpty());

    // An empty collection has nowhere to go.
    dvd->apriCollezione(Percorsi::percorsoCollezione(QStringLiteral("Vuota")), QStringLiteral("Vuota"));
    // Lives to the end of the test, ready to answer a question that must not be asked.
    RispostaNumero r(1);
    QTest::keyClick(dvd, Qt::Key_G, Qt::ControlModifier);
    // An empty collection asks nothing (the title stays empty) and shows an informational message
    // instead.
    QVERIFY(r.titolo.isEmpty());
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{{TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, kArchivioVuoto}}));
}

// Rows say how many films there are, which position is deleted, which is shown beforehand, whether
// the deletion starts from the record window, and what it shows afterwards.
void TestElencoDVD::eliminazione_data() {
    QTest::addColumn<int>("conta");
    QTest::addColumn<int>("eliminata");
    QTest::addColumn<int>("mostrata"); // in the record window before; 0 for a new record
    QTest::addColumn<bool>("dallaScheda");
    QTest::addColumn<int>("poiMostrata"); // 0: the window empty
    QTest::addColumn<QString>("poiTitolo");
    // Four films, film 1 deleted from the list while film 3 is shown: film 3 moves up to position
    // 2 and stays shown.
    QTest::newRow("prima, dall'elenco") << 4 << 1 << 3 << false << 2 << "Film 3";
    QTest::newRow("in mezzo, mostrata") << 4 << 2 << 2 << false << 2 << "Film 3";
    // The last film deleted while shown: the window moves to position 3, Film 3.
    QTest::newRow("ultima, mostrata") << 4 << 4 << 4 << false << 3 << "Film 3";
    // The only film deleted: the window is left empty, with no position and no title.
    QTest::newRow("unica") << 1 << 1 << 1 << false << 0 << "";
    // Deleting after the shown record leaves it at position 1.
    QTest::newRow("dopo quella mostrata") << 4 << 3 << 1 << false << 1 << "Film 1";
    QTest::newRow("prima, dalla scheda") << 4 << 1 << 1 << true << 1 << "Film 2";
    // Five films, film 3 deleted from its own window: Film 4 moves into position 3 and is shown.
    QTest::newRow("in mezzo, dalla scheda") << 5 << 3 << 3 << true << 3 << "Film 4";
    QTest::newRow("ultima, dalla scheda") << 3 << 3 << 3 << true << 2 << "Film 2";
    QTest::newRow("unica, dalla scheda") << 1 << 1 << 1 << true << 0 << "";
}

void TestElencoDVD::eliminazione() {
    QFETCH(int, conta);
    QFETCH(int, eliminata);
    QFETCH(int, mostrata);
    QFETCH(bool, dallaScheda);
    QFETCH(int, poiMostrata);
    QFETCH(QString, poiTitolo);
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, conta);
    TfrmElencoDVD *w = apriElenco(dvd);
    // The wall has seen every poster before: what it shows after must not be what it kept.
    pareteCompleta(w);
    // Back to the table, where the row is chosen for deletion.
    QTest::mouseClick(controllo<QAbstractButton>(w, "btnTabella"), Qt::LeftButton);
    {
        RispostaNumero r(mostrata);
        QApplication::setActiveWindow(dvd);
        // Ctrl+G through RispostaNumero moves the record window to the record to be shown
        // beforehand.
        QTest::keyClick(dvd, Qt::Key_G, Qt::ControlModifier);
    }
    QCOMPARE(posizioneMostrata(dvd), QString::number(mostrata));

    // The confirmation question is answered Yes.
    amb.risposte = {Risposta::Si};
    if (dallaScheda) {
        QApplication::setActiveWindow(dvd);
        // From inside a field, where Ctrl+Canc would otherwise delete a word.
        controllo<QLineEdit>(dvd, "txtTitolo")->setFocus();
        // Ctrl+Canc from the record window deletes the record it shows; selezionaRiga below takes
        // a 0-based view row, hence eliminata − 1.
        QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_Delete, Qt::ControlModifier);
    } else {
        QApplication::setActiveWindow(w);
        selezionaRiga(w, eliminata - 1);
        QTest::keyClick(griglia(w), Qt::Key_Delete);
    }
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Conferma);
    QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNo);
    // The question names both the position and the title of the film to delete.
    QVERIFY2(amb.messaggi()[0].testo.startsWith(QStringLiteral("Si vuole eliminare dall'archivio la scheda n. %1, "
                                                               "\u201CFilm %1\u201D?")
                                                    .arg(eliminata)),
             qPrintable(amb.messaggi()[0].testo));

    // The file, the posters on disk, the list and the wall: every remaining film with its own poster.
    QStringList attesi;
    QList<int> film;
    for (int k = 1; k <= conta; ++k) {
        if (k != eliminata) {
            attesi.append(QStringLiteral("Film %1").arg(k));
            film.append(k);
        }
    }
    // Every remaining film in file order, leaving out the deleted one.
    QCOMPARE(titoliFile(), attesi);
    for (qsizetype i = 0; i < film.size(); ++i)
        QVERIFY2(simile(coloreFile(fotoDi(i + 1)), coloreDi(film[i])), qPrintable(attesi[i]));
    // The last position no longer has a record, so its poster file must be gone.
    QVERIFY(!QFile::exists(fotoDi(conta)));
    QCOMPARE(titoliElenco(w), attesi);
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(),
             QStringLiteral("%1 di %1 %2").arg(conta - 1).arg(conta - 1 == 1 ? "scheda" : "schede"));
    QListView *parete = pareteCompleta(w);
    const QList<QColor> colori = coloriParete(parete);
    QCOMPARE(colori.size(), film.size());
    for (qsizetype i = 0; i < film.size(); ++i)
        QVERIFY2(simile(colori[i], coloreDi(film[i])), qPrintable(attesi[i]));

    // The record window follows: its record one place up, or the one that took its place.
    QCOMPARE(posizioneMostrata(dvd), poiMostrata ? QString::number(poiMostrata) : QString());
    QCOMPARE(titoloMostrato(dvd), poiTitolo);
    if (poiMostrata) {
        // mid(5) drops the five characters of "Film " and leaves the film's number, e.g. "Film 3"
        // → 3.
        const int filmMostrato = poiTitolo.mid(5).toInt();
        QTRY_VERIFY(simile(dvd->locandina().intera().pixelColor(45, 60), coloreDi(filmMostrato)));
    }
    QCOMPARE(amb.inattese, 0);
}

void TestElencoDVD::eliminazioneAnnullata() {
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 3);
    TfrmElencoDVD *w = apriElenco(dvd);
    selezionaRiga(w, 1);
    // The confirmation is answered No.
    amb.risposte = {Risposta::No};
    QTest::mouseClick(controllo<QAbstractButton>(w, "btnElimina"), Qt::LeftButton);
    // Exactly one question is shown, and the file, the list and every poster on disk stay as they
    // were.
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(titoliFile(), (QStringList{"Film 1", "Film 2", "Film 3"}));
    QCOMPARE(titoliElenco(w), (QStringList{"Film 1", "Film 2", "Film 3"}));
    for (int k = 1; k <= 3; ++k)
        QVERIFY(simile(coloreFile(fotoDi(k)), coloreDi(k)));
}

void TestElencoDVD::eliminazioneSchedaNuova() {
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 2);
    QApplication::setActiveWindow(dvd);
    // Right after opening, the record window holds a new record that is not yet in the file, so
    // Ctrl+Canc only warns and deletes nothing.
    QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{{TipoMessaggio::Avviso, PulsantiMessaggio::OkAnnulla,
                                QStringLiteral("Attenzione: la scheda corrente non è ancora stata inserita in "
                                               "archivio.")}}));
    QCOMPARE(titoliFile(), (QStringList{"Film 1", "Film 2"}));
}

namespace {

// What another program does to the collection "Film", straight on the file as any other process would.
void altroProgramma(const QString &cosa) {
    // A second ArchivioDVD on the same file, so the windows learn of the change only through the
    // file itself.
    ArchivioDVD a;
    a.subApriArchivio(percorsoFilm());
    // "elimina 1" and "elimina 3" delete that position; "cambia 3" renames position 3 to "Altro";
    // any other text changes nothing.
    if (cosa == QLatin1String("elimina 1")) {
        a.eliminaScheda(1, QStringLiteral("Film"));
    } else if (cosa == QLatin1String("elimina 3")) {
        a.eliminaScheda(3, QStringLiteral("Film"));
    } else if (cosa == QLatin1String("cambia 3")) {
        SchedaDVD s = a.subLeggiScheda(3);
        s.setCampo(Campo::Titolo, QStringLiteral("Altro"));
        a.subScriviScheda(3, s);
    }
}

} // namespace

void TestElencoDVD::altroProgrammaNelFrattempo_data() {
    // The record window shows film 3; another program changes the collection, before the action or while its
    // question is open; then the person saves or deletes. Nothing is ever written over, or deleted in place of,
    // another film: the film acted on is film 3 wherever it now is, or nothing at all.
    QTest::addColumn<QString>("azione"); // salva, elimina (record window), elenco (the list's deletion)
    // Which change of the other program, as understood by altroProgramma.
    QTest::addColumn<QString>("altro");
    QTest::addColumn<bool>("durante"); // while the confirmation is open
    QTest::addColumn<QStringList>("dopo");
    QTest::addColumn<QString>("posizione"); // shown afterwards by the record window
    const auto film = [](std::initializer_list<const char *> t) {
        QStringList l;
        for (const char *x : t)
            l << QString::fromUtf8(x);
        return l;
    };
    // Film 3 has moved to position 2, so the save lands there: Film 2, Salvato, Film 4, Film 5,
    // and position 2 is shown.
    QTest::newRow("save, film 1 deleted before")
        << "salva"
        << "elimina 1" << false << film({"Film 2", "Salvato", "Film 4", "Film 5"}) << "2";
    // Film 3 was changed by the other program, so the save is refused and the other program's
    // "Altro" stays in the file.
    QTest::newRow("save, film 3 changed before")
        << "salva"
        << "cambia 3" << false << film({"Film 1", "Film 2", "Altro", "Film 4", "Film 5"}) << "";
    QTest::newRow("save, film 3 deleted before")
        << "salva"
        << "elimina 3" << false << film({"Film 1", "Film 2", "Film 4", "Film 5"}) << "";
    // Film 3 is found at its new position 2 and deleted there, not at position 3 where Film 4 now
    // is.
    QTest::newRow("delete, film 1 deleted before")
        << "elimina"
        << "elimina 1" << false << film({"Film 2", "Film 4", "Film 5"}) << "2";
    QTest::newRow("delete, film 1 deleted during the question")
        << "elimina"
        << "elimina 1" << true << film({"Film 2", "Film 4", "Film 5"}) << "2";
    // A film changed elsewhere is not deleted; the window keeps position 3.
    QTest::newRow("delete, film 3 changed before")
        << "elimina"
        << "cambia 3" << false << film({"Film 1", "Film 2", "Altro", "Film 4", "Film 5"}) << "3";
    QTest::newRow("delete, film 3 changed during the question")
        << "elimina"
        << "cambia 3" << true << film({"Film 1", "Film 2", "Altro", "Film 4", "Film 5"}) << "3";
    // The list still shows the rows as they were: the row chosen names film 3, and film 4 is not deleted for it.
    QTest::newRow("list delete, film 1 deleted before, list not yet told")
        << "elenco"
        << "elimina 1" << false << film({"Film 2", "Film 3", "Film 4", "Film 5"}) << "2";
    // When the deletion happens while the question is open, film 3 is found at its new place and
    // deleted.
    QTest::newRow("list delete, film 1 deleted during the question")
        << "elenco"
        << "elimina 1" << true << film({"Film 2", "Film 4", "Film 5"}) << "2";
    QTest::newRow("list delete, film 3 changed during the question")
        << "elenco"
        << "cambia 3" << true << film({"Film 1", "Film 2", "Altro", "Film 4", "Film 5"}) << "3";
}

void TestElencoDVD::altroProgrammaNelFrattempo() {
    // Each row sets up a different race between this program and another one; see the _data rows.
    QFETCH(QString, azione);
    QFETCH(QString, altro);
    QFETCH(bool, durante);
    QFETCH(QStringList, dopo);
    QFETCH(QString, posizione);
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 5);
    TfrmElencoDVD *w = apriElenco(dvd);
    {
        // The record window goes to film 3 before the other program acts.
        RispostaNumero r(3);
        QApplication::setActiveWindow(dvd);
        QTest::keyClick(dvd, Qt::Key_G, Qt::ControlModifier);
    }
    QCOMPARE(titoloMostrato(dvd), QStringLiteral("Film 3"));
    // A guard for the message hook, alive for the rest of the test, so the replacement below
    // applies only here.
    Cuciture::Guardia intermezzo;
    // Either the other program acts before the action, or within the confirmation question of the
    // action itself.
    if (!durante)
        altroProgramma(altro);
    else
        // The other program acts while the question is shown; the fixture still answers.
        intermezzo->messaggio = [&, risponde = cuciture().messaggio](TipoMessaggio t, PulsantiMessaggio p,
                                                                     const QString &testo) {
            if (t == TipoMessaggio::Conferma)
                altroProgramma(altro);
            return risponde(t, p, testo);
        };
    // Yes to the confirmation, for both kinds of deletion.
    amb.risposte = {Risposta::Si};
    if (azione == QLatin1String("salva")) {
        controllo<QLineEdit>(dvd, "txtTitolo")->setText(QStringLiteral("Salvato"));
        controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
    } else if (azione == QLatin1String("elimina")) {
        QApplication::setActiveWindow(dvd);
        QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_Delete, Qt::ControlModifier);
    } else {
        QApplication::setActiveWindow(w);
        // View row 2 is the row that still reads Film 3 when the list has not yet learnt of the
        // change.
        selezionaRiga(w, 2);
        QTest::keyClick(griglia(w), Qt::Key_Delete);
    }
    QCOMPARE(titoliFile(), dopo);
    // Every remaining film keeps its own poster.
    for (int k = 0; k < dopo.size(); ++k) {
        // "Salvato" and "Altro" are both film 3's record, so a title not starting with "Film " is
        // checked against film 3's colour.
        const int numero = dopo[k].startsWith(QLatin1String("Film ")) ? dopo[k].mid(5).toInt() : 3;
        QVERIFY2(simile(coloreFile(fotoDi(k + 1)), coloreDi(numero)), qPrintable(dopo[k]));
    }
    // The list follows, whoever changed the file, and so does the record window's position.
    QTRY_COMPARE(titoliElenco(w), dopo);
    QCOMPARE(posizioneMostrata(dvd), posizione);
    // A save or deletion of film 3 is refused when film 3 was changed or deleted elsewhere, and
    // the user must be told so.
    const bool rifiutata = dopo.contains(QStringLiteral("Altro")) || altro == QLatin1String("elimina 3");
    if (rifiutata) {
        const bool detto = std::any_of(amb.messaggi().cbegin(), amb.messaggi().cend(), [](const Messaggio &m) {
            return m.testo.contains(QStringLiteral("cambiata o eliminata da un altro programma"));
        });
        QVERIFY(detto);
    }
    // A refused save keeps what was typed in the record window.
    if (azione == QLatin1String("salva") && rifiutata)
        QCOMPARE(titoloMostrato(dvd), QStringLiteral("Salvato"));
    // A film deleted here, wherever it was found, is no longer shown: the one that took its place is.
    if (azione != QLatin1String("salva") && !rifiutata)
        QCOMPARE(titoloMostrato(dvd), dopo.value(posizione.toInt() - 1));
}

void TestElencoDVD::seguePiuFinestreEAltriProgrammi() {
    // Records added by another program, or by an import in this one, reach the list and the record window's
    // count without anyone passing them on.
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 3);
    TfrmElencoDVD *w = apriElenco(dvd);
    {
        // Another instance on the same file appends the records, as another program would.
        ArchivioDVD a;
        a.subApriArchivio(percorsoFilm());
        // filmNumerati(5) numbered like the three already there, so mid(3) gives Film 4 and Film
        // 5.
        const QList<SchedaDVD> nuove = filmNumerati(5).mid(3);
        QByteArray dati;
        for (const SchedaDVD &s : nuove)
            dati.append(s.dati(), kDimensioneScheda);
        a.accodaSchede(dati.constData(), nuove.size());
    }
    // QTRY because both the list and the record window's total find the new records on their own.
    QTRY_COMPARE(titoliElenco(w).size(), 5);
    QTRY_COMPARE(controllo<QLabel>(dvd, "lblTotale")->text(), QStringLiteral("di 5"));
    QCOMPARE(amb.messaggi().size(), 0);
}

void TestElencoDVD::locandinaCambiataDaSalvare_data() {
    // A poster loaded, cleared or replaced is an edit like typed text: leaving the record asks about it.
    QTest::addColumn<QString>("cosa");
    QTest::addColumn<bool>("conLocandina");
    QTest::addColumn<bool>("chiede");
    // Each row: what is done to the poster, whether record 1 had one, and whether leaving the
    // record must ask to save.
    QTest::newRow("loaded") << "carica" << true << true;
    QTest::newRow("loaded on a record without one") << "carica" << false << true;
    QTest::newRow("cleared") << "cancella" << true << true;
    // Clearing a poster that does not exist changes nothing, so no question is asked.
    QTest::newRow("cleared where there was none") << "cancella" << false << false;
    QTest::newRow("untouched") << "" << true << false;
}

void TestElencoDVD::locandinaCambiataDaSalvare() {
    QFETCH(QString, cosa);
    QFETCH(bool, conLocandina);
    QFETCH(bool, chiede);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(2));
    // Only position 1 gets a poster, and only when the row asks for one.
    if (conLocandina)
        scriviLocandina(1, coloreDi(1));
    // A green image outside the poster folder, offered to the load dialog.
    const QString nuova = QDir(amb.cartella()).filePath(QStringLiteral("nuova.jpg"));
    {
        QImage im(90, 120, QImage::Format_RGB32);
        im.fill(Qt::green);
        QVERIFY(im.save(nuova, "JPEG"));
    }
    // Moves to record 1 and, when it has a poster, waits until it is shown.
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    auto *foto = controllo<VistaLocandina>(dvd, "imgFoto");
    QTRY_VERIFY(!conLocandina || simile(foto->foto().pixelColor(45, 60), coloreDi(1)));
    if (cosa == QLatin1String("carica")) {
        Dialoghi dialoghi;
        // Dialoghi answers the file dialog with the green image's path.
        dialoghi.risposte = {nuova};
        controllo<PulsanteFigura>(dvd, "btnCaricaFoto")->click();
        QTRY_VERIFY(simile(foto->foto().pixelColor(45, 60), Qt::green));
    } else if (cosa == QLatin1String("cancella")) {
        controllo<PulsanteFigura>(dvd, "btnCancFoto")->click();
    }
    // Only the question raised by leaving the record is counted.
    amb.messaggi().clear();
    amb.risposte = {Risposta::No};
    // "No" discards the edit and moves to record 2.
    controllo<PulsanteFigura>(dvd, "cmdAvanti")->click();
    QCOMPARE(amb.messaggi().size(), chiede ? 1 : 0);
    // The question offers Yes, No and Cancel.
    if (chiede)
        QCOMPARE(amb.messaggi()[0].pulsanti, PulsantiMessaggio::SiNoAnnulla);
    QCOMPARE(titoloMostrato(dvd), QStringLiteral("Film 2"));
    // "No" drops it: the poster on disk is as it was.
    QCOMPARE(QFileInfo::exists(fotoDi(1)), conLocandina);
}

void TestElencoDVD::segueIlSalvataggio() {
    Ambiente amb;
    TfrmDVD *dvd = apriConLocandine(amb, 3);
    TfrmElencoDVD *w = apriElenco(dvd);
    // "nuovo" matches none of the three films, so the list starts empty: 0 of 3.
    digita(controllo<QLineEdit>(w, "txtFiltro"), QStringLiteral("nuovo"));
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), QStringLiteral("0 di 3 schede"));

    // A new record saved in the record window.
    QApplication::setActiveWindow(dvd);
    controllo<QLineEdit>(dvd, "txtTitolo")->setText(QStringLiteral("Nuovo Cinema Paradiso"));
    controllo<QLineEdit>(dvd, "txtRegista")->setText(QStringLiteral("Giuseppe Tornatore"));
    controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
    // The new record passes the filter and appears at once at position 4.
    QCOMPARE(titoliElenco(w), QStringList{"Nuovo Cinema Paradiso"});
    QCOMPARE(colonna(w, ModelloElenco::kColonnaPosizione), QStringList{"4"});
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), QStringLiteral("1 di 4 schede"));

    // A record changed: its row changes, and the filter applies to its new texts.
    controllo<QLineEdit>(w, "txtFiltro")->clear();
    // Sorted by title, so a renamed record must move to its new place.
    clicIntestazione(w, ModelloElenco::colonna(Campo::Titolo));
    controllo<PulsanteFigura>(dvd, "cmdPrimo")->click();
    controllo<QLineEdit>(dvd, "txtTitolo")->setText(QStringLiteral("Zorro"));
    controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
    // Film 1 renamed to Zorro moves to the end, and no longer shows as Film 1.
    QCOMPARE(titoliElenco(w), (QStringList{"Film 2", "Film 3", "Nuovo Cinema Paradiso", "Zorro"}));
    QCOMPARE(controllo<QLabel>(w, "lblConta")->text(), QStringLiteral("4 di 4 schede"));
    QCOMPARE(amb.messaggi(),
             (QList<Messaggio>{{TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, kInserita},
                               {TipoMessaggio::Informazione, PulsantiMessaggio::OkAnnulla, kModificata}}));
}

void TestElencoDVD::sceltaInOrdineDecrescente_data() {
    QTest::addColumn<QString>("azione");
    // Descending by position: 5, 4, 3, 2, 1, with Film 3 chosen at view row 2.
    QTest::addColumn<QString>("poiScelta"); // the film of the row chosen after
    // A new record saved goes first as position 6, and the choice stays on Film 3, now at row 3.
    QTest::newRow("salvataggio di una nuova scheda") << "salva"
                                                     << "Film 3";
    // Deleting Film 3 chooses Film 2, which takes view row 2.
    QTest::newRow("eliminazione della scheda scelta") << "elimina"
                                                      << "Film 2";
}

// Sorted by position from the last: the row chosen stays on its film when a new one is saved, and after its own
// deletion goes to the film that took its row.
void TestElencoDVD::sceltaInOrdineDecrescente() {
    QFETCH(QString, azione);
    QFETCH(QString, poiScelta);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(5));
    TfrmElencoDVD *w = apriElenco(dvd);
    // The list already sorts by position ascending, so one more click on that header reverses it.
    clicIntestazione(w, ModelloElenco::kColonnaPosizione);
    QCOMPARE(colonna(w, ModelloElenco::kColonnaPosizione), (QStringList{"5", "4", "3", "2", "1"}));
    QApplication::setActiveWindow(w);
    selezionaRiga(w, 2);
    QCOMPARE(griglia(w)->currentIndex().siblingAtColumn(ModelloElenco::colonna(Campo::Titolo)).data().toString(),
             QStringLiteral("Film 3"));
    if (azione == QLatin1String("salva")) {
        // A new record, saved in the record window: it comes first.
        QApplication::setActiveWindow(dvd);
        controllo<QLineEdit>(dvd, "txtTitolo")->setText(QStringLiteral("Nuovo"));
        controllo<QLineEdit>(dvd, "txtRegista")->setText(QStringLiteral("Regista nuovo"));
        // Ok for the single informational message that follows the save.
        amb.risposte = {Risposta::Ok};
        controllo<PulsanteFigura>(dvd, "cmdSalva")->click();
        QCOMPARE(titoliElenco(w), (QStringList{"Nuovo", "Film 5", "Film 4", "Film 3", "Film 2", "Film 1"}));
    } else {
        amb.risposte = {Risposta::Si};
        // Delete in the table deletes the chosen row after a Yes.
        QTest::keyClick(griglia(w), Qt::Key_Delete);
        QCOMPARE(titoliElenco(w), (QStringList{"Film 5", "Film 4", "Film 2", "Film 1"}));
    }
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(griglia(w)->currentIndex().siblingAtColumn(ModelloElenco::colonna(Campo::Titolo)).data().toString(),
             poiScelta);
    // The current row must also be selected, not just current.
    QVERIFY(griglia(w)->selectionModel()->isRowSelected(griglia(w)->currentIndex().row()));
}

void TestElencoDVD::colonneRicordate() {
    {
        Ambiente amb;
        TfrmDVD *dvd = apriFilm(amb, filmNumerati(2));
        TfrmElencoDVD *w = apriElenco(dvd);
        QHeaderView *h = griglia(w)->horizontalHeader();
        // Title width 333, Genre hidden, Notes (hidden in a new list) shown.
        h->resizeSection(ModelloElenco::colonna(Campo::Titolo), 333);
        h->setSectionHidden(ModelloElenco::colonna(Campo::Genere), true);
        h->setSectionHidden(ModelloElenco::colonna(Campo::Note), false);
        clicIntestazione(w, ModelloElenco::colonna(Campo::Titolo));
        // Two clicks on Title: ascending, then descending.
        clicIntestazione(w, ModelloElenco::colonna(Campo::Titolo));
        QTest::mouseClick(controllo<QAbstractButton>(w, "btnLocandine"), Qt::LeftButton);
        w->close();
        // The list is closed and gone before a second environment opens a new one.
        QTRY_VERIFY(dvd->findChildren<TfrmElencoDVD *>().isEmpty());
    }
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(2));
    TfrmElencoDVD *w = apriElenco(dvd);
    QHeaderView *h = griglia(w)->horizontalHeader();
    // The new list must restore every setting from the first one.
    QCOMPARE(h->sectionSize(ModelloElenco::colonna(Campo::Titolo)), 333);
    QVERIFY(h->isSectionHidden(ModelloElenco::colonna(Campo::Genere)));
    QVERIFY(!h->isSectionHidden(ModelloElenco::colonna(Campo::Note)));
    // The sort too, and it is made, not only shown.
    QCOMPARE(h->sortIndicatorSection(), ModelloElenco::colonna(Campo::Titolo));
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(titoliElenco(w), (QStringList{"Film 2", "Film 1"}));
    QVERIFY(controllo<QListView>(w, "lstLocandine")->isVisible());
}

void TestElencoDVD::ordinaDaTastiera_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<int>("larghezza"); // of the window
    // Each row: the field sorted by, and the window width.
    QTest::newRow("per regista") << int(Campo::Regista) << 1500;
    // Far to the right of a narrow window: the sort brings its header into view, the row too.
    QTest::newRow("colonna fuori vista") << int(Campo::Etichetta) << 640;
    // Notes is hidden in a new list: sorting by it still works without showing it.
    QTest::newRow("colonna nascosta") << int(Campo::Note) << 1500;
}

// "Ordina per" in the bar: the arrows choose the column, choosing it again reverses the order; the film chosen
// stays chosen and in view with the column sorted by.
void TestElencoDVD::ordinaDaTastiera() {
    QFETCH(int, campo);
    QFETCH(int, larghezza);
    QList<SchedaDVD> schede = filmNumerati(40);
    // Value V((i × 17) mod 40 + 10): i = 0 → V10, 1 → V27, 2 → V44; since 17 and 40 share no
    // factor, the 40 values V10…V49 are all distinct and two-digit, so text order equals numeric
    // order.
    for (int i = 0; i < schede.size(); ++i)
        schede[i].setCampo(Campo(campo), QStringLiteral("V%1").arg((i * 17) % 40 + 10));
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, schede);
    TfrmElencoDVD *w = apriElenco(dvd);
    w->resize(larghezza, 500);
    QTableView *g = griglia(w);
    auto *filtro = controllo<QLineEdit>(w, "txtFiltro");
    QCOMPARE(QApplication::focusWidget(), filtro);
    // Film 2 chosen from the filter.
    QTest::keyClick(filtro, Qt::Key_Down);
    QCOMPARE(g->currentIndex().row(), 1);
    tab();
    auto *ordina = controllo<QComboBox>(w, "cmbOrdina");
    QCOMPARE(QApplication::focusWidget(), ordina);
    QCOMPARE(ordina->accessibleName(), QStringLiteral("Ordina per"));
    // The combo starts on "N.", the position, which is the file order.
    QCOMPARE(ordina->currentText(), QStringLiteral("N."));
    const int c = ModelloElenco::colonna(Campo(campo));
    // Its entries follow the column order, so c presses of Down reach column c, and each change
    // sorts at once.
    for (int i = 0; i < c; ++i)
        QTest::keyClick(ordina, Qt::Key_Down);
    QCOMPARE(ordina->currentText(), ModelloElenco::intestazione(c));
    // The expected order is the column sorted as plain text, which the V-values allow.
    QStringList attesi = colonna(w, c);
    std::sort(attesi.begin(), attesi.end());
    QCOMPARE(colonna(w, c), attesi);
    QHeaderView *h = g->horizontalHeader();
    QCOMPARE(h->sortIndicatorSection(), c);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(g->currentIndex().siblingAtColumn(ModelloElenco::colonna(Campo::Titolo)).data().toString(),
             QStringLiteral("Film 2"));
    // A hidden column has no cell on screen, so column 0 (the position) is checked in its place.
    QVERIFY(inVista(g, g->currentIndex().siblingAtColumn(h->isSectionHidden(c) ? 0 : c)));
    QCOMPARE(h->isSectionHidden(c), campo == int(Campo::Note));

    // Chosen again from its list: the other way round.
    QTest::keyClick(ordina, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(ordina->view()->isVisible());
    QTest::keyClick(ordina->view(), Qt::Key_Return);
    QTRY_VERIFY(!ordina->view()->isVisible());
    std::reverse(attesi.begin(), attesi.end());
    QCOMPARE(colonna(w, c), attesi);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(g->currentIndex().siblingAtColumn(ModelloElenco::colonna(Campo::Titolo)).data().toString(),
             QStringLiteral("Film 2"));
    QVERIFY(inVista(g, g->currentIndex().siblingAtColumn(h->isSectionHidden(c) ? 0 : c)));

    // A click on a header is shown in the bar.
    if (!h->isSectionHidden(c) && larghezza > 1000) {
        clicIntestazione(w, ModelloElenco::colonna(Campo::Titolo));
        QCOMPARE(ordina->currentText(), QStringLiteral("Titolo DVD"));
    }
}

void TestElencoDVD::inizioEFine_data() {
    // Each row: the key, whether Ctrl and Shift are held, the current row afterwards and how many
    // rows are selected.
    QTest::addColumn<int>("tasto");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("maiuscolo");
    QTest::addColumn<int>("riga");   // current afterwards
    QTest::addColumn<int>("scelte"); // rows selected afterwards
    QTest::newRow("Home") << int(Qt::Key_Home) << false << false << 0 << 1;
    QTest::newRow("Fine") << int(Qt::Key_End) << false << false << 29 << 1;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << true << false << 0 << 1;
    QTest::newRow("Ctrl+Fine") << int(Qt::Key_End) << true << false << 29 << 1;
    // From row 14 with Shift, End selects rows 14…29, i.e. 16 rows.
    QTest::newRow("Maiusc+Fine") << int(Qt::Key_End) << false << true << 29 << 16;
    // From row 14 with Shift, Home selects rows 0…14, i.e. 15 rows.
    QTest::newRow("Maiusc+Home") << int(Qt::Key_Home) << false << true << 0 << 15;
}

// Home and End move to the first or last film, never sideways: the N. and the title stay in view.
void TestElencoDVD::inizioEFine() {
    QFETCH(int, tasto);
    QFETCH(bool, ctrl);
    QFETCH(bool, maiuscolo);
    QFETCH(int, riga);
    QFETCH(int, scelte);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(30));
    TfrmElencoDVD *w = apriElenco(dvd);
    // 640 pixels wide, so the table can scroll sideways.
    w->resize(640, 500);
    QTableView *g = griglia(w);
    // The 15th film chosen, the table scrolled to its far right.
    g->setFocus();
    // 14 Downs from row 0 reach row 14, the fifteenth film.
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(g->currentIndex().row(), 14);
    // Scrolled fully right, so the position and title columns are out of view before the key.
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    QVERIFY(g->horizontalScrollBar()->value() > 0);
    Qt::KeyboardModifiers mod;
    if (ctrl)
        mod |= Qt::ControlModifier;
    if (maiuscolo)
        mod |= Qt::ShiftModifier;
    // Afterwards the target row is current and selected, and the position and title of that row
    // are back in view.
    QTest::keyClick(g, Qt::Key(tasto), mod);
    QCOMPARE(g->currentIndex().row(), riga);
    QCOMPARE(g->selectionModel()->selectedRows().size(), scelte);
    QVERIFY(g->selectionModel()->isRowSelected(riga));
    for (int c : {ModelloElenco::kColonnaPosizione, ModelloElenco::colonna(Campo::Titolo)})
        QVERIFY(inVista(g, g->model()->index(riga, c)));
}

// Every control of the bar is one Tab stop, in either view, and Enter presses the buttons.
void TestElencoDVD::tabEInvioSuiPulsanti() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(3));
    TfrmElencoDVD *w = apriElenco(dvd);
    // The bar's controls that take focus, in Tab order.
    const QStringList barra{"cmbOrdina",   "btnTabella", "btnLocandine",
                            "btnCompleta", "btnElimina", "btnSchedeEliminate"};
    // From the filter Tab visits the bar, then the table, and comes back to the filter.
    QCOMPARE(giroDelTab(w), (barra + QStringList{"grdSchede", "txtFiltro"}));
    // To "Locandine" and Enter: the wall, and the same stops with it.
    controllo<QWidget>(w, "txtFiltro")->setFocus();
    // Three Tabs from the filter: cmbOrdina, btnTabella, btnLocandine.
    for (int i = 0; i < 3; ++i)
        tab();
    QCOMPARE(conFuoco(), QStringLiteral("btnLocandine"));
    // Enter presses the focused button: the wall is shown and takes the focus.
    invio(QApplication::focusWidget());
    QVERIFY(controllo<QListView>(w, "lstLocandine")->isVisible());
    QCOMPARE(conFuoco(), QStringLiteral("lstLocandine"));
    // With the wall shown it takes the table's place in the cycle.
    QCOMPARE(giroDelTab(w), (barra + QStringList{"lstLocandine", "txtFiltro"}));
    controllo<QWidget>(w, "txtFiltro")->setFocus();
    // Two Tabs from the filter reach btnTabella.
    tab();
    tab();
    QCOMPARE(conFuoco(), QStringLiteral("btnTabella"));
    invio(QApplication::focusWidget());
    QVERIFY(griglia(w)->isVisible());
    QVERIFY(controllo<QAbstractButton>(w, "btnTabella")->isChecked());
    QVERIFY(!controllo<QAbstractButton>(w, "btnLocandine")->isChecked());
    // Shift+Tab goes back the same way.
    QCOMPARE(conFuoco(), QStringLiteral("grdSchede"));
    tab(false);
    QCOMPARE(conFuoco(), QStringLiteral("btnSchedeEliminate"));
    tab(false);
    QCOMPARE(conFuoco(), QStringLiteral("btnElimina"));
    // Enter on "Elimina scheda" asks, naming the film (declined here).
    amb.risposte = {Risposta::No};
    invio(QApplication::focusWidget());
    QCOMPARE(amb.messaggi().size(), 1);
    QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Conferma);
    QCOMPARE(titoliFile(), (QStringList{"Film 1", "Film 2", "Film 3"}));
}

// The bar keeps all its controls in the width a new list takes on a screen 1366 pixels wide (40 less), with the
// count of a large collection.
void TestElencoDVD::barraA1366() {
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    TfrmElencoDVD *w = apriElenco(dvd);
    // A count text of ten thousand records, as wide as the label is likely to get.
    controllo<QLabel>(w, "lblConta")->setText(QStringLiteral("10.000 di 10.000 schede"));
    // The bar, and the band above it that shows the count.
    for (const char *nome : {"panBarra", "shpLogo"}) {
        auto *fila = controllo<QWidget>(w, nome);
        // The limit is 1366 − 40 − 24 = 1302 pixels of minimum width for the bar and for the band
        // above it.
        QVERIFY2(fila->minimumSizeHint().width() <= 1366 - 40 - 24,
                 qPrintable(nome + QStringLiteral(": ") + QString::number(fila->minimumSizeHint().width())));
    }
}

// However wide the window (a new one on a 1366 screen, one at scale 2 on a 1920 screen, the narrowest), every
// control of the bar shows its whole caption and none lies over another: a narrow window puts the actions on a
// second row.
void TestElencoDVD::barraInteraInOgniLarghezza_data() {
    QTest::addColumn<int>("larghezza");
    QTest::addColumn<bool>("unaRiga");
    // Each row: the width asked for, and whether the bar should fit in one row.
    QTest::newRow("1366 meno 40") << 1326 << true;
    QTest::newRow("1920 a scala 2") << 920 << false;
    // 0 asks for the narrowest width, which the resize below raises to the window's minimum width.
    QTest::newRow("la più stretta") << 0 << false;
}

void TestElencoDVD::barraInteraInOgniLarghezza() {
    QFETCH(int, larghezza);
    QFETCH(bool, unaRiga);
    Ambiente amb;
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    TfrmElencoDVD *w = apriElenco(dvd);
    controllo<QLabel>(w, "lblConta")->setText(QStringLiteral("10.000 di 10.000 schede"));
    w->resize(std::max(larghezza, w->minimumWidth()), 600);
    // Pending events are processed and the layout activated so the geometries read below already
    // reflect the new size.
    QCoreApplication::processEvents();
    w->panContainer()->layout()->activate();
    const char *nomi[] = {"txtFiltro",    "lblOrdina",   "cmbOrdina",  "btnTabella",
                          "btnLocandine", "btnCompleta", "btnElimina", "btnSchedeEliminate"};
    QList<QWidget *> barra;
    for (const char *nome : nomi)
        barra.append(controllo<QWidget>(w, nome));
    for (qsizetype i = 0; i < barra.size(); ++i) {
        const QString chi = barra[i]->objectName();
        // Each control at least as wide as its minimum size hint, so its caption is not cut off.
        QVERIFY2(barra[i]->width() >= barra[i]->minimumSizeHint().width(), qPrintable(chi));
        // The control's rectangle, mapped into window coordinates, must lie fully inside the
        // window.
        QVERIFY2(w->rect().contains(QRect(barra[i]->mapTo(w, QPoint(0, 0)), barra[i]->size())), qPrintable(chi));
        // Every pair of bar controls is compared once (28 pairs for 8), and no two may overlap.
        for (qsizetype j = i + 1; j < barra.size(); ++j)
            QVERIFY2(!barra[i]->geometry().intersects(barra[j]->geometry()),
                     qPrintable(chi + QStringLiteral(" / ") + barra[j]->objectName()));
    }
    // Push buttons directly in the bar must get at least their preferred width, not just their
    // minimum.
    for (auto *b : w->findChildren<QPushButton *>())
        if (b->parentWidget()->objectName() == QLatin1String("panBarra"))
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
    // One row: the actions beside the filter; two: under it.
    QCOMPARE(controllo<QWidget>(w, "btnElimina")->y() == controllo<QWidget>(w, "btnTabella")->y(), unaRiga);
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order; the
// included .moc holds the meta-object code of this Q_OBJECT class, which is declared inside the
// .cpp.
QTEST_MAIN(TestElencoDVD)
#include "tst_elencodvd.moc"
