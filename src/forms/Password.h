#pragma once

#include "Comuni.h"

// The login window: the program's main window, and the first one shown.
class TfrmPassword final : public FinestraBase {
    Q_OBJECT
public:
    TfrmPassword();
    // Empties what was typed, for the next person at the login.
    void ricomincia();

signals:
    void accessoConsentito();
    void cambioPasswordRichiesto();

private:
    Rettangolo *shpSfondo;
    Immagine *imgLogo;
    Rettangolo *shpTitolo;
    QLabel *lblRigo05;
    Banda *effPassword;
    CampoTesto *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdEsci;
    QPushButton *btnCambiaPassword;
    QLabel *lblMemory;

    void cmdOKClick();
    void cmdEsciClick();
    void btnCambiaPasswordClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void txtPasswordChange();
    bool txtPasswordKeyDown(QKeyEvent *e);
    void regolaOK();
    bool m_chiusuraVoluta = false;
};
