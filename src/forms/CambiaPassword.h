#pragma once

#include "Comuni.h"

// Replaces the access password; reached from the login window and always returning to it.
class TfrmCambiaPassword final : public FinestraBase {
    Q_OBJECT
public:
    TfrmCambiaPassword();

signals:
    // Closed, with or without a change: the login comes back.
    void chiusa();

private:
    Rettangolo *shpSfondo;
    Immagine *imgLogo;
    QLabel *lblRigo05;
    QLabel *lblRigo06;
    QLabel *lblRigo07;
    Banda *effPasswordOld;
    Banda *effPasswordNew;
    Banda *effConferma;
    CampoTesto *txtPasswordOld;
    CampoTesto *txtPasswordNew;
    CampoTesto *txtConferma;
    QPushButton *cmdOK;
    QPushButton *cmdEsci;
    QLabel *lblMemory;

    void cmdOKClick();
    void cmdEsciClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void FormClose();
    void regolaOK();
};
