#pragma once

#include "Comuni.h"

class Collegamento;

// Credits window, with the link to the maker's web site. A modal window: its caller creates a new one per use.
class TfrmSplash final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *proprietario = nullptr);

private:
    Immagine *imgLogo;
    QPushButton *btnChiudi;
    PulsanteFigura *imgWeb;
    Collegamento *lnkWeb;

    void btnChiudiClick();
    void lnkWebClick();
    void lnkWebMouseDown();
    void lnkWebMouseUp();

protected:
    void showEvent(QShowEvent *e) override;
};
