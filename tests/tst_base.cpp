/*
 * Checks the shared dialog helpers and their test seams: how line breaks in message text are
 * shown, the Italian button labels, icons and answers of the real message box, the recording of
 * messages, how TMisc::urlDi turns an opening command into a URL, and the save dialog's extension
 * rule. Tests that drive a real modal dialog queue a zero-delay timer before the blocking call.
 * The timer's lambda then runs inside the dialog's own event loop, reads the dialog and closes it.
 * Tests that use seams set them on a Cuciture::Guardia, whose scope bounds their effect.
 */
#include "Cuciture.h"
#include "Dialoghi.h"
#include "Messaggi.h"
#include "OpenURL.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestBase final : public QObject {
    Q_OBJECT
private slots:
    void aCapo_data();
    void aCapo();
    void pulsantiItaliani_data();
    void pulsantiItaliani();
    void risponditoreRegistra();
    void urlDelComando_data();
    void urlDelComando();
    void registratoreDiApertura();
    void guardiaRipristina();
    void nomeScelto_data();
    void nomeScelto();
};

// Both "\r\n" and "\n\r" count as one break each, so "a\n\r\n\rb" gives two breaks, "a\n\nb". A
// lone "\r" also becomes "\n", and text without breaks is unchanged.
void TestBase::aCapo_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("mostrato");
    QTest::newRow("CRLF") << "a\r\n\r\nb"
                          << "a\n\nb";
    QTest::newRow("LFCR") << "a\n\r\n\rb"
                          << "a\n\nb";
    QTest::newRow("LF") << "a\nb"
                        << "a\nb";
    QTest::newRow("lone CR") << "a\rb"
                             << "a\nb";
    QTest::newRow("none") << "Attenzione: password errata."
                          << "Attenzione: password errata.";
}

void TestBase::aCapo() {
    QFETCH(QString, testo);
    QFETCH(QString, mostrato);
    QCOMPARE(testoDaMostrare(testo), mostrato);
}

void TestBase::pulsantiItaliani_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("pulsanti");
    QTest::addColumn<QStringList>("testi");
    QTest::addColumn<int>("icona");
    // premuto is an index into box->buttons() as that call returns them, before any sorting.
    // risposta is the Risposta that the click must produce.
    QTest::addColumn<int>("premuto");
    QTest::addColumn<int>("risposta");
    QTest::newRow("warning") << int(TipoMessaggio::Avviso) << int(PulsantiMessaggio::OkAnnulla)
                             << QStringList{"OK", "Annulla"} << int(QMessageBox::Warning) << 1
                             << int(Risposta::Annulla);
    QTest::newRow("question") << int(TipoMessaggio::Conferma) << int(PulsantiMessaggio::SiNo) << QStringList{"Sì", "No"}
                              << int(QMessageBox::Question) << 0 << int(Risposta::Si);
    QTest::newRow("plain") << int(TipoMessaggio::Semplice) << int(PulsantiMessaggio::Ok) << QStringList{"OK"}
                           << int(QMessageBox::NoIcon) << 0 << int(Risposta::Ok);
}

void TestBase::pulsantiItaliani() {
    QFETCH(int, tipo);
    QFETCH(int, pulsanti);
    QFETCH(QStringList, testi);
    QFETCH(int, icona);
    QFETCH(int, premuto);
    QFETCH(int, risposta);
    QStringList visti;
    QString testoVisto;
    int iconaVista = -1;
    // The real dialog: read what it shows, then press a button.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            visti.append(b->text());
        testoVisto = box->text();
        iconaVista = box->icon();
        // The click uses the unsorted buttons() order, so each row's premuto depends on that
        // order.
        box->buttons().at(premuto)->click();
    });
    // The text carries an LF-CR pair, so the check on testoVisto also shows that the line-break
    // rule applies inside the real box.
    const Risposta r = subMessaggio(TipoMessaggio(tipo), PulsantiMessaggio(pulsanti), QStringLiteral("uno\n\r\n\rdue"));
    // The seen labels are sorted by their position in testi, so the comparison does not depend on
    // the order buttons() gives. A label missing from testi gets index -1, sorts first and makes
    // the QCOMPARE fail.
    std::sort(visti.begin(), visti.end(),
              [&](const QString &a, const QString &b) { return testi.indexOf(a) < testi.indexOf(b); });
    QCOMPARE(visti, testi);
    QCOMPARE(testoVisto, QStringLiteral("uno\n\ndue"));
    QCOMPARE(iconaVista, icona);
    QCOMPARE(int(r), risposta);
}

