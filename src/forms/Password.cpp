/*
 * Builds the login window and checks the typed password against the ciphered one kept on disk. The
 * constructor lays out the controls and wires them up: every edit re-evaluates whether OK can be
 * pressed, Return or Enter in the field acts as OK, and the band behind the field shows only while
 * the field has focus. cmdOKClick reads the store into the hidden lblMemory, deciphers and trims
 * it, empties the label, and compares the result with the trimmed form of the typed text after
 * Testo::maiuscoleAZ. A match emits accessoConsentito; anything else shows a message. Any close
 * runs subTermina once, guarded by m_chiusuraVoluta.
 */
#include "Password.h"

#include "ArchivioPassword.h"
#include "Crypt.h"
#include "Disegni.h"
#include "Errori.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Testo.h"
#include "Uscita.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {
const QString kErrata = QStringLiteral("Attenzione: password errata.");
const QString kErroreLettura = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di lettura "
                                              "della password. Si consiglia di reinstallare il software.");
} // namespace

TfrmPassword::TfrmPassword()
    : FinestraBase(QStringLiteral("frmPassword"), QStringLiteral(" Cinarca 5.0 - Accesso"), {388, 405},
                   Presentazione::Fissa, {360, 378}, Colori::claSteelblue, Colori::claWhite) {
    // A main window: Escape does not end it.
    nonChiudereConEsc();
    QWidget *p = panContainer();
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {0, 0, 360, 378}, Colori::claSteelblue, Colori::claWhite,
                               Colori::claWhite);
    imgLogo = new Immagine(p, QStringLiteral("imgLogo"), {16, 10, 328, 160}, Disegni::logo({328, 160}));
    shpTitolo = new Rettangolo(p, QStringLiteral("shpTitolo"), {12, 180, 336, 96}, QColor(0x7D, 0xA9, 0xCD),
                               Colori::claWhite, Colori::claWhite);
    lblRigo05 = etichetta(p, QStringLiteral("lblRigo05"), QStringLiteral("Immetti la password e premi OK."),
                          {24, 188, 312, 24}, carattere(QStringLiteral("Verdana"), 10, true), Colori::blu);
    effPassword = new Banda(p, QStringLiteral("effPassword"), {20, 218, 320, 48});
    txtPassword = new CampoTesto(p, QStringLiteral("txtPassword"), {26, 224, 308, 36},
                                 carattere(QStringLiteral("Verdana"), 14, true), true);
    // The cipher counts characters in 8 bits.
    txtPassword->setMaxLength(Crypt::kLunghezzaMassima);
    didascalia(lblRigo05, txtPassword);
    cmdOK = pulsante(p, QStringLiteral("cmdOK"), QStringLiteral("OK"), {12, 290, 164, 34});
    // OK starts disabled; regolaOK enables it only once the trimmed text is non-empty, so a blank
    // or all-space entry cannot be submitted.
    cmdOK->setEnabled(false);
    cmdEsci = pulsante(p, QStringLiteral("cmdEsci"), QStringLiteral("Esci"), {184, 290, 164, 34});
    btnCambiaPassword =
        pulsante(p, QStringLiteral("btnCambiaPassword"), QStringLiteral("Cambia password"), {12, 334, 336, 32});
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"), QStringLiteral("lblMemory"));

    connect(txtPassword, &QLineEdit::textChanged, this, &TfrmPassword::txtPasswordChange);
    connect(txtPassword, &CampoTesto::tastoSu, this, &TfrmPassword::regolaOK);
    // txtPasswordKeyDown returns true only for Return and Enter; every other key yields false.
    txtPassword->tastoGiu = [this](QKeyEvent *e) { return txtPasswordKeyDown(e); };
    connect(txtPassword, &CampoTesto::entrato, effPassword, &QWidget::show);
    connect(txtPassword, &CampoTesto::uscito, effPassword, &QWidget::hide);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);
    connect(cmdEsci, &QPushButton::clicked, this, &TfrmPassword::cmdEsciClick);
    connect(btnCambiaPassword, &QPushButton::clicked, this, &TfrmPassword::btnCambiaPasswordClick);
}

void TfrmPassword::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    FormShow();
}

void TfrmPassword::FormShow() {
    activateWindow();
    txtPassword->setFocus();
}

void TfrmPassword::regolaOK() {
    // The trim keeps an entry of spaces alone from enabling OK: "   " trims to empty, so OK stays
    // disabled.
    cmdOK->setEnabled(!Testo::subTrim(txtPassword->text()).isEmpty());
}

void TfrmPassword::txtPasswordChange() {
    regolaOK();
}

bool TfrmPassword::txtPasswordKeyDown(QKeyEvent *e) {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // The same test as regolaOK. A Return on blank text still returns true but checks nothing.
    if (!Testo::subTrim(txtPassword->text()).isEmpty())
        cmdOKClick();
    return true;
}

void TfrmPassword::cmdOKClick() {
    QString memorizzata;
    try {
        lblMemory->setText(ArchivioPassword::subLeggiCifrata(Percorsi::percorsoPassword()));
        // The deciphered password never goes into a control.
        memorizzata = Testo::subTrim(Crypt::subDecifra(lblMemory->text()));
    } catch (const ErroreCinarca &) {
        // A store that cannot be deciphered, or is no store (a named pipe, a huge file) and was not read:
        // stays empty, and is reported as such below.
    }
    lblMemory->clear();
    // A store that is missing, unreadable, damaged or empty can match nothing the user types: that is a
    // damaged installation, not a wrong password.
    if (memorizzata.isEmpty()) {
        subMostra(kErroreLettura, this);
        return;
    }
    // Only the typed side goes through maiuscoleAZ, and both sides are trimmed. Spaces around
    // either value therefore never decide the result.
    if (memorizzata != Testo::subTrim(Testo::maiuscoleAZ(txtPassword->text()))) {
        subMostra(kErrata, this);
        // After a wrong password the field is emptied and refocused. The clear also changes the
        // text, so regolaOK runs again and disables OK.
        txtPassword->clear();
        txtPassword->setFocus();
        return;
    }
    // Emptied before the signal, so the typed password is not left in the field while the next
    // window runs.
    txtPassword->clear();
    emit accessoConsentito();
}

void TfrmPassword::cmdEsciClick() {
    // Set before close() so that closeEvent does not call subTermina a second time.
    m_chiusuraVoluta = true;
    close();
    subTermina();
}

void TfrmPassword::btnCambiaPasswordClick() {
    emit cambioPasswordRichiesto();
}

void TfrmPassword::ricomincia() {
    txtPassword->clear();
    // lblMemory is emptied here as well, in case it still holds text.
    lblMemory->clear();
    txtPassword->setFocus();
}

void TfrmPassword::closeEvent(QCloseEvent *e) {
    // A close from the window manager ends the program like "Esci": this is the main window.
    if (!m_chiusuraVoluta) {
        m_chiusuraVoluta = true;
        subTermina();
    }
    // Accepted in both branches, so a close request is never refused.
    e->accept();
}
