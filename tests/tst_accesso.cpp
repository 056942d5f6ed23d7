/*
 * Drives the login window and the password-change window through their named widgets, then checks
 * the messages raised, which windows stay visible, where focus lands and the exact bytes of the
 * password store on disk. Each test builds an Ambiente and may first plant something at
 * Percorsi::percorsoPassword() with preparaStore or scriviStore. It then types into line edits and
 * clicks buttons found through controllo. The helpers cambia and accede wrap the two recurring
 * flows: opening the change window from the login, and submitting a password while reading success
 * from the start window's visibility. Data-driven tests pair a _data slot, which declares and
 * fills columns, with a slot that fetches them by the same names.
 */
#include "Supporto.h"

#include "Crypt.h"
#include "LimiteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// What preparaStore puts at the store path: nothing, a directory, a regular file with given bytes,
// a named pipe (Unix builds only), or a link to /dev/zero.
enum class Store { Mancante, Cartella, File, Canale, Zero };

// Builds the message a test expects for a plain notice with only an OK button, so expected and
// recorded messages compare field by field.
Messaggio semplice(const QString &testo) {
    return {TipoMessaggio::Semplice, PulsantiMessaggio::Ok, testo};
}
// These texts are compared whole, so any change to the wording shown by the windows must be
// repeated here or the comparisons fail.
const QString kErrata = QStringLiteral("Attenzione: password errata.");
const QString kErroreLettura = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura "
                                              "della password. Si consiglia di reinstallare il software.");
const QString kErroreModifica = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di "
                                               "modifica della password. Si consiglia di reinstallare il software.");

// Truncate ensures a shorter content leaves no old tail bytes behind. A failed QVERIFY returns
// only from this helper, but the failure is still recorded against the running test.
void scriviStore(const QByteArray &contenuto) {
    QFile f(Percorsi::percorsoPassword());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenuto);
}

// Mancante matches no branch, so the path is left as Ambiente made it, and storeIlleggibile then
// expects nothing there. On non-Unix builds the Canale branch is compiled out, but no data row
// uses Canale there.
void preparaStore(Store store, const QByteArray &contenuto) {
    if (store == Store::Cartella)
        QVERIFY(QDir().mkdir(Percorsi::percorsoPassword()));
    else if (store == Store::File)
        scriviStore(contenuto);
#ifdef Q_OS_UNIX
    else if (store == Store::Canale)
        QCOMPARE(::mkfifo(QFile::encodeName(Percorsi::percorsoPassword()).constData(), 0600), 0);
#endif
    else if (store == Store::Zero)
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), Percorsi::percorsoPassword()));
}

// A store that cannot be opened reads as an empty array, the same as an empty file. Tests compare
// this before and after a flow to prove the flow left the file byte for byte unchanged.
QByteArray leggiStore() {
    QFile f(Percorsi::percorsoPassword());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the change window from the login window and fills its three fields.
TfrmCambiaPassword *cambia(Ambiente &amb, const QString &vecchia, const QString &nuova, const QString &conferma) {
    controllo<QAbstractButton>(amb.f().password(), "btnCambiaPassword")->click();
    TfrmCambiaPassword *c = amb.f().cambiaPassword();
    // setText fills the fields directly without key events, so no per-key handling runs while they
    // are filled.
    controllo<QLineEdit>(c, "txtPasswordOld")->setText(vecchia);
    controllo<QLineEdit>(c, "txtPasswordNew")->setText(nuova);
    controllo<QLineEdit>(c, "txtConferma")->setText(conferma);
    return c;
}

// Success is judged only by the start window becoming visible; the caller checks any messages
// separately.
bool accede(Ambiente &amb, const QString &password) {
    TfrmPassword *login = amb.f().password();
    controllo<QLineEdit>(login, "txtPassword")->setText(password);
    controllo<QAbstractButton>(login, "cmdOK")->click();
    return amb.f().avvio()->isVisible();
}
} // namespace

// Registering Store lets it be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Store)

