#pragma once

#include "Comuni.h"

class Collegamento;

// About window, with the mail link to the maker. A modal window: its caller creates a new one per use.
class TfrmInfo final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *proprietario = nullptr);

private:
    // The text handed to the desktop for a mail to the maker.
    static QString testoPosta();

    Rettangolo *shpSfondo;
    Immagine *imgLogo;
    QLabel *lblDescrizione;
    QPushButton *btnChiudi;
    PulsanteFigura *imgEmail;
    Collegamento *lnkWeb;

    void btnChiudiClick();
    void lnkWebClick();
    void lnkWebMouseDown();
    void lnkWebMouseUp();
};
