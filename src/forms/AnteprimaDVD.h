#pragma once

#include "Stampa.h"

// Print preview window: confirms, then shows the record sheet in the preview. A modal window: its caller
// creates a new one per use.
class TfrmAnteprimaDVD final : public FinestraScheda {
    Q_OBJECT
public:
    TfrmAnteprimaDVD(QWidget *proprietario, const SchedaDaStampare &scheda);

protected:
    void consegna(const Report::Documento &scheda) override;
};
