#pragma once

#include "Comuni.h"

// Print preview window. A modal window: its caller creates a new one per use.
class TfrmAnteprimaDVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmAnteprimaDVD(QWidget *proprietario = nullptr);
};