class TestAccesso final : public QObject {
    Q_OBJECT
private slots:
    void accettata_data();
    void accettata();
    void errata();
    void storeIlleggibile_data();
    void storeIlleggibile();
    void caratteri_data();
    void caratteri();
    void regolaOK_data();
    void regolaOK();
    void invio();
    void bandaGiallaColFuoco();
    void lunghezzaMassima();
    void cambioRifiutiInOrdine();
    void cambioRiuscitoPoiAccesso();
    void anelloDiInvio();
    void cambioConStoreIndecifrabile();
    void cambioConStoreIlleggibile_data() { storeIlleggibile_data(); }
    void cambioConStoreIlleggibile();
    void cambioConStoreNonScrivibile();
    void chiudiNonCambiaNulla();
    void cambioConCaratteri_data();
    void cambioConCaratteri();
};

void TestAccesso::accettata_data() {
    // The default Ambiente stores SEGRETA, as anelloDiInvio reads back, and these rows differ from
    // it only by letter case and surrounding blanks, a tab included.
    QTest::addColumn<QString>("digitata");
    QTest::newRow("stored form") << "SEGRETA";
    QTest::newRow("small letters") << "segreta";
    QTest::newRow("mixed case, blanks around") << "  SeGrEtA \t";
}

void TestAccesso::accettata() {
    QFETCH(QString, digitata);
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    QVERIFY(accede(amb, digitata));
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
    QVERIFY(amb.messaggi().isEmpty());
    // A successful login leaves both the memory label and the password field empty.
    QCOMPARE(controllo<QLabel>(login, "lblMemory")->text(), QString());
    QCOMPARE(controllo<QLineEdit>(login, "txtPassword")->text(), QString());
}

void TestAccesso::errata() {
    Ambiente amb(QStringLiteral("PASSWORDÈ"));
    TfrmPassword *login = amb.f().password();
    login->mostra();
    // The window must be active before focusWidget can report the field that receives focus after
    // the wrong attempt.
    QVERIFY(QTest::qWaitForWindowActive(login));
    // Accented letters are not folded.
    QVERIFY(!accede(amb, QStringLiteral("passwordè")));
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kErrata)});
    QCOMPARE(controllo<QLineEdit>(login, "txtPassword")->text(), QString());
    // After a refusal the field is emptied and focused, ready for another try.
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(login, "txtPassword"));
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});
    QCOMPARE(controllo<QLabel>(login, "lblMemory")->text(), QString());
    // The same text with only the plain letters lowercased still matches, so plain letters are
    // compared without regard to case.
    QVERIFY(accede(amb, QStringLiteral("passwordÈ")));
}

void TestAccesso::storeIlleggibile_data() {
    // Every row is a store that yields no usable password, whether because of its kind, its size
    // or its content.
    QTest::addColumn<Store>("store");
    QTest::addColumn<QByteArray>("contenuto");
    QTest::newRow("missing") << Store::Mancante << QByteArray();
    QTest::newRow("a folder") << Store::Cartella << QByteArray();
    // The explicit length keeps the embedded zero bytes, which a plain C string would cut off at
    // the first one.
    QTest::newRow("binary garbage") << Store::File << QByteArray("\x00\xff\xfe[Acc\x01=\x7f\n\x00", 12);
    QTest::newRow("empty file") << Store::File << QByteArray();
    QTest::newRow("other section only") << Store::File << QByteArray("[Altro]\r\nValore=4142\r\n");
    QTest::newRow("empty value") << Store::File << QByteArray("[Accesso]\r\nValore=\r\n");
    QTest::newRow("pair not hexadecimal") << Store::File << QByteArray("[Accesso]\r\nValore=4G12\r\n");
    // The value is a valid cipher of whitespace only, so it deciphers but leaves nothing once
    // blanks are trimmed.
    QTest::newRow("deciphers to blanks") << Store::File
                                         << "[Accesso]\r\nValore=" +
                                                Crypt::subCifra(QStringLiteral(" \t ")).toLatin1() + "\r\n";
    // Not stores at all: refused at once, never waited on (a pipe) nor read without end.
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe") << Store::Canale << QByteArray();
#endif
    QTest::newRow("link to /dev/zero") << Store::Zero << QByteArray();
    // A correctly ciphered password followed by 300 KiB of filler: the test expects a read error,
    // so the file's size alone has to cause the refusal.
    QTest::newRow("far larger than a store")
        << Store::File
        << "[Accesso]\r\nValore=" + Crypt::subCifra(QStringLiteral("SEGRETA")).toLatin1() + "\r\n" +
               QByteArray(300 * 1024, ';');
}

