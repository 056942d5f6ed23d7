/*
 * Checks the old password against the stored one, then writes a new one that has been typed twice.
 * The OK button is enabled only while all three fields hold something other than spaces. On OK,
 * the stored password is read, deciphered and compared with the old one in upper case. The new one
 * must match its confirmation and pass the admission check; it is then written upper-cased and
 * trimmed. Every failure clears the fields concerned and moves the focus there. Closing the
 * window, however it happens, clears all three fields and emits chiusa.
 */
#include "CambiaPassword.h"

#include "ArchivioPassword.h"
#include "Crypt.h"
#include "Disegni.h"
#include "Errori.h"
#include "Messaggi.h"
#include "Percorsi.h"
#include "Testo.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {
// The messages shown by cmdOKClick, one for each way it can end.
const QString kVecchiaErrata = QStringLiteral("Attenzione: vecchia password errata.");
const QString kNonConfermata =
    QStringLiteral("Attenzione: la nuova password non è stata confermata correttamente. E' necessario reinserire "
                   "entrambi i valori.");
const QString kCompletata = QStringLiteral("Modifica della password completata con successo.");
const QString kErroreModifica = QStringLiteral("Attenzione: si è verificato un errore durante la procedura di "
                                               "modifica della password. Si consiglia di reinstallare il software.");
} // namespace

TfrmCambiaPassword::TfrmCambiaPassword()
    : FinestraBase(QStringLiteral("frmCambiaPassword"), QStringLiteral(" Cambia password"), {411, 418},
                   Presentazione::Fissa, {385, 390}, Colori::claSteelblue, Colori::claWhite) {
    QWidget *p = panContainer();
    shpSfondo = new Rettangolo(p, QStringLiteral("shpSfondo"), {0, 0, 385, 390}, Colori::claSteelblue, Colori::claWhite,
                               Colori::claWhite);
    imgLogo = new Immagine(p, QStringLiteral("imgLogo"), {16, 6, 353, 148}, Disegni::logo({353, 148}));
    const QFont didascalia = carattere(QStringLiteral("Verdana"), 10, true);
    const QFont campo = carattere(QStringLiteral("Verdana"), 14, true);
    lblRigo05 = etichetta(p, QStringLiteral("lblRigo05"), QStringLiteral("Vecchia password:"), {24, 156, 337, 20},
                          didascalia, Colori::blu);
    lblRigo06 = etichetta(p, QStringLiteral("lblRigo06"), QStringLiteral("Nuova password:"), {24, 218, 337, 20},
                          didascalia, Colori::blu);
    lblRigo07 = etichetta(p, QStringLiteral("lblRigo07"), QStringLiteral("Conferma nuova password:"),
                          {24, 280, 337, 20}, didascalia, Colori::blu);
    effPasswordOld = new Banda(p, QStringLiteral("effPasswordOld"), {18, 176, 349, 42});
    effPasswordNew = new Banda(p, QStringLiteral("effPasswordNew"), {18, 238, 349, 42});
    effConferma = new Banda(p, QStringLiteral("effConferma"), {18, 300, 349, 42});
    txtPasswordOld = new CampoTesto(p, QStringLiteral("txtPasswordOld"), {24, 180, 337, 34}, campo, true);
    txtPasswordNew = new CampoTesto(p, QStringLiteral("txtPasswordNew"), {24, 242, 337, 34}, campo, true);
    txtConferma = new CampoTesto(p, QStringLiteral("txtConferma"), {24, 304, 337, 34}, campo, true);
    ::didascalia(lblRigo05, txtPasswordOld);
    ::didascalia(lblRigo06, txtPasswordNew);
    ::didascalia(lblRigo07, txtConferma);
    cmdOK = pulsante(p, QStringLiteral("cmdOK"), QStringLiteral("OK"), {16, 350, 170, 32});
    // Stays off until regolaOK finds all three fields filled.
    cmdOK->setEnabled(false);
    cmdEsci = pulsante(p, QStringLiteral("cmdEsci"), QStringLiteral("Chiudi"), {199, 350, 170, 32});
    lblMemory = etichettaNascosta(p, QStringLiteral("lblMemory"), QStringLiteral("lblMemory"));

    // Enter moves round the three fields and never submits.
    const std::array<CampoTesto *, 3> anello = {txtPasswordOld, txtPasswordNew, txtConferma};
    const std::array<Banda *, 3> bande = {effPasswordOld, effPasswordNew, effConferma};
    // Each field hands Enter to the next one round the ring. For the confirmation, i = 2 gives (2
    // + 1) % 3 = 0, which leads back to the old password.
    for (int i = 0; i < 3; ++i) {
        CampoTesto *campoTesto = anello[i];
        CampoTesto *prossimo = anello[(i + 1) % 3];
        // The cipher counts characters in 8 bits.
        campoTesto->setMaxLength(Crypt::kLunghezzaMassima);
        // Gives true only for Return and Enter, after the focus has moved; any other key gives
        // false.
        campoTesto->tastoGiu = [prossimo](QKeyEvent *e) {
            if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
                return false;
            prossimo->setFocus();
            return true;
        };
        // Both typing and key release recount the fields, so the OK button follows every change.
        connect(campoTesto, &QLineEdit::textChanged, this, &TfrmCambiaPassword::regolaOK);
        connect(campoTesto, &CampoTesto::tastoSu, this, &TfrmCambiaPassword::regolaOK);
        // Each field's band is shown on entrato and hidden on uscito.
        connect(campoTesto, &CampoTesto::entrato, bande[i], &QWidget::show);
        connect(campoTesto, &CampoTesto::uscito, bande[i], &QWidget::hide);
    }
    connect(cmdOK, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdOKClick);
    connect(cmdEsci, &QPushButton::clicked, this, &TfrmCambiaPassword::cmdEsciClick);
}

