/*
 * Exercises every window of the program through the helpers of Supporto.h. Ambiente supplies the
 * window flow, the program folder, and records of shown messages, opened addresses and program
 * terminations; it also takes prepared replies for message boxes. Each case builds its own
 * Ambiente and, when it needs the single-use windows, a Tutte over that flow. Cases press named
 * child controls found with controllo<T>, then read the outcome back through visibili(), the
 * recorded messages, aperture and terminazioni. The checks cover titles, sizes and layout, the
 * order of navigation, modal waits, error reporting, keyboard handling, painting and
 * accessibility.
 */
#include "Supporto.h"

#include "Collezione.h"
#include "Errori.h"

#include "AllegaCartella.h"
#include "AnteprimaDVD.h"
#include "ExpDVD.h"
#include "Figura.h"
#include "Guida.h"
#include "Info.h"
#include "Slideshow_DVD.h"
#include "Splash.h"
#include "StampaDVD.h"
#include "TrovaDVD.h"
#include "Zoom.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>

namespace {
// Every window of the program: the flow's six, and one of each window that another window creates for one use,
// made here as its opener would make it (with nothing open).
struct Tutte {
    // Members are built in declaration order. collezione comes first, so slideshow and esporta
    // receive a live reference, and each owner comes before the raw pointer taken from it with
    // get(). Destruction runs in reverse, so those windows go before the collection they use.
    explicit Tutte(Flusso &flusso)
        : collezione(std::make_unique<Collezione>(Percorsi::percorsoCollezione(QStringLiteral("Nessuna")),
                                                  QStringLiteral("Nessuna"))),
          frmPassword(flusso.password()), frmAvvio(flusso.avvio()), frmCambiaPassword(flusso.cambiaPassword()),
          frmCreaDVD(flusso.creaDVD()), frmApriDVD(flusso.apriDVD()), frmDVD(flusso.dvd()),
          guida(std::make_unique<TfrmGuida>()), info(std::make_unique<TfrmInfo>()),
          splash(std::make_unique<TfrmSplash>()), zoom(std::make_unique<TfrmZoom>(nullptr, Figura())),
          allega(std::make_unique<TfrmAllegaCartella>()),
          slideshow(std::make_unique<TfrmSlideshow_DVD>(nullptr, *collezione)),
          trova(std::make_unique<TfrmTrovaDVD>(nullptr, QString())),
          esporta(std::make_unique<TfrmExpDVD>(nullptr, *collezione)),
          anteprima(std::make_unique<TfrmAnteprimaDVD>(nullptr, SchedaDaStampare())),
          stampa(std::make_unique<TfrmStampaDVD>(nullptr, SchedaDaStampare())), frmGuida(guida.get()),
          frmInfo(info.get()), frmSplash(splash.get()), frmZoom(zoom.get()), frmAllegaCartella(allega.get()),
          frmSlideshow_DVD(slideshow.get()), frmTrovaDVD(trova.get()), frmExpDVD(esporta.get()),
          frmAnteprimaDVD(anteprima.get()), frmStampaDVD(stampa.get()) {}
    // What the windows of one collection share, for a collection not there.
    std::unique_ptr<Collezione> collezione;
    // The flow's six windows are borrowed from Flusso and not owned here.
    TfrmPassword *frmPassword;
    TfrmAvvio *frmAvvio;
    TfrmCambiaPassword *frmCambiaPassword;
    TfrmCreaDVD *frmCreaDVD;
    TfrmApriDVD *frmApriDVD;
    TfrmDVD *frmDVD;
    // Owners of the single-use windows, which are destroyed along with Tutte.
    std::unique_ptr<TfrmGuida> guida;
    std::unique_ptr<TfrmInfo> info;
    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfrmZoom> zoom;
    std::unique_ptr<TfrmAllegaCartella> allega;
    std::unique_ptr<TfrmSlideshow_DVD> slideshow;
    std::unique_ptr<TfrmTrovaDVD> trova;
    std::unique_ptr<TfrmExpDVD> esporta;
    std::unique_ptr<TfrmAnteprimaDVD> anteprima;
    std::unique_ptr<TfrmStampaDVD> stampa;
    // Plain pointers to the owned windows, so every window is reached the same way as f.frmX.
    TfrmGuida *frmGuida;
    TfrmInfo *frmInfo;
    TfrmSplash *frmSplash;
    TfrmZoom *frmZoom;
    TfrmAllegaCartella *frmAllegaCartella;
    TfrmSlideshow_DVD *frmSlideshow_DVD;
    TfrmTrovaDVD *frmTrovaDVD;
    TfrmExpDVD *frmExpDVD;
    TfrmAnteprimaDVD *frmAnteprimaDVD;
    TfrmStampaDVD *frmStampaDVD;
};
} // namespace