// No typed password can match a store that gives none: the read error, which advises reinstalling.
void TestAccesso::storeIlleggibile() {
    QFETCH(Store, store);
    QFETCH(QByteArray, contenuto);
    // Built with an empty QString; the existence check below expects nothing at the path for
    // Mancante, so only preparaStore decides what lies there.
    Ambiente amb{QString()};
    preparaStore(store, contenuto);
    TfrmPassword *login = amb.f().password();
    login->mostra();
    // Enter and the OK button alike.
    controllo<QLineEdit>(login, "txtPassword")->setText(QStringLiteral("segreta"));
    ::invio(controllo<QLineEdit>(login, "txtPassword"));
    // Two submissions, one by Enter and one by the click inside accede, so two identical
    // read-error messages are expected.
    QVERIFY(!accede(amb, QStringLiteral("segreta")));
    QCOMPARE(amb.messaggi(), QList<Messaggio>(2, semplice(kErroreLettura)));
    // Unlike a wrong password, a read error keeps the typed text in the field.
    QCOMPARE(controllo<QLineEdit>(login, "txtPassword")->text(), QStringLiteral("segreta"));
    QCOMPARE(controllo<QLabel>(login, "lblMemory")->text(), QString());
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});
    // The login never writes the store.
    const QFileInfo dopo(Percorsi::percorsoPassword());
    // A directory, a pipe or a link also counts as existing, so only Mancante expects the path to
    // be absent.
    QCOMPARE(dopo.exists(), store != Store::Mancante);
    if (store == Store::File)
        QCOMPARE(leggiStore(), contenuto);
}

// The windows name Windows fonts; each resolves to itself or to its installed stand-in, never to whatever
// the system would pick.
void TestAccesso::caratteri_data() {
    QTest::addColumn<QString>("famiglia");
    QTest::addColumn<QString>("sostituto");
    // Whether the resolved font must report a fixed pitch.
    QTest::addColumn<bool>("fisso");
    // Wine's Tahoma is loaded from its file when the system has no Tahoma of its own.
    const bool tahomaWine = QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    // The accepted family depends on whether that font file exists on the machine running the
    // test.
    QTest::newRow("Tahoma") << "Tahoma" << (tahomaWine ? "Tahoma" : "DejaVu Sans") << false;
    QTest::newRow("Verdana") << "Verdana"
                             << "DejaVu Sans" << false;
    QTest::newRow("Arial") << "Arial"
                           << "Liberation Sans" << false;
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono" << true;
}

void TestAccesso::caratteri() {
    QFETCH(QString, famiglia);
    QFETCH(QString, sostituto);
    QFETCH(bool, fisso);
    Ambiente amb;
    // Regular and bold are resolved separately, and each must give one of the two accepted
    // families with the expected pitch.
    for (bool grassetto : {false, true}) {
        QFont f(famiglia, 12);
        f.setBold(grassetto);
        const QFontInfo info(f);
        // On failure the actual family name is printed.
        QVERIFY2(info.family() == famiglia || info.family() == sostituto, qPrintable(info.family()));
        QCOMPARE(info.fixedPitch(), fisso);
    }
    // Only this row also checks a real widget: the login label lblRigo05 must resolve to the same
    // pair of families.
    if (famiglia == QLatin1String("Verdana")) {
        const QString prompt = QFontInfo(controllo<QLabel>(amb.f().password(), "lblRigo05")->font()).family();
        QVERIFY2(prompt == famiglia || prompt == sostituto, qPrintable(prompt));
    }
}

