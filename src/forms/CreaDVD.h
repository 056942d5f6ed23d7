/*
 * Declares the window that creates a collection file from a typed name and reports every close of
 * it through chiusa.
 */
#pragma once

#include "Comuni.h"

// Creates a new, empty collection from a name; always returns to the start screen.
class TfrmCreaDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmCreaDVD();

signals:
    // Emitted from closeEvent on every close, after a creation or a cancel alike.
    void chiusa();

private:
    Rettangolo *bkgSfondo01;
    Rettangolo *bkgSfondo02;
    Rettangolo *bkgSfondo03;
    Rettangolo *bkgSfondo04;
    Rettangolo *bkgSfondo05;
    Rettangolo *bkgFile;
    Immagine *icoIstruzioni;
    Immagine *icoMano;
    Immagine *icoIcona03;
    Immagine *icoIcona04;
    PulsanteFigura *imgGuida;
    CampoTesto *txtFile;
    QLabel *lblFile;
    PulsanteFigura *btnApplica;
    PulsanteFigura *btnAnnulla;

    void btnApplicaClick();
    void btnAnnullaClick();
    void imgGuidaClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void FormClose();
    bool txtFileKeyDown(QKeyEvent *e);
    void filtraIncollato(const QString &testo);
};
