#pragma once

#include "Comuni.h"

// Print window. A modal window: its caller creates a new one per use.
class TfrmStampaDVD final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmStampaDVD(QWidget *proprietario = nullptr);
};