void TestAccesso::regolaOK_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("abilitato");
    // Blank text and control characters leave OK disabled; a letter enables it even when
    // surrounded by blanks.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("control characters") << "\t\x01" << false;
    QTest::newRow("one letter") << "a" << true;
    QTest::newRow("letter in blanks") << "  a  " << true;
}

void TestAccesso::regolaOK() {
    QFETCH(QString, testo);
    QFETCH(bool, abilitato);
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    // OK starts disabled while the field is empty.
    QVERIFY(!controllo<QAbstractButton>(login, "cmdOK")->isEnabled());
    digita(controllo<QLineEdit>(login, "txtPassword"), testo);
    QCOMPARE(controllo<QAbstractButton>(login, "cmdOK")->isEnabled(), abilitato);
    // The change window's rule: all three fields non-blank.
    controllo<QAbstractButton>(login, "btnCambiaPassword")->click();
    TfrmCambiaPassword *c = amb.f().cambiaPassword();
    // Single letters in the old and new fields make the confirmation alone decide whether OK
    // becomes enabled.
    digita(controllo<QLineEdit>(c, "txtPasswordOld"), QStringLiteral("x"));
    digita(controllo<QLineEdit>(c, "txtPasswordNew"), QStringLiteral("y"));
    QVERIFY(!controllo<QAbstractButton>(c, "cmdOK")->isEnabled());
    digita(controllo<QLineEdit>(c, "txtConferma"), testo);
    QCOMPARE(controllo<QAbstractButton>(c, "cmdOK")->isEnabled(), abilitato);
}

void TestAccesso::invio() {
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    // Enter on blanks only does nothing: no message, and the login stays the only visible window.
    digita(controllo<QLineEdit>(login, "txtPassword"), QStringLiteral("   "));
    ::invio(controllo<QLineEdit>(login, "txtPassword"));
    QVERIFY(amb.messaggi().isEmpty());
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});
    digita(controllo<QLineEdit>(login, "txtPassword"), QStringLiteral("sbagliata"));
    ::invio(controllo<QLineEdit>(login, "txtPassword"));
    // A wrong password given with Enter raises the same message as one given with the button.
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kErrata)});
    digita(controllo<QLineEdit>(login, "txtPassword"), QStringLiteral("Segreta"));
    ::invio(controllo<QLineEdit>(login, "txtPassword"));
    // A case-changed correct password submitted with Enter opens the start window.
    QCOMPARE(visibili(amb.f()), QStringList{"frmAvvio"});
}

void TestAccesso::bandaGiallaColFuoco() {
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    QVERIFY(QTest::qWaitForWindowActive(login));
    QVERIFY(controllo<QLineEdit>(login, "txtPassword")->hasFocus());
    QVERIFY(controllo<QWidget>(login, "effPassword")->isVisible());
    // The window must be active for focus changes to take effect; the highlight effPassword shows
    // only while its field has focus.
    controllo<QAbstractButton>(login, "cmdEsci")->setFocus(); // focus leaves the field
    QVERIFY(!controllo<QWidget>(login, "effPassword")->isVisible());
    controllo<QLineEdit>(login, "txtPassword")->setFocus();
    QVERIFY(controllo<QWidget>(login, "effPassword")->isVisible());

    controllo<QAbstractButton>(login, "btnCambiaPassword")->click();
    TfrmCambiaPassword *c = amb.f().cambiaPassword();
    QVERIFY(QTest::qWaitForWindowActive(c));
    // The change window opens with focus on the old-password field, so only that field's highlight
    // is visible.
    QVERIFY(controllo<QWidget>(c, "effPasswordOld")->isVisible() &&
            !controllo<QWidget>(c, "effPasswordNew")->isVisible() &&
            !controllo<QWidget>(c, "effConferma")->isVisible());
    controllo<QLineEdit>(c, "txtConferma")->setFocus();
    // Moving focus to the confirmation moves the single visible highlight with it.
    QVERIFY(!controllo<QWidget>(c, "effPasswordOld")->isVisible() &&
            !controllo<QWidget>(c, "effPasswordNew")->isVisible() && controllo<QWidget>(c, "effConferma")->isVisible());
}

