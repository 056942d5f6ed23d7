#pragma once

#include "Comuni.h"

// Full-window view of a poster. A modal window: its caller creates a new one per use.
class TfrmZoom final : public FinestraBase {
    Q_OBJECT
public:
    explicit TfrmZoom(QWidget *proprietario = nullptr);
};