class TestFinestre final : public QObject {
    Q_OBJECT
private slots:
    void creazioneInOrdine_data();
    void creazioneInOrdine();
    void flussoDelleFinestre();
    void attesaModaleVera();
    void lavoroProtetto_data();
    void lavoroProtetto();
    void escChiude_data();
    void escChiude();
    void escNelFlusso();
    void invioPremeIPulsantiFigura();
    void chiusuraAvvioTermina();
    void esciDalLogin();
    void secondaCollezioneSostituisceLaPrima();
    void sitoWeb();
    void aspetto();
    void controlliPerNome_data();
    void controlliPerNome();
    void accessibilita();
};

void TestFinestre::creazioneInOrdine_data() {
    QTest::addColumn<int>("indice");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QSize>("dimensione");
    QTest::addColumn<bool>("massimizzata");
    // Each row's name is both the data tag and the expected objectName. The row's position is its
    // index into the array in creazioneInOrdine, so both lists must keep the same order.
    const struct {
        const char *nome, *titolo;
        int w, h;
        bool max;
    } righe[] = {
        {"frmPassword", " Cinarca 5.0 - Accesso", 388, 405, false},
        {"frmAvvio", " Cinarca 5.0", 1016, 713, true},
        {"frmCambiaPassword", " Cambia password", 411, 418, false},
        {"frmGuida", " Guida all'utilizzo del software", 670, 572, false},
        {"frmInfo", " Informazioni su Cinarca 5.0", 473, 579, false},
        {"frmSplash", " Cinarca 5.0 - Crediti e ringraziamenti", 661, 467, false},
        {"frmZoom", " Fai clic sulla foto per chiudere questa finestra", 1016, 713, true},
        {"frmCreaDVD", " Cinarca 5.0 - Creazione collezione DVD", 1016, 713, true},
        {"frmApriDVD", " Cinarca 5.0 - Apertura collezione DVD", 1016, 713, true},
        {"frmDVD", " Cinarca 5.0 - Collezione DVD", 1016, 713, true},
        {"frmAllegaCartella", " Allega file", 634, 534, false},
        {"frmSlideshow_DVD", " Slide Show Collezione DVD", 1016, 713, true},
        {"frmTrovaDVD", " Trova DVD in archivio", 862, 560, false},
        {"frmExpDVD", " Esporta archivio DVD in Microsoft Excel", 862, 560, false},
        {"frmAnteprimaDVD", " Anteprima di stampa", 364, 287, false},
        {"frmStampaDVD", " Stampa scheda", 364, 287, false},
    };
    int i = 0;
    for (const auto &r : righe)
        QTest::newRow(r.nome) << i++ << r.titolo << QSize(r.w, r.h) << r.max;
}

void TestFinestre::creazioneInOrdine() {
    QFETCH(int, indice);
    QFETCH(QString, titolo);
    QFETCH(QSize, dimensione);
    QFETCH(bool, massimizzata);
    Ambiente amb;
    Tutte f(amb.f());
    // Must list the windows in the same order as righe.
    FinestraBase *tutte[] = {f.frmPassword, f.frmAvvio,  f.frmCambiaPassword, f.frmGuida,
                             f.frmInfo,     f.frmSplash, f.frmZoom,           f.frmCreaDVD,
                             f.frmApriDVD,  f.frmDVD,    f.frmAllegaCartella, f.frmSlideshow_DVD,
                             f.frmTrovaDVD, f.frmExpDVD, f.frmAnteprimaDVD,   f.frmStampaDVD};
    FinestraBase *w = tutte[indice];
    // The data tag is the window name the row was registered with, so no separate column is
    // needed.
    QCOMPARE(w->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(w->windowTitle(), titolo);
    QCOMPARE(w->size(), dimensione);
    QCOMPARE(w->presentazione() == FinestraBase::Presentazione::Massimizzata, massimizzata);
    if (!massimizzata) {
        // Fixed dialogs: no close, minimise or maximise box, and no resizing.
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinMaxButtonsHint));
        // Equal minimum and maximum sizes rule out resizing.
        QCOMPARE(w->minimumSize(), w->maximumSize());
    }
    QVERIFY(!w->isVisible());
    // Each content panel is centred in the window.
    const QRect pannello = w->panContainer()->geometry();
    // One pixel of slack allows for QRect::center's integer rounding when widths differ by an odd
    // amount.
    QVERIFY(qAbs(pannello.center().x() - w->rect().center().x()) <= 1);
}