void TestAccesso::lunghezzaMassima() {
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    digita(controllo<QLineEdit>(login, "txtPassword"), QString(300, u'a'));
    // Of 300 typed characters the field keeps exactly Crypt::kLunghezzaMassima, so its input limit
    // equals that constant.
    QCOMPARE(controllo<QLineEdit>(login, "txtPassword")->text().size(), Crypt::kLunghezzaMassima);
}

void TestAccesso::cambioRifiutiInOrdine() {
    Ambiente amb;
    amb.f().password()->mostra();
    const QByteArray prima = leggiStore();
    // The old password is wrong and the confirmation differs only in case, so the first refusal
    // must concern the old password alone.
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("sbagliata"), QStringLiteral("Nuova"), QStringLiteral("nuova"));
    QVERIFY(QTest::qWaitForWindowActive(c));
    controllo<QAbstractButton>(c, "cmdOK")->click();
    QCOMPARE(amb.messaggi().takeFirst(), semplice(QStringLiteral("Attenzione: vecchia password errata.")));
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordOld")->text(), QString());
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordNew")->text(), QStringLiteral("Nuova"));
    QCOMPARE(controllo<QLineEdit>(c, "txtConferma")->text(), QStringLiteral("nuova"));
    // Only the field at fault is cleared and it gets focus; the new password and its confirmation
    // are kept.
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(c, "txtPasswordOld"));

    // The confirmation must repeat the new password in the same case.
    controllo<QLineEdit>(c, "txtPasswordOld")->setText(QStringLiteral("segreta"));
    // With the old password now right, the case mismatch is what is caught; new and confirmation
    // are cleared and the old password stays.
    controllo<QAbstractButton>(c, "cmdOK")->click();
    QCOMPARE(amb.messaggi().takeFirst(),
             semplice(QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. E' "
                                     "necessario reinserire entrambi i valori.")));
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordOld")->text(), QStringLiteral("segreta"));
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordNew")->text(), QString());
    QCOMPARE(controllo<QLineEdit>(c, "txtConferma")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(c, "txtPasswordNew"));
    // No refusal wrote the store.
    QCOMPARE(leggiStore(), prima);
    QCOMPARE(visibili(amb.f()), QStringList{"frmCambiaPassword"});
}

void TestAccesso::cambioRiuscitoPoiAccesso() {
    Ambiente amb;
    amb.f().password()->mostra();
    // The old password matches after trimming and case folding; the new one is trimmed before it
    // is compared with the confirmation, so the padding does not cause a mismatch.
    TfrmCambiaPassword *c =
        cambia(amb, QStringLiteral(" SEGRETA "), QStringLiteral("  Nuova Chiave  "), QStringLiteral("Nuova Chiave"));
    controllo<QAbstractButton>(c, "cmdOK")->click();
    QCOMPARE(amb.messaggi().takeFirst(), semplice(QStringLiteral("Modifica della password completata con successo.")));
    // Success closes the change window and returns to the login with its field empty.
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});
    QCOMPARE(controllo<QLineEdit>(amb.f().password(), "txtPassword")->text(), QString());
    // The stored value is the trimmed new password in upper case, with its inner space kept.
    QCOMPARE(ArchivioPassword::subLeggiPassword(Percorsi::percorsoPassword()), QStringLiteral("NUOVA CHIAVE"));
    // The old password no longer works.
    QVERIFY(!accede(amb, QStringLiteral("segreta")));
    QCOMPARE(amb.messaggi().takeFirst(), semplice(kErrata));
    // The case-swapped new password logs in, because the comparison folds case.
    QVERIFY(accede(amb, QStringLiteral("nUOVA cHIAVE")));
    QCOMPARE(controllo<QLabel>(c, "lblMemory")->text(), QString());
}

