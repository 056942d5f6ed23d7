// A collector's whole round with the keyboard alone: import a list, find a film in the list of the collection,
// open it, delete it, take the deletion back, and close every secondary window with Escape. No mouse event
// reaches any window.
#include "Supporto.h"

#include "Archivio.h"
#include "Cestino.h"
#include "ElencoDVD.h"
#include "ImportaDVD.h"
#include "ModelloElenco.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>

namespace {

// Counts the mouse events that reach any object of the program.
class ContaTopo final : public QObject {
public:
    int eventi = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++eventi;
            break;
        default:
            break;
        }
        return QObject::eventFilter(o, e);
    }
};

QString conFuoco() {
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

void tasto(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget *f = QApplication::focusWidget();
    QVERIFY2(f, "nessun controllo ha lo stato attivo");
    QTest::keyClick(f, Qt::Key(k), m);
}

// Tab until the control of that name has the focus; fails after a whole round without it.
void tabFino(const char *nome) {
    for (int i = 0; i < 40 && conFuoco() != QLatin1String(nome); ++i)
        tasto(Qt::Key_Tab);
    QCOMPARE(conFuoco(), QLatin1String(nome));
}

QStringList titoli() {
    ArchivioDVD a;
    a.apriInLettura(percorsoFilm());
    QStringList t;
    for (qint64 n = 1; n <= a.subContaSchede(); ++n)
        t.append(a.subLeggiScheda(n).campo(Campo::Titolo));
    return t;
}

} // namespace

class TestTastiera final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void giroCompletoSenzaTopo();
};

void TestTastiera::initTestCase() {
    // Settings (the list's sort, its columns) go to the test's own folder, and never outlive a test.
    QStandardPaths::setTestModeEnabled(true);
    cleanup();
}

void TestTastiera::cleanup() {
    QFile::remove(Percorsi::impostazioniUtente().fileName());
}

