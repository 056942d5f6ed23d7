#pragma once

#include "Comuni.h"

// Spreadsheet export window. A modal window: its caller creates a new one per use.
class TfrmExpDVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmExpDVD(QWidget *proprietario = nullptr);
};