void TfrmCambiaPassword::showEvent(QShowEvent *e) {
    FinestraBase::showEvent(e);
    FormShow();
}

// Every showing starts with empty fields and no kept cipher text, with the focus on the old
// password.
void TfrmCambiaPassword::FormShow() {
    txtPasswordOld->clear();
    txtPasswordNew->clear();
    txtConferma->clear();
    lblMemory->clear();
    activateWindow();
    txtPasswordOld->setFocus();
}

void TfrmCambiaPassword::regolaOK() {
    // A field of spaces counts as empty: "   " trims to nothing and keeps OK off.
    cmdOK->setEnabled(!Testo::subTrim(txtPasswordOld->text()).isEmpty() &&
                      !Testo::subTrim(txtPasswordNew->text()).isEmpty() &&
                      !Testo::subTrim(txtConferma->text()).isEmpty());
}

void TfrmCambiaPassword::cmdOKClick() {
    const QString percorso = Percorsi::percorsoPassword();
    try {
        // The ciphered text passes through the hidden label and is removed as soon as it has been
        // deciphered.
        lblMemory->setText(ArchivioPassword::subLeggiCifrata(percorso));
        // Deciphered passwords never go into a control.
        const QString memorizzata = Testo::subTrim(Crypt::subDecifra(lblMemory->text()));
        lblMemory->clear();
        // A store that is missing, damaged or empty matches no old password: the installation is at fault,
        // and the user is told so rather than that the password is wrong.
        if (memorizzata.isEmpty()) {
            subMostra(kErroreModifica, this);
            return;
        }
        // The old password is put into the same form the new one is stored in below, upper case
        // and trimmed, so "abc " matches a stored "ABC".
        const QString vecchia = Testo::subTrim(Testo::maiuscoleAZ(txtPasswordOld->text()));
        if (memorizzata != vecchia) {
            subMostra(kVecchiaErrata, this);
            txtPasswordOld->clear();
            txtPasswordOld->setFocus();
            return;
        }
        // These are compared trimmed but not upper-cased, so "abc" and "ABC" are refused here as
        // different.
        if (Testo::subTrim(txtPasswordNew->text()) != Testo::subTrim(txtConferma->text())) {
            subMostra(kNonConfermata, this);
            txtPasswordNew->clear();
            txtConferma->clear();
            txtPasswordNew->setFocus();
            return;
        }
        // Refused before anything is written: a password that could not be typed back would lock everybody out.
        if (const QString motivo = ArchivioPassword::motivoPasswordNonAmmessa(txtPasswordNew->text());
            !motivo.isEmpty()) {
            subMostra(motivo, this);
            txtPasswordNew->clear();
            txtConferma->clear();
            txtPasswordNew->setFocus();
            return;
        }
        const QString nuova = Testo::subTrim(Testo::maiuscoleAZ(txtPasswordNew->text()));
        // Nothing is written until every check above has passed.
        ArchivioPassword::subScriviPassword(percorso, nuova);
    } catch (const std::exception &) {
        lblMemory->clear();
        subMostra(kErroreModifica, this);
        return;
    }
    // Reached only after the new password has been written.
    subMostra(kCompletata, this);
    close();
}

void TfrmCambiaPassword::cmdEsciClick() {
    close();
}

void TfrmCambiaPassword::FormClose() {
    // Nothing typed here stays in a hidden control.
    txtPasswordOld->clear();
    txtPasswordNew->clear();
    txtConferma->clear();
    // Emitted on every close, whether or not the password changed.
    emit chiusa();
}

// The close is never refused.
void TfrmCambiaPassword::closeEvent(QCloseEvent *e) {
    FormClose();
    e->accept();
}