void TestBase::risponditoreRegistra() {
    QList<std::tuple<TipoMessaggio, PulsantiMessaggio, QString>> visti;
    Cuciture::Guardia cuciture;
    // The recorder answers No for Sì/No questions and Ok otherwise. The No is what makes subChiedi
    // return false below.
    cuciture->messaggio = [&](TipoMessaggio t, PulsantiMessaggio p, const QString &s) {
        visti.append({t, p, s});
        return p == PulsantiMessaggio::SiNo ? Risposta::No : Risposta::Ok;
    };
    subAvvisa(QStringLiteral("a"));
    QVERIFY(!subChiedi(QStringLiteral("b")));
    subMostra(QStringLiteral("c"));
    // Three calls are recorded in call order: subAvvisa as Avviso with OK/Annulla, then subChiedi
    // with Sì/No, then subMostra as Semplice with its text unchanged.
    QCOMPARE(visti.size(), 3);
    QCOMPARE(std::get<0>(visti[0]), TipoMessaggio::Avviso);
    QCOMPARE(std::get<1>(visti[0]), PulsantiMessaggio::OkAnnulla);
    QCOMPARE(std::get<1>(visti[1]), PulsantiMessaggio::SiNo);
    QCOMPARE(std::get<0>(visti[2]), TipoMessaggio::Semplice);
    QCOMPARE(std::get<2>(visti[2]), QStringLiteral("c"));
}

void TestBase::urlDelComando_data() {
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("url");
    QTest::newRow("quoted path with blanks") << "\"/home/u/Cinarca/Documenti_Allegati/La mia #1.pdf\""
                                             << "file:///home/u/Cinarca/Documenti_Allegati/La%20mia%20%231.pdf";
    QTest::newRow("plain path") << "/tmp/Collezione_DVD.xls"
                                << "file:///tmp/Collezione_DVD.xls";
    QTest::newRow("path with accent") << "\"/tmp/è.pdf\""
                                      << "file:///tmp/%C3%A8.pdf";
    QTest::newRow("web") << "https://www.example.it/cinarca"
                         << "https://www.example.it/cinarca";
    QTest::newRow("mailto quoted") << "\"mailto:info@example.it?subject=Cinarca 5.0\""
                                   << "mailto:info@example.it?subject=Cinarca%205.0";
    QTest::newRow("shell characters stay data") << "\"/tmp/a;rm -rf x&.txt\""
                                                << "file:///tmp/a;rm%20-rf%20x&.txt";
}

void TestBase::urlDelComando() {
    QFETCH(QString, comando);
    QFETCH(QString, url);
    QCOMPARE(QString::fromLatin1(TMisc::urlDi(comando).toEncoded()), url);
}

void TestBase::registratoreDiApertura() {
    QStringList comandi;
    {
        Cuciture::Guardia cuciture;
        cuciture->apertura = [&](const QString &c, const QUrl &) { comandi.append(c); };
        TMisc::Open(QStringLiteral("\"/x/Guida.pdf\""));
    }
    QVERIFY(!cuciture().apertura);
    // The seam receives the command exactly as given, quotes included. The check above shows the
    // seam is unset once its guard's scope has closed.
    QCOMPARE(comandi, QStringList{QStringLiteral("\"/x/Guida.pdf\"")});
}

