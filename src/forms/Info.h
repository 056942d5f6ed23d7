#pragma once

#include "Comuni.h"

// About window. A modal window: its caller creates a new one per use.
class TfrmInfo final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *proprietario = nullptr);
};