void TestFinestre::flussoDelleFinestre() {
    Ambiente amb;
    Tutte f(amb.f());
    f.frmPassword->mostra();
    // visibili lists the objectName of every visible window in the flow, so exactly one window is
    // on screen at each step.
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});

    // login -> change password -> back to login
    controllo<QAbstractButton>(f.frmPassword, "btnCambiaPassword")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmCambiaPassword"});
    controllo<QAbstractButton>(f.frmCambiaPassword, "cmdEsci")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});

    // login accepted -> start screen
    controllo<QLineEdit>(f.frmPassword, "txtPassword")->setText(QStringLiteral("segreta"));
    controllo<QAbstractButton>(f.frmPassword, "cmdOK")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});

    // start screen -> create (both controls) -> closes back
    controllo<PulsanteFigura>(f.frmAvvio, "imgCrea")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
    controllo<QAbstractButton>(f.frmCreaDVD, "btnAnnulla")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
    controllo<PulsanteFigura>(f.frmAvvio, "btnCrea")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmCreaDVD"});
    f.frmCreaDVD->close();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});

    // start screen -> open (both controls) -> cancel or close box back
    controllo<PulsanteFigura>(f.frmAvvio, "imgApri")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmApriDVD"});
    controllo<QAbstractButton>(f.frmApriDVD, "btnAnnulla")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});

    // open a collection -> record window -> exit -> start screen, not the list
    QFile(amb.cartella() + "Western.dvd").open(QIODevice::WriteOnly);
    controllo<QAbstractButton>(f.frmAvvio, "btnApri")->click();
    controllo<QListWidget>(f.frmApriDVD, "lstFiles")->setCurrentRow(0);
    controllo<QAbstractButton>(f.frmApriDVD, "btnApri")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmDVD"});
    controllo<QAbstractButton>(f.frmDVD, "cmdEsci")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});

    // the record window's close box does the same
    controllo<PulsanteFigura>(f.frmAvvio, "imgApri")->click();
    controllo<QListWidget>(f.frmApriDVD, "lstFiles")->setCurrentRow(0);
    controllo<QAbstractButton>(f.frmApriDVD, "btnApri")->click();
    f.frmDVD->close();
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
    // The whole walk neither ended the program nor showed a message.
    QCOMPARE(amb.terminazioni, 0);
    QCOMPARE(amb.messaggi().size(), 0);
}

// Without a test driver a modal window runs its own event loop until it is closed: a timer plays the person.
void TestFinestre::attesaModaleVera() {
    Ambiente amb;
    amb.f().avvio()->mostra();
    QString vista;
    bool modale = false;
    // The click below starts a modal loop and does not return until the dialog closes. A
    // zero-delay timer fires inside that loop, finds the dialog and closes it.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        vista = w->objectName();
        modale = w->isVisible() && w->windowModality() == Qt::ApplicationModal;
        // Pressing the dialog's own button ends the modal loop; without it, the click below would
        // never return.
        QTest::mouseClick(controllo<QAbstractButton>(w, "btnChiudi"), Qt::LeftButton);
    });
    controllo<PulsanteFigura>(amb.f().avvio(), "imgInfo")->click();
    QCOMPARE(vista, QStringLiteral("frmInfo"));
    QVERIFY(modale);
    // Closed, it was destroyed, and the start window is as it was.
    QVERIFY(amb.f().avvio()->findChildren<TfrmInfo *>().isEmpty());
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
}