void TestTastiera::giroCompletoSenzaTopo() {
    Ambiente amb;
    const QString csv = amb.cartella() + QStringLiteral("miei film.csv");
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Titolo;Regista;Anno\n"
                "Roma citt\xc3\xa0 aperta;Roberto Rossellini;1945\n"
                "Il gattopardo;Luchino Visconti;1963\n"
                "La dolce vita;Federico Fellini;1960\n"
                "Amarcord;Federico Fellini;1973\n"
                "Umberto D.;Vittorio De Sica;1952\n");
    }
    TfrmDVD *dvd = apriFilm(amb, filmNumerati(1));
    ContaTopo topo;
    qApp->installEventFilter(&topo);
    controllo<QLineEdit>(dvd, "txtTitolo")->setFocus();

    // Ctrl+I: the import window, driven while it is shown.
    int importazioni = 0;
    {
        Modali modali([&](FinestraBase *f) {
            auto *w = qobject_cast<TfrmImportaDVD *>(f);
            if (!w || !w->isVisible())
                return;
            ++importazioni;
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QCOMPARE(conFuoco(), QStringLiteral("btnScegli"));
            // The path typed, read as the focus leaves the field.
            tasto(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(conFuoco(), QStringLiteral("txtFile"));
            digita(QApplication::focusWidget(), QDir::toNativeSeparators(csv));
            tasto(Qt::Key_Return);
            QTRY_COMPARE(controllo<QTableView>(w, "grdAnteprima")->model()->rowCount(), 5);
            // The mapping: the three columns found their fields by their names; Tab walks on to "Importa".
            tabFino("grdMappatura");
            QCOMPARE(controllo<QComboBox>(w, "cmbCampo2")->currentData().toInt(), int(Campo::Regista));
            tabFino("btnImporta");
            tasto(Qt::Key_Return);
            QTRY_COMPARE(amb.messaggi().size(), 1);
            QVERIFY(amb.messaggi().first().testo.startsWith(QStringLiteral("Schede importate: 5.")));
            amb.messaggi().clear();
            tasto(Qt::Key_Escape);
            QTRY_VERIFY(!w->isVisible());
        });
        QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_I, Qt::ControlModifier);
    }
    QCOMPARE(importazioni, 1);
    QCOMPARE(titoli().size(), 6);

    // Ctrl+L: the list, sorted by director from "Ordina per" (Alt+O), then filtered.
    QApplication::setActiveWindow(dvd);
    controllo<QLineEdit>(dvd, "txtTitolo")->setFocus();
    QTest::keyClick(controllo<QLineEdit>(dvd, "txtTitolo"), Qt::Key_L, Qt::ControlModifier);
    TfrmElencoDVD *elenco = dvd->findChild<TfrmElencoDVD *>();
    QVERIFY(elenco);
    QApplication::setActiveWindow(elenco);
    QVERIFY(QTest::qWaitForWindowExposed(elenco));
    auto *griglia = controllo<QTableView>(elenco, "grdSchede");
    QTRY_COMPARE(griglia->model()->rowCount(), 6);
    QTRY_COMPARE(conFuoco(), QStringLiteral("txtFiltro"));
    tasto(Qt::Key_O, Qt::AltModifier);
    QCOMPARE(conFuoco(), QStringLiteral("cmbOrdina"));
    auto *ordina = controllo<QComboBox>(elenco, "cmbOrdina");
    while (ordina->currentText() != ModelloElenco::intestazione(ModelloElenco::colonna(Campo::Regista)) &&
           ordina->currentIndex() < ordina->count() - 1)
        tasto(Qt::Key_Down);
    const int regista = ModelloElenco::colonna(Campo::Regista);
    QTRY_COMPARE(griglia->horizontalHeader()->sortIndicatorSection(), regista);
    QTRY_COMPARE(griglia->model()->index(0, regista).data().toString(), QStringLiteral("Federico Fellini"));
    tasto(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(conFuoco(), QStringLiteral("txtFiltro"));
    digita(QApplication::focusWidget(), QStringLiteral("fellini"));
    QTRY_COMPARE(griglia->model()->rowCount(), 2);
    // Up and Down in the filter move through the rows it leaves.
    const int titolo = ModelloElenco::colonna(Campo::Titolo);
    tasto(Qt::Key_Down);
    tasto(Qt::Key_Down);
    QCOMPARE(griglia->currentIndex().row(), 1);
    const QString scelto = griglia->currentIndex().siblingAtColumn(titolo).data().toString();
    QVERIFY(scelto == QStringLiteral("Amarcord") || scelto == QStringLiteral("La dolce vita"));

    // Enter opens it in the record window.
    tasto(Qt::Key_Return);
    QTRY_COMPARE(controllo<QLineEdit>(dvd, "txtTitolo")->text(), scelto);
    QApplication::setActiveWindow(dvd);
    controllo<QLineEdit>(dvd, "txtTitolo")->setFocus();

    // Ctrl+Canc deletes it (Enter would answer No; the person says Yes), Ctrl+Z takes it back, at the end.
    amb.risposte = {Risposta::Si};
    tasto(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(amb.messaggi().size(), 1);
    amb.messaggi().clear();
    QVERIFY(!titoli().contains(scelto));
    QCOMPARE(Cestino::leggi(percorsoFilm()).size(), 1);
    tasto(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(titoli().size(), 6);
    QCOMPARE(titoli().last(), scelto);
    QCOMPARE(controllo<QLineEdit>(dvd, "txtTitolo")->text(), scelto);
    QCOMPARE(Cestino::leggi(percorsoFilm()).size(), 0);

    // Escape closes the list; the record window, a main window, stays.
    QApplication::setActiveWindow(elenco);
    griglia->setFocus();
    tasto(Qt::Key_Escape);
    QTRY_VERIFY(!dvd->findChild<TfrmElencoDVD *>());
    QVERIFY(dvd->isVisible());

    qApp->removeEventFilter(&topo);
    QCOMPARE(topo.eventi, 0);
}

QTEST_MAIN(TestTastiera)
#include "tst_tastiera.moc"