// Guards nest: each one puts back the set it found, every seam at once, whatever its holder changed.
void TestBase::guardiaRipristina() {
    // Every seam must be empty when the test starts, so a seam left set by earlier code fails the
    // test here.
    QVERIFY(!cuciture().messaggio && !cuciture().file && !cuciture().modale);
    {
        Cuciture::Guardia esterna;
        esterna->messaggio = [](TipoMessaggio, PulsantiMessaggio, const QString &) { return Risposta::Si; };
        {
            Cuciture::Guardia interna;
            // The inner guard starts from the set in force.
            QVERIFY(subChiedi(QStringLiteral("a")));
            interna->messaggio = [](TipoMessaggio, PulsantiMessaggio, const QString &) { return Risposta::No; };
            interna->file = [](const DialogoFile &) { return QStringLiteral("/x/scelto"); };
            interna->aperturaFallita = true;
            QVERIFY(!subChiedi(QStringLiteral("b")));
            QCOMPARE(subScegliFile(DialogoFile()), QStringLiteral("/x/scelto"));
        }
        // Only the outer guard is in force again: its Sì answer returns, and the file seam and
        // aperturaFallita set by the inner guard are gone.
        QVERIFY(subChiedi(QStringLiteral("c")));
        QVERIFY(!cuciture().file);
        QVERIFY(!cuciture().aperturaFallita);
    }
    QVERIFY(!cuciture().messaggio);
}

void TestBase::nomeScelto_data() {
    QTest::addColumn<QString>("digitato");
    QTest::addColumn<QString>("atteso");
    // The rows are for a Salva dialog whose default extension is jpg. A name with no extension
    // gets ".jpg", and any extension, even a bare trailing dot, is kept. A dot in a folder name
    // does not count, so "cartella.x/copia" still gets ".jpg".
    QTest::newRow("senza estensione") << "copia"
                                      << "copia.jpg";
    QTest::newRow("con estensione") << "copia.jpg"
                                    << "copia.jpg";
    QTest::newRow("altra estensione") << "copia.png"
                                      << "copia.png";
    QTest::newRow("punto finale") << "copia."
                                  << "copia.";
    QTest::newRow("punto nella cartella") << "cartella.x/copia"
                                          << "cartella.x/copia.jpg";
}

// The real dialog and a test's answer end in the same name: the one rule is applied after both.
void TestBase::nomeScelto() {
    QFETCH(QString, digitato);
    QFETCH(QString, atteso);
    QTemporaryDir cartella;
    // The folder must exist so that the real dialog can select a file inside it in the last row.
    QVERIFY(QDir(cartella.path()).mkpath(QStringLiteral("cartella.x")));
    DialogoFile d;
    d.tipo = DialogoFile::Tipo::Salva;
    d.filtro = QStringLiteral("File Jpeg (*.jpg)|*.jpg");
    d.estensione = QStringLiteral("jpg");
    const QString pieno = cartella.filePath(digitato);

    // In the first pass the file seam returns pieno, so no dialog opens and only the extension
    // rule shapes dalTest.
    QString dalTest;
    {
        Cuciture::Guardia cuciture;
        cuciture->file = [&](const DialogoFile &) { return pieno; };
        dalTest = subScegliFile(d);
    }

    // In the second pass there is no seam. The timer finds the real QFileDialog inside its modal
    // loop, selects pieno and accepts it through the accept slot.
    QTimer::singleShot(0, [&] {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialogo);
        dialogo->selectFile(pieno);
        QMetaObject::invokeMethod(dialogo, "accept");
    });
    const QString dalDialogo = subScegliFile(d);

    QCOMPARE(dalTest, cartella.filePath(atteso));
    QCOMPARE(dalDialogo, dalTest);
}

QTEST_MAIN(TestBase)
#include "tst_base.moc"