// A failed handler's work shows the window's message only for the case it names (a file the system does not let
// the program reach); any other failure of the core shows its own reason.
void TestFinestre::lavoroProtetto_data() {
    // caso indexes the lavori array in lavoroProtetto, so the rows and that array must keep the
    // same order.
    QTest::addColumn<int>("caso");
    QTest::addColumn<bool>("semplice");
    QTest::addColumn<QString>("atteso");
    // The same text is passed as the window's message in lavoroProtetto, so a row expecting it
    // shows that the window's message was chosen.
    const QString accesso = QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio.");
    QTest::newRow("access refused: the window's message") << 0 << false << accesso;
    QTest::newRow("access refused, plain") << 0 << true << accesso;
    QTest::newRow("busy: its own message") << 1 << false << QString::fromUtf8(kMessaggioOccupato);
    QTest::newRow("record changed elsewhere: its own reason")
        << 2 << false << QStringLiteral("La scheda è stata cambiata da un altro programma.");
    QTest::newRow("not a collection: its own reason")
        << 3 << false << QStringLiteral("Il file «Film.dvd» non è una collezione valida.");
    // std::bad_alloc is not an ErroreCinarca, and the window's message is shown for it.
    QTest::newRow("no Italian reason: the window's message") << 4 << false << accesso;
    QTest::newRow("success: nothing said") << 5 << false << QString();
}

void TestFinestre::lavoroProtetto() {
    QFETCH(int, caso);
    QFETCH(bool, semplice);
    QFETCH(QString, atteso);
    Ambiente amb;
    // One task per caso: access refused, busy, record changed, not a collection, out of memory,
    // success.
    const std::function<void()> lavori[] = {
        [] { throw ErroreAccesso("Film.dvd: permesso negato"); },
        [] { throw ErroreOccupato(); },
        [] { throw ErroreSchedaCambiata("La scheda è stata cambiata da un altro programma."); },
        [] { throw ErroreCinarca("Il file «Film.dvd» non è una collezione valida."); },
        [] { throw std::bad_alloc(); },
        [] {},
    };
    // One Ok reply is prepared for the single message box expected. The success row prepares none.
    if (!atteso.isEmpty())
        amb.risposte = {Risposta::Ok};
    const bool riuscito =
        eseguiProtetto(amb.f().avvio(), QStringLiteral("Attenzione: il sistema non permette di accedere all'archivio."),
                       lavori[caso], semplice);
    // The result is true exactly when the task ran without throwing.
    QCOMPARE(riuscito, atteso.isEmpty());
    if (atteso.isEmpty())
        QVERIFY(amb.messaggi().isEmpty());
    else
        QCOMPARE(amb.messaggi(),
                 (QList<Messaggio>{{semplice ? TipoMessaggio::Semplice : TipoMessaggio::Errore,
                                    semplice ? PulsantiMessaggio::Ok : PulsantiMessaggio::OkAnnulla, atteso}}));
}

