#pragma once

#include "Stampa.h"

// Print window: confirms, then prints the record sheet. A modal window: its caller creates a new one per
// use.
class TfrmStampaDVD final : public FinestraScheda {
    Q_OBJECT
public:
    TfrmStampaDVD(QWidget *proprietario, const SchedaDaStampare &scheda);

protected:
    void consegna(const Report::Documento &scheda) override;
};