void TestAccesso::anelloDiInvio() {
    Ambiente amb;
    amb.f().password()->mostra();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("segreta"), QStringLiteral("a"), QStringLiteral("a"));
    QVERIFY(QTest::qWaitForWindowActive(c));
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(c, "txtPasswordOld"));
    // Focus expected after each Enter, starting from the old-password field: new, confirmation,
    // then back to old and new again, so the cycle wraps.
    const QWidget *attesi[] = {controllo<QLineEdit>(c, "txtPasswordNew"), controllo<QLineEdit>(c, "txtConferma"),
                               controllo<QLineEdit>(c, "txtPasswordOld"), controllo<QLineEdit>(c, "txtPasswordNew")};
    for (const QWidget *atteso : attesi) {
        ::invio(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget(), atteso);
    }
    // Enter never submits, even with OK enabled.
    QVERIFY(controllo<QAbstractButton>(c, "cmdOK")->isEnabled());
    QVERIFY(amb.messaggi().isEmpty());
    // The store still holds the original password, so Enter wrote nothing.
    QCOMPARE(ArchivioPassword::subLeggiPassword(Percorsi::percorsoPassword()), QStringLiteral("SEGRETA"));
}

void TestAccesso::cambioConStoreIndecifrabile() {
    Ambiente amb;
    // XX is not a hexadecimal pair, so the store cannot be deciphered.
    scriviStore("[Accesso]\r\nValore=XX\r\n");
    amb.f().password()->mostra();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y"));
    controllo<QAbstractButton>(c, "cmdOK")->click();
    // An unreadable store gives the change error, not a wrong-old-password message, and the old
    // field keeps its text.
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kErroreModifica)});
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordOld")->text(), QStringLiteral("x"));
    // The undecipherable store is left exactly as written.
    QCOMPARE(leggiStore(), QByteArray("[Accesso]\r\nValore=XX\r\n"));
    QCOMPARE(visibili(amb.f()), QStringList{"frmCambiaPassword"});
}

void TestAccesso::cambioConStoreIlleggibile() {
    QFETCH(Store, store);
    QFETCH(QByteArray, contenuto);
    Ambiente amb{QString()};
    preparaStore(store, contenuto);
    amb.f().password()->mostra();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("segreta"), QStringLiteral("y"), QStringLiteral("y"));
    controllo<QAbstractButton>(c, "cmdOK")->click();
    // Not "wrong old password": no password could match, and nothing is written.
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kErroreModifica)});
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordOld")->text(), QStringLiteral("segreta"));
    QCOMPARE(controllo<QLabel>(c, "lblMemory")->text(), QString());
    // The path exists afterwards only for the kinds of store that were planted, so the change
    // created nothing.
    QCOMPARE(QFileInfo::exists(Percorsi::percorsoPassword()), store != Store::Mancante);
    if (store == Store::File)
        QCOMPARE(leggiStore(), contenuto);
}

void TestAccesso::cambioConStoreNonScrivibile() {
    Ambiente amb;
    amb.f().password()->mostra();
    const QByteArray prima = leggiStore();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("segreta"), QStringLiteral("y"), QStringLiteral("y"));
    {
        // LimiteFile lives only inside this block, so its limit applies while OK is processed and
        // is lifted before the store is read back.
        LimiteFile limite(4);
        controllo<QAbstractButton>(c, "cmdOK")->click();
    }
    QCOMPARE(amb.messaggi(), QList<Messaggio>{semplice(kErroreModifica)});
    // The failed write must leave the previous bytes intact.
    QCOMPARE(leggiStore(), prima);
    // After the failure the new password stays in its field.
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordNew")->text(), QStringLiteral("y"));
}

