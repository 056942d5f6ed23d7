#pragma once

#include "Comuni.h"

// Credits window. A modal window: its caller creates a new one per use.
class TfrmSplash final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *proprietario = nullptr);
};
