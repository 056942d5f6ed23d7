#pragma once

#include "Comuni.h"

// The record window: works on the collection the open window bound it to.
class TfrmDVD final : public FinestraBase {
    Q_OBJECT
public:
    TfrmDVD();

    QLabel *lblFile;  // full path of the open collection file
    Rettangolo *bkgNome;
    QLabel *lblNome;  // the collection name, in the banner
    Rettangolo *shpEsci;
    PulsanteFigura *cmdGuida;
    PulsanteFigura *cmdEsci;

    void cmdEsciClick();
    void cmdGuidaClick();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void FormClose();
};