void TestAccesso::chiudiNonCambiaNulla() {
    Ambiente amb;
    TfrmPassword *login = amb.f().password();
    login->mostra();
    // Text typed in the login before opening the change window; closing the change window must
    // clear it.
    controllo<QLineEdit>(login, "txtPassword")->setText(QStringLiteral("abc"));
    const QByteArray prima = leggiStore();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("segreta"), QStringLiteral("y"), QStringLiteral("y"));
    // cmdEsci closes the change window without submitting.
    controllo<QAbstractButton>(c, "cmdEsci")->click();
    QCOMPARE(visibili(amb.f()), QStringList{"frmPassword"});
    QCOMPARE(controllo<QLineEdit>(login, "txtPassword")->text(), QString());
    // The login must be active again before the focus check below.
    QVERIFY(QTest::qWaitForWindowActive(login));
    QCOMPARE(QApplication::focusWidget(), controllo<QLineEdit>(login, "txtPassword"));
    QCOMPARE(leggiStore(), prima);
    // Showing the change window again starts with empty fields.
    controllo<QAbstractButton>(login, "btnCambiaPassword")->click();
    // The sum of the three texts is empty only when every field is empty.
    QCOMPARE(controllo<QLineEdit>(c, "txtPasswordOld")->text() + controllo<QLineEdit>(c, "txtPasswordNew")->text() +
                 controllo<QLineEdit>(c, "txtConferma")->text(),
             QString());
    QVERIFY(amb.messaggi().isEmpty());
}

void TestAccesso::cambioConCaratteri_data() {
    QTest::addColumn<QString>("nuova");
    // ammessa tells whether the change window must accept the new password.
    QTest::addColumn<bool>("ammessa");
    // "€" would come back as "¬", "š" as "a": a lock-out.
    QTest::newRow("€uro") << "€uro" << false;
    QTest::newRow("šuro") << "šuro" << false;
    QTest::newRow("“virgolette”") << "“virgolette”" << false;
    // Rows marked true must survive the store's round trip unchanged and open the login
    // afterwards.
    QTest::newRow("ßtraße") << "ßtraße" << true;
    QTest::newRow("Città Più") << "Città Più" << true;
    QTest::newRow("ÆØÅ æøå ÿ") << "ÆØÅ æøå ÿ" << true;
    QTest::newRow("spazio indivisibile") << "due\u00A0parti" << true;
}

// The change window refuses, before writing, a password the store could not keep; every password it accepts
// opens the login afterwards, typed as it was chosen.
void TestAccesso::cambioConCaratteri() {
    QFETCH(QString, nuova);
    QFETCH(bool, ammessa);
    Ambiente amb;
    amb.f().password()->mostra();
    const QByteArray prima = leggiStore();
    TfrmCambiaPassword *c = cambia(amb, QStringLiteral("segreta"), nuova, nuova);
    controllo<QAbstractButton>(c, "cmdOK")->click();
    // Exactly one message either way: the refusal or the success notice.
    QCOMPARE(amb.messaggi().size(), 1);
    if (!ammessa) {
        // A refused password leaves the store untouched and the window open with new and
        // confirmation cleared, and the old password still logs in.
        QCOMPARE(amb.messaggi()[0].tipo, TipoMessaggio::Semplice);
        QVERIFY2(amb.messaggi()[0].testo.startsWith(QStringLiteral("Attenzione: la nuova password contiene caratteri")),
                 qPrintable(amb.messaggi()[0].testo));
        QCOMPARE(leggiStore(), prima);
        QVERIFY(c->isVisible());
        QCOMPARE(controllo<QLineEdit>(c, "txtPasswordNew")->text(), QString());
        QCOMPARE(controllo<QLineEdit>(c, "txtConferma")->text(), QString());
        controllo<QAbstractButton>(c, "cmdEsci")->click();
        QVERIFY(accede(amb, QStringLiteral("segreta")));
        return;
    }
    QCOMPARE(amb.messaggi().takeFirst(), semplice(QStringLiteral("Modifica della password completata con successo.")));
    // An accepted password, typed exactly as chosen, logs in with no further message.
    QVERIFY(accede(amb, nuova));
    QVERIFY(amb.messaggi().isEmpty());
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestAccesso)
#include "tst_accesso.moc"