void TestFinestre::escChiude_data() {
    QTest::addColumn<QString>("nome");
    // Only the single-use windows; the flow's windows are covered by escNelFlusso.
    for (const char *n : {"frmGuida", "frmInfo", "frmSplash", "frmZoom", "frmAllegaCartella", "frmSlideshow_DVD",
                          "frmTrovaDVD", "frmExpDVD", "frmAnteprimaDVD", "frmStampaDVD"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

// Escape closes every secondary window as its own close button would, wherever the focus is in it.
void TestFinestre::escChiude() {
    QFETCH(QString, nome);
    Ambiente amb;
    Tutte f(amb.f());
    FinestraBase *tutte[] = {f.frmGuida,         f.frmInfo,     f.frmSplash, f.frmZoom,         f.frmAllegaCartella,
                             f.frmSlideshow_DVD, f.frmTrovaDVD, f.frmExpDVD, f.frmAnteprimaDVD, f.frmStampaDVD};
    // Every row must name a window in this array; a name missing from it would dereference the end
    // iterator.
    FinestraBase *w = *std::find_if(std::begin(tutte), std::end(tutte),
                                    [&](const FinestraBase *x) { return x->objectName() == nome; });
    w->mostra();
    // The window is made active and waited on until exposed, so the key goes to a real focus
    // widget.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // When no child has focus, the key is sent to the window itself.
    QWidget *fuoco = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(fuoco, Qt::Key_Escape);
    // Hidden and no message shown, just as its close button would leave it.
    QVERIFY(!w->isVisible());
    QVERIFY(amb.messaggi().isEmpty());
}

// In the flow, Escape leaves the create, open and change-password windows for the one they came from.
void TestFinestre::escNelFlusso() {
    Ambiente amb;
    Flusso &f = amb.f();
    f.password()->mostra();
    controllo<QAbstractButton>(f.password(), "btnCambiaPassword")->click();
    QTest::keyClick(f.cambiaPassword(), Qt::Key_Escape);
    QCOMPARE(visibili(f), QStringList{"frmPassword"});
    // The start screen is shown and the login hidden by hand, standing in for a successful login.
    f.avvio()->mostra();
    f.password()->hide();
    for (const char *pulsante : {"btnCrea", "btnApri"}) {
        controllo<QAbstractButton>(f.avvio(), pulsante)->click();
        // The two window types differ, so the conditional operator needs one side cast to a common
        // pointer type.
        QWidget *aperta = qstrcmp(pulsante, "btnCrea") == 0 ? static_cast<QWidget *>(f.creaDVD()) : f.apriDVD();
        QVERIFY(aperta->isVisible());
        QTest::keyClick(aperta->focusWidget() ? aperta->focusWidget() : aperta, Qt::Key_Escape);
        QCOMPARE(visibili(f), QStringList{"frmAvvio"});
    }
    QVERIFY(amb.messaggi().isEmpty());
}

// Enter presses a picture button that has the focus, as the space bar does.
void TestFinestre::invioPremeIPulsantiFigura() {
    Ambiente amb;
    amb.f().avvio()->mostra();
    auto *sito = controllo<PulsanteFigura>(amb.f().avvio(), "imgSito");
    sito->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sito, Qt::Key_Return);
    QTest::keyClick(sito, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(sito, Qt::Key_Space);
    // Return, keypad Enter and Space each opened the site once, giving three recorded openings.
    QCOMPARE(amb.aperture.size(), 3);
}

void TestFinestre::chiusuraAvvioTermina() {
    Ambiente amb;
    Tutte f(amb.f());
    f.frmPassword->mostra();
    // Upper-case text is accepted here too, since the login window closes after OK.
    controllo<QLineEdit>(f.frmPassword, "txtPassword")->setText(QStringLiteral("SEGRETA"));
    controllo<QAbstractButton>(f.frmPassword, "cmdOK")->click();
    QVERIFY(!f.frmPassword->isVisible());
    // Closing the start window ends the program. Shown again, its exit picture ends it a second
    // time.
    f.frmAvvio->close();
    QCOMPARE(amb.terminazioni, 1);
    f.frmAvvio->mostra();
    controllo<PulsanteFigura>(f.frmAvvio, "imgEsci")->click();
    QCOMPARE(amb.terminazioni, 2);
}

void TestFinestre::esciDalLogin() {
    Ambiente amb;
    amb.f().password()->mostra();
    controllo<QAbstractButton>(amb.f().password(), "cmdEsci")->click();
    QCOMPARE(amb.terminazioni, 1);
    QVERIFY(!amb.f().password()->isVisible());
    QVERIFY(amb.messaggi().isEmpty());
}

void TestFinestre::secondaCollezioneSostituisceLaPrima() {
    Ambiente amb;
    Tutte f(amb.f());
    QFile(amb.cartella() + "Western.dvd").open(QIODevice::WriteOnly);
    // An upper-case extension is listed as a collection too.
    QFile(amb.cartella() + "c.DVD").open(QIODevice::WriteOnly);
    f.frmAvvio->mostra();
    for (const char *nome : {"Western", "c"}) {
        controllo<QAbstractButton>(f.frmAvvio, "btnApri")->click();
        const QList<QListWidgetItem *> righe =
            controllo<QListWidget>(f.frmApriDVD, "lstFiles")->findItems(QLatin1String(nome), Qt::MatchStartsWith);
        QCOMPARE(righe.size(), 1);
        controllo<QListWidget>(f.frmApriDVD, "lstFiles")->setCurrentItem(righe.first());
        controllo<QAbstractButton>(f.frmApriDVD, "btnApri")->click();
        QCOMPARE(controllo<QLabel>(f.frmDVD, "lblNome")->text(), QString::fromLatin1(nome));
        // lblFile holds the program folder followed by the item's file name.
        QCOMPARE(controllo<QLabel>(f.frmDVD, "lblFile")->text(), amb.cartella() + righe.first()->text());
        controllo<QAbstractButton>(f.frmDVD, "cmdEsci")->click();
    }
}

void TestFinestre::sitoWeb() {
    Ambiente amb;
    amb.f().avvio()->mostra();
    controllo<PulsanteFigura>(amb.f().avvio(), "imgSito")->click();
    QCOMPARE(amb.aperture.size(), 1);
    // Only the recorded opening is checked: an https address, with the start window still shown.
    QVERIFY(amb.aperture.first().startsWith(QStringLiteral("https://")));
    QVERIFY(amb.f().avvio()->isVisible());
}

void TestFinestre::aspetto() {
    // Each window paints its gradient and its panel; pictures are drawn (not empty).
    Ambiente amb;
    Tutte f(amb.f());
    // When the variable is set, each captured window is also saved as a PNG named after it; the
    // checks run the same either way.
    const QString cartellaFoto = qEnvironmentVariable("CINARCA_SCREENSHOTS");
    FinestraBase *finestreDaVedere[] = {f.frmPassword, f.frmCambiaPassword, f.frmAvvio,
                                        f.frmCreaDVD,  f.frmApriDVD,        f.frmDVD};
    for (FinestraBase *w : finestreDaVedere) {
        // Maximised windows are given 1100×760, so there is room around the centred panel; fixed
        // dialogs keep their own size.
        w->resize(w->presentazione() == FinestraBase::Presentazione::Massimizzata ? QSize(1100, 760) : w->size());
        const QImage img = w->grab().toImage();
        if (!cartellaFoto.isEmpty())
            img.save(QDir(cartellaFoto).filePath(w->objectName() + ".png"));
        // The window's own gradient shows at the top edge, outside the panel, where there is room.
        if (w->presentazione() == FinestraBase::Presentazione::Massimizzata)
            QVERIFY2(img.pixelColor(2, 2) != img.pixelColor(2, img.height() - 3), qPrintable(w->objectName()));
        // Samples every seventh pixel across a row one third of the way down and counts colour
        // changes. ultimo starts invalid, so a flat row gives 1; at least 4 shows that something
        // was drawn.
        int colori = 0;
        QColor ultimo;
        for (int x = 0; x < img.width(); x += 7) {
            const QColor c = img.pixelColor(x, img.height() / 3);
            if (c != ultimo)
                ++colori;
            ultimo = c;
        }
        QVERIFY2(colori > 3, qPrintable(w->objectName()));
    }
    QVERIFY(!controllo<PulsanteFigura>(f.frmAvvio, "imgCrea")->figura().isNull());
    QVERIFY(!controllo<QLabel>(f.frmPassword, "imgLogo")->pixmap().isNull());
}

void TestFinestre::controlliPerNome_data() {
    QTest::addColumn<int>("indice");
    QTest::addColumn<QStringList>("nomi");
    // The index selects the window in the finestre array in controlliPerNome.
    QTest::newRow("frmPassword") << 0 << QStringList{"panContainer", "shpSfondo",         "imgLogo",     "shpTitolo",
                                                     "lblRigo05",    "effPassword",       "txtPassword", "cmdOK",
                                                     "cmdEsci",      "btnCambiaPassword", "lblMemory"};
    QTest::newRow("frmAvvio") << 1 << QStringList{"imgCrea",  "btnCrea",     "imgApri",       "btnApri", "imgInfo",
                                                  "imgGuida", "imgCrediti",  "imgEsci",       "imgSito", "icoNome",
                                                  "icoIcona", "icoVersione", "imgSottotitolo"};
    QTest::newRow("frmCambiaPassword") << 2 << QStringList{"shpSfondo",      "imgLogo",     "lblRigo05",
                                                           "txtPasswordOld", "lblRigo06",   "txtPasswordNew",
                                                           "lblRigo07",      "txtConferma", "effPasswordOld",
                                                           "effPasswordNew", "effConferma", "cmdOK",
                                                           "cmdEsci",        "lblMemory"};
    QTest::newRow("frmCreaDVD") << 3 << QStringList{"txtFile",     "lblFile",       "btnApplica",  "btnAnnulla",
                                                    "imgGuida",    "icoIstruzioni", "icoMano",     "icoIcona03",
                                                    "icoIcona04",  "bkgSfondo01",   "bkgSfondo02", "bkgSfondo03",
                                                    "bkgSfondo04", "bkgSfondo05",   "bkgFile"};
    QTest::newRow("frmApriDVD") << 4 << QStringList{"icoIstruzioni", "icoIcona04", "icoMano",   "imgGuida",
                                                    "btnElimina",    "lstFiles",   "lblCreati", "btnAnnulla",
                                                    "btnApri",       "lblFile",    "lblMemory"};
    QTest::newRow("frmDVD") << 5 << QStringList{"lblFile", "lblNome", "bkgNome", "cmdEsci", "cmdGuida"};
}

void TestFinestre::controlliPerNome() {
    QFETCH(int, indice);
    QFETCH(QStringList, nomi);
    Ambiente amb;
    Tutte f(amb.f());
    QWidget *finestre[] = {f.frmPassword, f.frmAvvio, f.frmCambiaPassword, f.frmCreaDVD, f.frmApriDVD, f.frmDVD};
    for (const QString &nome : nomi)
        QVERIFY2(finestre[indice]->findChild<QWidget *>(nome), qPrintable(nome));
    // Hidden working labels never show.
    for (const char *nascosta : {"lblMemory", "lblFile"})
        if (QWidget *w = finestre[indice]->findChild<QWidget *>(QLatin1String(nascosta)))
            QVERIFY(w->isHidden());
}

// Assistive technology finds every control a person can operate: picture buttons as named buttons with
// their hover text as description, edits and lists by their captions.
void TestFinestre::accessibilita() {
    Ambiente amb;
    Tutte f(amb.f());
    const QWidget *tutte[] = {f.frmPassword, f.frmAvvio,  f.frmCambiaPassword, f.frmGuida,
                              f.frmInfo,     f.frmSplash, f.frmZoom,           f.frmCreaDVD,
                              f.frmApriDVD,  f.frmDVD,    f.frmAllegaCartella, f.frmSlideshow_DVD,
                              f.frmTrovaDVD, f.frmExpDVD, f.frmAnteprimaDVD,   f.frmStampaDVD};
    int pulsanti = 0;
    for (const QWidget *w : tutte) {
        // Each picture button must appear as a pressable button with a non-empty name and its
        // hover text as its description.
        for (PulsanteFigura *b : w->findChildren<PulsanteFigura *>()) {
            const QString chi = w->objectName() + "." + b->objectName();
            QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(b);
            QVERIFY2(ai, qPrintable(chi));
            QCOMPARE(ai->role(), QAccessible::Button);
            QVERIFY2(!ai->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(chi));
            QVERIFY2(ai->actionInterface() &&
                         ai->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(chi));
            QCOMPARE(ai->text(QAccessible::Description), b->suggerimento());
            ++pulsanti;
        }
        const QList<QWidget *> campi = w->findChildren<QWidget *>();
        for (QWidget *c : campi) {
            // Only line edits and item views must have an accessible name.
            if (!qobject_cast<QLineEdit *>(c) && !qobject_cast<QAbstractItemView *>(c))
                continue;
            if (c->parentWidget() && qobject_cast<QAbstractItemView *>(c->parentWidget()))
                continue; // an item view's own editor
            QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(c);
            QVERIFY2(ai && !ai->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(w->objectName() + "." + c->objectName()));
        }
    }
    // At least 20 picture buttons across all windows, so the loop cannot pass because none were
    // found.
    QVERIFY(pulsanti >= 20);
}

// Widgets are created here, so a full application object is needed, unlike the GUI-less file test.
QTEST_MAIN(TestFinestre)
#include "tst_finestre.moc"
